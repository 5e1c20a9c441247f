#pragma once

#include "AtomicFile.h"
#include "TestFiles.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

namespace ticksieve::test {

// A fresh program folder for one test, removed afterwards.
class TestFolder
{
public:
    TestFolder()
    {
        static std::atomic<int> counter{0};
        const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        path_ = std::filesystem::temp_directory_path() /
                ("ticksieve-library-" + std::to_string(stamp) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(path_);
    }
    ~TestFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path File(const std::string& name) const { return path_ / name; }

    void Write(const std::string& name, const std::string& bytes) const { WriteAll(File(name), bytes); }
    std::string Read(const std::string& name) const { return ReadAll(File(name)); }
    bool Exists(const std::string& name) const { return std::filesystem::exists(File(name)); }

private:
    std::filesystem::path path_;
};

// A device on the real file that accepts only the first `budget` bytes (then
// reports a full disk), all but the last byte of each write (shortByOne), or
// fails when the bytes are flushed.
class FailingDevice : public OutputDevice
{
public:
    FailingDevice(std::unique_ptr<OutputDevice> inner, std::size_t budget, bool failFinish, bool shortByOne)
        : inner_(std::move(inner)), budget_(budget), failFinish_(failFinish), shortByOne_(shortByOne)
    {
    }
    bool Write(std::string_view bytes) override
    {
        if (shortByOne_ && !bytes.empty())
            budget_ = std::min(budget_, bytes.size() - 1);
        const std::size_t accepted = std::min(bytes.size(), budget_);
        inner_->Write(bytes.substr(0, accepted));
        budget_ -= accepted;
        return accepted == bytes.size();
    }
    bool Finish() override { return inner_->Finish() && !failFinish_; }

private:
    std::unique_ptr<OutputDevice> inner_;
    std::size_t budget_;
    bool failFinish_;
    bool shortByOne_;
};

inline DeviceOpener FailingOpener(std::size_t budget, bool failFinish = false, bool shortByOne = false)
{
    return [=](const std::filesystem::path& path) -> std::unique_ptr<OutputDevice> {
        auto inner = OpenFileDevice(path);
        if (!inner)
            return nullptr;
        return std::make_unique<FailingDevice>(std::move(inner), budget, failFinish, shortByOne);
    };
}

} // namespace ticksieve::test
