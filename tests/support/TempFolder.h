#pragma once
// A folder of one test's own under the system's temporary folder, removed with everything in it afterwards.

#include "TestFiles.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <random>
#include <string>

namespace ticksieve::test {

class TempFolder
{
public:
    // The folder's name is new: a folder made by another test or another test program is never shared.
    TempFolder()
    {
        static std::atomic<unsigned> counter{0};
        static const unsigned process = std::random_device{}();
        const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        const std::filesystem::path base = std::filesystem::temp_directory_path();
        do {
            path_ = base / ("ticksieve-test-" + std::to_string(process) + "-" + std::to_string(stamp) + "-" +
                            std::to_string(counter++));
        } while (!std::filesystem::create_directory(path_));
    }
    ~TempFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path File(const std::string& name) const { return path_ / name; }

    // Writes the file in the folder and returns its path.
    std::filesystem::path Write(const std::string& name, const std::string& bytes) const
    {
        WriteAll(File(name), bytes);
        return File(name);
    }
    std::string Read(const std::string& name) const { return ReadAll(File(name)); }
    bool Exists(const std::string& name) const { return std::filesystem::exists(File(name)); }

private:
    std::filesystem::path path_;
};

} // namespace ticksieve::test
