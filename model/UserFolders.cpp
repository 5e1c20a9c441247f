#include "UserFolders.h"

#include "AtomicFile.h"

#include <cstdlib>
#include <system_error>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace ticksieve {
namespace {

std::filesystem::path FromUtf8(const std::string& text)
{
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string Utf8(const std::filesystem::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::string Variable(const char* name)
{
#if defined(_WIN32)
    std::wstring wide(name, name + std::char_traits<char>::length(name));
    const DWORD size = GetEnvironmentVariableW(wide.c_str(), nullptr, 0);
    if (size == 0)
        return {};
    std::wstring value(size, L'\0');
    const DWORD length = GetEnvironmentVariableW(wide.c_str(), value.data(), size);
    value.resize(length);
    return Utf8(std::filesystem::path(value));
#else
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
#endif
}

// Makes the folder with every missing part; empty when it is there afterwards, else the cause.
std::string MakeFolder(const std::filesystem::path& folder)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (!error && std::filesystem::is_directory(folder, error))
        return {};
    return error ? error.message() : std::string("a file of that name is in the way");
}

// A per-user folder for the files, made when missing; Problem tells when it cannot be used either.
FolderChoice PerUserChoice(const std::filesystem::path& folder, const std::string& elsewhere)
{
    FolderChoice choice{folder, true, {}};
    if (folder.empty()) {
        choice.Problem = elsewhere + " No folder of the user's own is known (the home folder is not set).";
        return choice;
    }
    if (const std::string cause = MakeFolder(folder); !cause.empty())
        choice.Problem = elsewhere + " The folder " + Utf8(folder) + " cannot be created: " + cause + ".";
    else if (const std::string cause2 = FolderWriteProblem(folder); !cause2.empty())
        choice.Problem = elsewhere + " No file can be written in the folder " + Utf8(folder) + ": " + cause2 + ".";
    return choice;
}

} // namespace

UserFolderEnvironment CurrentUserFolderEnvironment()
{
    UserFolderEnvironment environment;
#if defined(_WIN32)
    environment.Windows = true;
    environment.AppData = Variable("APPDATA");
#else
    environment.XdgDataHome = Variable("XDG_DATA_HOME");
    environment.Home = Variable("HOME");
#endif
    return environment;
}

std::filesystem::path PerUserDataFolder(const UserFolderEnvironment& environment)
{
    if (environment.Windows)
        return environment.AppData.empty() ? std::filesystem::path() : FromUtf8(environment.AppData) / "TickSieve";
    // A relative XDG_DATA_HOME is invalid and is ignored, as the base directory rules ask.
    if (!environment.XdgDataHome.empty() && environment.XdgDataHome.front() == '/')
        return FromUtf8(environment.XdgDataHome) / "ticksieve";
    if (!environment.Home.empty())
        return FromUtf8(environment.Home) / ".local" / "share" / "ticksieve";
    return {};
}

FolderChoice ChooseDataFolder(const std::filesystem::path& programFolder, const std::filesystem::path& perUserFolder,
                              const std::string& seedFileName, const FolderProbe& probe)
{
    const std::string cause = probe ? probe(programFolder) : FolderWriteProblem(programFolder);
    if (cause.empty())
        return {programFolder, false, {}};
    FolderChoice choice = PerUserChoice(perUserFolder, "The program folder " + Utf8(programFolder) +
                                                           " cannot be written (" + cause + ").");
    if (!choice.Problem.empty())
        return choice;
    const std::filesystem::path installed = programFolder / seedFileName;
    std::error_code error;
    if (std::filesystem::is_regular_file(installed, error)) {
        if (const std::string copied = CopyFileIfMissing(installed, perUserFolder / seedFileName); !copied.empty())
            choice.Problem = "The file " + Utf8(installed) + " could not be copied into the folder " +
                             Utf8(perUserFolder) + ": " + copied + ".";
    }
    return choice;
}

FolderChoice ChooseFormulaFolder(const std::filesystem::path& hostFormulaFolder,
                                 const std::filesystem::path& perUserFolder, const FolderProbe& probe)
{
    std::string cause = MakeFolder(hostFormulaFolder);
    if (cause.empty())
        cause = probe ? probe(hostFormulaFolder) : FolderWriteProblem(hostFormulaFolder);
    if (cause.empty())
        return {hostFormulaFolder, false, {}};
    return PerUserChoice(perUserFolder.empty() ? perUserFolder : perUserFolder / "Formulas",
                         "The host's formula folder " + Utf8(hostFormulaFolder) + " cannot be written (" + cause +
                             ").");
}

} // namespace ticksieve
