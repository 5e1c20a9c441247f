#pragma once

#include "AtomicFile.h"

#include <algorithm>
#include <filesystem>
#include <memory>

namespace ticksieve::test {

// A device on the real file that accepts only the first `budget` bytes (then
// reports a full disk), all but the last byte of each write (shortByOne), or
// fails when the bytes are flushed.
class FailingDevice : public OutputDevice
{
public:
    FailingDevice(std::unique_ptr<OutputDevice> inner, std::size_t budget, bool failFinish, bool shortByOne)
        : inner_(std::move(inner)), budget_(budget), failFinish_(failFinish), shortByOne_(shortByOne)
    {}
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
