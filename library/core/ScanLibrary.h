#pragma once

#include "AtomicFile.h"
#include "ScanRecordCache.h"
#include "ScanRecords.h"
#include "ScreenState.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace ticksieve {

inline constexpr const char* kScanLibraryFileName = "SIEVES";
inline constexpr const char* kScanLibraryTemporaryName = "~tmpsf";
// Held while the library is read again and written, so that two programs saving at once take turns.
inline constexpr const char* kScanLibraryLockName = "SIEVES.lock";

// Reads a scan library file whole, refusing one larger than a library can be. When the read is not Ok,
// Error is a sentence naming the file.
FileReadOutcome ReadScanLibraryFile(const std::filesystem::path& path);

struct LibraryOutcome
{
    bool Ok = true;
    std::string Error; // a sentence or two for a message box
};

struct SaveNewFileOutcome
{
    bool Saved = false; // false when the user declined to overwrite or the write failed
    std::int32_t RecordNumber = 0;
    bool Replaced = false; // an existing scan of the same name was overwritten
    std::string Error;     // empty when nothing went wrong
};

enum class InPlaceResult
{
    NothingToSave,
    NeedsName,
    Saved,
    Failed
};

struct InPlaceOutcome
{
    InPlaceResult Result = InPlaceResult::NothingToSave;
    std::int32_t RecordNumber = 0;
    std::string Error;
};

// The scan library of one program folder: the folder and scan lists in memory
// and every operation that changes them. Each change is written to the file at
// once; when the write fails the lists stay as they were. A library file that
// cannot be read is never written over: the lists stay empty and every change
// is refused with the reason.
class ScanLibrary
{
public:
    explicit ScanLibrary(const std::filesystem::path& programFolder, DeviceOpener opener = {});

    const std::filesystem::path& FilePath() const { return path_; }

    // Reads the file; a missing one becomes the default library (CreateScanLibrary).
    LibraryOutcome Load();
    // Makes the lists the default library and writes it.
    LibraryOutcome CreateScanLibrary();

    bool IsLoaded() const { return loaded_; }
    // Empty unless the file could not be read; then the reason and that nothing will be saved.
    const std::string& DamageMessage() const { return damage_; }

    const ScanLibraryLists& Lists() const { return lists_; }
    std::int32_t ScanCount() const { return lists_.ScanCount(); }
    std::int32_t FolderCount() const { return lists_.FolderCount(); }
    // Record k, counted from 1; null when there is none.
    const ScanRecord* Scan(std::int32_t k) const;
    bool FolderExists(std::int32_t folderId) const;
    bool FolderHoldsScans(std::int32_t folderId) const;
    // The first scan of the folder whose name equals the given one exactly.
    std::optional<std::int32_t> FindScan(std::int32_t folderId, const std::string& name) const;
    // One above the last folder record's id, 1 when there are none.
    std::int32_t NextFolderId() const;

    // Stores the screen under the name in the folder: over a same-named scan of that
    // folder when confirmOverwrite agrees, else as a new record at the end.
    SaveNewFileOutcome SaveNewFile(const ScreenState& screen, const std::string& name, std::int32_t folderId,
                                   const std::string& description, const std::function<bool()>& confirmOverwrite);
    // The main window's Save: rewrites the record the rows came from, or tells that a name is needed.
    InPlaceOutcome SaveInPlace(const ScreenState& screen);
    // Record k as a screen for the main window; its rows carry k as their scan number.
    std::optional<ScreenState> LoadRecord(std::int32_t k) const;

    LibraryOutcome AddFolder(const std::string& name, std::int32_t folderId);
    LibraryOutcome RenameFolder(std::int32_t folderId, const std::string& name);
    // Removes record k; the later records move up one place.
    LibraryOutcome DeleteScan(std::int32_t k);
    // Removes an empty folder; a folder holding scans is refused.
    LibraryOutcome DeleteFolder(std::int32_t folderId);

private:
    LibraryOutcome Write();
    LibraryOutcome RefuseWhenDamaged() const;
    // Applies a change to the lists and writes them, holding the library's lock. When another program
    // has replaced the file since it was last read or written here, it is read again first and the
    // change is told so (reread), to apply itself to what is in the file now. When the write fails,
    // undo puts the lists back.
    LibraryOutcome Commit(const std::function<LibraryOutcome(bool reread)>& change, const std::function<void()>& undo);
    // The answer of a folder or delete command when the file changed under it.
    LibraryOutcome ChangedMeanwhile() const;

    std::filesystem::path path_;
    DeviceOpener opener_;
    ScanLibraryLists lists_;
    // The file bytes of the scans of lists_, told of every change to lists_.Scans, so that a save
    // encodes only the records it changes.
    ScanRecordCache encoded_;
    bool loaded_ = false;
    std::string damage_;
    std::optional<FileStamp> stamp_; // of the file as last read or written here
};

// The rows a save stores: the condition rows of the grid lines in use, without a
// last line that holds only a waiting connector ("AND " or "OR ").
std::size_t SavedRowCount(const ScreenState& screen);

} // namespace ticksieve
