#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace ticksieve::engine {

enum class WholeFile
{
    Read,
    CannotRead,
    TooLarge,
};

// Reads a whole file into text when it holds at most maxBytes; the size is asked first, so that a huge or
// endless file is refused before anything is allocated for it.
inline WholeFile ReadWholeFile(const std::filesystem::path& file, std::uintmax_t maxBytes, std::string& text)
{
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    if (ec) {
        return WholeFile::CannotRead;
    }
    if (size > maxBytes) {
        return WholeFile::TooLarge;
    }
    std::ifstream in(file, std::ios::binary);
    text.assign(static_cast<std::size_t>(size), '\0');
    return in.read(text.data(), static_cast<std::streamsize>(size)) ? WholeFile::Read : WholeFile::CannotRead;
}

} // namespace ticksieve::engine
