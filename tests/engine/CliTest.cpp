// The command-line runner as a script uses it: demo database, exploration as CSV, errors with positions.
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

struct Output
{
    int Status = -1;
    std::string Text;
};

Output RunCli(const std::string& arguments)
{
    Output out;
    const std::string command = std::string("\"") + BROKER_STANDIN_CLI + "\" " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        return out;
    }
    std::array<char, 4096> buffer{};
    std::size_t got = 0;
    while ((got = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
        out.Text.append(buffer.data(), got);
    }
    const int status = pclose(pipe);
    out.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

class Cli : public ::testing::Test
{
protected:
    std::string Write(const std::string& name, const std::string& text) { return folder_.Write(name, text).string(); }
    ticksieve::test::TempFolder folder_;
    const fs::path dir_ = folder_.Path();
};

TEST_F(Cli, ExploresTheDemoDatabaseAsCsv)
{
    const std::string db = (dir_ / "db").string();
    ASSERT_EQ(RunCli("--create-demo \"" + db + "\"").Status, 0);
    EXPECT_EQ(RunCli("--create-demo \"" + db + "\"").Status, 1); // an existing database is kept
    const std::string afl = Write("screen.afl", "Filter = Ref( HHV( RSIa( Close, 14 ), 5 ), 0 ) > 70;\r\n"
                                                "AddColumn( Close, \"Close  \" );");
    const Output out = RunCli("--database \"" + db + "\" --explore \"" + afl + "\" --range 1 --n 20");
    ASSERT_EQ(out.Status, 0) << out.Text;
    EXPECT_EQ(out.Text.rfind("Ticker,Date/Time,\"Close  \"\n", 0), 0u) << out.Text.substr(0, 200);
    EXPECT_GT(std::count(out.Text.begin(), out.Text.end(), '\n'), 10);
}

TEST_F(Cli, ReportsFormulaErrorsWithPosition)
{
    const std::string db = (dir_ / "db").string();
    ASSERT_EQ(RunCli("--create-demo \"" + db + "\"").Status, 0);
    const std::string afl = Write("bad.afl", "Filter = C > 1 AND\nFoo( 3 );");
    const Output out = RunCli("--database \"" + db + "\" --explore \"" + afl + "\"");
    EXPECT_EQ(out.Status, 1);
    EXPECT_NE(out.Text.find("Line 2, column 1: unknown function \"foo\""), std::string::npos) << out.Text;
}

TEST_F(Cli, ImportsAndReportsRejectedLines)
{
    const std::string db = (dir_ / "db").string();
    const std::string file = Write("ABC.txt", "Date,Close\n2021-01-04,5\nyesterday,6\n");
    const Output out = RunCli("--database \"" + db + "\" --import \"" + file + "\"");
    EXPECT_EQ(out.Status, 0) << out.Text;
    EXPECT_NE(out.Text.find("ABC.txt, line 3: "), std::string::npos) << out.Text;
    EXPECT_EQ(RunCli("--database \"" + db + "\" --list-symbols").Text, "ABC\n");
}

TEST_F(Cli, AdjustsByDefaultFillsWatchlistsAndWritesFullPrecision)
{
    const std::string db = (dir_ / "db").string();
    const std::string quotes = Write("SPLT.csv", "timestamp,open,high,low,close,adjusted_close,volume\n"
                                                 "2021-01-04,100,100,100,100,50,1000\n"
                                                 "2021-01-05,52,52,52,52,52,3000\n");
    Output out = RunCli("--database \"" + db + "\" --import \"" + quotes + "\"");
    ASSERT_EQ(out.Status, 0) << out.Text;
    EXPECT_NE(out.Text.find("Adjusted for splits and dividends"), std::string::npos) << out.Text;
    Write("OTHER.csv", "Date,Close\n2021-01-04,1.23456789012\n2021-01-05,2\n");
    ASSERT_EQ(RunCli("--database \"" + db + "\" --import \"" + (dir_ / "OTHER.csv").string() + "\"").Status, 0);

    const std::string list = Write("picks.txt", "SPLT\nNOPE\n");
    out = RunCli("--database \"" + db + "\" --import-watchlist \"My picks\" \"" + list + "\"");
    ASSERT_EQ(out.Status, 0) << out.Text;
    EXPECT_NE(out.Text.find("Created the watchlist \"My picks\" (number 0): 1 symbol added"), std::string::npos)
        << out.Text;
    EXPECT_NE(out.Text.find("NOPE"), std::string::npos) << out.Text;

    // The watchlist selects the symbol; every digit of the values reaches the CSV.
    const std::string afl = Write("w.afl", "Filter = InWatchList( 0 ) == 1;\nAddColumn( Close, \"Close\" );\n"
                                           "AddColumn( Volume, \"Volume\" );");
    out = RunCli("--database \"" + db + "\" --explore \"" + afl + "\"");
    ASSERT_EQ(out.Status, 0) << out.Text;
    EXPECT_EQ(out.Text, "Ticker,Date/Time,Close,Volume\nSPLT,2021-01-04,50,2000\nSPLT,2021-01-05,52,3000\n");
    const std::string all = Write("all.afl", "Filter = 1;\nAddColumn( Close, \"Close\", 1.2 );");
    out = RunCli("--database \"" + db + "\" --explore \"" + all + "\"");
    EXPECT_NE(out.Text.find("OTHER,2021-01-04,1.23456789012\n"), std::string::npos) << out.Text;

    // --no-adjust keeps the file's prices.
    out = RunCli("--database \"" + db + "\" --import \"" + quotes + "\" --no-adjust");
    ASSERT_EQ(out.Status, 0) << out.Text;
    EXPECT_NE(out.Text.find("Not adjusted"), std::string::npos) << out.Text;
    out = RunCli("--database \"" + db + "\" --explore \"" + afl + "\"");
    EXPECT_NE(out.Text.find("SPLT,2021-01-04,100,1000\n"), std::string::npos) << out.Text;

    EXPECT_EQ(RunCli("--database \"" + db + "\" --import-watchlist OnlyName").Status, 2);
}

// Each way a command line can be wrong, with the exit code and the last words the tool says; usage errors show
// the usage first. "@" stands for the test's folder.
TEST_F(Cli, RefusesWrongCommandLinesWithTheirReason)
{
    Write("list.csv", "Ticker,Name\nAAA,Alpha\n");
    Write("x.afl", "Filter = 1;");
    const struct
    {
        const char* Arguments;
        int Status;
        bool Usage;
        std::string Last;
    } cases[] = {
        {"--import-watchlist OnlyName", 2, true, "--import-watchlist needs a NAME and a FILE"},
        {"stray", 2, true, "unexpected argument \"stray\""},
        {"--database", 2, true, "unexpected argument \"--database\""},
        {"--list-symbols", 2, true, "--database DIR is needed"},
        {"--database @/db", 2, true,
         "one of --explore, --scan, --import, --import-symbols, --import-watchlist or --list-symbols is needed"},
        {"--database @/db --import @/list.csv --columns Date,Price", 2, false,
         "--columns: unknown column name in \"Date,Price\""},
        {"--database @/db --explore @/x.afl --range 3", 2, false,
         "--apply-to, --range, --n and --threads take small whole numbers"},
        {"--database @/db --scan @/x.afl --threads -1", 2, false,
         "--apply-to, --range, --n and --threads take small whole numbers"},
        {"--database @/db --explore @/missing.afl", 2, false, "cannot read the formula file @/missing.afl"},
        {"--database @/db --import-symbols @/missing.csv", 1, false, "\"@/missing.csv\" cannot be read."},
    };
    const auto inFolder = [&](std::string text) {
        for (auto at = text.find('@'); at != std::string::npos; at = text.find('@', at + 1)) {
            text.replace(at, 1, dir_.string());
        }
        return text;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Arguments);
        const Output out = RunCli(inFolder(c.Arguments));
        EXPECT_EQ(out.Status, c.Status);
        EXPECT_EQ(out.Text.rfind("Usage:\n", 0) == 0, c.Usage) << out.Text;
        const std::string last = "broker-standin-cli: " + inFolder(c.Last) + "\n";
        EXPECT_TRUE(out.Text.size() >= last.size() &&
                    out.Text.compare(out.Text.size() - last.size(), last.size(), last) == 0)
            << out.Text;
    }
    EXPECT_EQ(RunCli("--help").Text.rfind("Usage:\n", 0), 0u);
    EXPECT_EQ(RunCli("--help").Status, 0);
    const std::string db = (dir_ / "demo").string();
    ASSERT_EQ(RunCli("--create-demo \"" + db + "\"").Status, 0);
    EXPECT_EQ(RunCli("--create-demo \"" + db + "\"").Text,
              "broker-standin-cli: a quotes database already exists in " + db + "\n");
}

TEST_F(Cli, ImportsSymbolListsAndReportsFailedImports)
{
    const std::string db = (dir_ / "db").string();
    const std::string list = Write("list.csv", "Ticker,Name\nAAA,Alpha\n,Nameless\n");
    Output out = RunCli("--database \"" + db + "\" --import-symbols \"" + list + "\"");
    EXPECT_EQ(out.Status, 0);
    EXPECT_EQ(out.Text, "Updated 1 symbols.\nNo file had an adjusted close: the prices are stored as they are.\n"
                        "1 line was rejected:\nlist.csv, line 3: no usable ticker\n");
    const std::string missing = (dir_ / "missing").string();
    out = RunCli("--database \"" + db + "\" --import \"" + missing + "\"");
    EXPECT_EQ(out.Status, 1);
    EXPECT_EQ(out.Text, "Import failed; the database is unchanged: \"" + missing +
                            "\" is neither a file nor a folder.\nNo line was rejected.\n");
    EXPECT_EQ(RunCli("--database \"" + db + "\" --list-symbols").Text, "AAA\n");
}

} // namespace
