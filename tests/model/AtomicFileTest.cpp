#include "AtomicFile.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace ticksieve {
namespace {

namespace fs = std::filesystem;

class AtomicFileTest : public testing::Test
{
protected:
    void Write(const std::string& name, const std::string& bytes) const { temp.Write(name, bytes); }
    std::string Read(const std::string& name) const { return temp.Read(name); }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto& item : fs::directory_iterator(folder))
            names.push_back(item.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    test::TempFolder temp;
    const fs::path folder = temp.Path();
};

// Accepts nothing, as a disk that is already full.
class FullDevice : public OutputDevice
{
public:
    explicit FullDevice(std::unique_ptr<OutputDevice> inner) : inner_(std::move(inner)) {}
    bool Write(std::string_view) override { return false; }
    bool Finish() override { return inner_->Finish(); }

private:
    std::unique_ptr<OutputDevice> inner_;
};

DeviceOpener FullDisk()
{
    return [](const fs::path& path) -> std::unique_ptr<OutputDevice> {
        auto inner = OpenFileDevice(path);
        return inner ? std::make_unique<FullDevice>(std::move(inner)) : nullptr;
    };
}

// A temporary file of the given name is another writer's at work, or one left by a crash: it is never
// written over. Once the write succeeds, the stale temporary files of the target go, the fresh ones stay.
TEST_F(AtomicFileTest, TemporaryFilesOfOthersAreNeverWrittenOverAndStaleOnesGo)
{
    Write("target", "old");
    const auto stale = fs::file_time_type::clock::now() - kStaleTemporaryAge - std::chrono::minutes(1);
    struct Left
    {
        std::string name;
        bool old;
        bool stays;
    };
    const Left left[] = {
        {"~tmp", false, true},                // another writer's, at work now
        {"~tmp.4711-0-0.tmp", true, false},   // made from the given name by a writer that crashed
        {"target.4711-3-1.tmp", true, false}, // made from the target's name
        {"target.4711-3-1.tmp.bak", true, true},
        {"~tmpother", true, true},
        {"other.4711-0-0.tmp", true, true}, // another file's
    };
    for (const Left& file : left) {
        Write(file.name, std::string(1000, 'x'));
        if (file.old)
            fs::last_write_time(folder / file.name, stale);
    }
    const FileWriteOutcome written = ReplaceFileAtomically(folder / "target", "new", "~tmp");
    ASSERT_TRUE(written.Ok) << written.Error;
    EXPECT_EQ(Read("target"), "new");
    EXPECT_EQ(Read("~tmp"), std::string(1000, 'x'));
    std::vector<std::string> expected{"target"};
    for (const Left& file : left)
        if (file.stays)
            expected.push_back(file.name);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(), expected);

    // The fresh one goes too once it is old.
    fs::last_write_time(folder / "~tmp", stale);
    ASSERT_TRUE(ReplaceFileAtomically(folder / "target", "newer", "~tmp").Ok);
    EXPECT_FALSE(fs::exists(folder / "~tmp"));
}

TEST_F(AtomicFileTest, ReadOnlyTargetIsRefusedAndLeftAsItIs)
{
    Write("target", "old");
    fs::permissions(folder / "target", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_TRUE(FileIsReadOnly(folder / "target"));
    for (const std::string name : {"~tmp", ""}) {
        const FileWriteOutcome written = ReplaceFileAtomically(folder / "target", "new", name);
        EXPECT_FALSE(written.Ok);
        EXPECT_EQ(written.Error, "The file " + (folder / "target").string() +
                                     " is read-only, so it has not been replaced. It has been left as it is.");
        EXPECT_EQ(written.Reason, "the file is read-only");
        EXPECT_EQ(Read("target"), "old");
        EXPECT_EQ(fs::status(folder / "target").permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        EXPECT_EQ(Names(), (std::vector<std::string>{"target"}));
    }
    EXPECT_FALSE(FileIsReadOnly(folder / "missing"));
}

TEST_F(AtomicFileTest, FailedWriteKeepsTheTargetRemovesTheTemporaryFileAndSaysWhy)
{
    Write("target", "old");
    for (const std::string name : {"~tmp", ""}) {
        const FileWriteOutcome written = ReplaceFileAtomically(folder / "target", "new", name, FullDisk());
        EXPECT_FALSE(written.Ok);
        EXPECT_NE(written.Error.find("has not been changed"), std::string::npos) << written.Error;
        EXPECT_EQ(written.Reason.rfind("cannot write the file", 0), 0u) << written.Reason;
        EXPECT_EQ(Read("target"), "old");
        EXPECT_EQ(Names(), (std::vector<std::string>{"target"})) << "temporary file \"" << name << "\"";
    }
}

TEST_F(AtomicFileTest, MissingFolderIsReportedWithItsCause)
{
    const FileWriteOutcome written = ReplaceFileAtomically(folder / "gone" / "target", "new");
    EXPECT_FALSE(written.Ok);
    EXPECT_EQ(written.Reason, "cannot create a file in the folder (" +
                                  std::make_error_code(std::errc::no_such_file_or_directory).message() + ")");
    EXPECT_FALSE(fs::exists(folder / "gone"));
}

TEST_F(AtomicFileTest, ReadTellsMissingTooLargeAndNotAFileApart)
{
    Write("five", "12345");
    fs::create_directories(folder / "sub");

    EXPECT_EQ(ReadWholeFile(folder / "none", 10).Status, ReadStatus::Missing);
    const FileReadOutcome exact = ReadWholeFile(folder / "five", 5);
    EXPECT_TRUE(exact.Ok());
    EXPECT_EQ(exact.Bytes, "12345");
    const FileReadOutcome large = ReadWholeFile(folder / "five", 4);
    EXPECT_EQ(large.Status, ReadStatus::TooLarge);
    EXPECT_EQ(large.Size, 5u);
    EXPECT_EQ(large.Bytes, "");
    const FileReadOutcome folderRead = ReadWholeFile(folder / "sub", 10);
    EXPECT_EQ(folderRead.Status, ReadStatus::Failed);
    EXPECT_EQ(folderRead.Error, "it is not a file");
}

} // namespace
} // namespace ticksieve
