#include "FilterStore.h"

#include "AtomicFile.h"
#include "FilterExpression.h"
#include "FilterFile.h"

namespace ticksieve {
namespace {

// The backup is a copy in memory; beyond this size the damaged file is left alone instead.
constexpr std::size_t MaxBackupBytes = std::size_t{256} * 1024 * 1024;

// A path for a message, in UTF-8 whatever the platform's narrow encoding.
std::string Shown(const std::filesystem::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// The replacer on the real file system, with a temporary file of its own beside the target.
std::string ReplaceOnDisk(const std::filesystem::path& target, std::string_view bytes)
{
    return ReplaceFileAtomically(target, bytes).Reason;
}

} // namespace

FilterStore::FilterStore(FilterPrompts prompts, FileReplacer replacer)
    : prompts_(std::move(prompts)), replacer_(replacer ? std::move(replacer) : FileReplacer(ReplaceOnDisk))
{}

std::filesystem::path FilterStore::FilePath(const std::filesystem::path& folder)
{
    return folder / FilterFileName;
}

std::filesystem::path FilterStore::BackupPath(const std::filesystem::path& folder)
{
    return folder / FilterBackupName;
}

void FilterStore::Report(const std::string& text) const
{
    if (prompts_.ShowError)
        prompts_.ShowError(std::string(FilterMessageTitle), text);
}

LoadedFilterList FilterStore::Load(const std::filesystem::path& folder)
{
    LoadedFilterList fallback{DefaultFilterList(), std::string(), false};
    // No database is open: nothing to read and nowhere to write.
    if (folder.empty())
        return fallback;

    const auto path = FilePath(folder);
    // A missing file is created and a damaged one re-created, each at most once; a file that still cannot
    // be read afterwards is someone else's doing and is left alone.
    bool created = false;
    bool recreated = false;
    for (;;) {
        const FileReadOutcome file = ReadWholeFile(path, MaxFilterFileBytes);
        if (file.Status == ReadStatus::Missing) {
            if (created || recreated || !CreateFilterFile(folder, false))
                return fallback;
            created = true;
            continue;
        }
        if (file.Status == ReadStatus::Failed) {
            Report("The filter list " + Shown(path) + " cannot be read: " + file.Error +
                   ".\nThe default list is shown; it is written only when you press OK.");
            return fallback;
        }
        FilterFileReading reading;
        if (file.Status == ReadStatus::Ok)
            reading = ReadFilterFileText(file.Bytes);
        if (file.Status == ReadStatus::Ok && !reading.Damaged)
            return {std::move(reading.List), std::move(reading.Expression), true};
        if (recreated)
            return fallback;
        // Without anyone to ask, the old file is kept as the backup.
        const bool backup =
            !prompts_.AskYesNo || prompts_.AskYesNo(std::string(DamagedFileTitle), std::string(DamagedFileText));
        if (!CreateFilterFile(folder, backup))
            return fallback;
        recreated = true;
    }
}

std::string FilterStore::Save(const std::filesystem::path& folder, const FilterList& list)
{
    std::string expression = BuildFilterExpression(list, TermStyle::SaveTime);
    if (folder.empty())
        return expression;
    const auto path = FilePath(folder);
    const std::string failure = replacer_(path, FilterFileText(list));
    if (!failure.empty())
        Report("The filter list could not be saved to " + Shown(path) + ": " + failure +
               ".\nThe file was left as it was.");
    return expression;
}

bool FilterStore::CreateFilterFile(const std::filesystem::path& folder, bool backup)
{
    const auto path = FilePath(folder);
    if (backup) {
        const FileReadOutcome old = ReadWholeFile(path, MaxBackupBytes);
        if (old.Status == ReadStatus::Failed || old.Status == ReadStatus::TooLarge) {
            const std::string reason = old.Status == ReadStatus::TooLarge ? "it is too large" : old.Error;
            Report("The filter list " + Shown(path) + " could not be copied to " + Shown(BackupPath(folder)) + ": " +
                   reason + ".\nThe file was left as it was.");
            return false;
        }
        if (old.Status == ReadStatus::Ok) {
            const std::string failure = replacer_(BackupPath(folder), old.Bytes);
            if (!failure.empty()) {
                Report("The backup " + Shown(BackupPath(folder)) + " could not be written: " + failure +
                       ".\nThe filter list was left as it was.");
                return false;
            }
        }
    }
    const std::string failure = replacer_(path, DefaultFilterFileText());
    if (!failure.empty()) {
        Report("The filter list " + Shown(path) + " could not be created: " + failure +
               ".\nThe default list is shown; it is written only when you press OK.");
        return false;
    }
    return true;
}

} // namespace ticksieve
