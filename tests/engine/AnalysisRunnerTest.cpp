// Explorations and scans over a database snapshot: apply-to, ranges, threads, cancel, CSV.
#include "engine/AnalysisRunner.h"
#include "EngineTestSupport.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace ticksieve::engine;
using namespace ticksieve::engine::testing;

namespace {

const char* const kTypical = "Filter = Ref( HHV( RSIa( Close, 14 ), 5 ), 0 ) > 70;\r\n"
                             "AddColumn( Close, \"Close  \" );\r\nAddColumn( Open, \"Open  \" );\r\n"
                             "AddColumn( High, \"High  \" );\r\nAddColumn( Low, \"Low  \" );\r\n"
                             "AddColumn( Volume, \"Volume      \" );";

// Two symbols with known passing bars: "UP" rises on every bar, "FLAT" never moves.
std::shared_ptr<const DatabaseSnapshot> TwoSymbols()
{
    std::vector<double> up, flat;
    for (int i = 0; i < 30; ++i) {
        up.push_back(10 + i);
        flat.push_back(5);
    }
    return std::make_shared<DatabaseSnapshot>(SnapshotOf(
        {{SymbolInfo{"FLAT", "", 0, 0, 0, 0}, FromCloses(flat)}, {SymbolInfo{"UP", "", 0, 0, 0, 0}, FromCloses(up)}}));
}

std::shared_ptr<const DatabaseSnapshot> Demo()
{
    static const auto snap = [] {
        std::vector<std::pair<SymbolInfo, QuoteSeries>> symbols;
        symbols.reserve(40);
        for (int s = 0; s < 40; ++s) {
            symbols.push_back({SymbolInfo{"S" + std::to_string(100 + s), "", 0, 0, 0, 0},
                               SyntheticSeries(static_cast<std::uint64_t>(s), 600 + 10 * s, 20201231)});
        }
        return std::make_shared<DatabaseSnapshot>(SnapshotOf(std::move(symbols)));
    }();
    return snap;
}

TEST(AnalysisRunner, ExplorationListsPassingBarsWithColumns)
{
    AnalysisRunner runner(TwoSymbols());
    AnalysisRequest all;
    const AnalysisResult r =
        runner.Run("Filter = C > 35;\nAddColumn( C, \"Close\" );\nAddColumn( C * 2, \"Twice\", 1.0 );", all);
    ASSERT_TRUE(r.Ok()) << r.Errors[0].Text();
    ASSERT_EQ(r.Rows.size(), 4u); // closes 36..39
    EXPECT_EQ(r.Ticker(0), "UP");
    EXPECT_EQ(r.Columns[1].Title, "Twice");
    EXPECT_EQ(r.Columns[1].Decimals, 0);
    EXPECT_EQ(r.Value(3, 1), 78);
    EXPECT_EQ(ResultCsv(r).substr(0, 49), "Ticker,Date/Time,Close,Twice\nUP,2020-01-27,36,72\n");
}

struct RangeCase
{
    const char* Name;
    int Mode;
    int N;
    std::size_t Rows;
};

void PrintTo(const RangeCase& c, std::ostream* os)
{
    *os << c.Name;
}

class Range : public ::testing::TestWithParam<RangeCase>
{};

TEST_P(Range, LimitsReportedBars)
{
    AnalysisRunner runner(TwoSymbols());
    AnalysisRequest request;
    request.RangeMode = GetParam().Mode;
    request.RangeN = GetParam().N;
    // MA(C, 20) is defined from bar 19: range limits reporting, never the history the average sees.
    const AnalysisResult r = runner.Run("Filter = MA( C, 20 ) > 0;", request);
    ASSERT_TRUE(r.Ok());
    EXPECT_EQ(r.Rows.size(), GetParam().Rows);
}

INSTANTIATE_TEST_SUITE_P(AnalysisRunner, Range,
                         ::testing::Values(RangeCase{"AllQuotes", 0, 0, 22}, RangeCase{"LastBars", 1, 3, 6},
                                           RangeCase{"MoreBarsThanHistory", 1, 1000, 22},
                                           RangeCase{"LastDaysCountsCalendarDays", 2, 2, 4},
                                           RangeCase{"ZeroBars", 1, 0, 0}),
                         [](const ::testing::TestParamInfo<RangeCase>& p) { return std::string(p.param.Name); });

TEST(AnalysisRunner, ApplyToCurrentSymbolOnly)
{
    AnalysisRunner runner(TwoSymbols());
    AnalysisRequest request;
    request.ApplyTo = 1;
    request.CurrentSymbol = "FLAT";
    AnalysisResult r = runner.Run("Filter = C > 0;", request);
    ASSERT_TRUE(r.Ok());
    EXPECT_EQ(r.Rows.size(), 30u);
    EXPECT_EQ(r.Ticker(29), "FLAT");
    request.CurrentSymbol = "NONE";
    r = runner.Run("Filter = C > 0;", request);
    ASSERT_FALSE(r.Ok());
    EXPECT_NE(r.Errors[0].Message.find("NONE"), std::string::npos);
}

TEST(AnalysisRunner, ScanListsBuyAndSellInDateOrder)
{
    AnalysisRunner runner(TwoSymbols());
    AnalysisRequest request;
    request.Mode = AnalysisMode::Scan;
    const AnalysisResult r = runner.Run("Buy = C == 12 OR C == 14;\nSell = C == 13;", request);
    ASSERT_TRUE(r.Ok());
    ASSERT_EQ(r.Rows.size(), 3u);
    EXPECT_EQ(r.Signals, (std::vector<std::string>{"Buy", "Sell", "Buy"}));
    EXPECT_EQ(r.Value(1, 0), 13);
    EXPECT_EQ(ResultCsv(r).substr(0, 29), "Ticker,Date/Time,Trade,Close\n");
}

TEST(AnalysisRunner, StatementErrorsComeBackWithPositions)
{
    AnalysisRunner runner(TwoSymbols());
    AnalysisResult r = runner.Run("Filter = C >;", {});
    ASSERT_FALSE(r.Ok());
    EXPECT_EQ(r.Errors[0].Column, 13);
    r = runner.Run("x = C;", {});
    ASSERT_FALSE(r.Ok());
    EXPECT_NE(r.Errors[0].Message.find("Filter"), std::string::npos);
    AnalysisRequest scan;
    scan.Mode = AnalysisMode::Scan;
    r = runner.Run("Filter = C > 1;", scan);
    EXPECT_FALSE(r.Ok());
}

// Passing bars are searched several at a time: a true bar is found wherever it falls (first or last of a block,
// in the tail after the last whole block, right after the start of a range), Null and 0 never pass, and a
// condition that is one number lists every bar.
TEST(AnalysisRunner, EveryTrueBarIsListedWhereverItFalls)
{
    const double kinds[] = {0, kNull, 1.5, -2, 0, 0, kNull, 0, 0, 0, 3};
    for (std::size_t length : {1u, 7u, 8u, 9u, 16u, 17u, 31u, 64u, 70u}) {
        std::vector<double> closes;
        for (std::size_t i = 0; i < length; ++i) {
            closes.push_back(kinds[(i * 7 + length) % std::size(kinds)]);
        }
        closes.back() = 4; // the last bar always passes
        AnalysisRunner runner(
            std::make_shared<DatabaseSnapshot>(SnapshotOf({{SymbolInfo{"X", "", 0, 0, 0, 0}, FromCloses(closes)}})));
        for (int rangeN : {0, 5}) {
            AnalysisRequest request;
            request.RangeMode = rangeN ? 1 : 0;
            request.RangeN = rangeN;
            const std::size_t from = rangeN ? length - std::min<std::size_t>(length, 5) : 0;
            const AnalysisResult r = runner.Run("Filter = C; AddColumn( O, \"Open\" );", request);
            ASSERT_TRUE(r.Ok()) << r.Errors[0].Text();
            std::vector<double> expected, listed;
            for (std::size_t i = from; i < length; ++i) {
                if (!IsNull(closes[i]) && closes[i] != 0) {
                    expected.push_back(closes[i]);
                }
            }
            for (std::size_t row = 0; row < r.Rows.size(); ++row) {
                listed.push_back(r.Value(row, 0));
            }
            EXPECT_EQ(listed, expected) << "length " << length << ", last " << rangeN << " bars";
            const AnalysisResult all = runner.Run("Filter = 1; AddColumn( O, \"Open\" );", request);
            EXPECT_EQ(all.Rows.size(), length - from) << "length " << length << ", last " << rangeN << " bars";
        }
    }
}

TEST(AnalysisRunner, ThreadsGiveTheSameRowsAsOneThread)
{
    AnalysisRunner runner(Demo());
    AnalysisRequest one, many;
    one.Threads = 1;
    many.Threads = 8;
    const AnalysisResult a = runner.Run(kTypical, one);
    const AnalysisResult b = runner.Run(kTypical, many);
    ASSERT_TRUE(a.Ok() && b.Ok());
    ASSERT_GT(a.Rows.size(), 100u);
    EXPECT_EQ(ResultCsv(a), ResultCsv(b));
    EXPECT_EQ(a.SymbolsDone, 40u);
    // A scan's Buy and Sell rows come from separate passes and are merged by date for every symbol.
    one.Mode = many.Mode = AnalysisMode::Scan;
    const char* const crossings = "Buy = Cross( C, MA( C, 20 ) );\nSell = Cross( MA( C, 20 ), C );";
    const AnalysisResult c = runner.Run(crossings, one);
    const AnalysisResult d = runner.Run(crossings, many);
    ASSERT_TRUE(c.Ok() && d.Ok());
    ASSERT_GT(c.Rows.size(), 100u);
    EXPECT_EQ(ResultCsv(c), ResultCsv(d));
    for (std::size_t row = 1; row < c.Rows.size(); ++row) {
        if (c.Rows[row].Symbol == c.Rows[row - 1].Symbol) {
            ASSERT_LT(c.Rows[row - 1].BarDate, c.Rows[row].BarDate) << "row " << row;
        } else {
            ASSERT_LT(c.Rows[row - 1].Symbol, c.Rows[row].Symbol) << "row " << row;
        }
    }
}

// A mistake found while evaluating (here on the second line) stops the run with its position and no rows,
// however many workers were at it.
TEST(AnalysisRunner, RunTimeMistakeStopsTheRunWithItsPosition)
{
    AnalysisRunner runner(Demo());
    for (unsigned threads : {1u, 8u}) {
        AnalysisRequest request;
        request.Threads = threads;
        const AnalysisResult r = runner.Run("Filter = C > 0;\nx = MA( C, C );", request);
        ASSERT_EQ(r.Errors.size(), 1u) << threads << " threads";
        EXPECT_EQ(r.Errors[0].Line, 2) << threads << " threads";
        EXPECT_EQ(r.Errors[0].Column, 12) << threads << " threads";
        EXPECT_NE(r.Errors[0].Message.find("period"), std::string::npos) << r.Errors[0].Message;
        EXPECT_TRUE(r.Rows.empty()) << threads << " threads";
    }
}

// Exploration columns: a number repeats on every row, a format must be a number, a text is a mistake; a text
// condition lists no bars.
TEST(AnalysisRunner, ColumnsAndConditionsOfEveryKind)
{
    AnalysisRunner runner(TwoSymbols());
    AnalysisResult r = runner.Run("Filter = C > 37;\nAddColumn( 5, \"Five\" );\nAddColumn( C, \"Close\", 1.3 );", {});
    ASSERT_TRUE(r.Ok()) << r.Errors[0].Text();
    ASSERT_EQ(r.Rows.size(), 2u);
    EXPECT_EQ(r.Value(0, 0), 5);
    EXPECT_EQ(r.Value(1, 0), 5);
    EXPECT_EQ(r.Value(1, 1), 39);
    EXPECT_TRUE(r.Columns[1].FormatGiven);
    EXPECT_EQ(r.Columns[1].Decimals, 3);
    EXPECT_FALSE(r.Columns[0].FormatGiven);

    r = runner.Run("Filter = 1;\nAddColumn( C, \"a\", 1 + 1 );", {});
    ASSERT_EQ(r.Errors.size(), 1u);
    EXPECT_EQ(r.Errors[0].Line, 2);
    EXPECT_NE(r.Errors[0].Message.find("format"), std::string::npos);

    r = runner.Run("Filter = 1;\nAddColumn( \"abc\", \"Text\" );", {});
    ASSERT_EQ(r.Errors.size(), 1u);
    EXPECT_EQ(r.Errors[0].Line, 2);

    r = runner.Run("Filter = \"abc\";", {});
    ASSERT_TRUE(r.Ok());
    EXPECT_TRUE(r.Rows.empty());
    EXPECT_EQ(r.SymbolsDone, 2u);
}

// The last N days are counted back from the latest bar among the symbols tested, so a symbol whose quotes stop
// earlier reports fewer bars; applied to that symbol alone, its own last bar is the latest.
TEST(AnalysisRunner, LastDaysCountFromTheLatestBarTested)
{
    const std::vector<double> closes(30, 7.0);
    AnalysisRunner runner(std::make_shared<DatabaseSnapshot>(
        SnapshotOf({{SymbolInfo{"NEW", "", 0, 0, 0, 0}, FromCloses(closes)},
                    {SymbolInfo{"OLD", "", 0, 0, 0, 0}, FromCloses(std::vector<double>(20, 7.0))}})));
    AnalysisRequest request;
    request.RangeMode = 2;
    request.RangeN = 15;
    AnalysisResult r = runner.Run("Filter = 1;", request);
    ASSERT_TRUE(r.Ok());
    EXPECT_EQ(r.LatestDate, 20200130);
    std::size_t fromOld = 0;
    for (std::size_t row = 0; row < r.Rows.size(); ++row) {
        fromOld += r.Ticker(row) == "OLD" ? 1 : 0;
    }
    EXPECT_EQ(r.Rows.size(), 20u);
    EXPECT_EQ(fromOld, 5u); // January 16 to 20
    EXPECT_EQ(r.Rows.front().BarDate, 20200116);

    request.ApplyTo = 1;
    request.CurrentSymbol = "OLD";
    r = runner.Run("Filter = 1;", request);
    ASSERT_TRUE(r.Ok());
    EXPECT_EQ(r.LatestDate, 20200120);
    EXPECT_EQ(r.Rows.size(), 15u);
    EXPECT_EQ(r.Rows.front().BarDate, 20200106);
}

// A symbol without quotes is tested and done but lists nothing; when no symbol has quotes there is no latest date.
TEST(AnalysisRunner, SymbolWithoutQuotesIsDoneWithoutRows)
{
    AnalysisRunner runner(
        std::make_shared<DatabaseSnapshot>(SnapshotOf({{SymbolInfo{"EMPTY", "", 0, 0, 0, 0}, QuoteSeries{}},
                                                       {SymbolInfo{"UP", "", 0, 0, 0, 0}, FromCloses({1, 2, 3})}})));
    for (unsigned threads : {1u, 2u}) {
        AnalysisRequest request;
        request.Threads = threads;
        AnalysisResult r = runner.Run("Filter = 1;", request);
        ASSERT_TRUE(r.Ok());
        EXPECT_EQ(r.Tickers, (std::vector<std::string>{"EMPTY", "UP"}));
        EXPECT_EQ(r.Rows.size(), 3u);
        EXPECT_EQ(r.Ticker(0), "UP");
        EXPECT_EQ(r.SymbolsDone, 2u);
        EXPECT_EQ(r.SymbolsTested, 2u);
        EXPECT_EQ(r.LatestDate, 20200103);
    }
    AnalysisRequest empty;
    empty.ApplyTo = 1;
    empty.CurrentSymbol = "EMPTY";
    const AnalysisResult r = runner.Run("Filter = 1;", empty);
    ASSERT_TRUE(r.Ok());
    EXPECT_TRUE(r.Rows.empty());
    EXPECT_EQ(r.SymbolsTested, 1u);
    EXPECT_EQ(r.LatestDate, 0);
}

// 100,000 array variables of 3,000 bars need 2.4 GB. Under a 1.5 GB address-space limit the run fails with a
// clear error (it once aborted from inside a buffer's release), and the same runner then works again. The run
// happens in a child process, which alone gets the limit; an address sanitizer's shadow memory does not fit it.
TEST(AnalysisRunner, OutOfMemoryFailsTheRunNotTheProcess)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer needs more address space than the limit leaves";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "the address sanitizer needs more address space than the limit leaves";
#endif
#endif
    std::vector<double> closes(3000);
    for (std::size_t i = 0; i < closes.size(); ++i) {
        closes[i] = 10 + static_cast<double>(i % 7);
    }
    AnalysisRunner runner(
        std::make_shared<DatabaseSnapshot>(SnapshotOf({{SymbolInfo{"A", "", 0, 0, 0, 0}, FromCloses(closes)}})));
    std::string formula;
    for (int i = 0; i < 100000; ++i) {
        formula += "v" + std::to_string(i) + " = C + " + std::to_string(i) + ";\n";
    }
    formula += "Filter = C > 15;";
    AnalysisRequest request;
    request.Threads = 1;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const rlimit limit{1536ull << 20, 1536ull << 20};
        int code = setrlimit(RLIMIT_AS, &limit) == 0 ? 0 : 10;
        const AnalysisResult failed = runner.Run(formula, request);
        if (failed.Errors.size() != 1 || failed.Errors[0].Message.find("not enough memory") == std::string::npos) {
            code |= 1;
        }
        const AnalysisResult again = runner.Run("Filter = C > 15;", request);
        if (!again.Ok() || again.Rows.size() != 3000 / 7) {
            code |= 2;
        }
        _exit(code);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the run ended the process (signal " << WTERMSIG(status) << ")";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: no clear error, 2: the next run failed, 10: no limit";
}

