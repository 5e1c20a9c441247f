#include "AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <fstream>
#include <span>
#include <system_error>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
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
    name += "." + std::to_string(ProcessId()) + "-" + std::to_string(counter++) + "-" + std::to_string(attempt) +
            ".tmp";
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

// The steps of ReplaceFileAtomically around writeBytes, which puts the whole content through the device.
template <typename WriteBytes>
FileWriteOutcome ReplaceWith(const std::filesystem::path& target, const std::string& temporaryName,
                             const DeviceOpener& opener, const WriteBytes& writeBytes)
{
    const std::filesystem::path folder = target.parent_path();
    std::filesystem::path temporary = folder / temporaryName;
    std::unique_ptr<OutputDevice> device;
    // A temporary file of a unique name that could not be created is someone else's, if it exists.
    bool removeOnFailure = true;
    const auto fail = [&](const std::string& sentence, const std::string& reason) {
        device.reset(); // closed before it is removed
        if (removeOnFailure) {
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
        }
        return FileWriteOutcome{false, sentence + " The file " + target.string() + " has not been changed.", reason};
    };

    errno = 0;
    if (!temporaryName.empty())
        device = opener ? opener(temporary) : OpenFileDevice(temporary);
    else if (opener)
        device = opener(temporary = UniqueTemporaryName(target, 0));
    else
        device = OpenUniqueDevice(target, temporary);
    if (!device) {
        const int error = errno;
        removeOnFailure = !temporaryName.empty();
        return fail("The temporary file " + temporary.string() + " could not be created.",
                    WithCause("cannot create a file in the folder", error));
    }
    errno = 0;
    if (!writeBytes(*device)) {
        const int error = errno;
        return fail("Writing the temporary file " + temporary.string() + " failed (is the disk full?).",
                    WithCause("cannot write the file", error));
    }
    errno = 0;
    if (!device->Finish()) {
        const int error = errno;
        return fail("Writing the temporary file " + temporary.string() + " to the disk failed (is the disk full?).",
                    WithCause("cannot flush the file to the disk", error));
    }
    device.reset();

    const std::string moved = MoveOver(temporary, target);
    if (!moved.empty())
        return fail("The temporary file could not replace the old file: " + moved + ".",
                    "cannot replace the file (" + moved + ")");
    SyncFolder(folder.empty() ? std::filesystem::path(".") : folder);
    return {true, {}, {}};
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

} // namespace ticksieve
