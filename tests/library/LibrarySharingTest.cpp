// The library file as one of several programs and users meets it: read-only files, temporary files left
// by a crash, another program saving at the same time, descriptions typed on any system.
#include "LibraryBytes.h"
#include "TempFolder.h"

#include "LibraryUpgrade.h"
#include "ScanLibrary.h"
#include "ScanLibraryFormat.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <sstream>

namespace ticksieve {
namespace {

namespace fs = std::filesystem;

ScreenState OneRowScreen(const std::string& formula = "Filter = RSI() > 70;")
{
    ScreenState screen;
    screen.Rows = {test::RsiRow()};
    screen.GridLines = {screen.Rows[0].Sentence};
    screen.FormulaText = formula;
    return screen;
}

const auto kYes = [] { return true; };

class LibrarySharing : public testing::Test
{
protected:
    ScanLibraryLists OnDisk() const
    {
        const LibraryReadResult read = ParseScanLibrary(folder.Read("SIEVES"));
        EXPECT_TRUE(read) << read.Error.Message();
        return read ? *read.Library : ScanLibraryLists{};
    }
    std::set<std::string> ScanNames() const
    {
        std::set<std::string> names;
        for (const ScanRecord& scan : OnDisk().Scans)
            names.insert(scan.ScanName);
        return names;
    }
    void MakeReadOnly(const std::string& name) const
    {
        fs::permissions(folder.File(name), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    }

    test::TempFolder folder;
};

TEST_F(LibrarySharing, ReadOnlyLibraryIsNeverReplacedBySaves)
{
    ScanLibrary library(folder.Path());
    ASSERT_TRUE(library.Load().Ok);
    ASSERT_TRUE(library.SaveNewFile(OneRowScreen(), "Kept", 1, "", kYes).Saved);
    const std::string before = folder.Read("SIEVES");
    MakeReadOnly("SIEVES");

    const SaveNewFileOutcome added = library.SaveNewFile(OneRowScreen(), "New", 1, "", kYes);
    EXPECT_FALSE(added.Saved);
    EXPECT_NE(added.Error.find("The file " + folder.File("SIEVES").string() + " is read-only"), std::string::npos)
        << added.Error;
    ScreenState opened = *library.LoadRecord(1);
    opened.FormulaText = "Filter = RSI() > 80;";
    const InPlaceOutcome inPlace = library.SaveInPlace(opened);
    EXPECT_EQ(inPlace.Result, InPlaceResult::Failed);
    EXPECT_NE(inPlace.Error.find("is read-only"), std::string::npos) << inPlace.Error;
    EXPECT_FALSE(library.AddFolder("More", 4).Ok);

    EXPECT_EQ(folder.Read("SIEVES"), before);
    EXPECT_TRUE(FileIsReadOnly(folder.File("SIEVES")));
    EXPECT_EQ(library.ScanCount(), 1) << "the lists stay as the file is";
}

TEST_F(LibrarySharing, UpgradeJobRefusesAReadOnlyLibraryAndMakesNoBackup)
{
    // One scan whose row ends after the sentence: the older layout, which the job would convert.
    test::Bytes older;
    older.i32(1).i32(1).txt("Old").i32(1);
    older.i32(1).i32(1).i16(0).i16(1).i32(1).i16(0);
    older.txt("1").txt("Weekly").txt("").txt("Filter = x;").txt("x").txt("");
    older.i16(1).i32(1).i32(0).add(test::RowBytes(test::RsiRow(), false));
    folder.Write("SIEVES", older.data);
    MakeReadOnly("SIEVES");

    std::ostringstream log;
    UpgradeEnvironment environment;
    environment.TimeOfDay = [] { return std::string("101010"); };
    environment.Log = &log;
    EXPECT_EQ(RunLibraryUpgradeJob(folder.Path(), environment), 1);
    EXPECT_EQ(log.str(), "The scan library " + folder.File("SIEVES").string() +
                             " was not converted: the file is read-only. It has been left as it is.\n");
    EXPECT_EQ(folder.Read("SIEVES"), older.data);
    EXPECT_FALSE(folder.Exists("SIEVE.101010"));

    // A read-only library already in the current layout needs nothing and is no failure.
    fs::permissions(folder.File("SIEVES"), fs::perms::owner_write, fs::perm_options::add);
    folder.Write("SIEVES", test::DefaultLibraryBytes().data);
    MakeReadOnly("SIEVES");
    EXPECT_EQ(RunLibraryUpgradeJob(folder.Path(), environment), 0) << log.str();
}

TEST_F(LibrarySharing, StaleTemporaryFilesGoAtTheNextSaveAndABusyOneIsLeftAlone)
{
    ScanLibrary library(folder.Path());
    ASSERT_TRUE(library.Load().Ok);
    const auto stale = fs::file_time_type::clock::now() - kStaleTemporaryAge - std::chrono::minutes(1);
    folder.Write("~tmpsf.1234-0-0.tmp", "left by a crash");
    fs::last_write_time(folder.File("~tmpsf.1234-0-0.tmp"), stale);
    // Another program writing its new library right now.
    folder.Write("~tmpsf", "another program's");

    ASSERT_TRUE(library.SaveNewFile(OneRowScreen(), "One", 1, "", kYes).Saved);
    EXPECT_FALSE(folder.Exists("~tmpsf.1234-0-0.tmp"));
    EXPECT_EQ(folder.Read("~tmpsf"), "another program's");
    EXPECT_EQ(ScanNames(), (std::set<std::string>{"One"}));

    fs::last_write_time(folder.File("~tmpsf"), stale);
    ASSERT_TRUE(library.SaveNewFile(OneRowScreen(), "Two", 1, "", kYes).Saved);
    EXPECT_FALSE(folder.Exists("~tmpsf"));
}

TEST_F(LibrarySharing, DescriptionsAreStoredWithCrLfWhateverTheLineEndsTyped)
{
    ScanLibrary library(folder.Path());
    ASSERT_TRUE(library.Load().Ok);
    ASSERT_TRUE(library.SaveNewFile(OneRowScreen(), "Lines", 1, "first\nsecond\r\nthird\rfourth\n", kYes).Saved);
    EXPECT_EQ(OnDisk().Scans.at(0).Description, "first\r\nsecond\r\nthird\r\nfourth\r\n");
}

// Two library objects on one folder are two programs: each saves what it has without losing the other's.
TEST_F(LibrarySharing, SavesOfAnotherProgramMeanwhileAreKept)
{
    ScanLibrary first(folder.Path());
    ScanLibrary second(folder.Path());
    ASSERT_TRUE(first.Load().Ok);
    ASSERT_TRUE(second.Load().Ok);

    ASSERT_TRUE(first.SaveNewFile(OneRowScreen(), "First", 1, "", kYes).Saved);
    const SaveNewFileOutcome saved = second.SaveNewFile(OneRowScreen(), "Second", 2, "", kYes);
    ASSERT_TRUE(saved.Saved) << saved.Error;
    EXPECT_EQ(saved.RecordNumber, 2) << "after the other program's record";
    EXPECT_EQ(ScanNames(), (std::set<std::string>{"First", "Second"}));

    // The first program saves its opened scan in place: the second's scan stays.
    ScreenState opened = *first.LoadRecord(1);
    opened.FormulaText = "Filter = RSI() > 90;";
    const InPlaceOutcome inPlace = first.SaveInPlace(opened);
    ASSERT_EQ(inPlace.Result, InPlaceResult::Saved) << inPlace.Error;
    EXPECT_EQ(ScanNames(), (std::set<std::string>{"First", "Second"}));
    EXPECT_EQ(OnDisk().Scans.at(0).FormulaText, "Filter = RSI() > 90;");

    // A folder command on a library read before another program's save is refused; the library is read
    // again for the next command.
    const std::string before = folder.Read("SIEVES");
    const LibraryOutcome added = second.AddFolder("Mine", 9);
    EXPECT_FALSE(added.Ok);
    EXPECT_NE(added.Error.find("Another program has changed the scan library"), std::string::npos) << added.Error;
    EXPECT_EQ(folder.Read("SIEVES"), before);
    EXPECT_EQ(second.ScanCount(), 2);

    // Another program deletes "First": "Second" moves up to record 1, and the second program's in-place
    // save of it (its rows still numbered 2) finds it there.
    ScreenState secondScan = *second.LoadRecord(2);
    ASSERT_EQ(secondScan.ScanName, "Second");
    ScanLibrary third(folder.Path());
    ASSERT_TRUE(third.Load().Ok);
    ASSERT_TRUE(third.DeleteScan(1).Ok);
    secondScan.FormulaText = "Filter = 2;";
    const InPlaceOutcome moved = second.SaveInPlace(secondScan);
    ASSERT_EQ(moved.Result, InPlaceResult::Saved) << moved.Error;
    EXPECT_EQ(moved.RecordNumber, 1);
    EXPECT_EQ(ScanNames(), (std::set<std::string>{"Second"}));
    EXPECT_EQ(OnDisk().Scans.at(0).FormulaText, "Filter = 2;");

    // Once the scan itself is gone, the in-place save asks for a name instead.
    ASSERT_TRUE(third.Load().Ok);
    ASSERT_TRUE(third.DeleteScan(1).Ok);
    EXPECT_EQ(second.SaveInPlace(*second.LoadRecord(1)).Result, InPlaceResult::NeedsName);
    EXPECT_TRUE(OnDisk().Scans.empty());
}

#if defined(TICKSIEVE_LIBRARY_SAVER)
// Two real processes save into one library as fast as they can: every save succeeds and every scan is there.
TEST_F(LibrarySharing, TwoProcessesSavingAtOnceLoseNothing)
{
    const std::string saver = TICKSIEVE_LIBRARY_SAVER;
    const std::string path = folder.Path().string();
    const std::string command = "'" + saver + "' '" + path + "' A 40 & a=$!; '" + saver + "' '" + path +
                                "' B 40 & b=$!; wait $a; ra=$?; wait $b; rb=$?; exit $((ra + rb))";
    const int status = std::system(("sh -c \"" + command + "\"").c_str());
    EXPECT_EQ(status, 0);
    std::set<std::string> expected;
    for (int i = 0; i < 40; ++i) {
        expected.insert("A" + std::to_string(i));
        expected.insert("B" + std::to_string(i));
    }
    EXPECT_EQ(ScanNames(), expected);
    const ScanLibraryLists lists = OnDisk();
    for (std::size_t i = 0; i < lists.Scans.size(); ++i)
        EXPECT_EQ(lists.Scans[i].RecordNumber, static_cast<std::int32_t>(i + 1)) << lists.Scans[i].ScanName;
    for (const auto& entry : fs::directory_iterator(folder.Path()))
        EXPECT_TRUE(entry.path().filename() == "SIEVES" || entry.path().filename() == "SIEVES.lock")
            << "left behind: " << entry.path();
}
#endif

} // namespace
} // namespace ticksieve
