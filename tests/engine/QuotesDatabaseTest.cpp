// The quotes database: storage round trip, the snapshot cache, all-or-nothing writes, damaged files; the ASCII
// import with its rejected-lines report.
#include "engine/QuotesDatabase.h"
#include "EngineTestSupport.h"
#include "TempFolder.h"

#include <sqlite3.h>

#include <fstream>
#include <random>

using namespace ticksieve::engine;
using namespace ticksieve::engine::testing;
using ticksieve::test::TempFolder;
namespace fs = std::filesystem;

namespace {

TEST(QuotesDatabase, StoresAndReadsBackEverything)
{
    TempFolder dir;
    {
        auto db = QuotesDatabase::Open(dir.Path());
        db->SetCategoryName(CategoryKind::Market, 2, "NYSE");
        db->SetCategoryName(CategoryKind::WatchList, 0, "Favourites");
        db->PutSymbol({"XYZ", "Xyz Corp", 2, 1, 3, 4});
        db->PutQuotes("XYZ", FromCloses({1.5, 2.5, 3.5}));
        db->SetWatchListMembers(0, {"XYZ", "MISSING"});
    }
    auto db = QuotesDatabase::Open(dir.Path());
    EXPECT_EQ(db->CategoryNames(CategoryKind::Market), (std::vector<std::string>{"", "", "NYSE"}));
    EXPECT_EQ(db->WatchListMembers(0), std::vector<std::string>{"XYZ"});
    const auto symbols = db->SymbolList();
    ASSERT_EQ(symbols.size(), 1u);
    EXPECT_EQ(symbols[0].FullName, "Xyz Corp");
    EXPECT_EQ(symbols[0].Industry, 4);
    const QuoteSeries q = db->Quotes("XYZ");
    EXPECT_EQ(q.Close, (std::vector<double>{1.5, 2.5, 3.5}));
    EXPECT_EQ(q.Dates, FromCloses({1, 2, 3}).Dates);
    auto snap = db->Snapshot();
    EXPECT_EQ(snap->CategoryName(CategoryKind::Market, snap->Symbols[0].Market), "NYSE");
    EXPECT_EQ(snap->InList[0], (std::vector<std::uint8_t>{1}));
}

TEST(QuotesDatabase, NullFreeMarksOnlyCleanSeries)
{
    DatabaseSnapshot snap = SnapshotOf({{SymbolInfo{"A", "", 0, 0, 0, 0}, FromCloses({1, 2})},
                                        {SymbolInfo{"B", "", 0, 0, 0, 0}, FromCloses({1, std::nan("")})}});
    snap.MarkNullFree();
    EXPECT_EQ(snap.NullFree, (std::vector<std::uint8_t>{1, 0}));
}

TEST(QuotesDatabase, SnapshotIsCachedUntilTheDataChanges)
{
    TempFolder dir;
    auto db = QuotesDatabase::Open(dir.Path());
    db->PutSymbol({"A", "", 0, 0, 0, 0});
    auto first = db->Snapshot();
    EXPECT_EQ(db->Snapshot(), first);
    db->MergeQuotes("A", FromCloses({1}));
    auto second = db->Snapshot();
    EXPECT_NE(second, first);
    EXPECT_EQ(second->Quotes[0].Size(), 1u);
    // A write through another connection to the same file also invalidates it.
    auto other = QuotesDatabase::Open(dir.Path());
    other->PutSymbol({"B", "", 0, 0, 0, 0});
    EXPECT_EQ(db->Snapshot()->Symbols.size(), 2u);
}

TEST(QuotesDatabase, MergeReplacesSameDatesAndKeepsOrder)
{
    TempFolder dir;
    auto db = QuotesDatabase::Open(dir.Path());
    QuoteSeries a, b;
    a.Append(20200102, 1, 1, 1, 1, 1, 0);
    a.Append(20200106, 3, 3, 3, 3, 3, 0);
    b.Append(20200103, 2, 2, 2, 2, 2, 0);
    b.Append(20200106, 9, 9, 9, 9, 9, 0);
    db->MergeQuotes("A", a);
    db->MergeQuotes("A", b);
    const QuoteSeries q = db->Quotes("A");
    EXPECT_EQ(q.Dates, (std::vector<Date>{20200102, 20200103, 20200106}));
    EXPECT_EQ(q.Close, (std::vector<double>{1, 2, 9}));
}

TEST(QuotesDatabase, FailedTransactionLeavesNothing)
{
    TempFolder dir;
    auto db = QuotesDatabase::Open(dir.Path());
    db->PutSymbol({"KEEP", "", 0, 0, 0, 0});
    const auto version = db->DataVersion();
    try {
        WriteTransaction t(*db);
        db->PutSymbol({"NEW", "", 0, 0, 0, 0});
        QuoteSeries bad = FromCloses({1, 2});
        bad.Dates[1] = bad.Dates[0]; // dates must rise
        db->PutQuotes("NEW", bad);
        t.Commit();
        FAIL() << "bad quotes were accepted";
    } catch (const DatabaseError&) {
    }
    EXPECT_EQ(db->SymbolList().size(), 1u);
    EXPECT_EQ(db->DataVersion(), version);
}

TEST(QuotesDatabase, RefusesFilesThatAreNotItsOwn)
{
    TempFolder dir;
    dir.Write(QuotesDatabase::FileName, "this is not a database at all, just text that is long enough............");
    EXPECT_THROW(QuotesDatabase::Open(dir.Path()), DatabaseError);
    // A valid SQLite file of another program.
    TempFolder other;
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open((other.Path() / QuotesDatabase::FileName).string().c_str(), &raw), SQLITE_OK);
    sqlite3_exec(raw, "CREATE TABLE t(x); CREATE TABLE meta(key, value);", nullptr, nullptr, nullptr);
    sqlite3_close(raw);
    EXPECT_THROW(QuotesDatabase::Open(other.Path()), DatabaseError);
}

