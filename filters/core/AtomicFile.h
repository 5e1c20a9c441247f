#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace ticksieve {

// Writes the bytes to a new temporary file in the target's folder, flushes it to the disk and then renames it
// over the target, so the target holds either its old content or the whole new one, never a part.
// Returns "" on success, otherwise a description of the failure; the target is then untouched and the
// temporary file removed.
std::string ReplaceFileAtomically(const std::filesystem::path& target, std::string_view bytes);

enum class ReadStatus { Ok, Missing, TooLarge, Failed };

struct FileBytes
{
    ReadStatus Status = ReadStatus::Failed;
    std::string Bytes;
    std::string Error; // for Failed
};

// The whole file, refusing files larger than maxBytes.
FileBytes ReadFileBytes(const std::filesystem::path& path, std::size_t maxBytes);

} // namespace ticksieve
