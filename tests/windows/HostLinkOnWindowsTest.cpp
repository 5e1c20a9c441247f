// The program's load sequence, run, watch and closing steps on Windows: the COM client
// against the automation double, the window layer against a second process's window,
// the options in the registry.
#include "FakeShell.h"
#include "RegistryStore.h"
#include "StartUp.h"
#include "Win32WindowSystem.h"
#include "WindowsTestSupport.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <memory>

namespace ticksieve {
namespace {

namespace fs = std::filesystem;
using test::FakeFilterWindow;
using test::FakeMainWindow;
using test::RecordingSink;

const wchar_t* const ProgramKey = L"SOFTWARE\\ZNT\\TickSieve";
const std::string HostFolder = "C:\\Hosts\\Data\\D\xC3\xA9mo";

std::string StoredText(const std::wstring& name)
{
    wchar_t text[256] = {};
    DWORD bytes = sizeof text;
    if (::RegGetValueW(HKEY_CURRENT_USER, (std::wstring(ProgramKey) + L"\\Settings").c_str(), name.c_str(),
                       RRF_RT_REG_SZ, nullptr, text, &bytes) != ERROR_SUCCESS)
        return "missing";
    return Utf8Text(text, std::wcslen(text));
}

void Store(const std::wstring& name, const std::wstring& value)
{
    ::RegSetKeyValueW(HKEY_CURRENT_USER, (std::wstring(ProgramKey) + L"\\Settings").c_str(), name.c_str(), REG_SZ,
                      value.c_str(), static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

class HostLinkOnWindows : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!wintest::UnderWine())
            GTEST_SKIP() << "changes the program's own settings and the host's registration";
        ::RegDeleteTreeW(HKEY_CURRENT_USER, ProgramKey);
        ASSERT_TRUE(registration.Register("Broker.Application"));
        host = std::make_unique<wintest::HelperWindows>(std::vector<std::wstring>{L"shown:AmiBroker - Demo"});
        ASSERT_TRUE(host->Started());
        ASSERT_TRUE(wintest::WaitFor([&] { return desktop.FindWindowByTitle("AmiBroker - Demo") != 0; }));
        hostWindow = desktop.FindWindowByTitle("AmiBroker - Demo");

        own = ::CreateWindowExW(0, L"STATIC", L"TickSieve", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr,
                                ::GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(own, nullptr);
        window.handle = static_cast<WindowHandle>(reinterpret_cast<std::uintptr_t>(own));

        hostRoot = fs::temp_directory_path() / ("ticksieve-host-" + std::to_string(::GetCurrentProcessId()));
        programFolder = hostRoot / "TickSieve";
        fs::create_directories(programFolder);
        fs::create_directories(hostRoot / "Formulas");
        startUp = std::make_unique<StartUp>(&CreateBrokerApp, desktop, store, sink, window, filters, programFolder);
    }
    void TearDown() override
    {
        startUp.reset();
        if (own)
            ::DestroyWindow(own);
        host.reset();
        std::error_code ignored;
        fs::remove_all(hostRoot, ignored);
        ::RegDeleteTreeW(HKEY_CURRENT_USER, ProgramKey);
    }

    bool Logged(const std::string& prefix) const
    {
        return std::any_of(window.log.begin(), window.log.end(),
                           [&](const std::string& entry) { return entry.rfind(prefix, 0) == 0; });
    }

    static fs::path LogFile()
    {
        return fs::temp_directory_path() / ("ticksieve-link-" + std::to_string(::GetCurrentProcessId()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".log");
    }

    wintest::DoubleRegistration registration{LogFile()};
    std::unique_ptr<wintest::HelperWindows> host;
    WindowHandle hostWindow = 0;
    HWND own = nullptr;
    fs::path hostRoot, programFolder;
    Win32WindowSystem desktop;
    RegistryStore store;
    RecordingSink sink;
    FakeMainWindow window;
    FakeFilterWindow filters;
    std::unique_ptr<StartUp> startUp;
};

TEST_F(HostLinkOnWindows, LoadsDocksRunsAndKeepsItsOptionsInTheRegistry)
{
    Store(L"ApplyTo", L"1");
    Store(L"Range", L"2");
    Store(L"RangeNumber", L"30");
    Store(L"AnalysisType", L"1");

    ASSERT_EQ(startUp->Form_Load(), StartUp::LoadResult::Running);
    EXPECT_EQ(startUp->AmiBrokerWindow(), hostWindow);
    EXPECT_EQ(::GetAncestor(own, GA_PARENT), reinterpret_cast<HWND>(static_cast<std::uintptr_t>(hostWindow)));
    EXPECT_EQ(startUp->CurrentDatabasePath(), HostFolder);
    EXPECT_EQ(filters.log, std::vector<std::string>{"Load(" + HostFolder + ")"});
    EXPECT_EQ((std::vector<int>{window.applyTo, window.scanRange, window.scanRangeNumber, window.analysisType}),
              (std::vector<int>{1, 2, 30, 1}));

    window.formula = "Filter = Close > 10;";
    window.includeComments = false;
    window.minimiseOnScan = false;
    window.applyToButton = 1;
    window.rangeButton = 2;
    RunReport report = startUp->Run();
    ASSERT_EQ(report.Outcome, RunOutcome::Ran) << report.Failure;
    EXPECT_EQ(report.FormulaFile, hostRoot / "Formulas" / "Unnamed.afl");
    EXPECT_TRUE(fs::exists(report.FormulaFile));
    EXPECT_EQ(registration.Calls(),
              (std::vector<std::string>{"DatabasePath", "Version", "Analysis",
                                        "LoadFormula(" + PathText(report.FormulaFile) + ")", "ClearFilters",
                                        "ApplyTo=1:I2", "RangeMode=2:I2", "RangeN=30:I4", "Explore"}));

    startUp->Timer1_Timer();
    EXPECT_TRUE(window.timerOn) << "the host is still there";

    window.applyTo = 0;
    window.analysisType = 2;
    host->End();
    startUp->Timer1_Timer();
    EXPECT_TRUE(startUp->Closed());
    EXPECT_TRUE(Logged("Quit"));
    EXPECT_EQ((std::vector<std::string>{StoredText(L"ApplyTo"), StoredText(L"Range"), StoredText(L"RangeNumber"),
                                        StoredText(L"AnalysisType")}),
              (std::vector<std::string>{"0", "2", "30", "2"}));
    EXPECT_TRUE(sink.messages.empty());
}

TEST_F(HostLinkOnWindows, HostThatVanishesEndsTheProgramAtOnce)
{
    ASSERT_EQ(startUp->Form_Load(), StartUp::LoadResult::Running);
    ASSERT_TRUE(registration.KillServer());
    startUp->Timer1_Timer();
    EXPECT_TRUE(startUp->EndedAtOnce());
    EXPECT_TRUE(Logged("Message[TickSieve - Timer1 Timer]: An internal application error occured."));
    auto message = std::find_if(window.log.begin(), window.log.end(),
                                [](const std::string& entry) { return entry.rfind("Message[", 0) == 0; });
    ASSERT_NE(message, window.log.end());
    EXPECT_NE(message->find("Object/Event: Timer1 Timer  \r\nError Number: 61704\r\n"), std::string::npos) << *message;
    EXPECT_EQ(StoredText(L"ApplyTo"), "missing") << "nothing saved";
}

TEST_F(HostLinkOnWindows, WithoutTheHostsWindowTheProgramSaysSoAndCloses)
{
    host->End();
    EXPECT_EQ(startUp->Form_Load(), StartUp::LoadResult::HostMissing);
    EXPECT_TRUE(Logged("Message[TickSieve]: You must have Amibroker open to run this program."));
    EXPECT_EQ(::GetAncestor(own, GA_PARENT), ::GetDesktopWindow()) << "never docked";
    EXPECT_TRUE(startUp->Closed());
}

} // namespace
} // namespace ticksieve