TEST(QuotesDatabase, DamagedQuoteArraysAreReportedNotRead)
{
    TempFolder dir;
    {
        auto db = QuotesDatabase::Open(dir.Path());
        db->PutSymbol({"A", "", 0, 0, 0, 0});
        db->PutQuotes("A", FromCloses({1, 2, 3}));
    }
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open((dir.Path() / QuotesDatabase::FileName).string().c_str(), &raw), SQLITE_OK);
    sqlite3_exec(raw, "UPDATE quotes SET bars = 1000000", nullptr, nullptr, nullptr);
    sqlite3_close(raw);
    auto db = QuotesDatabase::Open(dir.Path());
    EXPECT_THROW(db->Snapshot(), DatabaseError);
}

// Numbers are kept within 0..65535 on write; a damaged file with others is refused, never sized by them
// (-1 wrote out of bounds, 1e10 ran out of memory, 5e7 took more than a gigabyte).
TEST(QuotesDatabase, DamagedCategoryNumbersAreReportedNotAllocated)
{
    for (const char* number : {"-1", "10000000000", "50000000", "65536"}) {
        SCOPED_TRACE(number);
        TempFolder dir;
        {
            auto db = QuotesDatabase::Open(dir.Path());
            db->SetCategoryName(CategoryKind::Sector, 3, "Energy");
        }
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open((dir.Path() / QuotesDatabase::FileName).string().c_str(), &raw), SQLITE_OK);
        const std::string sql = std::string("UPDATE categories SET number = ") + number;
        ASSERT_EQ(sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(raw);
        auto db = QuotesDatabase::Open(dir.Path());
        EXPECT_THROW(db->CategoryNames(CategoryKind::Sector), DatabaseError);
        try {
            db->Snapshot();
            ADD_FAILURE() << "the damaged database was read";
        } catch (const DatabaseError& e) {
            EXPECT_NE(std::string(e.what()).find("damaged"), std::string::npos) << e.what();
        }
        EXPECT_TRUE(db->CategoryNames(CategoryKind::Market).empty()); // the other kinds still read
    }
}

