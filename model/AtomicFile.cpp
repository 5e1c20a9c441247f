#include "AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <optional>
#include <span>
#include <system_error>
#include <thread>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace ticksieve {
namespace {

std::string ErrnoText(int error)
{
    return std::generic_category().message(error);
}

// "what (cause)", or just "what" when the device left no cause in errno.
std::string WithCause(const std::string& what, int error)
{
    return error == 0 ? what : what + " (" + ErrnoText(error) + ")";
}

#if defined(_WIN32)
int OpenForWriting(const std::filesystem::path& path, bool exclusive)
{
    const int flags = _O_WRONLY | _O_CREAT | _O_BINARY | (exclusive ? _O_EXCL : _O_TRUNC);
    return _wopen(path.c_str(), flags, _S_IREAD | _S_IWRITE);
}
long long WriteSome(int fd, const char* data, std::size_t size)
{
    const unsigned chunk = size > 0x40000000u ? 0x40000000u : static_cast<unsigned>(size);
    return _write(fd, data, chunk);
}
int FlushToDisk(int fd)
{
    return _commit(fd);
}
int CloseFile(int fd)
{
    return _close(fd);
}
unsigned long ProcessId()
{
    return GetCurrentProcessId();
}
std::string MoveOver(const std::filesystem::path& from, const std::filesystem::path& to)
{
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return {};
    return std::system_category().message(static_cast<int>(GetLastError()));
}
void SyncFolder(const std::filesystem::path&) {}
#else
int OpenForWriting(const std::filesystem::path& path, bool exclusive)
{
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (exclusive ? O_EXCL : O_TRUNC);
    return ::open(path.c_str(), flags, 0644);
}
long long WriteSome(int fd, const char* data, std::size_t size)
{
    return ::write(fd, data, size);
}
int FlushToDisk(int fd)
{
    return ::fsync(fd);
}
int CloseFile(int fd)
{
    return ::close(fd);
}
unsigned long ProcessId()
{
    return static_cast<unsigned long>(::getpid());
}
std::string MoveOver(const std::filesystem::path& from, const std::filesystem::path& to)
{
    std::error_code error;
    std::filesystem::rename(from, to, error);
    return error ? error.message() : std::string();
}
// Makes the rename itself durable; a folder that cannot be opened or synced is not an error of the write.
void SyncFolder(const std::filesystem::path& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}
#endif

class FileDevice : public OutputDevice
{
public:
    explicit FileDevice(int fd) : fd_(fd) {}
    ~FileDevice() override
    {
        if (fd_ >= 0)
            CloseFile(fd_);
    }
    FileDevice(const FileDevice&) = delete;
    FileDevice& operator=(const FileDevice&) = delete;

    bool Write(std::string_view bytes) override
    {
        std::size_t written = 0;
        while (fd_ >= 0 && written < bytes.size()) {
            const long long n = WriteSome(fd_, bytes.data() + written, bytes.size() - written);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                if (n == 0)
                    errno = ENOSPC;
                return false;
            }
            written += static_cast<std::size_t>(n);
        }
        return fd_ >= 0;
    }

    bool Finish() override
    {
        if (fd_ < 0)
            return false;
        const bool synced = FlushToDisk(fd_) == 0;
        const int error = errno;
        const bool closed = CloseFile(fd_) == 0;
        fd_ = -1;
        if (!synced)
            errno = error;
        return synced && closed;
    }

private:
    int fd_;
};

// A name beside the target that no other writer uses: the target's, this process's and a counter.
std::filesystem::path UniqueTemporaryName(const std::filesystem::path& target, int attempt)
{
    static std::atomic<unsigned> counter{0};
    std::filesystem::path name = target;
    name +=
        "." + std::to_string(ProcessId()) + "-" + std::to_string(counter++) + "-" + std::to_string(attempt) + ".tmp";
    return name;
}

// A new file of a unique name, created only when no file of that name exists.
std::unique_ptr<OutputDevice> OpenUniqueDevice(const std::filesystem::path& target, std::filesystem::path& temporary)
{
    for (int attempt = 0; attempt < 8; ++attempt) {
        temporary = UniqueTemporaryName(target, attempt);
        const int fd = OpenForWriting(temporary, true);
        if (fd >= 0)
            return std::make_unique<FileDevice>(fd);
        if (errno != EEXIST)
            break;
    }
    return nullptr;
}

// The temporary file of the given name, created only when no file of that name exists. When one does
// (another writer's at work, or one left by a crash), a name of its own is made from it instead.
std::unique_ptr<OutputDevice> OpenNamedDevice(const std::filesystem::path& folder, const std::string& name,
                                              std::filesystem::path& temporary)
{
    temporary = folder / name;
    const int fd = OpenForWriting(temporary, true);
    if (fd >= 0)
        return std::make_unique<FileDevice>(fd);
    if (errno != EEXIST)
        return nullptr;
    return OpenUniqueDevice(folder / name, temporary);
}