TEST(AnalysisRunner, CancelStopsEarlyAndSaysSo)
{
    AnalysisRunner runner(Demo());
    std::atomic<bool> cancel{false};
    AnalysisRequest request;
    request.Threads = 1;
    const AnalysisResult r = runner.Run(
        kTypical, request,
        [&](std::size_t done, std::size_t) {
            if (done == 5) {
                cancel = true;
            }
        },
        &cancel);
    EXPECT_TRUE(r.Cancelled);
    EXPECT_EQ(r.SymbolsDone, 5u);
}

// A cancel before the first symbol leaves every symbol undone; one that comes with the last symbol is too late to
// count as a cancel.
TEST(AnalysisRunner, CancelBeforeTheStartOrAfterTheEnd)
{
    AnalysisRunner runner(Demo());
    for (unsigned threads : {1u, 4u}) {
        std::atomic<bool> cancel{true};
        AnalysisRequest request;
        request.Threads = threads;
        const AnalysisResult r = runner.Run(kTypical, request, {}, &cancel);
        EXPECT_TRUE(r.Cancelled) << threads << " threads";
        EXPECT_EQ(r.SymbolsDone, 0u) << threads << " threads";
        EXPECT_TRUE(r.Rows.empty()) << threads << " threads";
        EXPECT_EQ(r.SymbolsTested, 40u) << threads << " threads";
    }
    std::atomic<bool> cancel{false};
    AnalysisRequest request;
    request.Threads = 1;
    const AnalysisResult r = runner.Run(
        kTypical, request,
        [&](std::size_t done, std::size_t total) {
            if (done == total) {
                cancel = true;
            }
        },
        &cancel);
    EXPECT_FALSE(r.Cancelled);
    EXPECT_EQ(r.SymbolsDone, 40u);
    EXPECT_EQ(ResultCsv(r), ResultCsv(runner.Run(kTypical, request)));
}

TEST(AnalysisRunner, ProgressReachesTheTotal)
{
    AnalysisRunner runner(Demo());
    std::size_t last = 0, total = 0;
    runner.Run(kTypical, {}, [&](std::size_t done, std::size_t all) {
        last = std::max(last, done);
        total = all;
    });
    EXPECT_EQ(last, 40u);
    EXPECT_EQ(total, 40u);
}

} // namespace

// Result values as the table and the CSV show them: fixed decimals with a point, nothing for Null.
TEST(FormatValue, WritesFixedDecimalsWithAPoint)
{
    using ticksieve::engine::FormatValue;
    EXPECT_EQ(FormatValue(148.914, 2), "148.91");
    EXPECT_EQ(FormatValue(-0.5, 0), "-0"); // halves round to even, as printf does
    EXPECT_EQ(FormatValue(2.5, 0), "2");
    EXPECT_EQ(FormatValue(1181789, 2), "1181789.00");
    EXPECT_EQ(FormatValue(0.1, 12), "0.100000000"); // at most nine decimals
    EXPECT_EQ(FormatValue(1e300, 9).size(), 301u + 10u);
    EXPECT_EQ(FormatValue(std::nan(""), 2), "");
}