TEST(DemoDatabase, IsDeterministicAndLabelled)
{
    TempFolder a, b;
    DemoOptions small;
    small.Symbols = 20;
    small.Bars = 300;
    ASSERT_TRUE(CreateDemoDatabase(a.Path(), small));
    ASSERT_TRUE(CreateDemoDatabase(b.Path(), small));
    EXPECT_FALSE(CreateDemoDatabase(a.Path(), small)); // never over an existing database
    auto da = QuotesDatabase::Open(a.Path());
    auto db = QuotesDatabase::Open(b.Path());
    EXPECT_EQ(da->Label(), DemoLabel);
    const auto sa = da->Snapshot(), sb = db->Snapshot();
    ASSERT_EQ(sa->Symbols.size(), 20u);
    for (std::size_t i = 0; i < sa->Symbols.size(); ++i) {
        EXPECT_EQ(sa->Symbols[i].Ticker, sb->Symbols[i].Ticker);
        EXPECT_EQ(sa->Quotes[i].Close, sb->Quotes[i].Close);
        const QuoteSeries& q = sa->Quotes[i];
        for (std::size_t k = 0; k < q.Size(); ++k) {
            ASSERT_TRUE(q.Low[k] <= std::min(q.Open[k], q.Close[k]) && q.High[k] >= std::max(q.Open[k], q.Close[k]));
        }
    }
    for (int kind = 0; kind < 5; ++kind) {
        EXPECT_GE(sa->Names[static_cast<std::size_t>(kind)].size(), 4u) << kind;
    }
}

// ---- ASCII import ----

struct ImportCase
{
    const char* Name;
    std::string Text;
    ImportOptions Options;
    std::vector<std::string> Tickers; // series in order
    std::vector<Date> FirstDates;     // first date of each series
    std::vector<double> FirstCloses;
    std::vector<std::size_t> RejectedLines;
};

void PrintTo(const ImportCase& c, std::ostream* os)
{
    *os << c.Name;
}

ImportOptions Order(std::vector<ImportColumn> columns, DateOrder order = DateOrder::Auto)
{
    ImportOptions o;
    o.Columns = std::move(columns);
    o.Order = order;
    return o;
}

using IC = ImportColumn;

class AsciiParse : public ::testing::TestWithParam<ImportCase>
{};

TEST_P(AsciiParse, ReadsSeriesAndReportsBadLines)
{
    const auto& c = GetParam();
    const ParsedQuotes p = ParseAsciiQuotes(c.Text, "FILE", c.Options, "f.txt");
    ASSERT_EQ(p.Series.size(), c.Tickers.size());
    for (std::size_t i = 0; i < c.Tickers.size(); ++i) {
        EXPECT_EQ(p.Series[i].first, c.Tickers[i]);
        ASSERT_GT(p.Series[i].second.Size(), 0u);
        EXPECT_EQ(p.Series[i].second.Dates[0], c.FirstDates[i]);
        EXPECT_DOUBLE_EQ(p.Series[i].second.Close[0], c.FirstCloses[i]);
    }
    std::vector<std::size_t> lines;
    for (const auto& r : p.Rejected) {
        lines.push_back(r.Line);
        EXPECT_FALSE(r.Reason.empty());
    }
    EXPECT_EQ(lines, c.RejectedLines);
}

