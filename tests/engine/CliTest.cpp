// The command-line runner as a script uses it: demo database, exploration as CSV, errors with positions.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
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
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() / ("ticksieve-cli-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string Write(const std::string& name, const std::string& text)
    {
        std::ofstream(dir_ / name, std::ios::binary) << text;
        return (dir_ / name).string();
    }
    fs::path dir_;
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

} // namespace
