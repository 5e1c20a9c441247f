#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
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
// The temporary file has the given name; without one it is a new file named after the target that no
// other writer uses. On any failure the target is left as it was and the temporary file is removed.
FileWriteOutcome ReplaceFileAtomically(const std::filesystem::path& target, std::string_view bytes,
                                       const std::string& temporaryName = {}, const DeviceOpener& opener = {});

// The same, for content held in several pieces, written in order as if joined: large pieces go to the file
// as they are, small ones gathered into blocks, so that no copy of the whole content is made.
FileWriteOutcome ReplaceFileAtomicallyFromPieces(const std::filesystem::path& target,
                                                 std::span<const std::string_view> pieces,
                                                 const std::string& temporaryName = {},
                                                 const DeviceOpener& opener = {});

enum class ReadStatus { Ok, Missing, TooLarge, Failed };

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

} // namespace ticksieve