INSTANTIATE_TEST_SUITE_P(
    Import, AsciiParse,
    ::testing::Values(
        ImportCase{"DefaultOrderNoHeader",
                   "AAA,20210104,1,2,0.5,1.5,100,0\nBBB,20210105,3,4,2,3.5,50,0\n",
                   {},
                   {"AAA", "BBB"},
                   {20210104, 20210105},
                   {1.5, 3.5},
                   {}},
        ImportCase{"HeaderNamesItsColumns",
                   "timestamp,open,high,low,close,adjusted_close,volume\r\n2021-04-21,10,11,9,10.5,5,1000\r\n"
                   "2021-04-20,9,10,8,9.5,4,900\r\n",
                   {},
                   {"FILE"},
                   {20210420},
                   {4},
                   {}}, // the close adjusted by adjusted_close
        ImportCase{"SemicolonAndDayFirstWithDecimalComma",
                   "<TICKER>;<DATE>;<CLOSE>\nX;31.12.2020;1,5\nX;01.12.2020;1,25\n",
                   {},
                   {"X"},
                   {20201201},
                   {1.25},
                   {}},
        ImportCase{"MonthFirstDecidedByDayAbove12",
                   "X,12/31/2020,1,1,1,2,1\nX,01/02/2021,1,1,1,3,1\n",
                   Order({IC::Ticker, IC::BarDate, IC::Open, IC::High, IC::Low, IC::Close, IC::Volume}),
                   {"X"},
                   {20201231},
                   {2},
                   {}},
        ImportCase{"ExplicitDayMonthYear",
                   "X\t02/01/2021\t7\n",
                   Order({IC::Ticker, IC::BarDate, IC::Close}, DateOrder::DMY),
                   {"X"},
                   {20210102},
                   {7},
                   {}},
        ImportCase{
            "TwoDigitYears", "X,31-12-99,5\n", Order({IC::Ticker, IC::BarDate, IC::Close}), {"X"}, {19991231}, {5}, {}},
        ImportCase{"BadLinesRejectedWithReasons",
                   "X,20210104,1,2,0.5,1.5,100,0\nX,20211304,1,2,0.5,1.5,100,0\nX,20210105,1,2,abc,1.5,100,0\n"
                   "X,20210106\n,20210107,1,2,0.5,1.5,100,0\nX,20210108,-1,2,0.5,1.5,100,0\n\nX,20210111,1,2,1,2,3,0\n",
                   {},
                   {"X"},
                   {20210104},
                   {1.5},
                   {2, 3, 4, 5, 6}},
        // A part of up to nine digits once overflowed and wrapped into a valid date (2021-04-21).
        ImportCase{"OverlongDatePartsRejected",
                   "X,22/04/2021,1\nX,21/04/268437477,2\nX,21/214748365/2021,3\nX,2147483/04/2021,4\n",
                   Order({IC::Ticker, IC::BarDate, IC::Close}, DateOrder::DMY),
                   {"X"},
                   {20210422},
                   {1},
                   {2, 3, 4}},
        ImportCase{"DuplicateDateKeepsLaterLine",
                   "X,20210104,1,1,1,1,1,0\nX,20210104,2,2,2,2,2,0\n",
                   {},
                   {"X"},
                   {20210104},
                   {2},
                   {1}},
        ImportCase{"TimeOfDayIgnored", "X,2021-01-04 16:00:00,1,1,1,4,1,0\n", {}, {"X"}, {20210104}, {4}, {}},
        ImportCase{
            "MissingOhlcTakeTheClose", "20210104,5\n", Order({IC::BarDate, IC::Close}), {"FILE"}, {20210104}, {5}, {}}),
    [](const ::testing::TestParamInfo<ImportCase>& p) { return std::string(p.param.Name); });

// Each kind of line the reader refuses, with the reason the report gives for it word for word.
struct RejectCase
{
    const char* Name;
    std::string Text;
    ImportOptions Options;
    std::string DefaultTicker;
    std::size_t BarsTaken;
    std::vector<std::pair<std::size_t, std::string>> Rejected; // line, reason
};

void PrintTo(const RejectCase& c, std::ostream* os)
{
    *os << c.Name;
}

class AsciiReject : public ::testing::TestWithParam<RejectCase>
{};

TEST_P(AsciiReject, ReportsEachDamagedLineWithItsReason)
{
    const auto& c = GetParam();
    const ParsedQuotes p = ParseAsciiQuotes(c.Text, c.DefaultTicker, c.Options, "f.txt");
    std::size_t bars = 0;
    for (const auto& series : p.Series) {
        bars += series.second.Size();
    }
    EXPECT_EQ(bars, c.BarsTaken);
    std::vector<std::pair<std::size_t, std::string>> rejected;
    for (const auto& r : p.Rejected) {
        EXPECT_EQ(r.File, "f.txt");
        rejected.emplace_back(r.Line, r.Reason);
    }
    EXPECT_EQ(rejected, c.Rejected);
    EXPECT_EQ(p.RejectedTotal, c.Rejected.size());
}

const std::string kGood = "X,20210104,1,2,0.5,1.5,100,0\n";

