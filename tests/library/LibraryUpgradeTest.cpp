#include "FailingDevice.h"
#include "LibraryBytes.h"
#include "TempFolder.h"

#include "LibraryUpgrade.h"

#include <gtest/gtest.h>

#include <sstream>

namespace ticksieve {
namespace {

using test::Bytes;

// One folder and one scan of the given rows; rows end after the sentence when older is set.
std::string Library(const std::vector<ConditionRow>& rows, bool older, std::int64_t scanCount = 1)
{
    Bytes b;
    b.i32(scanCount).i32(1).txt("Old").i32(1);
    b.i32(1).i32(static_cast<int>(rows.size())).i16(1).i16(0).i32(3).i16(2);
    b.txt("1").txt("Weekly").txt("desc").txt("Sell = x;").txt("x").empty();
    b.i16(1).i32(static_cast<int>(rows.size())).i32(0);
    for (const ConditionRow& row : rows)
        b.add(test::RowBytes(row, !older));
    return b.data;
}

class UpgradeJob : public testing::Test
{
protected:
    int Run(const std::string& time = "093015")
    {
        UpgradeEnvironment environment;
        environment.TimeOfDay = [time] { return time; };
        environment.Opener = opener;
        environment.Log = &log;
        return RunLibraryUpgradeJob(folder.Path(), environment);
    }

    test::TempFolder folder;
    DeviceOpener opener;
    std::ostringstream log;
};

TEST_F(UpgradeJob, ConvertsOlderRowsAndKeepsTheBackup)
{
    ConditionRow a = test::RsiRow();
    ConditionRow b = test::CrossRow();
    b.LeftBrackets = 0; // the older layout has no bracket counts
    b.RightBrackets = 0;
    a.ScanNumber = 1;
    const std::string older = Library({a, b}, true);
    folder.Write("SIEVES", older);

    EXPECT_EQ(Run(), 0) << log.str();
    EXPECT_EQ(folder.Read("SIEVE.093015"), older);
    EXPECT_EQ(folder.Read("SIEVES"), Library({a, b}, false));
    EXPECT_FALSE(folder.Exists("~tmpsf"));
}

TEST_F(UpgradeJob, LeavesACurrentLibraryAlone)
{
    const std::string current = Library({test::CrossRow()}, false);
    folder.Write("SIEVES", current);
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(folder.Read("SIEVES"), current);
    EXPECT_EQ(ConvertScanLibrary(folder.File("SIEVES")).Status, ConversionStatus::AlreadyCurrent);
}

TEST_F(UpgradeJob, ALibraryWithoutScansIsLeftUnchanged)
{
    folder.Write("SIEVES", test::DefaultLibraryBytes().data);
    EXPECT_EQ(ConvertScanLibrary(folder.File("SIEVES")).Status, ConversionStatus::NothingToConvert);
    EXPECT_EQ(folder.Read("SIEVES"), test::DefaultLibraryBytes().data);
}

TEST_F(UpgradeJob, DoesNothingWithoutALibraryFile)
{
    EXPECT_EQ(Run(), 0);
    std::filesystem::create_directory(folder.File("SIEVES"));
    EXPECT_EQ(Run(), 0);
    EXPECT_FALSE(folder.Exists("SIEVE.093015"));
}

TEST_F(UpgradeJob, SecondRunInTheSameSecondStopsBeforeConverting)
{
    const std::string older = Library({test::RsiRow()}, true);
    folder.Write("SIEVES", older);
    folder.Write("SIEVE.093015", "earlier backup");
    EXPECT_EQ(Run(), 1);
    EXPECT_NE(log.str().find("SIEVE.093015"), std::string::npos) << log.str();
    EXPECT_EQ(folder.Read("SIEVES"), older);
    EXPECT_EQ(folder.Read("SIEVE.093015"), "earlier backup");
}

TEST_F(UpgradeJob, CountsTooLargeForMemoryPutTheBackupBackAndRemoveIt)
{
    const std::string hostile = Library({test::RsiRow()}, true, 0x7FFFFFFF);
    folder.Write("SIEVES", hostile);
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(folder.Read("SIEVES"), hostile);
    EXPECT_FALSE(folder.Exists("SIEVE.093015"));
    EXPECT_NE(log.str().find("no scan library can hold"), std::string::npos) << log.str();
}

TEST_F(UpgradeJob, DamagedLibraryIsLeftAndTheBackupKept)
{
    const std::string damaged = Library({test::RsiRow()}, true).substr(0, 90);
    folder.Write("SIEVES", damaged);
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(folder.Read("SIEVES"), damaged);
    EXPECT_EQ(folder.Read("SIEVE.093015"), damaged);
    EXPECT_NE(log.str().find("the file ends inside"), std::string::npos) << log.str();
}

TEST_F(UpgradeJob, FailingDiskLeavesTheOlderLibrary)
{
    const std::string older = Library({test::RsiRow(), test::RsiRow()}, true);
    folder.Write("SIEVES", older);
    opener = test::FailingOpener(100);
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(folder.Read("SIEVES"), older);
    EXPECT_EQ(folder.Read("SIEVE.093015"), older);
    EXPECT_FALSE(folder.Exists("~tmpsf"));
}

TEST(UpgradeTime, IsSixDigits)
{
    const std::string time = CurrentTimeOfDay();
    ASSERT_EQ(time.size(), 6u);
    EXPECT_EQ(time.find_first_not_of("0123456789"), std::string::npos);
    EXPECT_LT(std::stoi(time.substr(0, 2)), 24);
}

} // namespace
} // namespace ticksieve
