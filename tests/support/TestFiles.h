#pragma once
// Whole files read and written as bytes, for fixtures and for what the program left behind.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace ticksieve::test {

// The file's bytes; "" when it cannot be read.
inline std::string ReadAll(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Replaces the file's bytes (a fixture: no care for a half-written file).
inline void WriteAll(const std::filesystem::path& file, const std::string& bytes)
{
    std::ofstream(file, std::ios::binary) << bytes;
}

} // namespace ticksieve::test