INSTANTIATE_TEST_SUITE_P(
    Import, AsciiReject,
    ::testing::Values(
        RejectCase{"EmptyFile", "", {}, "FILE", 0, {}}, RejectCase{"OnlyBlankLines", "\n \r\n\t\n", {}, "FILE", 0, {}},
        RejectCase{"OnlyAHeader", "Date,Close\n", {}, "FILE", 0, {}},
        RejectCase{"TruncatedLastLine", kGood + "X,2021", {}, "FILE", 1, {{2, "too few fields (2 of 8)"}}},
        RejectCase{"NoDateColumn",
                   "X,1\n",
                   Order({IC::Ticker, IC::Close}),
                   "FILE",
                   0,
                   {{0, "the column order has no Date or no Close column"}}},
        RejectCase{"NoCloseColumn",
                   "20210104,1\n",
                   Order({IC::BarDate, IC::Open}),
                   "FILE",
                   0,
                   {{0, "the column order has no Date or no Close column"}}},
        RejectCase{"HeaderWithoutDateAndCloseIsSkipped",
                   "Date,Open\n2021-01-04,1\n",
                   {},
                   "FILE",
                   0,
                   {{2, "too few fields (2 of 8)"}}},
        RejectCase{"NoTickerAnywhere",
                   "20210104,1\n",
                   Order({IC::BarDate, IC::Close}),
                   "",
                   0,
                   {{0, "no Ticker column and no usable file name to take the ticker from"}}},
        RejectCase{"BadTickers",
                   kGood + ",20210105,1,2,0.5,1.5,100,0\nX\x01,20210105,1,2,0.5,1.5,100,0\n" + std::string(65, 'T') +
                       ",20210105,1,2,0.5,1.5,100,0\n",
                   {},
                   "FILE",
                   1,
                   {{2, "the ticker is empty, too long or holds control characters"},
                    {3, "the ticker is empty, too long or holds control characters"},
                    {4, "the ticker is empty, too long or holds control characters"}}},
        RejectCase{"BadDatesShownCut",
                   kGood + "X,20211304,1,2,0.5,1.5,100,0\nX," + std::string(50, '7') + ",1,2,0.5,1.5,100,0\n",
                   {},
                   "FILE",
                   1,
                   {{2, "the date \"20211304\" is not a valid date"},
                    {3, "the date \"" + std::string(40, '7') + "\" is not a valid date"}}},
        RejectCase{"EachNumberNamed",
                   "X,20210104,1,2,0.5,,100,0\nX,20210105,o,2,0.5,1.5,100,0\nX,20210106,1,h,0.5,1.5,100,0\n"
                   "X,20210107,1,2,l,1.5,100,0\nX,20210108,1,2,0.5,1.5,v,0\nX,20210111,1,2,0.5,1.5,100,i\n"
                   "X,20210112,1,2,0.5,1.5,100," +
                       std::string(50, '9') + "x\n",
                   {},
                   "FILE",
                   0,
                   {{1, "the close \"\" is not a number"},
                    {2, "the open \"o\" is not a number"},
                    {3, "the high \"h\" is not a number"},
                    {4, "the low \"l\" is not a number"},
                    {5, "the volume \"v\" is not a number"},
                    {6, "the open interest \"i\" is not a number"},
                    {7, "the open interest \"" + std::string(40, '9') + "\" is not a number"}}},
        RejectCase{"NegativeValues",
                   "X,20210104,1,2,0.5,-1.5,100,0\nX,20210105,1,2,0.5,1.5,-1,0\n",
                   {},
                   "FILE",
                   0,
                   {{1, "negative price or volume"}, {2, "negative price or volume"}}},
        RejectCase{"SameDateTwice",
                   kGood + "Y,20210104,1,1,1,1,1,0\n" + kGood,
                   {},
                   "FILE",
                   2,
                   {{1, "X has another line for 2021-01-04 (line 3), which is kept"}}}),
    [](const ::testing::TestParamInfo<RejectCase>& p) { return std::string(p.param.Name); });

