#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace ticksieve {

// Where the bytes of a new file go. Write may be called several times; Finish
// flushes the bytes to the disk and closes the file. Both return false on failure.
class OutputDevice
{
public:
    virtual ~OutputDevice() = default;
    virtual bool Write(std::string_view bytes) = 0;
    virtual bool Finish() = 0;
};

// Opens a device that creates (or truncates) the file at the path; null on failure.
using DeviceOpener = std::function<std::unique_ptr<OutputDevice>(const std::filesystem::path&)>;

// The device on the real file system: buffered writes, flushed and synced on Finish.
std::unique_ptr<OutputDevice> OpenFileDevice(const std::filesystem::path& path);

struct FileWriteOutcome
{
    bool Ok = false;
    std::string Error;
};

// Writes the bytes to the temporary file of the given name in the target's folder,
// flushes it and only then puts it in the target's place in one step. On any
// failure the target is left as it was and the temporary file is removed.
FileWriteOutcome ReplaceFileAtomically(const std::filesystem::path& target, std::string_view bytes,
                                       const std::string& temporaryName, const DeviceOpener& opener = {});

struct FileReadOutcome
{
    bool Ok = false;
    std::string Bytes;
    std::string Error;
};

// Reads a whole regular file, refusing files larger than maxBytes.
FileReadOutcome ReadWholeFile(const std::filesystem::path& path, std::uintmax_t maxBytes);

} // namespace ticksieve
