#include "AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <system_error>

#ifdef _WIN32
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

std::filesystem::path TemporaryName(const std::filesystem::path& target, int attempt)
{
    static std::atomic<unsigned> counter{0};
#ifdef _WIN32
    const unsigned long process = GetCurrentProcessId();
#else
    const unsigned long process = static_cast<unsigned long>(getpid());
#endif
    std::filesystem::path name = target;
    name += "." + std::to_string(process) + "-" + std::to_string(counter++) + "-" + std::to_string(attempt) + ".tmp";
    return name;
}

#ifdef _WIN32
int OpenExclusive(const std::filesystem::path& path)
{
    return _wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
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
std::string MoveOver(const std::filesystem::path& from, const std::filesystem::path& to)
{
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return {};
    return std::system_category().message(static_cast<int>(GetLastError()));
}
#else
int OpenExclusive(const std::filesystem::path& path)
{
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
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
std::string MoveOver(const std::filesystem::path& from, const std::filesystem::path& to)
{
    if (std::rename(from.c_str(), to.c_str()) != 0)
        return ErrnoText(errno);
    // Make the rename itself durable; a folder that cannot be opened or synced is not an error of the write.
    const std::filesystem::path folder = to.has_parent_path() ? to.parent_path() : std::filesystem::path(".");
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return {};
}
#endif

} // namespace

std::string ReplaceFileAtomically(const std::filesystem::path& target, std::string_view bytes)
{
    std::filesystem::path temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
        temporary = TemporaryName(target, attempt);
        fd = OpenExclusive(temporary);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        return "cannot create a file in the folder (" + ErrnoText(errno) + ")";

    std::string failure;
    std::size_t written = 0;
    while (written < bytes.size()) {
        const long long n = WriteSome(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            failure = "cannot write the file (" + ErrnoText(n < 0 ? errno : ENOSPC) + ")";
            break;
        }
        written += static_cast<std::size_t>(n);
    }
    if (failure.empty() && FlushToDisk(fd) != 0)
        failure = "cannot flush the file to the disk (" + ErrnoText(errno) + ")";
    if (CloseFile(fd) != 0 && failure.empty())
        failure = "cannot close the file (" + ErrnoText(errno) + ")";
    if (failure.empty()) {
        const std::string moved = MoveOver(temporary, target);
        if (!moved.empty())
            failure = "cannot replace the file (" + moved + ")";
    }
    if (!failure.empty()) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
    }
    return failure;
}

FileBytes ReadFileBytes(const std::filesystem::path& path, std::size_t maxBytes)
{
    FileBytes result;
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
    const auto size = std::filesystem::file_size(path, error);
    if (error) {
        result.Error = error.message();
        return result;
    }
    if (size > maxBytes) {
        result.Status = ReadStatus::TooLarge;
        return result;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        result.Error = "it cannot be opened (" + ErrnoText(errno) + ")";
        return result;
    }
    // Read to the end rather than trusting the size: the file may change while it is read.
    std::string bytes;
    char buffer[65536];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        bytes.append(buffer, static_cast<std::size_t>(in.gcount()));
        if (bytes.size() > maxBytes) {
            result.Status = ReadStatus::TooLarge;
            return result;
        }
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