TEST(Import, CountsEveryRejectedLineButListsAtMostTheLimit)
{
    std::string text = "X,20210104,1\n";
    for (std::size_t i = 0; i < kMaxReportedLines + 5; ++i) {
        text += "X,yesterday,1\n";
    }
    const ParsedQuotes p = ParseAsciiQuotes(text, "FILE", Order({IC::Ticker, IC::BarDate, IC::Close}), "f.txt");
    ASSERT_EQ(p.Series.size(), 1u);
    EXPECT_EQ(p.Series[0].second.Size(), 1u);
    EXPECT_EQ(p.RejectedTotal, kMaxReportedLines + 5);
    ASSERT_EQ(p.Rejected.size(), kMaxReportedLines);
    EXPECT_EQ(p.Rejected.back().Line, kMaxReportedLines + 1);
}

TEST(Import, HostileBytesNeverCrashAndAreReported)
{
    std::mt19937 rng(42);
    for (int round = 0; round < 200; ++round) {
        std::string text(static_cast<std::size_t>(rng() % 2000), '\0');
        for (char& ch : text) {
            const char alphabet[] = "0123456789,;\t\n\r.-/ \"AZaz\x01\xff";
            ch = alphabet[rng() % (sizeof alphabet - 1)];
        }
        const ParsedQuotes p = ParseAsciiQuotes(text, "R", ImportOptions{});
        for (const auto& [ticker, q] : p.Series) {
            for (std::size_t i = 1; i < q.Size(); ++i) {
                ASSERT_LT(q.Dates[i - 1], q.Dates[i]);
            }
            ASSERT_FALSE(ticker.empty());
        }
    }
}

TEST(Import, FolderIsOneTransactionAndCancelStoresNothing)
{
    TempFolder data, dbFolder;
    data.Write("AAA.csv", "Date,Open,High,Low,Close,Volume\n2021-01-04,1,2,0.5,1.5,100\n2021-01-05,1,2,0.5,1.6,100\n");
    data.Write("BBB.txt", "Date,Close\n2021-01-04,7\nnot a line\n");
    auto db = QuotesDatabase::Open(dbFolder.Path());
    std::atomic<bool> cancel{true};
    const ImportReport cancelled = ImportAscii(*db, data.Path(), ImportOptions{}, {}, &cancel);
    EXPECT_TRUE(cancelled.Cancelled);
    EXPECT_TRUE(db->SymbolList().empty());

    std::vector<std::size_t> progress;
    const ImportReport report = ImportAscii(*db, data.Path(), ImportOptions{},
                                            [&](std::size_t done, std::size_t) { progress.push_back(done); });
    ASSERT_TRUE(report.Ok()) << report.Error;
    EXPECT_EQ(report.Files, 2u);
    EXPECT_EQ(report.Symbols, 2u);
    EXPECT_EQ(report.Quotes, 3u);
    ASSERT_EQ(report.Rejected.size(), 1u);
    EXPECT_EQ(report.Rejected[0].File, "BBB.txt");
    EXPECT_EQ(report.Rejected[0].Line, 3u);
    EXPECT_EQ(progress.size(), 2u);
    EXPECT_NE(FormatImportReport(report).find("BBB.txt, line 3: "), std::string::npos);
    EXPECT_EQ(db->Quotes("AAA").Close, (std::vector<double>{1.5, 1.6}));
}

TEST(Import, SymbolListNamesAndCategories)
{
    TempFolder dir;
    auto db = QuotesDatabase::Open(dir.Path() / "db");
    db->PutSymbol({"KEEP", "Kept name", 0, 0, 0, 0});
    const auto list = dir.Write("list.csv", "Symbol,Name,Sector\nAAA,\"Alpha, Inc.\",Energy\nBBB,Beta,Utilities\n"
                                            "CCC,Gamma,Energy\n,Nameless,Energy\nKEEP,,Utilities\n");
    const ImportReport r = ImportSymbolList(*db, list);
    ASSERT_TRUE(r.Ok()) << r.Error;
    EXPECT_EQ(r.Symbols, 4u);
    ASSERT_EQ(r.Rejected.size(), 1u);
    EXPECT_EQ(r.Rejected[0].Line, 5u);
    EXPECT_EQ(db->CategoryNames(CategoryKind::Sector), (std::vector<std::string>{"Energy", "Utilities"}));
    const auto snap = db->Snapshot();
    const auto a = *snap->Find("AAA"), c = *snap->Find("CCC"), keep = *snap->Find("KEEP");
    EXPECT_EQ(snap->Symbols[a].FullName, "Alpha, Inc.");
    EXPECT_EQ(snap->Symbols[a].Sector, snap->Symbols[c].Sector);
    EXPECT_EQ(snap->CategoryName(CategoryKind::Sector, snap->Symbols[keep].Sector), "Utilities");
    EXPECT_EQ(snap->Symbols[keep].FullName, "Kept name"); // an empty field changes nothing
}

