#pragma once

#include "SettingsStore.h"

#include <filesystem>
#include <functional>

namespace ticksieve {

// The files of the two roots.
struct StoreFiles
{
    std::filesystem::path CurrentUser;
    std::filesystem::path LocalMachine;
};

// "<folder>/ticksieve/registry.ini", the folder of the current user being
// $XDG_CONFIG_HOME (or ~/.config) and that of the machine the first folder of
// $XDG_CONFIG_DIRS (or /etc/xdg). `environment` looks up a variable (nullptr when unset).
StoreFiles XdgStoreFiles(const std::function<const char*(const char*)>& environment);
StoreFiles XdgStoreFiles();

// A settings store in one text file per root (see StoreFile.h for the format).
// Several programs may use the same files at once: every change re-reads the file
// under an inter-process lock, merges, and replaces the file atomically, so no
// program loses what another wrote. Reads take the file as it is at that moment.
// A file that cannot be read in full reads as far as it can; before such a file is
// replaced, a copy of it is kept beside it ("registry.ini.damaged-<time>").
class FileSettingsStore : public SettingsStore
{
public:
    explicit FileSettingsStore(StoreFiles files);

    StoreCode OpenKey(RootKey root, const std::string& path, std::unique_ptr<SettingsKey>& key) override;
    StoreCode CreateKey(RootKey root, const std::string& path, std::unique_ptr<SettingsKey>& key) override;

    const std::filesystem::path& FileOf(RootKey root) const;

private:
    StoreFiles files_;
};

} // namespace ticksieve