// Whether the name is one of the temporary names this writer gives beside the target: the named one,
// the unique ones made from it, or the unique ones made from the target's name.
bool IsTemporaryName(const std::string& name, const std::string& targetName, const std::string& temporaryName)
{
    const auto uniqueOf = [&name](const std::string& base) {
        if (base.empty() || name.size() <= base.size() + 5 || name.compare(0, base.size(), base) != 0 ||
            name[base.size()] != '.' || name.compare(name.size() - 4, 4, ".tmp") != 0)
            return false;
        for (std::size_t i = base.size() + 1; i < name.size() - 4; ++i)
            if ((name[i] < '0' || name[i] > '9') && name[i] != '-')
                return false;
        return true;
    };
    return (!temporaryName.empty() && (name == temporaryName || uniqueOf(temporaryName))) || uniqueOf(targetName);
}

// One replacement of a target by a temporary file beside it. Each step returns nothing when it succeeds, else
// the outcome to report, having closed and removed the temporary file first.
class Replacement
{
public:
    Replacement(const std::filesystem::path& target, const std::string& temporaryName)
        : target_(target), folder_(target.parent_path()), temporaryName_(temporaryName),
          temporary_(folder_ / temporaryName)
    {}

    // The opener's device, else a new file of the given name or a unique one.
    std::optional<FileWriteOutcome> Open(const DeviceOpener& opener)
    {
        errno = 0;
        if (opener)
            device_ = opener(temporary_ = temporaryName_.empty() ? UniqueTemporaryName(target_, 0) : temporary_);
        else if (!temporaryName_.empty())
            device_ = OpenNamedDevice(folder_, temporaryName_, temporary_);
        else
            device_ = OpenUniqueDevice(target_, temporary_);
        if (device_)
            return std::nullopt;
        const int error = errno;
        // Nothing was created, and a file of that name belongs to another writer.
        removeOnFailure_ = false;
        const std::string where = folder_.empty() ? std::string(".") : folder_.string();
        return Fail("The temporary file " + temporary_.string() + " could not be created in the folder " + where +
                        (error == 0 ? std::string(".") : " (" + ErrnoText(error) + ")."),
                    WithCause("cannot create a file in the folder", error));
    }

    template <typename WriteBytes> std::optional<FileWriteOutcome> Write(const WriteBytes& writeBytes)
    {
        errno = 0;
        if (writeBytes(*device_))
            return std::nullopt;
        const int error = errno;
        return Fail("Writing the temporary file " + temporary_.string() + " failed (is the disk full?).",
                    WithCause("cannot write the file", error));
    }

    std::optional<FileWriteOutcome> Flush()
    {
        errno = 0;
        if (device_->Finish()) {
            device_.reset();
            return std::nullopt;
        }
        const int error = errno;
        return Fail("Writing the temporary file " + temporary_.string() + " to the disk failed (is the disk full?).",
                    WithCause("cannot flush the file to the disk", error));
    }

    // The temporary file takes the target's place; then the stale temporary files of the target are removed.
    std::optional<FileWriteOutcome> MoveIntoPlace()
    {
        const std::string moved = MoveOver(temporary_, target_);
        if (!moved.empty())
            return Fail("The temporary file could not replace the old file: " + moved + ".",
                        "cannot replace the file (" + moved + ")");
        SyncFolder(folder_.empty() ? std::filesystem::path(".") : folder_);
        RemoveStaleTemporaryFiles(folder_, target_.filename().string(), temporaryName_);
        return std::nullopt;
    }

private:
    FileWriteOutcome Fail(const std::string& sentence, const std::string& reason)
    {
        device_.reset(); // closed before it is removed
        if (removeOnFailure_) {
            std::error_code ignored;
            std::filesystem::remove(temporary_, ignored);
        }
        return FileWriteOutcome{false, sentence + " The file " + target_.string() + " has not been changed.", reason};
    }

    const std::filesystem::path& target_;
    const std::filesystem::path folder_;
    const std::string& temporaryName_;
    std::filesystem::path temporary_;
    std::unique_ptr<OutputDevice> device_;
    // A temporary file of a unique name that could not be created is someone else's, if it exists.
    bool removeOnFailure_ = true;
};

FileWriteOutcome ReadOnlyOutcome(const std::filesystem::path& target)
{
    return FileWriteOutcome{
        false, "The file " + target.string() + " is read-only, so it has not been replaced. It has been left as it is.",
        "the file is read-only"};
}