// A file of the given size that takes no room on the disk: for the size limits of the readers.
fs::path SparseFile(const TempFolder& dir, const std::string& name, std::uintmax_t size)
{
    fs::path path = dir.Write(name, "");
    fs::resize_file(path, size);
    return path;
}

TEST(Import, FilesThatCannotBeTakenAreNamedInTheReport)
{
    TempFolder data, dbFolder;
    auto db = QuotesDatabase::Open(dbFolder.Path());
    const fs::path missing = data.Path() / "nothing-here";
    EXPECT_EQ(ImportAscii(*db, missing, ImportOptions{}).Error,
              "\"" + missing.string() + "\" is neither a file nor a folder.");

    data.Write("AAA.csv", "Date,Close\n2021-01-04,1.5\n");
    SparseFile(data, "BIG.csv", (1ull << 30) + 1);
    data.Write("EMPTY.csv", "");
    const ImportReport report = ImportAscii(*db, data.Path(), ImportOptions{});
    ASSERT_TRUE(report.Ok()) << report.Error;
    EXPECT_EQ(report.Files, 2u); // the empty file is read, it holds no line
    EXPECT_EQ(report.Quotes, 1u);
    ASSERT_EQ(report.Rejected.size(), 1u);
    EXPECT_EQ(report.Rejected[0].File, "BIG.csv");
    EXPECT_EQ(report.Rejected[0].Line, 0u);
    EXPECT_EQ(report.Rejected[0].Reason, "the file is larger than 1 GB");
    EXPECT_EQ(report.RejectedTotal, 1u);
}

TEST(Import, SymbolListsThatCannotBeReadChangeNothing)
{
    TempFolder dir;
    auto db = QuotesDatabase::Open(dir.Path() / "db");
    const fs::path big = SparseFile(dir, "big.csv", (1ull << 30) + 1);
    const struct
    {
        const char* Name;
        fs::path File;
        std::string Error;
    } cases[] = {
        {"Missing", dir.Path() / "missing.csv", "\"" + (dir.Path() / "missing.csv").string() + "\" cannot be read."},
        {"LargerThan1GB", big, "\"" + big.string() + "\" cannot be read."},
        {"Empty", dir.Write("empty.csv", ""), "the symbol list is empty"},
        {"NoTickerColumn", dir.Write("noticker.csv", "Name,Sector\nAlpha,Energy\n"),
         "the first line of the symbol list names no Ticker or Symbol column"},
        {"BlankFirstLine", dir.Write("blank.csv", "\nTicker,Name\nAAA,Alpha\n"),
         "the first line of the symbol list names no Ticker or Symbol column"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const ImportReport r = ImportSymbolList(*db, c.File);
        EXPECT_EQ(r.Error, c.Error);
        EXPECT_EQ(r.Symbols, 0u);
    }
    EXPECT_TRUE(db->SymbolList().empty());

    const ImportReport r = ImportSymbolList(*db, dir.Write("short.csv", "Name,Ticker\nAlpha\n\"Beta\x01\",BBB\x01\n"));
    ASSERT_TRUE(r.Ok()) << r.Error;
    ASSERT_EQ(r.Rejected.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(r.Rejected[i].File, "short.csv");
        EXPECT_EQ(r.Rejected[i].Line, i + 2);
        EXPECT_EQ(r.Rejected[i].Reason, "no usable ticker");
    }
    EXPECT_TRUE(db->SymbolList().empty());
}

TEST(Import, MissingSourceIsAnError)
{
    TempFolder dbFolder;
    auto db = QuotesDatabase::Open(dbFolder.Path());
    const ImportReport r = ImportAscii(*db, dbFolder.Path() / "nothing-here", ImportOptions{});
    EXPECT_FALSE(r.Ok());
    EXPECT_FALSE(r.Error.empty());
}

} // namespace
