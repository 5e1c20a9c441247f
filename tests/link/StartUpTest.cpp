// The load sequence, the watch and the closing steps over fakes.
#include "StartUp.h"
#include "FakeBroker.h"
#include "FakeShell.h"
#include "FakeWindowSystem.h"

#include <gtest/gtest.h>

using namespace ticksieve;
using namespace ticksieve::test;

namespace {

constexpr WindowHandle kHost = 77;

} // namespace

class StartUpTest : public testing::Test
{
protected:
    StartUpTest()
        : settings(store.Store(), sink),
          startUp([this]() -> std::unique_ptr<BrokerApplication> { return MakeBroker(); }, desktop, store.Store(), sink,
                  window, filters, "/opt/AB/TickSieve")
    {
        desktop.windows = {{10, "Terminal"}, {kHost, "AmiBroker stand-in - Demo"}};
        settings.SetRootKey(RootKey::CurrentUser);
        settings.SetRegBase("ZNT");
        settings.SetProgram("TickSieve");
        settings.SetSection("Settings\\");
    }

    std::unique_ptr<BrokerApplication> MakeBroker()
    {
        if (!hostRunning)
            throw BrokerError(kBrokerNotRunning, "not running");
        auto broker = std::make_unique<FakeBroker>();
        broker->databasePath = "/data/Demo";
        host = broker.get();
        if (failDatabasePathWith)
            host->FailOn("DatabasePath", *failDatabasePathWith);
        return broker;
    }

    TemporaryStore store;
    RecordingSink sink;
    CProgramSettings settings; // the test's own view of the program's branch
    FakeWindowSystem desktop;
    FakeMainWindow window;
    FakeFilterWindow filters;
    bool hostRunning = true;
    std::optional<std::int32_t> failDatabasePathWith;
    FakeBroker* host = nullptr;
    StartUp startUp;
};

TEST_F(StartUpTest, FreshUserStartsWithTheDefaultsDockedAndWatching)
{
    ASSERT_EQ(startUp.Form_Load(), StartUp::LoadResult::Running);
    EXPECT_EQ(window.log,
              (std::vector<std::string>{"HelpFile=/opt/AB/TickSieve/TS.chm", "SetSettings", "PrepareGridAndLists",
                                        "ApplyTo=0", "ScanRange=1", "ScanRangeNumber=1", "AnalysisType=0",
                                        "Toggles=110", "GridMode=ADD", "EditorLayout=0", "Show", "Timer on"}));
    EXPECT_EQ(startUp.CurrentDatabasePath(), "/data/Demo");
    EXPECT_EQ(startUp.AmiBrokerWindow(), kHost);
    EXPECT_EQ(filters.log, std::vector<std::string>{"Load(/data/Demo)"});
    EXPECT_EQ(desktop.calls, (std::vector<std::string>{"Freeze", "SetParent(500,77)", "Focus(500)", "Unfreeze"}));
    EXPECT_EQ(startUp.AppSettings()->KeyPath(), "SOFTWARE\\ZNT\\TickSieve\\Settings\\");
}

TEST_F(StartUpTest, RestoresStoredOptionsAndTreatsNonNumbersAsMissing)
{
    settings.WriteEntry("ApplyTo", "2");
    settings.WriteEntry("Range", "abc");
    settings.WriteEntry("RangeNumber", "12");
    settings.WriteEntry("AnalysisType", "1");
    settings.WriteEntry("MinOnScan", "0");
    settings.WriteEntry("WindowInTaskBar", "1");
    ASSERT_EQ(startUp.Form_Load(), StartUp::LoadResult::Running);
    EXPECT_EQ(window.applyTo, 2);
    EXPECT_EQ(window.scanRange, 1);
    EXPECT_EQ(window.scanRangeNumber, 12);
    EXPECT_EQ(window.analysisType, 1);
    EXPECT_TRUE(window.Logged("Toggles=011"));
    // In the taskbar: a top-level window of its own, placed beside the host.
    EXPECT_EQ(desktop.calls[1], "SetParent(500,0)");
    EXPECT_EQ(desktop.undockedBeside[500], kHost);
}

