// The run: formula folder, comment header, file text and the host calls in their order.
#include "CommandLine.h"
#include "FakeBroker.h"
#include "FakeShell.h"
#include "FormulaRun.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace ticksieve;
using namespace ticksieve::test;
namespace fs = std::filesystem;

struct ModeCase
{
    const char* name;
    const char* argument;
    StartMode mode;
};
class CommandLineMode : public testing::TestWithParam<ModeCase>
{};
TEST_P(CommandLineMode, IsTheWholeArgumentText)
{
    EXPECT_EQ(ModeFor(GetParam().argument), GetParam().mode);
}
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineMode,
    testing::Values(ModeCase{"U", "U", StartMode::RemoveToolEntry}, ModeCase{"I", "I", StartMode::UpgradeLibrary},
                    ModeCase{"None", "", StartMode::Normal}, ModeCase{"LowerU", "u", StartMode::Normal},
                    ModeCase{"LowerI", "i", StartMode::Normal}, ModeCase{"UWithMore", "U 1", StartMode::Normal},
                    ModeCase{"LeadingSpace", " U", StartMode::Normal}, ModeCase{"Other", "--help", StartMode::Normal}),
    [](const testing::TestParamInfo<ModeCase>& p) { return std::string(p.param.name); });

struct FolderCase
{
    const char* name;
    const char* programFolder;
    const char* version;
    const char* expected; // "" when the version is no number
};
class FormulaFolder : public testing::TestWithParam<FolderCase>
{};
TEST_P(FormulaFolder, FollowsTheVersion)
{
    const auto& c = GetParam();
    const auto folder = FormulaFolderFor(c.programFolder, c.version);
    if (std::string(c.expected).empty())
        EXPECT_FALSE(folder.has_value());
    else
        EXPECT_EQ(folder.value_or("(none)"), fs::path(c.expected));
}
INSTANTIATE_TEST_SUITE_P(
    Cases, FormulaFolder,
    testing::Values(FolderCase{"Version4_70_2", "/opt/AB/TickSieve", "4.70.2", "/opt/AB/Formulas"},
                    FolderCase{"Version4_60", "/opt/AB/TickSieve", "4.60", "/opt/AB/AFL"},
                    FolderCase{"Version5_00", "/opt/AB/TickSieve", "5.00", "/opt/AB/Formulas"},
                    FolderCase{"Version4_69ReadsAs4_6", "/opt/AB/TickSieve", "4.69", "/opt/AB/AFL"},
                    FolderCase{"ShortVersion", "/opt/AB/TickSieve", "5", "/opt/AB/Formulas"},
                    FolderCase{"TrailingSeparator", "/opt/AB/TickSieve/", "5.00", "/opt/AB/Formulas"},
                    // A program folder of another name still writes into the host's folder.
                    FolderCase{"OtherProgramFolderName", "/opt/AB/ts", "5.00", "/opt/AB/Formulas"},
                    FolderCase{"VersionNoNumber", "/opt/AB/TickSieve", "beta", ""},
                    FolderCase{"VersionEmpty", "/opt/AB/TickSieve", "", ""}),
    [](const testing::TestParamInfo<FolderCase>& p) { return std::string(p.param.name); });

TEST(CommentHeader, EmptyGridHasTheDateLineAndTheEndOnTheNextLine)
{
    EXPECT_EQ(CommentHeader("05 Mar 2027", {}), "/* Create date: 05 Mar 2027\r\n*/\r\n\r\n");
}

TEST(CommentHeader, GridLinesShareTheSecondLineEachFollowedByASpace)
{
    EXPECT_EQ(CommentHeader("05 Mar 2027", {"The RSI is greater than 70", "AND The Close is above 5"}),
              "/* Create date: 05 Mar 2027\r\nThe RSI is greater than 70 AND The Close is above 5 */\r\n\r\n");
}

class Run : public testing::Test
{
protected:
    void SetUp() override
    {
        root = fs::path(store.Folder()) / "AB";
        programFolder = root / "TickSieve";
        fs::create_directories(root / "Formulas");
        window.formula = "Filter = Close > 5;\r\nAddColumn( Close, \"Close\" );";
        window.gridLines = {"The Close is greater than 5"};
    }
    fs::path FormulaFile() const { return root / "Formulas" / "Unnamed.afl"; }

    TemporaryStore store;
    fs::path root, programFolder;
    FakeBroker host;
    FakeMainWindow window;
};

TEST_F(Run, WritesTheHeaderAndFormulaThenCallsTheHostInOrder)
{
    window.rangeButton = 2;
    window.scanRangeNumber = 5;
    const auto report = RunFormula(&host, programFolder, window);
    ASSERT_EQ(report.Outcome, RunOutcome::Ran) << report.Failure;
    EXPECT_EQ(report.FormulaFile, FormulaFile());
    EXPECT_EQ(ReadAll(FormulaFile()), "/* Create date: 18 Dec 2026\r\nThe Close is greater than 5 */\r\n\r\n"
                                      "Filter = Close > 5;\r\nAddColumn( Close, \"Close\" );");
    EXPECT_EQ(host.calls,
              (std::vector<std::string>{"Version", "Analysis", "LoadFormula(" + FormulaFile().string() + ")",
                                        "ClearFilters", "ApplyTo=0", "RangeMode=2", "RangeN=5", "Explore"}));
    EXPECT_EQ(window.log, (std::vector<std::string>{"ProcessEvents", "Minimise"}));
}

