#include "AtomicFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <system_error>

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace ticksieve {
namespace {

class FileDevice : public OutputDevice
{
public:
    explicit FileDevice(std::FILE* file) : file_(file) {}
    ~FileDevice() override
    {
        if (file_)
            std::fclose(file_);
    }

    bool Write(std::string_view bytes) override
    {
        return file_ && std::fwrite(bytes.data(), 1, bytes.size(), file_) == bytes.size();
    }

    bool Finish() override
    {
        if (!file_)
            return false;
        bool ok = std::fflush(file_) == 0;
#if defined(_WIN32)
        ok = ok && _commit(_fileno(file_)) == 0;
#else
        ok = ok && ::fsync(::fileno(file_)) == 0;
#endif
        ok = std::fclose(file_) == 0 && ok;
        file_ = nullptr;
        return ok;
    }

private:
    std::FILE* file_;
};

void SyncFolder([[maybe_unused]] const std::filesystem::path& folder)
{
#if !defined(_WIN32)
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
#endif
}

} // namespace

std::unique_ptr<OutputDevice> OpenFileDevice(const std::filesystem::path& path)
{
#if defined(_WIN32)
    std::FILE* file = _wfopen(path.c_str(), L"wb");
#else
    std::FILE* file = std::fopen(path.c_str(), "wb");
#endif
    if (!file)
        return nullptr;
    return std::make_unique<FileDevice>(file);
}

FileWriteOutcome ReplaceFileAtomically(const std::filesystem::path& target, std::string_view bytes,
                                       const std::string& temporaryName, const DeviceOpener& opener)
{
    const std::filesystem::path folder = target.parent_path();
    const std::filesystem::path temporary = folder / temporaryName;
    const auto fail = [&](const std::string& why) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        return FileWriteOutcome{false, why + " The file " + target.string() + " has not been changed."};
    };

    std::unique_ptr<OutputDevice> device = opener ? opener(temporary) : OpenFileDevice(temporary);
    if (!device)
        return fail("The temporary file " + temporary.string() + " could not be created.");
    if (!device->Write(bytes)) {
        device.reset();
        return fail("Writing the temporary file " + temporary.string() + " failed (is the disk full?).");
    }
    if (!device->Finish()) {
        device.reset();
        return fail("Writing the temporary file " + temporary.string() + " to the disk failed (is the disk full?).");
    }
    device.reset();

#if defined(_WIN32)
    if (!MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return fail("The temporary file could not replace the old file (system error " +
                    std::to_string(GetLastError()) + ").");
#else
    std::error_code error;
    std::filesystem::rename(temporary, target, error);
    if (error)
        return fail("The temporary file could not replace the old file: " + error.message() + ".");
#endif
    SyncFolder(folder.empty() ? std::filesystem::path(".") : folder);
    return {true, {}};
}

FileReadOutcome ReadWholeFile(const std::filesystem::path& path, std::uintmax_t maxBytes)
{
    FileReadOutcome outcome;
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        outcome.Error = "The file " + path.string() + " is not a regular file.";
        return outcome;
    }
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error) {
        outcome.Error = "The size of " + path.string() + " could not be read: " + error.message() + ".";
        return outcome;
    }
    if (size > maxBytes) {
        outcome.Error = "The file " + path.string() + " is " + std::to_string(size) +
                        " bytes long, more than a scan library can be.";
        return outcome;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        outcome.Error = "The file " + path.string() + " could not be opened.";
        return outcome;
    }
    outcome.Bytes.resize(static_cast<std::size_t>(size));
    in.read(outcome.Bytes.data(), static_cast<std::streamsize>(size));
    if (in.gcount() != static_cast<std::streamsize>(size)) {
        outcome.Bytes.clear();
        outcome.Error = "The file " + path.string() + " could not be read completely.";
        return outcome;
    }
    outcome.Ok = true;
    return outcome;
}

} // namespace ticksieve