TEST_F(StartUpTest, MinimisedHostCountsAsVisible)
{
    desktop.minimised.insert(kHost);
    EXPECT_EQ(startUp.Form_Load(), StartUp::LoadResult::Running);
}

TEST_F(StartUpTest, NoHostWindowTellsTheUserAndClosesSavingOptions)
{
    hostRunning = false;
    desktop.windows = {{10, "Terminal"}, {11, "About AmiBroker"}};
    ASSERT_EQ(startUp.Form_Load(), StartUp::LoadResult::HostMissing);
    EXPECT_TRUE(window.Logged("Message[TickSieve]: You must have Amibroker open to run this program."));
    EXPECT_FALSE(window.Logged("Show"));
    EXPECT_EQ(window.log.back(), "Quit");
    EXPECT_EQ(filters.log, (std::vector<std::string>{"Load()", "Unload"}));
    EXPECT_EQ(settings.ReadEntry("RangeNumber", "(none)"), "1");
    EXPECT_TRUE(startUp.Closed());
}

TEST_F(StartUpTest, HiddenHostWindowIsNotOpen)
{
    desktop.hidden.insert(kHost);
    EXPECT_EQ(startUp.Form_Load(), StartUp::LoadResult::HostMissing);
}

TEST_F(StartUpTest, AutomationMissingButWindowThereGoesOnWithoutADatabase)
{
    hostRunning = false;
    ASSERT_EQ(startUp.Form_Load(), StartUp::LoadResult::Running);
    EXPECT_EQ(startUp.BrokerApp(), nullptr);
    EXPECT_EQ(startUp.CurrentDatabasePath(), "");
}

TEST_F(StartUpTest, OtherFailureInAStepGoesOnWithTheNextStep)
{
    failDatabasePathWith = kBrokerCallFailed;
    ASSERT_EQ(startUp.Form_Load(), StartUp::LoadResult::Running);
    EXPECT_EQ(startUp.CurrentDatabasePath(), "");
    EXPECT_TRUE(window.Logged("PrepareGridAndLists"));
}

TEST_F(StartUpTest, InstabilityDuringLoadEndsAtOnceWithTheMessage)
{
    failDatabasePathWith = kBrokerUnstable;
    ASSERT_EQ(startUp.Form_Load(), StartUp::LoadResult::EndedAtOnce);
    EXPECT_EQ(window.log,
              (std::vector<std::string>{
                  "HelpFile=/opt/AB/TickSieve/TS.chm",
                  "Message[TickSieve - frmMain Load]: An internal application error occured. This could be "
                  "the result of some\r\ninstability within AmiBroker. Please lodge a bug report noting the "
                  "following details:\r\nObject/Event: frmMain Load  \r\nError Number: 61704\r\nError "
                  "Description: Fake host failure in DatabasePath",
                  "Timer off", "EndAtOnce"}));
    EXPECT_TRUE(filters.log.empty());
    EXPECT_EQ(settings.ReadEntry("ApplyTo", "(none)"), "(none)"); // nothing saved
}

class WatchTest : public StartUpTest
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(startUp.Form_Load(), StartUp::LoadResult::Running);
        window.log.clear();
        filters.log.clear();
        window.applyTo = 1;
        window.scanRange = 2;
        window.scanRangeNumber = 9;
        window.analysisType = 2;
    }
};

TEST_F(WatchTest, QuietTickLeavesTheTimerOn)
{
    startUp.Timer1_Timer();
    EXPECT_EQ(window.log, (std::vector<std::string>{"Timer off", "Timer on"}));
    EXPECT_TRUE(filters.log.empty());
}

TEST_F(WatchTest, DatabaseChangeMovesTheFilterListToTheNewFolder)
{
    host->databasePath = "/data/Other";
    startUp.Timer1_Timer();
    EXPECT_EQ(filters.log, std::vector<std::string>{"DatabaseChanged(/data/Demo,/data/Other)"});
    EXPECT_EQ(startUp.CurrentDatabasePath(), "/data/Other");
    EXPECT_TRUE(window.timerOn);
}

