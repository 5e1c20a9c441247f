// TickSieve: the start routine. "U" takes TickSieve off the host's Tools menu, "I" upgrades
// the scan library; anything else shows the main window beside the host.
#include "CommandLine.h"
#include "CustomToolEntry.h"
#include "LibraryUpgrade.h"
#include "MessageBoxSink.h"
#include "ProgramShell.h"
#include "ScanLibrary.h"
#include "ShellPlatform.h"
#include "UserFolders.h"
#include "UserSettingsStore.h"

#include <QApplication>
#include <QDir>
#include <QStringList>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>

using namespace ticksieve;

namespace {

// The folder of the scan library: the program folder when it can be written, else the user's own
// (seeded with the installed library). A folder that cannot be used is reported by the library itself
// when it writes there; the upgrade job reports it at once.
FolderChoice LibraryFolder(const std::filesystem::path& programFolder)
{
    return ChooseDataFolder(programFolder, PerUserDataFolder(CurrentUserFolderEnvironment()), kScanLibraryFileName);
}

} // namespace

// The housekeeping jobs end the program when they are done.
int RunJob(StartMode mode, const std::filesystem::path& programFolder, SettingsMessageSink& messages)
{
    if (mode == StartMode::RemoveToolEntry) {
        auto store = CreateUserSettingsStore();
        CProgramSettings settings(*store, messages);
        UseHostToolsBranch(settings);
        RemoveCustomToolEntry(settings);
        return 0;
    }
    // The library the program would use: the user's own when the program folder cannot be written.
    const FolderChoice folder = LibraryFolder(programFolder);
    if (!folder.Problem.empty()) {
        std::cerr << folder.Problem << '\n';
        if (!std::filesystem::is_directory(folder.Folder))
            return 1;
    }
    return RunLibraryUpgradeJob(folder.Folder);
}

int Main(QApplication& app)
{
    const QStringList arguments = app.arguments().mid(1);
    const std::string argumentText = arguments.join(QLatin1Char(' ')).toStdString();
    // In the system's own spelling (backslashes on Windows): the formula file's path is built from it
    // and handed to the host.
    const std::filesystem::path programFolder =
        QDir::toNativeSeparators(QApplication::applicationDirPath()).toStdU16String();

    MessageBoxSink messages;
    if (const StartMode mode = ModeFor(argumentText); mode != StartMode::Normal)
        return RunJob(mode, programFolder, messages);

    // A second start in the same session brings the running one to the front and ends.
    const auto instance = CreateProgramInstance();
    if (!instance->Claim())
        return 0;
    auto store = CreateUserSettingsStore();
    auto windows = CreateWindowSystem();
    const std::filesystem::path perUser = PerUserDataFolder(CurrentUserFolderEnvironment());
    ProgramShell shell(programFolder, &CreateBrokerApp, *windows, *store, messages, LibraryFolder(programFolder).Folder,
                       perUser);
    instance->OnActivate([&shell] { shell.BringToFront(); });
    switch (shell.Start()) {
    case StartUp::LoadResult::Running: break;
    case StartUp::LoadResult::HostMissing:
    case StartUp::LoadResult::EndedAtOnce: return 1;
    }
    if (shell.Port().Ending())
        return shell.Port().ExitCode();
    return app.exec();
}

namespace {

// Installers and scripts run the jobs where no display may be open: there they run
// without the toolkit and say what went wrong on the error stream.
class ErrorStreamSink : public SettingsMessageSink
{
public:
    void ShowMessage(const std::string& caption, const std::string& text) override
    {
        std::cerr << caption << ": " << text << '\n';
    }
};

std::string ArgumentText(int argc, char* argv[])
{
    std::string text;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            text += ' ';
        text += argv[i];
    }
    return text;
}

// The program from its command line to the end of its event loop.
int RunProgram(int argc, char* argv[])
{
    if (!DisplayAvailable()) {
        if (const StartMode mode = ModeFor(ArgumentText(argc, argv)); mode != StartMode::Normal) {
            ErrorStreamSink messages;
            std::error_code error;
            const auto program = std::filesystem::canonical("/proc/self/exe", error);
            return RunJob(mode, error ? std::filesystem::current_path() : program.parent_path(), messages);
        }
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("TickSieve"));
    // The program ends through its closing steps, not when a message box closes.
    QApplication::setQuitOnLastWindowClosed(false);
    return Main(app);
}

} // namespace

int main(int argc, char* argv[])
{
    // An error that no step handled ends the program with its reason rather than an abort.
    try {
        return RunProgram(argc, argv);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "ticksieve: %s\n", error.what());
    } catch (...) {
        std::fprintf(stderr, "ticksieve: an unknown error ended the program.\n");
    }
    return 4;
}
