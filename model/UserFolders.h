#pragma once
// Where the files a user makes go: beside the program when its folder can be written (a portable
// installation, a folder of the user's own), else in the user's own data folder.

#include <filesystem>
#include <functional>
#include <string>

namespace ticksieve {

// What the choice reads from the process's environment, in UTF-8.
struct UserFolderEnvironment
{
    bool Windows = false;
    std::string AppData;     // Windows: %APPDATA%
    std::string XdgDataHome; // elsewhere: $XDG_DATA_HOME
    std::string Home;        // elsewhere: $HOME
};

// The environment of this process.
UserFolderEnvironment CurrentUserFolderEnvironment();

// The user's own data folder of TickSieve: %APPDATA%\TickSieve on Windows; elsewhere
// $XDG_DATA_HOME/ticksieve when that is an absolute path, else $HOME/.local/share/ticksieve.
// Empty when the environment names no such folder.
std::filesystem::path PerUserDataFolder(const UserFolderEnvironment& environment);

// A folder chosen for the user's files.
struct FolderChoice
{
    std::filesystem::path Folder;
    bool PerUser = false; // the user's own folder, not the program's
    std::string Problem;  // empty, or a sentence naming the folder and the cause (the folder is still the one to use)
};

// Tells why no file can be made in a folder, or empty when one can (FolderWriteProblem when empty).
using FolderProbe = std::function<std::string(const std::filesystem::path&)>;

// The folder of a data file the program keeps beside itself (the scan library): the program folder
// when new files can be made there, else the per-user folder, created when missing. A per-user folder
// without the file gets a copy of the program folder's one, if there is one, so that the scans an
// installation came with are there on first use.
FolderChoice ChooseDataFolder(const std::filesystem::path& programFolder, const std::filesystem::path& perUserFolder,
                              const std::string& seedFileName, const FolderProbe& probe = {});

// The folder for the formula file: the host's formula folder when files can be made there (it is
// created when missing), else "Formulas" in the per-user folder.
FolderChoice ChooseFormulaFolder(const std::filesystem::path& hostFormulaFolder,
                                 const std::filesystem::path& perUserFolder, const FolderProbe& probe = {});

} // namespace ticksieve