// The steps of ReplaceFileAtomically around writeBytes, which puts the whole content through the device.
template <typename WriteBytes>
FileWriteOutcome ReplaceWith(const std::filesystem::path& target, const std::string& temporaryName,
                             const DeviceOpener& opener, const WriteBytes& writeBytes)
{
    if (FileIsReadOnly(target))
        return ReadOnlyOutcome(target);
    Replacement replacement(target, temporaryName);
    std::optional<FileWriteOutcome> failed = replacement.Open(opener);
    if (!failed)
        failed = replacement.Write(writeBytes);
    if (!failed)
        failed = replacement.Flush();
    if (!failed)
        failed = replacement.MoveIntoPlace();
    return failed ? *failed : FileWriteOutcome{true, {}, {}};
}

// Pieces are gathered into blocks of this size, so that many small ones cost few writes.
constexpr std::size_t kGatherBytes = std::size_t{1} << 20;

// Writes the pieces in order: small ones gathered into blocks, a piece of a block or more on its own.
bool WritePieces(OutputDevice& device, std::span<const std::string_view> pieces)
{
    std::string block;
    for (const std::string_view piece : pieces) {
        if (block.size() + piece.size() > kGatherBytes && !block.empty()) {
            if (!device.Write(block))
                return false;
            block.clear();
        }
        if (piece.size() >= kGatherBytes) {
            if (!device.Write(piece))
                return false;
            continue;
        }
        if (block.empty())
            block.reserve(kGatherBytes);
        block.append(piece);
    }
    return block.empty() || device.Write(block);
}

} // namespace

std::unique_ptr<OutputDevice> OpenFileDevice(const std::filesystem::path& path)
{
    const int fd = OpenForWriting(path, false);
    if (fd < 0)
        return nullptr;
    return std::make_unique<FileDevice>(fd);
}

FileWriteOutcome ReplaceFileAtomically(const std::filesystem::path& target, std::string_view bytes,
                                       const std::string& temporaryName, const DeviceOpener& opener)
{
    return ReplaceWith(target, temporaryName, opener, [bytes](OutputDevice& device) { return device.Write(bytes); });
}

FileWriteOutcome ReplaceFileAtomicallyFromPieces(const std::filesystem::path& target,
                                                 std::span<const std::string_view> pieces,
                                                 const std::string& temporaryName, const DeviceOpener& opener)
{
    return ReplaceWith(target, temporaryName, opener,
                       [pieces](OutputDevice& device) { return WritePieces(device, pieces); });
}

FileReadOutcome ReadWholeFile(const std::filesystem::path& path, std::uintmax_t maxBytes)
{
    FileReadOutcome result;
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (status.type() == std::filesystem::file_type::not_found) {
        result.Status = ReadStatus::Missing;
        return result;
    }
    if (error) {
        result.Error = error.message();
        return result;
    }
    if (!std::filesystem::is_regular_file(status)) {
        result.Error = "it is not a file";
        return result;
    }
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error) {
        result.Error = error.message();
        return result;
    }
    const auto tooLarge = [&result](std::uintmax_t found) {
        result.Status = ReadStatus::TooLarge;
        result.Size = found;
        return result;
    };
    if (size > maxBytes)
        return tooLarge(size);
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        result.Error = WithCause("it cannot be opened", errno);
        return result;
    }
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(size));
    char buffer[65536];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        bytes.append(buffer, static_cast<std::size_t>(in.gcount()));
        if (bytes.size() > maxBytes)
            return tooLarge(bytes.size());
    }
    if (in.bad()) {
        result.Error = "it cannot be read";
        return result;
    }
    result.Status = ReadStatus::Ok;
    result.Bytes = std::move(bytes);
    return result;
}

