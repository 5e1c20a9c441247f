#pragma once

#include "FilterList.h"

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace ticksieve {

inline constexpr std::string_view DamagedFileTitle = "Configuration File Error";
inline constexpr std::string_view DamagedFileText =
    "There was an error with the configuration file. It will be re-created.\nWould you like to backup your old file?";
inline constexpr std::string_view FilterMessageTitle = "Filter Settings";

// How the store talks to the user; the window supplies message boxes, tests supply recorders.
struct FilterPrompts
{
    // A Yes/No question with the critical-stop icon; true for Yes.
    std::function<bool(const std::string& title, const std::string& text)> AskYesNo;
    // A message with an OK button.
    std::function<void(const std::string& title, const std::string& text)> ShowError;
};

// Replaces the target's content with the bytes; "" on success, otherwise what went wrong.
using FileReplacer = std::function<std::string(const std::filesystem::path& target, std::string_view bytes)>;

struct LoadedFilterList
{
    FilterList List;
    std::string Expression; // load-time filter expression
    bool FromFile = false;  // false when the default list is shown because the file could not be used
};

// The filter list file of one database folder.
class FilterStore
{
public:
    explicit FilterStore(FilterPrompts prompts, FileReplacer replacer = {});

    static std::filesystem::path FilePath(const std::filesystem::path& folder);
    static std::filesystem::path BackupPath(const std::filesystem::path& folder);

    // Reads the folder's list. A missing file is replaced by the default file; a damaged one leads to the
    // Yes/No question (Yes keeps the old file as the backup) and to a default file. When the folder is empty,
    // missing or not writable, the default list is returned after a message and nothing is written.
    LoadedFilterList Load(const std::filesystem::path& folder);

    // Writes the list into the folder; a failure leaves the old file in place and shows a message.
    // Returns the save-time filter expression, which holds the list's choice whether or not the write worked.
    std::string Save(const std::filesystem::path& folder, const FilterList& list);

    // Writes the default file; with backup the current file is first copied to the backup file, and when that
    // copy fails the current file is left alone. False (after a message) when something could not be written.
    bool CreateFilterFile(const std::filesystem::path& folder, bool backup);

private:
    void Report(const std::string& text) const;

    FilterPrompts prompts_;
    FileReplacer replacer_;
};

} // namespace ticksieve
