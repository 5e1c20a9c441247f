#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace ticksieve {

// Where the bytes of a new file go. Write may be called several times; Finish flushes the bytes to the disk
// and closes the file. Both return false on failure, leaving the cause in errno when there is one.
class OutputDevice
{
public:
    virtual ~OutputDevice() = default;
    virtual bool Write(std::string_view bytes) = 0;
    virtual bool Finish() = 0;
};

// Opens a device that creates (or truncates) the file at the path; null on failure. Tests put a device
// that fails part-way in the place of the real one.
using DeviceOpener = std::function<std::unique_ptr<OutputDevice>(const std::filesystem::path&)>;

// The device on the real file system: writes go straight to the file, Finish syncs it to the disk.
std::unique_ptr<OutputDevice> OpenFileDevice(const std::filesystem::path& path);

struct FileWriteOutcome
{
    bool Ok = false;
    std::string Error;  // a whole sentence naming both files, to be shown as it is
    std::string Reason; // the bare cause ("cannot write the file (...)"), for a caller's own sentence
};

// Writes the bytes to a temporary file in the target's folder, flushes it to the disk and only then puts it
// in the target's place in one step, so the target holds either its old content or the whole new one.
// The temporary file is created new, never over an existing file: it has the given name when no file of
// that name exists, else (or without a name) a name made from it or from the target's that no other
// writer uses. A read-only target is refused and left alone. On any failure the target is left as it was
// and the temporary file is removed; after a success the stale temporary files of the target are removed.
FileWriteOutcome ReplaceFileAtomically(const std::filesystem::path& target, std::string_view bytes,
                                       const std::string& temporaryName = {}, const DeviceOpener& opener = {});

// The same, for content held in several pieces, written in order as if joined: large pieces go to the file
// as they are, small ones gathered into blocks, so that no copy of the whole content is made.
FileWriteOutcome ReplaceFileAtomicallyFromPieces(const std::filesystem::path& target,
                                                 std::span<const std::string_view> pieces,
                                                 const std::string& temporaryName = {},
                                                 const DeviceOpener& opener = {});

enum class ReadStatus
{
    Ok,
    Missing,
    TooLarge,
    Failed
};

struct FileReadOutcome
{
    ReadStatus Status = ReadStatus::Failed;
    std::string Bytes;       // when Ok
    std::uintmax_t Size = 0; // when TooLarge: the size found, more than allowed
    std::string Error;       // when Failed: the cause, worded to follow "cannot be read: "

    bool Ok() const { return Status == ReadStatus::Ok; }
};

// The whole file, refusing files larger than maxBytes. It is read to its end rather than to the size it had
// when opened, so a file that grows while it is read is still refused when too large.
FileReadOutcome ReadWholeFile(const std::filesystem::path& path, std::uintmax_t maxBytes);

// Whether the file is marked read-only, or this user may not write it. Such a file is never replaced
// behind its owner's back, though its folder would allow it.
bool FileIsReadOnly(const std::filesystem::path& path);

// A temporary file this old was left by a writer that never finished (a crash, a power cut): no save
// takes this long.
inline constexpr std::chrono::minutes kStaleTemporaryAge{10};

// Removes from the folder the files older than kStaleTemporaryAge whose names isTemporary accepts.
// Files that cannot be removed are left; nothing is reported.
void RemoveStaleFiles(const std::filesystem::path& folder, const std::function<bool(const std::string&)>& isTemporary);

// The same for the temporary files that ReplaceFileAtomically makes for the target of that name.
void RemoveStaleTemporaryFiles(const std::filesystem::path& folder, const std::string& targetName,
                               const std::string& temporaryName = {});

// What tells one version of a file from the next: where it lies on the disk, its size and its time.
// Every replacement of a file gives it a new stamp.
struct FileStamp
{
    std::uintmax_t Volume = 0;
    std::uintmax_t Index = 0;
    std::uintmax_t Size = 0;
    long long Time = 0;

    bool operator==(const FileStamp&) const = default;
};

// The stamp of the file; none when there is no file at the path.
std::optional<FileStamp> StampOf(const std::filesystem::path& path);

// An exclusive lock between processes, held on a lock file beside the data it guards while the
// object lives. The lock file stays; the lock goes with the process, also when it crashes.
class FileLock
{
public:
    FileLock() = default;
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Waits up to the given time for the lock. Returns an empty text when it is held, else the cause.
    std::string Acquire(const std::filesystem::path& lockFile, std::chrono::milliseconds wait);

private:
    void Release();
#if defined(_WIN32)
    void* handle_ = nullptr;
#else
    int fd_ = -1;
#endif
};

// Empty when new files can be made in the folder (tried by making one and removing it), else the cause.
std::string FolderWriteProblem(const std::filesystem::path& folder);

// Copies the file to a path where no file is yet, never over one: the copy appears whole or not at all.
// Empty when the copy was made or a file was there already, else the cause.
std::string CopyFileIfMissing(const std::filesystem::path& from, const std::filesystem::path& to);

} // namespace ticksieve