bool FileIsReadOnly(const std::filesystem::path& target)
{
#if defined(_WIN32)
    const DWORD attributes = GetFileAttributesW(target.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
           (attributes & FILE_ATTRIBUTE_READONLY) != 0;
#else
    struct stat info
    {};
    if (::stat(target.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return true;
    return ::access(target.c_str(), W_OK) != 0 && errno == EACCES;
#endif
}

void RemoveStaleFiles(const std::filesystem::path& folder, const std::function<bool(const std::string&)>& isTemporary)
{
    std::error_code error;
    const std::filesystem::path where = folder.empty() ? std::filesystem::path(".") : folder;
    std::filesystem::directory_iterator entries(where, error);
    if (error)
        return;
    const auto now = std::filesystem::file_time_type::clock::now();
    for (const auto& entry : entries) {
        std::error_code ignored;
        if (!entry.is_regular_file(ignored) || !isTemporary(entry.path().filename().string()))
            continue;
        const auto written = entry.last_write_time(ignored);
        if (!ignored && now - written >= kStaleTemporaryAge)
            std::filesystem::remove(entry.path(), ignored);
    }
}

void RemoveStaleTemporaryFiles(const std::filesystem::path& folder, const std::string& targetName,
                               const std::string& temporaryName)
{
    RemoveStaleFiles(folder, [&](const std::string& name) { return IsTemporaryName(name, targetName, temporaryName); });
}

std::optional<FileStamp> StampOf(const std::filesystem::path& path)
{
#if defined(_WIN32)
    const HANDLE file = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool read = GetFileInformationByHandle(file, &info) != 0;
    CloseHandle(file);
    if (!read)
        return std::nullopt;
    FileStamp stamp;
    stamp.Volume = info.dwVolumeSerialNumber;
    stamp.Index = (std::uintmax_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
    stamp.Size = (std::uintmax_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
    stamp.Time = static_cast<long long>((std::uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32) |
                                        info.ftLastWriteTime.dwLowDateTime);
    return stamp;
#else
    struct stat info
    {};
    if (::stat(path.c_str(), &info) != 0)
        return std::nullopt;
    FileStamp stamp;
    stamp.Volume = static_cast<std::uintmax_t>(info.st_dev);
    stamp.Index = static_cast<std::uintmax_t>(info.st_ino);
    stamp.Size = static_cast<std::uintmax_t>(info.st_size);
    stamp.Time = static_cast<long long>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec;
    return stamp;
#endif
}

FileLock::~FileLock()
{
    Release();
}

void FileLock::Release()
{
#if defined(_WIN32)
    if (handle_ != nullptr) {
        CloseHandle(static_cast<HANDLE>(handle_));
        handle_ = nullptr;
    }
#else
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
#endif
}

std::string FileLock::Acquire(const std::filesystem::path& lockFile, std::chrono::milliseconds wait)
{
    Release();
    const auto deadline = std::chrono::steady_clock::now() + wait;
#if defined(_WIN32)
    const HANDLE file = CreateFileW(lockFile.c_str(), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return "the lock file " + lockFile.string() + " cannot be opened (" +
               std::system_category().message(static_cast<int>(GetLastError())) + ")";
    handle_ = file;
    for (;;) {
        OVERLAPPED whole{};
        if (LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &whole))
            return {};
        if (std::chrono::steady_clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
#else
    int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EACCES) // another user's lock file locks as well when only read
        fd = ::open(lockFile.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return "the lock file " + lockFile.string() + " cannot be opened (" + ErrnoText(errno) + ")";
    fd_ = fd;
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return {};
        if (errno != EWOULDBLOCK && errno != EINTR)
            return "the lock file " + lockFile.string() + " cannot be locked (" + ErrnoText(errno) + ")";
        if (std::chrono::steady_clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
#endif
    Release();
    return "another program has held the lock " + lockFile.string() + " for " + std::to_string(wait.count() / 1000) +
           " seconds";
}

std::string FolderWriteProblem(const std::filesystem::path& folder)
{
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error))
        return error ? error.message() : std::string("it is not a folder");
    std::filesystem::path probe;
    errno = 0;
    auto device = OpenUniqueDevice(folder / ".ticksieve-write-test", probe);
    if (!device)
        return errno == 0 ? std::string("no file can be made in it") : ErrnoText(errno);
    device.reset();
    std::filesystem::remove(probe, error);
    return {};
}

std::string CopyFileIfMissing(const std::filesystem::path& from, const std::filesystem::path& to)
{
    std::error_code error;
    if (std::filesystem::symlink_status(to, error).type() != std::filesystem::file_type::not_found)
        return {};
    const FileReadOutcome source = ReadWholeFile(from, std::uintmax_t{1} << 30);
    if (!source.Ok())
        return source.Status == ReadStatus::TooLarge ? "it is too large" : source.Error;
    std::filesystem::path temporary;
    errno = 0;
    auto device = OpenUniqueDevice(to, temporary);
    if (!device)
        return WithCause("cannot create a file in the folder " + to.parent_path().string(), errno);
    const bool written = device->Write(source.Bytes) && device->Finish();
    const int cause = errno;
    device.reset();
    if (!written) {
        std::filesystem::remove(temporary, error);
        return WithCause("cannot write the file", cause);
    }
    // A link is made only where no file is, so two copies at once never replace each other.
    std::filesystem::create_hard_link(temporary, to, error);
    if (error) {
        std::error_code exists;
        if (std::filesystem::symlink_status(to, exists).type() == std::filesystem::file_type::not_found)
            std::filesystem::rename(temporary, to, error); // a file system without links
        else
            error.clear(); // another copy came first
    }
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    return error ? error.message() : std::string();
}

} // namespace ticksieve