TEST_F(WatchTest, HostGoneClosesAndSavesTheOptions)
{
    desktop.Destroy(kHost);
    startUp.Timer1_Timer();
    EXPECT_EQ(filters.log, std::vector<std::string>{"Unload"});
    EXPECT_EQ(window.log.back(), "Quit");
    EXPECT_FALSE(window.timerOn);
    EXPECT_EQ(settings.ReadEntry("ApplyTo", ""), "1");
    EXPECT_EQ(settings.ReadEntry("Range", ""), "2");
    EXPECT_EQ(settings.ReadEntry("RangeNumber", ""), "9");
    EXPECT_EQ(settings.ReadEntry("AnalysisType", ""), "2");
    startUp.Close(); // a second close does nothing more
    EXPECT_EQ(std::count(window.log.begin(), window.log.end(), "Quit"), 1);
}

TEST_F(WatchTest, InstabilityEndsAtOnceWithTheTimerMessage)
{
    host->FailOn("DatabasePath", kBrokerUnstable);
    startUp.Timer1_Timer();
    ASSERT_GE(window.log.size(), 2u);
    EXPECT_EQ(window.log[1].rfind("Message[TickSieve - Timer1 Timer]: ", 0), 0u);
    EXPECT_NE(window.log[1].find("Object/Event: Timer1 Timer  \r\nError Number: 61704\r\n"), std::string::npos);
    EXPECT_EQ(window.log.back(), "EndAtOnce");
    EXPECT_EQ(settings.ReadEntry("ApplyTo", "(none)"), "(none)");
}

TEST_F(WatchTest, HostClosingDuringTheTickClosesWithoutTheMessage)
{
    // The window was there when the tick looked; the call then finds the host gone.
    host->beforeCall = [&](const std::string& call) {
        if (call == "DatabasePath")
            desktop.Destroy(kHost);
    };
    host->FailOn("DatabasePath", kBrokerUnstable);
    startUp.Timer1_Timer();
    EXPECT_EQ(std::count_if(window.log.begin(), window.log.end(),
                            [](const std::string& line) { return line.rfind("Message[", 0) == 0; }),
              0);
    EXPECT_EQ(window.log.back(), "Quit");
    EXPECT_EQ(settings.ReadEntry("ApplyTo", ""), "1") << "the options are saved as at any close";
}

TEST_F(WatchTest, OtherFailureLeavesTheWatchOffForGood)
{
    host->FailOn("DatabasePath", kBrokerCallFailed);
    startUp.Timer1_Timer();
    EXPECT_EQ(window.log, std::vector<std::string>{"Timer off"});
    EXPECT_FALSE(startUp.Closed());
}

TEST_F(WatchTest, WindowInTaskbarTogglesDocking)
{
    desktop.calls.clear();
    startUp.WindowInTaskbarToggled(true);
    EXPECT_EQ(desktop.undockedBeside[500], kHost);
    startUp.WindowInTaskbarToggled(false);
    EXPECT_EQ(desktop.calls, (std::vector<std::string>{"SetParent(500,0)", "SetParent(500,77)"}));
}

TEST(DefaultClientAreaTest, BelowTheMenuBarWithinTheWindow)
{
    EXPECT_EQ(DefaultClientArea(800, 600), (WindowRect{0, kDefaultMenuBarHeight, 800, 600 - kDefaultMenuBarHeight}));
    EXPECT_EQ(DefaultClientArea(800, 20), (WindowRect{0, 0, 800, 20}));
    EXPECT_EQ(DefaultClientArea(-5, 0), (WindowRect{0, 0, 0, 0}));
}

TEST_F(WatchTest, RunUsesTheProgramFoldersParent)
{
    window.formula = "Filter = 1;";
    const auto report = startUp.Run();
    EXPECT_EQ(report.FormulaFile, std::filesystem::path("/opt/AB/Formulas/Unnamed.afl"));
}