TEST_F(Run, WithoutCommentsTheFileIsTheFormulaAloneWithCrLfLineEnds)
{
    window.includeComments = false;
    window.minimiseOnScan = false;
    window.formula = "Buy = Close > 5;\nAddColumn( Close, \"Close\" );";
    window.explore = false;
    RunFormula(&host, programFolder, window);
    EXPECT_EQ(ReadAll(FormulaFile()), "Buy = Close > 5;\r\nAddColumn( Close, \"Close\" );");
    EXPECT_EQ(host.calls.back(), "Scan");
    EXPECT_FALSE(window.Logged("Minimise"));
}

struct OptionCase
{
    const char* name;
    std::optional<int> applyToButton;
    std::optional<int> rangeButton;
    std::vector<std::string> expected; // the calls between ClearFilters and Explore
};
class RunOptions : public Run, public testing::WithParamInterface<OptionCase>
{};
TEST_P(RunOptions, SetApplyToAndRange)
{
    window.applyToButton = GetParam().applyToButton;
    window.rangeButton = GetParam().rangeButton;
    window.scanRangeNumber = 7;
    RunFormula(&host, programFolder, window);
    ASSERT_GE(host.calls.size(), 5u);
    const std::vector<std::string> between(host.calls.begin() + 4, host.calls.end() - 1);
    EXPECT_EQ(between, GetParam().expected);
}
INSTANTIATE_TEST_SUITE_P(
    Cases, RunOptions,
    testing::Values(OptionCase{"AllTickersAllBars", 0, 0, {"ApplyTo=0", "RangeMode=0"}},
                    OptionCase{"CurrentTickerLastBars", 1, 1, {"ApplyTo=1", "RangeMode=1", "RangeN=7"}},
                    // The symbol filter is inside the formula: the host runs over all tickers.
                    OptionCase{"FilterLastDays", 2, 2, {"ApplyTo=0", "RangeMode=2", "RangeN=7"}},
                    OptionCase{
                        "NothingSelected", std::nullopt, std::nullopt, {"ApplyTo=0", "RangeMode=1", "RangeN=1"}}),
    [](const testing::TestParamInfo<OptionCase>& p) { return std::string(p.param.name); });

TEST_F(Run, EmptyFormulaDoesNothing)
{
    window.formula.clear();
    EXPECT_EQ(RunFormula(&host, programFolder, window).Outcome, RunOutcome::NothingToRun);
    EXPECT_TRUE(host.calls.empty());
    EXPECT_FALSE(fs::exists(FormulaFile()));
}

TEST_F(Run, CreatesAMissingFormulaFolder)
{
    fs::remove_all(root / "Formulas");
    host.version = "4.50";
    ASSERT_EQ(RunFormula(&host, programFolder, window).Outcome, RunOutcome::Ran);
    EXPECT_TRUE(fs::exists(root / "AFL" / "Unnamed.afl"));
}

// The host's formula folder cannot be written (here a file stands in its place, which stops any user):
// the formula file goes to the user's own folder and the host loads it from there. Without a folder
// of the user's own the run stops, naming the folder and why.
TEST_F(Run, UnwritableFormulaFolderSendsTheFileToTheUsersFolder)
{
    fs::remove_all(root / "Formulas");
    std::ofstream(root / "Formulas") << "in the way";
    const fs::path user = root / "user-data";
    const auto report = RunFormula(&host, programFolder, window, user);
    ASSERT_EQ(report.Outcome, RunOutcome::Ran) << report.Failure;
    const fs::path file = user / "Formulas" / "Unnamed.afl";
    EXPECT_EQ(report.FormulaFile, file);
    EXPECT_NE(ReadAll(file).find("Filter = Close > 5;"), std::string::npos);
    EXPECT_EQ(host.calls.at(2), "LoadFormula(" + file.string() + ")");

    std::ofstream(user / "blocked") << "not a folder";
    const auto stopped = RunFormula(&host, programFolder, window, user / "blocked");
    EXPECT_EQ(stopped.Outcome, RunOutcome::Stopped);
    EXPECT_NE(
        stopped.Failure.find("The host's formula folder " + (root / "Formulas").string() + " cannot be written ("),
        std::string::npos)
        << stopped.Failure;
    EXPECT_NE(stopped.Failure.find("The folder " + (user / "blocked" / "Formulas").string() + " cannot be created: "),
              std::string::npos)
        << stopped.Failure;
}

TEST_F(Run, StopsSilentlyAtTheFirstFailureKeepingWhatWasDone)
{
    host.FailOn("ClearFilters");
    const auto report = RunFormula(&host, programFolder, window);
    EXPECT_EQ(report.Outcome, RunOutcome::Stopped);
    EXPECT_EQ(host.calls.back(), "ClearFilters");
    EXPECT_TRUE(fs::exists(FormulaFile()));
    EXPECT_TRUE(window.log.empty()); // no message, not minimised
}

TEST_F(Run, VersionThatIsNoNumberWritesNothing)
{
    host.version = "x.y";
    EXPECT_EQ(RunFormula(&host, programFolder, window).Outcome, RunOutcome::Stopped);
    EXPECT_EQ(host.calls, std::vector<std::string>{"Version"});
    EXPECT_FALSE(fs::exists(FormulaFile()));
}

TEST_F(Run, WithoutAHostNothingIsWritten)
{
    EXPECT_EQ(RunFormula(nullptr, programFolder, window).Outcome, RunOutcome::Stopped);
    EXPECT_FALSE(fs::exists(FormulaFile()));
}

TEST_F(Run, CopyAlwaysCarriesTheHeader)
{
    window.includeComments = false;
    window.formula = "Filter = 1;";
    EXPECT_EQ(CopyText(window), "/* Create date: 18 Dec 2026\r\nThe Close is greater than 5 */\r\n\r\nFilter = 1;");
}
