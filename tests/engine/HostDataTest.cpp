// Prices adjusted for splits and dividends on import, and the watchlists of the quotes database.
#include "EngineTestSupport.h"
#include "TempFolder.h"
#include "engine/AnalysisRunner.h"
#include "engine/AsciiImport.h"
#include "engine/QuotesDatabase.h"
#include "engine/WatchLists.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

using namespace ticksieve::engine;
using namespace ticksieve::engine::testing;
using ticksieve::test::TempFolder;
namespace fs = std::filesystem;

namespace {

// Five bars: a 2-for-1 split before the third bar and a dividend of 1.00 going ex on the fifth, so the adjusted
// close halves the first two bars and takes 1/52 off the first four. The third bar's adjusted close is missing.
const char* const kSplitAndDividend = "timestamp,open,high,low,close,adjusted_close,volume\n"
                                      "2021-01-04,99,101,98,100,49.038461538,1000\n"
                                      "2021-01-05,101,103,100,102,50.019230769,2000\n"
                                      "2021-01-06,50,52,49,51,,4000\n"
                                      "2021-01-07,51,53,50,52,51,5000\n"
                                      "2021-01-08,52,54,51,53,53,6000\n";

// Tracing the first bar, 49.038461538 / 100 gives 0.490385, which is 0.5 for the split times 51/52
// for the dividend. Prices are multiplied by that ratio and the volume is divided by it, so close
// times volume is kept: about 49.04 times 2039.2 is still 100 times 1000.
TEST(Adjustment, SplitAndDividendFollowTheAdjustedClose)
{
    ImportOptions options;
    const ParsedQuotes p = ParseAsciiQuotes(kSplitAndDividend, "SPLT", options);
    ASSERT_EQ(p.Series.size(), 1u);
    const QuoteSeries& q = p.Series[0].second;
    ASSERT_EQ(q.Size(), 5u);
    // The dividend factor is (52 - 1) / 52, taken from the fourth bar's close, the last one before
    // the ex-date. Factors multiply going back in time, so the two bars before the split carry
    // both of them.
    const double div = 51.0 / 52.0, both = 0.5 * div;
    const double ratio[5] = {both, both, div, div, 1};
    const double open[5] = {99, 101, 50, 51, 52}, high[5] = {101, 103, 52, 53, 54}, low[5] = {98, 100, 49, 50, 51};
    const double close[5] = {100, 102, 51, 52, 53}, volume[5] = {1000, 2000, 4000, 5000, 6000};
    for (std::size_t k = 0; k < 5; ++k) {
        SCOPED_TRACE(k);
        // The adjusted closes in the text are rounded to nine decimals, so the ratios read from it
        // differ slightly from the fractions above. That is why these checks use a tolerance and
        // not equality.
        EXPECT_NEAR(q.Open[k], open[k] * ratio[k], 1e-6);
        EXPECT_NEAR(q.High[k], high[k] * ratio[k], 1e-6);
        EXPECT_NEAR(q.Low[k], low[k] * ratio[k], 1e-6);
        EXPECT_NEAR(q.Close[k], close[k] * ratio[k], 1e-6);
        EXPECT_NEAR(q.Volume[k], volume[k] / ratio[k], 1e-3);
    }
    // The split no longer shows as a fall: the close moves less than 2% from the second bar to the third.
    EXPECT_LT(std::abs(q.Close[2] / q.Close[1] - 1), 0.02);
    // Equality is exact here because 53 / 53 is exactly 1.
    EXPECT_EQ(q.Close[4], 53); // the latest bar is as it was
    EXPECT_EQ(p.AdjustedBars, 4u);
    EXPECT_EQ(p.UnadjustedBars, 1u); // the third bar took the fourth bar's ratio
    EXPECT_TRUE(p.HasAdjClose);

    // With Adjust off the same text must give back its own numbers, so whole columns are compared
    // exactly.
    options.Adjust = false;
    const ParsedQuotes raw = ParseAsciiQuotes(kSplitAndDividend, "SPLT", options);
    EXPECT_EQ(raw.Series[0].second.Close, (std::vector<double>{100, 102, 51, 52, 53}));
    EXPECT_EQ(raw.Series[0].second.Volume, (std::vector<double>{1000, 2000, 4000, 5000, 6000}));
    EXPECT_EQ(raw.AdjustedBars, 0u);
}

// The first and third bars have ratio 5 / 10 = 0.5, and the second borrows 0.5 from the third
// because its own adjusted close is 0. No usable value follows the last bar, so it keeps 10 and
// its volume of 100, while 100 / 0.5 makes the other volumes 200.
TEST(Adjustment, ColumnNamesAndUnusableValues)
{
    // "Adj Close" as a column name; a zero or unreadable adjusted close takes the next bar's ratio, after the last
    // usable one the ratio is 1; a file without the column is stored as it is.
    const ParsedQuotes p = ParseAsciiQuotes("Date,Open,High,Low,Close,Adj Close,Volume\n"
                                            "2021-01-04,10,10,10,10,5,100\n"
                                            "2021-01-05,10,10,10,10,0,100\n"
                                            "2021-01-06,10,10,10,10,5,100\n"
                                            "2021-01-07,10,10,10,10,n/a,100\n",
                                            "X", ImportOptions{});
    ASSERT_EQ(p.Series.size(), 1u);
    EXPECT_EQ(p.Series[0].second.Close, (std::vector<double>{5, 5, 5, 10}));
    EXPECT_EQ(p.Series[0].second.Volume, (std::vector<double>{200, 200, 200, 100}));
    // A bad adjusted close costs a row its own ratio but not its place: the row is still stored.
    EXPECT_TRUE(p.Rejected.empty());
    const ParsedQuotes plain = ParseAsciiQuotes("Date,Close\n2021-01-04,10\n", "X", ImportOptions{});
    EXPECT_FALSE(plain.HasAdjClose);
    EXPECT_EQ(plain.Series[0].second.Close, (std::vector<double>{10}));
}

TEST(Adjustment, ImportReportSaysWhatWasDone)
{
    // The quotes to import and the database live in separate folders, so the folder import sees
    // just the two CSV files.
    TempFolder data, dbFolder;
    data.Write("SPLT.csv", kSplitAndDividend);
    data.Write("PLAIN.csv", "Date,Close\n2021-01-04,7\n");
    auto db = QuotesDatabase::Open(dbFolder.Path());
    const ImportReport report = ImportAscii(*db, data.Path(), ImportOptions{});
    ASSERT_TRUE(report.Ok()) << report.Error;
    // PLAIN.csv has no adjusted column, so one of the two files counts here and one symbol counts
    // as adjusted.
    EXPECT_EQ(report.FilesWithAdjClose, 1u);
    EXPECT_EQ(report.AdjustedSymbols, 1u);
    const std::string text = FormatImportReport(report);
    EXPECT_NE(text.find("Adjusted for splits and dividends: in 1 symbol 4 bars were multiplied by adjusted close / "
                        "close"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("1 bar had no usable adjusted close"), std::string::npos) << text;
    // Reading the bar back from the database shows that the adjusted price is what was stored, not
    // just what was reported.
    EXPECT_NEAR(db->Quotes("SPLT").Close[0], 49.038461538, 1e-9);

    // The second import names a single file instead of a folder and covers the same dates. The
    // stored first close goes from 49.04 back to 100, so an import replaces bars that are already
    // there.
    ImportOptions off;
    off.Adjust = false;
    const ImportReport raw = ImportAscii(*db, data.Path() / "SPLT.csv", off);
    EXPECT_NE(FormatImportReport(raw).find("Not adjusted: the adjusted close of 1 file was ignored"),
              std::string::npos);
    EXPECT_EQ(db->Quotes("SPLT").Close[0], 100);
}

// Membership is stored by list number, so a number must keep its meaning while other lists come
// and go. The steps build on each other: list 1 is filled first, then its neighbours are deleted,
// renamed and created around it.
TEST(WatchLists, CreateRenameDeleteKeepNumbers)
{
    TempFolder dir;
    auto db = QuotesDatabase::Open(dir.Path());
    for (const char* t : {"AAA", "BBB", "CCC"}) {
        db->PutSymbol({t, "", 0, 0, 0, 0});
    }
    EXPECT_EQ(CreateWatchList(*db, "Tech"), 0);
    EXPECT_EQ(CreateWatchList(*db, "Energy"), 1);
    EXPECT_EQ(CreateWatchList(*db, "Banks"), 2);
    EXPECT_EQ(AddToWatchList(*db, 1, {"BBB", "CCC", "ZZZ", "BBB"}), 2u); // unknown and repeated tickers left out
    EXPECT_EQ(AddToWatchList(*db, 1, {"CCC"}), 0u);
    // AAA was never in list 1, so just CCC counts as removed.
    EXPECT_EQ(RemoveFromWatchList(*db, 1, {"CCC", "AAA"}), 1u);
    EXPECT_EQ(db->WatchListMembers(1), (std::vector<std::string>{"BBB"}));

    // Deleting list 0 leaves an empty name in its place instead of moving the others down. If the
    // names closed up, list 1 would suddenly mean "Banks".
    DeleteWatchList(*db, 0);
    EXPECT_EQ(db->CategoryNames(CategoryKind::WatchList), (std::vector<std::string>{"", "Energy", "Banks"}));
    RenameWatchList(*db, 2, "Big banks");
    EXPECT_EQ(CreateWatchList(*db, "Again"), 0); // the free number is taken again; the others keep theirs
    EXPECT_EQ(db->CategoryNames(CategoryKind::WatchList), (std::vector<std::string>{"Again", "Energy", "Big banks"}));

    // The snapshot the formulas read follows (InWatchList).
    const auto snap = db->Snapshot();
    // Find gives the symbol's index in the snapshot, and InList is indexed first by symbol and
    // then by list number.
    const auto b = *snap->Find("BBB");
    // This has to stop the test when the row is too short, since the next two lines index into it.
    ASSERT_GE(snap->InList[b].size(), 2u);
    EXPECT_TRUE(snap->InList[b][1]);
    EXPECT_FALSE(snap->InList[b][0]);

    // Names are refused when empty, equal to an existing name apart from letter case, holding a
    // tab, starting with a space or 70 characters long. The function that explains the problem and
    // the one that creates the list must agree on each.
    for (const std::string& bad : std::vector<std::string>{"", "energy", "tab\there", " lead", std::string(70, 'x')}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(WatchListNameProblem(*db, bad).empty());
        EXPECT_THROW(CreateWatchList(*db, bad), DatabaseError);
    }
    // The uniqueness check has to leave out the list being renamed, or changing the case of its
    // own name would collide with itself.
    EXPECT_NO_THROW(RenameWatchList(*db, 1, "ENERGY")); // its own name in other letters
    EXPECT_THROW(RenameWatchList(*db, 1, "Again"), DatabaseError);
    // The refused rename just before this must not have touched the name.
    EXPECT_EQ(db->CategoryNames(CategoryKind::WatchList)[1], "ENERGY");
}

TEST(WatchLists, ImportCreatesOrAddsAndReportsUnknownTickers)
{
    TempFolder dir;
    auto db = QuotesDatabase::Open(dir.Path() / "db");
    for (const char* t : {"AAA", "BBB", "CCC"}) {
        db->PutSymbol({t, "", 0, 0, 0, 0});
    }
    // One file holds the forms the reader has to cope with: a comment line, Windows line ends, a
    // blank line, spaces around a ticker, an unknown ticker, a repeated one, and a ticker followed
    // by a comma and a company name.
    const auto list = dir.Write("list.txt", "# my picks\r\nAAA\r\n\r\n  BBB  \r\nNOPE\r\nAAA\r\nCCC,Gamma Inc\r\n");
    const WatchListImport first = ImportWatchList(*db, "Picks", list);
    ASSERT_TRUE(first.Ok()) << first.Error;
    EXPECT_TRUE(first.Created);
    // AAA, BBB and CCC are added. The second AAA does not raise the count, and NOPE is reported
    // without failing the import.
    EXPECT_EQ(first.Added, 3u);
    EXPECT_EQ(first.Unknown, (std::vector<std::string>{"NOPE"}));
    EXPECT_EQ(db->WatchListMembers(first.List), (std::vector<std::string>{"AAA", "BBB", "CCC"}));
    EXPECT_NE(FormatWatchListImport(first, "Picks").find("Created the watchlist \"Picks\" (number 0): 3 symbols added"),
              std::string::npos);

    db->PutSymbol({"DDD", "", 0, 0, 0, 0});
    const auto more = dir.Write("more.txt", "CCC\nDDD\n");
    // The name "picks" finds the list "Picks", so the import adds to it instead of creating a
    // second one. CCC is counted as already in and DDD as added.
    const WatchListImport second = ImportWatchList(*db, "picks", more);
    ASSERT_TRUE(second.Ok());
    EXPECT_FALSE(second.Created);
    EXPECT_EQ(second.List, first.List);
    EXPECT_EQ(second.Added, 1u);
    EXPECT_EQ(second.AlreadyIn, 1u);

    // A damaged file: its long line and control characters are shown cut and replaced, nothing is added.
    const auto damaged = dir.Write("damaged.bin", std::string(100000, 'x') + "\n\x01\x02"
                                                                             "AAA\n");
    const WatchListImport bad = ImportWatchList(*db, "picks", damaged);
    // Unreadable content is not a failure of the import: the lines are treated as tickers that the
    // database does not know. The control characters stay part of the second ticker, so it does
    // not match AAA.
    ASSERT_TRUE(bad.Ok());
    EXPECT_EQ(bad.Added, 0u);
    EXPECT_EQ(bad.Unknown, (std::vector<std::string>{std::string(40, 'x') + "...", "??AAA"}));

    // Comparing the data version before and after shows that a refused import writes nothing, not
    // even an empty list under the valid name "New".
    const auto version = db->DataVersion();
    EXPECT_FALSE(ImportWatchList(*db, "New", dir.Path() / "missing.txt").Ok());
    EXPECT_FALSE(ImportWatchList(*db, "bad\tname", list).Ok());
    EXPECT_EQ(db->DataVersion(), version); // nothing was written
    EXPECT_EQ(db->CategoryNames(CategoryKind::WatchList).size(), 1u);
}

TEST(WatchLists, FilesThatCannotBeListsAreRefusedByName)
{
    TempFolder dir;
    auto db = QuotesDatabase::Open(dir.Path() / "db");
    db->PutSymbol({"AAA", "", 0, 0, 0, 0});
    const fs::path big = dir.Write("big.txt", "");
    // Resizing makes the file one byte larger than 64 MB without writing that much content from
    // the test.
    fs::resize_file(big, (64ull << 20) + 1);
    const fs::path folder = dir.Path() / "folder";
    fs::create_directories(folder);
    // A case gives the list name and file to import with the full error text, since the user is
    // shown that text as it stands.
    const struct
    {
        const char* Name;
        std::string List;
        fs::path File;
        std::string Error;
    } cases[] = {
        {"Missing", "New", dir.Path() / "missing.txt",
         "\"" + (dir.Path() / "missing.txt").string() + "\" cannot be read."},
        {"AFolder", "New", folder, "\"" + folder.string() + "\" cannot be read."},
        {"LargerThan64MB", "New", big, "\"" + big.string() + "\" is larger than 64 MB: it is not a list of tickers."},
        {"BadName", "bad\tname", dir.Write("list.txt", "AAA\n"),
         "A watchlist name cannot hold tabs, line breaks or other control characters."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const WatchListImport r = ImportWatchList(*db, c.List, c.File);
        EXPECT_EQ(r.Error, c.Error);
        EXPECT_EQ(r.Added, 0u);
        EXPECT_EQ(FormatWatchListImport(r, c.List), "The watchlist \"" + c.List + "\" is unchanged: " + c.Error + "\n");
    }
    // Three of the cases use a valid list name, so this also shows that the file is checked before
    // the list is created.
    EXPECT_TRUE(db->CategoryNames(CategoryKind::WatchList).empty());

    // An empty file differs from an unreadable one: the import succeeds and creates a list without
    // members.
    const WatchListImport empty = ImportWatchList(*db, "Empty", dir.Write("empty.txt", ""));
    ASSERT_TRUE(empty.Ok()) << empty.Error;
    EXPECT_TRUE(empty.Created);
    EXPECT_EQ(empty.Added, 0u);
    EXPECT_EQ(empty.UnknownTotal, 0u);
}

struct DecimalsCase
{
    // The values of one result column, one per row; NaN stands for Null.
    std::vector<double> Values;
    int Expected;
};

TEST(DisplayDecimals, FollowTheValuesUnlessTheFormulaGaveAFormat)
{
    const double null = std::nan("");
    const std::vector<DecimalsCase> cases = {
        {{4375000, 120, null, 0}, 0}, // volumes: whole numbers
        {{12.5, 101.25, 3}, 2},       // prices as quoted
        {{12.125, 7.5}, 3},
        {{0.0125, 1.5}, 4},
        {{33.1234567891, 46.7512345678}, 2}, // computed prices: two decimals are enough to read
        {{0.123456789, 0.5555555555}, 4},    // small ratios keep four
        {{null, null}, 2},                   // nothing to decide on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.Values));
        // The same values fill two columns. The first leaves the number of decimals to be worked
        // out, while the second is marked as having its format given, so it must stay at 1
        // whatever the values are.
        AnalysisResult r;
        r.Columns = {{"x", 2, false}, {"given", 1, true}};
        for (double v : c.Values) {
            r.Rows.push_back({0, 20210104});
            // Values holds the rows one after another with one entry per column, so a row of two
            // columns needs two pushes.
            r.Values.push_back(v);
            r.Values.push_back(v);
        }
        const std::vector<int> d = DisplayDecimals(r);
        EXPECT_EQ(d, (std::vector<int>{c.Expected, 1}));
    }
    // The full form never uses an exponent and keeps as many digits as the double needs, which is
    // why 0.1 + 0.2 shows its last digit. Null becomes empty text.
    EXPECT_EQ(FormatFullValue(4375000), "4375000");
    EXPECT_EQ(FormatFullValue(2000000), "2000000"); // never "2e+06"
    EXPECT_EQ(FormatFullValue(-1e21), "-1000000000000000000000");
    EXPECT_EQ(FormatFullValue(5e-7), "0.0000005");
    EXPECT_EQ(FormatFullValue(0.1 + 0.2), "0.30000000000000004");
    EXPECT_EQ(FormatFullValue(null), "");
}

} // namespace
