#include "ScanLibrary.h"

#include "ScanLibraryFormat.h"
#include "TextRoutines.h"

#include <algorithm>
#include <chrono>
#include <system_error>
#include <utility>
#include <vector>

namespace ticksieve {
namespace {

std::int16_t Narrow(std::int32_t value)
{
    return static_cast<std::int16_t>(std::clamp<std::int32_t>(value, INT16_MIN, INT16_MAX));
}

// Fills everything of the record that comes from the main window.
void FillFromScreen(ScanRecord& record, const ScreenState& screen, std::int32_t k)
{
    const std::size_t count = SavedRowCount(screen);
    record.ConditionCount = static_cast<std::int32_t>(count);
    record.ApplyTo = Narrow(screen.ApplyTo);
    record.ScanRangeNumber = screen.ScanRangeNumber;
    record.ScanRange = Narrow(screen.ScanRange);
    record.AnalysisType = Narrow(screen.AnalysisType);
    record.FormulaText = screen.FormulaText;
    record.ConditionExpression = screen.ConditionExpression;
    record.FilterExpression = screen.FilterExpression;
    record.Conditions.assign(screen.Rows.begin(), screen.Rows.begin() + static_cast<std::ptrdiff_t>(count));
    for (ConditionRow& row : record.Conditions)
        row.ScanNumber = k;
}

// The folder of the given id, or the end of the list.
template <typename Folders> auto FindFolder(Folders& folders, std::int32_t folderId)
{
    return std::find_if(folders.begin(), folders.end(),
                        [folderId](const FolderRecord& folder) { return folder.FolderId == folderId; });
}

LibraryOutcome MissingFolder(std::int32_t folderId)
{
    return {false, "The folder " + std::to_string(folderId) + " is not in the scan library."};
}

} // namespace

FileReadOutcome ReadScanLibraryFile(const std::filesystem::path& path)
{
    FileReadOutcome file = ReadWholeFile(path, kMaxScanLibraryBytes);
    switch (file.Status) {
    case ReadStatus::Ok: break;
    case ReadStatus::Missing: file.Error = "The file " + path.string() + " is not a regular file."; break;
    case ReadStatus::TooLarge:
        file.Error = "The file " + path.string() + " is " + std::to_string(file.Size) +
                     " bytes long, more than a scan library can be.";
        break;
    case ReadStatus::Failed:
        file.Error = "The file " + path.string() + " could not be read: " + file.Error + ".";
        break;
    }
    return file;
}

std::size_t SavedRowCount(const ScreenState& screen)
{
    std::size_t lines = screen.GridLines.empty() ? screen.Rows.size() : screen.GridLines.size();
    if (!screen.GridLines.empty()) {
        const std::size_t length = screen.GridLines.back().size();
        if (length == 3 || length == 4)
            --lines;
    }
    return std::min(lines, screen.Rows.size());
}

ScanLibrary::ScanLibrary(const std::filesystem::path& programFolder, DeviceOpener opener)
    : path_(programFolder / kScanLibraryFileName), opener_(std::move(opener))
{}

LibraryOutcome ScanLibrary::Load()
{
    lists_ = {};
    encoded_.Reset(0);
    loaded_ = false;
    damage_.clear();

    std::error_code error;
    const auto status = std::filesystem::symlink_status(path_, error);
    if (status.type() == std::filesystem::file_type::not_found)
        return CreateScanLibrary();

    const auto refuse = [this](const std::string& why) {
        damage_ = "The scan library " + path_.string() + " cannot be read: " + why +
                  "\nIt has been left as it is. Scans cannot be saved until the file is repaired or moved away.";
        return LibraryOutcome{false, damage_};
    };
    // Taken before the read: a file replaced while it is read then counts as changed at the next save.
    const std::optional<FileStamp> loadedStamp = StampOf(path_);
    FileReadOutcome file = ReadScanLibraryFile(path_);
    if (!file.Ok())
        return refuse(file.Error);
    LibraryReadResult read = ParseScanLibrary(file.Bytes, RowLayout::Current);
    if (!read) {
        if (ParseScanLibrary(file.Bytes, RowLayout::Older)) {
            damage_ = "The scan library " + path_.string() +
                      " was written by an older version of TickSieve.\nRun TickSieve with the argument I to convert "
                      "it. Until then it has been left as it is and scans cannot be saved.";
            return {false, damage_};
        }
        return refuse("it is damaged: " + read.Error.Message() + ".");
    }
    lists_ = std::move(*read.Library);
    encoded_.Adopt(std::move(file.Bytes), read.ScanPlaces);
    loaded_ = true;
    stamp_ = loadedStamp;
    return {};
}

LibraryOutcome ScanLibrary::CreateScanLibrary()
{
    ScanLibraryLists previous = std::exchange(lists_, DefaultScanLibrary());
    encoded_.Reset(lists_.Scans.size());
    const bool wasLoaded = std::exchange(loaded_, true);
    damage_.clear();
    LibraryOutcome outcome = Write();
    if (!outcome.Ok) {
        lists_ = std::move(previous);
        encoded_.Reset(lists_.Scans.size());
        loaded_ = wasLoaded;
    }
    return outcome;
}

LibraryOutcome ScanLibrary::RefuseWhenDamaged() const
{
    if (!damage_.empty())
        return {false, damage_};
    if (!loaded_)
        return {false, "The scan library " + path_.string() + " has not been read."};
    return {};
}

LibraryOutcome ScanLibrary::Write()
{
    if (LibraryOutcome refused = RefuseWhenDamaged(); !refused.Ok)
        return refused;
    // The same bytes as SerializeScanLibrary(lists_), encoding only the records changed since the last read
    // or write and joining the rest as they are.
    std::vector<std::string_view> pieces;
    std::string error;
    if (!encoded_.Compose(lists_, pieces, error))
        return {false, error + "\nNothing has been saved."};
    const FileWriteOutcome written = ReplaceFileAtomicallyFromPieces(path_, pieces, kScanLibraryTemporaryName, opener_);
    if (!written.Ok)
        return {false, "The scan library could not be saved. " + written.Error};
    stamp_ = StampOf(path_);
    return {};
}

LibraryOutcome ScanLibrary::Commit(const std::function<LibraryOutcome(bool reread)>& change,
                                   const std::function<void()>& undo)
{
    if (LibraryOutcome refused = RefuseWhenDamaged(); !refused.Ok)
        return refused;
    FileLock lock;
    const std::filesystem::path lockFile = path_.parent_path() / kScanLibraryLockName;
    if (const std::string problem = lock.Acquire(lockFile, std::chrono::seconds(10)); !problem.empty()) {
        // A folder that cannot hold the lock file cannot hold the new library either: the write says why.
        if (!FolderWriteProblem(path_.parent_path()).empty())
            return Write();
        return {false, "The scan library could not be saved: " + problem + ". Nothing has been saved."};
    }
    bool reread = false;
    if (StampOf(path_) != stamp_) {
        if (LibraryOutcome again = Load(); !again.Ok)
            return {false, again.Error + "\nNothing has been saved."};
        reread = true;
    }
    if (LibraryOutcome changed = change(reread); !changed.Ok)
        return changed;
    LibraryOutcome written = Write();
    if (!written.Ok)
        undo();
    return written;
}

LibraryOutcome ScanLibrary::ChangedMeanwhile() const
{
    return {false, "Another program has changed the scan library " + path_.string() +
                       " since this window read it, so nothing has been changed. Close the window and open it again "
                       "to see the library as it is now."};
}

const ScanRecord* ScanLibrary::Scan(std::int32_t k) const
{
    if (k < 1 || k > ScanCount())
        return nullptr;
    return &lists_.Scans[static_cast<std::size_t>(k - 1)];
}

bool ScanLibrary::FolderExists(std::int32_t folderId) const
{
    return FindFolder(lists_.Folders, folderId) != lists_.Folders.end();
}

bool ScanLibrary::FolderHoldsScans(std::int32_t folderId) const
{
    const std::string id = std::to_string(folderId);
    return std::any_of(lists_.Scans.begin(), lists_.Scans.end(),
                       [&](const ScanRecord& scan) { return scan.FolderId == id; });
}

std::optional<std::int32_t> ScanLibrary::FindScan(std::int32_t folderId, const std::string& name) const
{
    const std::string id = std::to_string(folderId);
    for (std::size_t i = 0; i < lists_.Scans.size(); ++i)
        if (lists_.Scans[i].FolderId == id && lists_.Scans[i].ScanName == name)
            return static_cast<std::int32_t>(i + 1);
    return std::nullopt;
}

std::int32_t ScanLibrary::NextFolderId() const
{
    return lists_.Folders.empty() ? 1 : lists_.Folders.back().FolderId + 1;
}

SaveNewFileOutcome ScanLibrary::SaveNewFile(const ScreenState& screen, const std::string& name, std::int32_t folderId,
                                            const std::string& description,
                                            const std::function<bool()>& confirmOverwrite)
{
    if (LibraryOutcome refused = RefuseWhenDamaged(); !refused.Ok)
        return {false, 0, false, refused.Error};

    SaveNewFileOutcome outcome;
    const bool overwrite = FindScan(folderId, name).has_value();
    if (overwrite && !(confirmOverwrite && confirmOverwrite()))
        return outcome;

    std::int32_t k = 0;
    bool replacing = false;
    std::optional<ScanRecord> replaced;
    const auto change = [&](bool) {
        // Found again: another program may have saved since the question was asked. A scan of that
        // name that appeared meanwhile is kept; this one becomes a record of its own.
        const std::optional<std::int32_t> existing = overwrite ? FindScan(folderId, name) : std::nullopt;
        replacing = existing.has_value();
        k = existing ? *existing : ScanCount() + 1;
        ScanRecord record;
        record.RecordNumber = k;
        record.FolderId = std::to_string(folderId);
        record.ScanName = name;
        record.Description = WithCrLfLineEnds(description);
        FillFromScreen(record, screen, k);
        const auto index = static_cast<std::size_t>(k - 1);
        if (replacing) {
            replaced = std::exchange(lists_.Scans[index], std::move(record));
            encoded_.Changed(index);
        } else {
            lists_.Scans.push_back(std::move(record));
            encoded_.Inserted(index);
        }
        return LibraryOutcome{};
    };
    const auto undo = [&] {
        const auto index = static_cast<std::size_t>(k - 1);
        if (replacing) {
            lists_.Scans[index] = std::move(*replaced);
            encoded_.Changed(index);
        } else {
            lists_.Scans.pop_back();
            encoded_.Erased(index);
        }
    };
    const LibraryOutcome written = Commit(change, undo);
    if (!written.Ok) {
        outcome.Error = written.Error;
        return outcome;
    }
    outcome.Saved = true;
    outcome.RecordNumber = k;
    outcome.Replaced = replacing;
    return outcome;
}

InPlaceOutcome ScanLibrary::SaveInPlace(const ScreenState& screen)
{
    if (SavedRowCount(screen) == 0)
        return {InPlaceResult::NothingToSave, 0, {}};
    const std::optional<std::int32_t> rowsRecord = screen.Rows.front().ScanNumber;
    if (!rowsRecord || *rowsRecord == 0)
        return {InPlaceResult::NeedsName, 0, {}};
    if (!loaded_ && damage_.empty())
        Load();
    if (LibraryOutcome refused = RefuseWhenDamaged(); !refused.Ok)
        return {InPlaceResult::Failed, *rowsRecord, refused.Error};
    // Rows that name a record the library does not hold (the file changed since) need a name.
    const ScanRecord* known = Scan(*rowsRecord);
    if (!known)
        return {InPlaceResult::NeedsName, 0, {}};

    const std::string name = known->ScanName;
    const std::string folderId = known->FolderId;
    std::int32_t k = *rowsRecord;
    bool needsName = false;
    ScanRecord previous;
    const auto change = [&](bool reread) {
        if (reread) {
            // The file was read again: the scan is found by its folder and name, wherever it is now.
            const ScanRecord* same = Scan(k);
            if (!same || same->ScanName != name || same->FolderId != folderId) {
                const auto at = std::find_if(lists_.Scans.begin(), lists_.Scans.end(), [&](const ScanRecord& scan) {
                    return scan.FolderId == folderId && scan.ScanName == name;
                });
                if (at == lists_.Scans.end()) {
                    needsName = true;
                    return LibraryOutcome{false, {}};
                }
                k = static_cast<std::int32_t>(at - lists_.Scans.begin()) + 1;
            }
        }
        const auto index = static_cast<std::size_t>(k - 1);
        previous = lists_.Scans[index];
        FillFromScreen(lists_.Scans[index], screen, k);
        encoded_.Changed(index);
        return LibraryOutcome{};
    };
    const auto undo = [&] {
        const auto index = static_cast<std::size_t>(k - 1);
        lists_.Scans[index] = std::move(previous);
        encoded_.Changed(index);
    };
    const LibraryOutcome written = Commit(change, undo);
    if (needsName)
        return {InPlaceResult::NeedsName, 0, {}};
    if (!written.Ok)
        return {InPlaceResult::Failed, k, written.Error};
    return {InPlaceResult::Saved, k, {}};
}

std::optional<ScreenState> ScanLibrary::LoadRecord(std::int32_t k) const
{
    const ScanRecord* record = Scan(k);
    if (!record)
        return std::nullopt;
    ScreenState screen;
    const std::size_t count =
        std::min(static_cast<std::size_t>(std::max(record->ConditionCount, 0)), record->Conditions.size());
    screen.Rows.assign(record->Conditions.begin(), record->Conditions.begin() + static_cast<std::ptrdiff_t>(count));
    // The rows now belong to record k, even when deletions have moved it since it was saved.
    for (ConditionRow& row : screen.Rows) {
        row.ScanNumber = k;
        screen.GridLines.push_back(row.Sentence);
    }
    screen.AnalysisType = record->AnalysisType;
    screen.ApplyTo = record->ApplyTo;
    screen.ScanRange = record->ScanRange;
    screen.ScanRangeNumber = record->ScanRangeNumber;
    screen.FormulaText = record->FormulaText;
    screen.FilterExpression = record->FilterExpression;
    screen.ConditionExpression = record->ConditionExpression;
    screen.ScanName = record->ScanName;
    return screen;
}

LibraryOutcome ScanLibrary::AddFolder(const std::string& name, std::int32_t folderId)
{
    if (LibraryOutcome refused = RefuseWhenDamaged(); !refused.Ok)
        return refused;
    return Commit(
        [&](bool reread) {
            if (reread)
                return ChangedMeanwhile();
            lists_.Folders.push_back({name, folderId});
            return LibraryOutcome{};
        },
        [&] { lists_.Folders.pop_back(); });
}

LibraryOutcome ScanLibrary::RenameFolder(std::int32_t folderId, const std::string& name)
{
    if (LibraryOutcome refused = RefuseWhenDamaged(); !refused.Ok)
        return refused;
    if (!FolderExists(folderId))
        return MissingFolder(folderId);
    std::string previous;
    return Commit(
        [&](bool reread) {
            const auto folder = FindFolder(lists_.Folders, folderId);
            if (reread || folder == lists_.Folders.end())
                return ChangedMeanwhile();
            previous = std::exchange(folder->FolderName, name);
            return LibraryOutcome{};
        },
        [&] { FindFolder(lists_.Folders, folderId)->FolderName = std::move(previous); });
}

LibraryOutcome ScanLibrary::DeleteScan(std::int32_t k)
{
    if (LibraryOutcome refused = RefuseWhenDamaged(); !refused.Ok)
        return refused;
    if (!Scan(k))
        return {false, "The scan " + std::to_string(k) + " is not in the scan library."};
    ScanRecord removed;
    return Commit(
        [&](bool reread) {
            if (reread)
                return ChangedMeanwhile();
            const auto position = lists_.Scans.begin() + (k - 1);
            removed = std::move(*position);
            lists_.Scans.erase(position);
            encoded_.Erased(static_cast<std::size_t>(k - 1));
            return LibraryOutcome{};
        },
        [&] {
            lists_.Scans.insert(lists_.Scans.begin() + (k - 1), std::move(removed));
            encoded_.Inserted(static_cast<std::size_t>(k - 1));
        });
}

LibraryOutcome ScanLibrary::DeleteFolder(std::int32_t folderId)
{
    if (LibraryOutcome refused = RefuseWhenDamaged(); !refused.Ok)
        return refused;
    if (FolderHoldsScans(folderId))
        return {false, "The folder still holds scans."};
    const auto folder = FindFolder(lists_.Folders, folderId);
    if (folder == lists_.Folders.end())
        return MissingFolder(folderId);
    const auto index = folder - lists_.Folders.begin();
    FolderRecord removed;
    return Commit(
        [&](bool reread) {
            if (reread)
                return ChangedMeanwhile();
            removed = std::move(lists_.Folders[static_cast<std::size_t>(index)]);
            lists_.Folders.erase(lists_.Folders.begin() + index);
            return LibraryOutcome{};
        },
        [&] { lists_.Folders.insert(lists_.Folders.begin() + index, std::move(removed)); });
}

} // namespace ticksieve
