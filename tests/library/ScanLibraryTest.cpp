#include "FailingDevice.h"
#include "LibraryBytes.h"
#include "TempFolder.h"

#include "ScanLibrary.h"
#include "ScanLibraryFormat.h"

#include <gtest/gtest.h>

namespace ticksieve {
namespace {

using test::Bytes;

ScreenState TwoRowScreen()
{
    ScreenState screen;
    screen.Rows = {test::RsiRow(), test::CrossRow()};
    screen.GridLines = {screen.Rows[0].Sentence, screen.Rows[1].Sentence};
    screen.AnalysisType = 1;
    screen.ApplyTo = 2;
    screen.ScanRange = 2;
    screen.ScanRangeNumber = 10;
    screen.FormulaText = "Buy = RSI() > 70;";
    screen.ConditionExpression = "RSI() > 70";
    screen.FilterExpression = "MarketID() == 1";
    return screen;
}

// The record SaveNewFile writes for TwoRowScreen(), with its rows saved as record k.
Bytes TwoRowRecord(int k, const std::string& folderId, const std::string& name, const std::string& description)
{
    ConditionRow a = test::RsiRow();
    ConditionRow b = test::CrossRow();
    a.ScanNumber = k;
    b.ScanNumber = k;
    return Bytes{}
        .i32(k)
        .i32(2)
        .i16(2)
        .i16(2)
        .i32(10)
        .i16(1)
        .txt(folderId)
        .txt(name)
        .txt(description)
        .txt("Buy = RSI() > 70;")
        .txt("RSI() > 70")
        .txt("MarketID() == 1")
        .i16(1)
        .i32(2)
        .i32(0)
        .add(test::RowBytes(a))
        .add(test::RowBytes(b));
}

std::string DefaultFolders()
{
    return test::DefaultLibraryBytes().data.substr(8);
}

const auto kYes = [] { return true; };
const auto kNo = [] { return false; };

class ScanLibraryFile : public testing::Test
{
protected:
    test::TempFolder folder;
};

TEST_F(ScanLibraryFile, FirstLoadWritesTheDefaultLibrary)
{
    ScanLibrary library(folder.Path());
    ASSERT_TRUE(library.Load().Ok);
    EXPECT_EQ(folder.Read("SIEVES"), test::DefaultLibraryBytes().data);
    EXPECT_EQ(library.Lists(), DefaultScanLibrary());
    EXPECT_FALSE(folder.Exists("~tmpsf"));
}

TEST_F(ScanLibraryFile, SaveNewFileIntoBuySignalsAppendsTheRecord)
{
    ScanLibrary library(folder.Path());
    ASSERT_TRUE(library.Load().Ok);
    int asked = 0;
    const auto outcome = library.SaveNewFile(TwoRowScreen(), "Breakout", 2, "Caf\xC3\xA9 rule", [&] {
        ++asked;
        return true;
    });
    ASSERT_TRUE(outcome.Saved) << outcome.Error;
    EXPECT_EQ(outcome.RecordNumber, 1);
    EXPECT_EQ(asked, 0);
    const std::string expected =
        Bytes{}.i32(1).i32(3).raw(DefaultFolders()).data + TwoRowRecord(1, "2", "Breakout", "Caf\xE9 rule").data;
    EXPECT_EQ(folder.Read("SIEVES"), expected);
}

TEST_F(ScanLibraryFile, SameNameInTheSameFolderAsksBeforeOverwriting)
{
    ScanLibrary library(folder.Path());
    library.Load();
    ASSERT_TRUE(library.SaveNewFile(TwoRowScreen(), "Breakout", 2, "first", kYes).Saved);
    ASSERT_TRUE(library.SaveNewFile(TwoRowScreen(), "Other", 2, "", kYes).Saved);
    const std::string before = folder.Read("SIEVES");

    const auto declined = library.SaveNewFile(TwoRowScreen(), "Breakout", 2, "second", kNo);
    EXPECT_FALSE(declined.Saved);
    EXPECT_TRUE(declined.Error.empty());
    EXPECT_EQ(folder.Read("SIEVES"), before);

    const auto replaced = library.SaveNewFile(TwoRowScreen(), "Breakout", 2, "second", kYes);
    ASSERT_TRUE(replaced.Saved);
    EXPECT_TRUE(replaced.Replaced);
    EXPECT_EQ(replaced.RecordNumber, 1);
    EXPECT_EQ(library.ScanCount(), 2);
    EXPECT_EQ(library.Scan(1)->Description, "second");

    // Another letter case or another folder is another scan, saved without asking.
    const auto otherCase = library.SaveNewFile(TwoRowScreen(), "breakout", 2, "", nullptr);
    const auto otherFolder = library.SaveNewFile(TwoRowScreen(), "Breakout", 3, "", nullptr);
    EXPECT_TRUE(otherCase.Saved);
    EXPECT_EQ(otherCase.RecordNumber, 3);
    EXPECT_TRUE(otherFolder.Saved);
    EXPECT_EQ(otherFolder.RecordNumber, 4);
}

TEST_F(ScanLibraryFile, SaveInPlaceRewritesTheRecordAndKeepsTheCounts)
{
    ScanLibrary library(folder.Path());
    library.Load();
    ASSERT_TRUE(library.SaveNewFile(TwoRowScreen(), "First", 1, "", kYes).Saved);
    ASSERT_TRUE(library.SaveNewFile(TwoRowScreen(), "Second", 2, "kept", kYes).Saved);
    const std::string before = folder.Read("SIEVES");

    ScreenState screen = *library.LoadRecord(2);
    ConditionRow added = test::RsiRow(); // a row stored after opening has no scan number
    screen.Rows.push_back(added);
    screen.GridLines.push_back(added.Sentence);
    screen.GridLines.push_back("AND "); // waiting connector line, not saved
    screen.FormulaText = "changed";
    const auto outcome = library.SaveInPlace(screen);
    ASSERT_EQ(outcome.Result, InPlaceResult::Saved) << outcome.Error;
    EXPECT_EQ(outcome.RecordNumber, 2);

    const std::string after = folder.Read("SIEVES");
    EXPECT_EQ(after.substr(0, 8), before.substr(0, 8));
    const auto read = ParseScanLibrary(after);
    ASSERT_TRUE(read);
    const ScanRecord& record = read.Library->Scans.at(1);
    EXPECT_EQ(record.ConditionCount, 3);
    EXPECT_EQ(record.Conditions.size(), 3u);
    EXPECT_EQ(record.Conditions.at(2).ScanNumber, 2);
    EXPECT_EQ(record.FormulaText, "changed");
    EXPECT_EQ(record.ScanName, "Second");
    EXPECT_EQ(record.Description, "kept");
    EXPECT_EQ(read.Library->Scans.at(0), library.Lists().Scans.at(0));
}

TEST_F(ScanLibraryFile, SaveInPlaceWithoutARecordAsksForAName)
{
    ScanLibrary library(folder.Path());
    library.Load();
    ScreenState connectorOnly;
    connectorOnly.Rows = {};
    connectorOnly.GridLines = {"OR "};
    EXPECT_EQ(library.SaveInPlace(connectorOnly).Result, InPlaceResult::NothingToSave);
    EXPECT_EQ(library.SaveInPlace(TwoRowScreen()).Result, InPlaceResult::NeedsName);
    ScreenState stale = TwoRowScreen();
    stale.Rows[0].ScanNumber = 9; // no such record
    EXPECT_EQ(library.SaveInPlace(stale).Result, InPlaceResult::NeedsName);
    stale.Rows[0].ScanNumber = 0;
    EXPECT_EQ(library.SaveInPlace(stale).Result, InPlaceResult::NeedsName);
    EXPECT_EQ(folder.Read("SIEVES"), test::DefaultLibraryBytes().data);
}

TEST_F(ScanLibraryFile, OpeningPutsBackEverythingAndTiesTheRowsToTheCurrentPosition)
{
    ScanLibrary library(folder.Path());
    library.Load();
    library.SaveNewFile(TwoRowScreen(), "Gone", 1, "", kYes);
    library.SaveNewFile(TwoRowScreen(), "Moves up", 3, "", kYes);
    ASSERT_TRUE(library.DeleteScan(1).Ok);

    // Reload from the file as the next opening of the window would.
    ScanLibrary reopened(folder.Path());
    ASSERT_TRUE(reopened.Load().Ok);
    const auto screen = reopened.LoadRecord(1);
    ASSERT_TRUE(screen);
    ScreenState expected = TwoRowScreen();
    expected.ScanName = "Moves up";
    for (ConditionRow& row : expected.Rows)
        row.ScanNumber = 1; // stored as 2, but the record is now the first
    EXPECT_EQ(*screen, expected);
    EXPECT_FALSE(reopened.LoadRecord(2));
}

TEST_F(ScanLibraryFile, DeletingTheOnlyScanLeavesTheFoldersOnly)
{
    ScanLibrary library(folder.Path());
    library.Load();
    library.SaveNewFile(TwoRowScreen(), "Only", 2, "", kYes);
    EXPECT_FALSE(library.DeleteFolder(2).Ok);
    ASSERT_TRUE(library.DeleteScan(1).Ok);
    EXPECT_EQ(folder.Read("SIEVES"), test::DefaultLibraryBytes().data);
    ASSERT_TRUE(library.DeleteFolder(2).Ok);
    EXPECT_EQ(folder.Read("SIEVES"), Bytes{}.i32(0).i32(2).txt("Explorations").i32(1).txt("Sell Signals").i32(3).data);
    EXPECT_EQ(library.NextFolderId(), 4);
}

TEST_F(ScanLibraryFile, FoldersAreAddedAndRenamed)
{
    ScanLibrary library(folder.Path());
    library.Load();
    ASSERT_TRUE(library.AddFolder("New Folder 1", library.NextFolderId()).Ok);
    ASSERT_TRUE(library.RenameFolder(4, "Weekly").Ok);
    EXPECT_EQ(folder.Read("SIEVES"), Bytes{}.i32(0).i32(4).raw(DefaultFolders()).txt("Weekly").i32(4).data);
}

// Every change, made through a disk that fills up after N bytes or fails to flush,
// leaves the old library byte for byte and the lists as they were.
struct FailingWrite
{
    const char* name;
    std::size_t budget;
    bool failFinish;
    bool shortByOne;
};

class ScanLibraryFailingDisk : public testing::TestWithParam<FailingWrite>
{
protected:
    test::TempFolder folder;
};

TEST_P(ScanLibraryFailingDisk, KeepsTheOldLibrary)
{
    {
        ScanLibrary setup(folder.Path());
        setup.Load();
        setup.SaveNewFile(TwoRowScreen(), "Kept", 1, "", kYes);
    }
    const std::string before = folder.Read("SIEVES");
    ScanLibrary library(folder.Path(),
                        test::FailingOpener(GetParam().budget, GetParam().failFinish, GetParam().shortByOne));
    ASSERT_TRUE(library.Load().Ok);
    const ScanLibraryLists lists = library.Lists();

    const auto saved = library.SaveNewFile(TwoRowScreen(), "New", 2, "", kYes);
    EXPECT_FALSE(saved.Saved);
    EXPECT_NE(saved.Error.find("could not be saved"), std::string::npos) << saved.Error;
    const auto overwritten = library.SaveNewFile(TwoRowScreen(), "Kept", 1, "x", kYes);
    EXPECT_FALSE(overwritten.Saved);
    ScreenState opened = *library.LoadRecord(1);
    opened.FormulaText = "changed";
    EXPECT_EQ(library.SaveInPlace(opened).Result, InPlaceResult::Failed);
    EXPECT_FALSE(library.AddFolder("New Folder 1", 4).Ok);
    EXPECT_FALSE(library.RenameFolder(1, "Renamed").Ok);
    EXPECT_FALSE(library.DeleteScan(1).Ok);
    EXPECT_FALSE(library.DeleteFolder(3).Ok);

    EXPECT_EQ(library.Lists(), lists);
    EXPECT_EQ(folder.Read("SIEVES"), before);
    EXPECT_FALSE(folder.Exists("~tmpsf"));
}

INSTANTIATE_TEST_SUITE_P(AfterNBytes, ScanLibraryFailingDisk,
                         testing::Values(FailingWrite{"Nothing", 0, false, false},
                                         FailingWrite{"OneByte", 1, false, false},
                                         FailingWrite{"Counts", 8, false, false},
                                         FailingWrite{"InsideTheFolders", 60, false, false},
                                         FailingWrite{"AllButTheLastByte", 1u << 20, false, true},
                                         FailingWrite{"Flush", 1u << 20, true, false}),
                         [](const testing::TestParamInfo<FailingWrite>& p) { return p.param.name; });

struct UnreadableCase
{
    const char* name;
    std::string bytes;
    const char* expectedWords;
};

class ScanLibraryUnreadable : public testing::TestWithParam<UnreadableCase>
{
protected:
    test::TempFolder folder;
};

TEST_P(ScanLibraryUnreadable, IsReportedAndNeverWrittenOver)
{
    folder.Write("SIEVES", GetParam().bytes);
    ScanLibrary library(folder.Path());
    const auto loaded = library.Load();
    EXPECT_FALSE(loaded.Ok);
    EXPECT_NE(loaded.Error.find(GetParam().expectedWords), std::string::npos) << loaded.Error;
    EXPECT_EQ(library.DamageMessage(), loaded.Error);
    EXPECT_EQ(library.ScanCount(), 0);
    EXPECT_EQ(library.FolderCount(), 0);

    EXPECT_FALSE(library.SaveNewFile(TwoRowScreen(), "x", 1, "", kYes).Saved);
    EXPECT_FALSE(library.AddFolder("New Folder 1", 1).Ok);
    ScreenState opened = TwoRowScreen();
    opened.Rows[0].ScanNumber = 1;
    EXPECT_EQ(library.SaveInPlace(opened).Result, InPlaceResult::Failed);
    EXPECT_EQ(folder.Read("SIEVES"), GetParam().bytes);
}

std::string OlderLibrary()
{
    ConditionRow row = test::RsiRow();
    row.ScanNumber = 1;
    return Bytes{}
        .i32(1)
        .i32(1)
        .txt("Old")
        .i32(1)
        .i32(1)
        .i32(1)
        .i16(0)
        .i16(0)
        .i32(1)
        .i16(0)
        .txt("1")
        .txt("Old scan")
        .empty()
        .empty()
        .empty()
        .empty()
        .i16(1)
        .i32(1)
        .i32(0)
        .add(test::RowBytes(row, false))
        .data;
}

INSTANTIATE_TEST_SUITE_P(Damaged, ScanLibraryUnreadable,
                         testing::Values(UnreadableCase{"Truncated", test::DefaultLibraryBytes().data.substr(0, 40),
                                                        "damaged: folder record 2: the file ends inside FolderId"},
                                         UnreadableCase{"Empty", "", "damaged: the header"},
                                         UnreadableCase{"HostileCount", Bytes{}.i32(0x7FFFFFFF).i32(0).data,
                                                        "no scan library can hold"},
                                         UnreadableCase{"OlderLayout", OlderLibrary(), "argument I"}),
                         [](const testing::TestParamInfo<UnreadableCase>& p) { return p.param.name; });

TEST_F(ScanLibraryFile, AFolderNamedLikeTheLibraryIsNotReplaced)
{
    std::filesystem::create_directory(folder.File("SIEVES"));
    ScanLibrary library(folder.Path());
    EXPECT_FALSE(library.Load().Ok);
    EXPECT_FALSE(library.AddFolder("x", 1).Ok);
    EXPECT_TRUE(std::filesystem::is_directory(folder.File("SIEVES")));
}

struct UnstorableCase
{
    const char* name;
    std::string filter;
    std::string description;
    const char* expectedWords;
};

class ScanLibraryUnstorable : public testing::TestWithParam<UnstorableCase>
{
protected:
    test::TempFolder folder;
};

TEST_P(ScanLibraryUnstorable, TextIsRefusedAndNothingChanges)
{
    ScanLibrary library(folder.Path());
    library.Load();
    ScreenState screen = TwoRowScreen();
    screen.FilterExpression = GetParam().filter;
    const auto outcome = library.SaveNewFile(screen, "x", 1, GetParam().description, kYes);
    EXPECT_FALSE(outcome.Saved);
    EXPECT_NE(outcome.Error.find(GetParam().expectedWords), std::string::npos) << outcome.Error;
    EXPECT_EQ(library.ScanCount(), 0);
    EXPECT_EQ(folder.Read("SIEVES"), test::DefaultLibraryBytes().data);
}

INSTANTIATE_TEST_SUITE_P(
    Refused, ScanLibraryUnstorable,
    testing::Values(UnstorableCase{"CharacterOutsideTheCodePage", "WatchlistID() == \xE2\x88\x9E", "",
                                   "The symbol filter of the scan \"x\" holds the character \"\xE2\x88\x9E\""},
                    UnstorableCase{"TextLongerThanItsCount", "", std::string(40000, 'a'),
                                   "The description of the scan \"x\" is 40000 characters long"},
                    UnstorableCase{"LengthCountsCodePageBytes", "",
                                   [] {
                                       std::string text;
                                       for (int i = 0; i < 33000; ++i)
                                           text += "\xC3\xA9";
                                       return text;
                                   }(),
                                   "The description of the scan \"x\" is 33000 characters long"}),
    [](const testing::TestParamInfo<UnstorableCase>& p) { return p.param.name; });

} // namespace
} // namespace ticksieve
