#include "BrokerDouble.h"
#include "ComBroker.h"
#include "WideText.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace ticksieve {
namespace {

namespace fs = std::filesystem;

const std::wstring ClassesKey = L"SOFTWARE\\Classes\\";
const std::string DoubleProgId = "TickSieve.BrokerDouble";

std::wstring DoublePath()
{
    wchar_t path[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path);
    return folder.substr(0, folder.find_last_of(L"\\/") + 1) + L"broker-double.exe";
}

bool UnderWine()
{
    HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll && ::GetProcAddress(ntdll, "wine_get_version");
}

LSTATUS SetDefault(const std::wstring& key, const std::wstring& value)
{
    return ::RegSetKeyValueW(HKEY_LOCAL_MACHINE, key.c_str(), nullptr, REG_SZ, value.c_str(),
                             static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

// Registers the double under the machine's classes (per-user classes are not used by every
// COM runtime) with a log file of its own, and removes it again.
class ComBrokerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        log = fs::temp_directory_path() / ("ticksieve-broker-" + std::to_string(::GetCurrentProcessId()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".log");
        fs::remove(log);
        Register(DoubleProgId, L"");
    }
    void TearDown() override
    {
        for (const std::string& progId : registered)
            ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, (ClassesKey + WideText(progId)).c_str());
        ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, (ClassesKey + L"CLSID\\" + BrokerDoubleClassIdText).c_str());
        std::error_code ignored;
        fs::remove(log, ignored);
    }

    void Register(const std::string& progId, const std::wstring& options)
    {
        std::wstring server = L"\"" + DoublePath() + L"\" \"" + log.wstring() + L"\"" + options;
        std::wstring classKey = ClassesKey + L"CLSID\\" + BrokerDoubleClassIdText;
        if (SetDefault(ClassesKey + WideText(progId) + L"\\CLSID", BrokerDoubleClassIdText) != ERROR_SUCCESS)
            GTEST_SKIP() << "no right to register a COM class for the machine";
        registered.push_back(progId);
        ASSERT_EQ(SetDefault(classKey + L"\\LocalServer32", server), ERROR_SUCCESS);
        ASSERT_EQ(SetDefault(classKey + L"\\ProgID", WideText(progId)), ERROR_SUCCESS);
    }

    // The calls the double answered, without its first line.
    std::vector<std::string> Calls() const
    {
        std::ifstream in(log);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        if (!lines.empty() && lines.front().rfind("Started ", 0) == 0)
            lines.erase(lines.begin());
        return lines;
    }

    DWORD ServerProcess() const
    {
        std::ifstream in(log);
        std::string word;
        DWORD process = 0;
        in >> word >> process;
        return process;
    }

    fs::path log;
    std::vector<std::string> registered;
};

std::int32_t ErrorCode(const std::function<void()>& call)
{
    try {
        call();
    } catch (const BrokerError& e) {
        return e.Code();
    }
    return 0;
}

TEST_F(ComBrokerTest, RunMakesTheCallsInOrderWithTheirValues)
{
    ComBroker broker(DoubleProgId);
    EXPECT_EQ(broker.DatabasePath(), "C:\\Hosts\\Data\\D\xC3\xA9mo") << "without the trailing separator";
    EXPECT_EQ(broker.Version(), "5.00");
    BrokerAnalysis& analysis = broker.Analysis();
    analysis.LoadFormula("C:\\Hosts\\Formulas\\\xC3\x9C" "ber.afl");
    analysis.ClearFilters();
    analysis.SetApplyTo(1);
    analysis.SetRangeMode(2);
    analysis.SetRangeN(40000);
    analysis.Explore();
    broker.Analysis().Scan();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"DatabasePath", "Version", "Analysis",
                                                 "LoadFormula(C:\\Hosts\\Formulas\\\xC3\x9C" "ber.afl)",
                                                 "ClearFilters", "ApplyTo=1:I2", "RangeMode=2:I2", "RangeN=40000:I4",
                                                 "Explore", "Analysis", "Scan"}));
    EXPECT_EQ(broker.CategoryNames(FilterCategory::Markets), std::nullopt);
}

TEST_F(ComBrokerTest, UnknownMemberAndRefusedCallAreCallFailures)
{
    Register(DoubleProgId, L" --without=Scan --fail=Explore");
    ComBroker broker(DoubleProgId);
    BrokerAnalysis& analysis = broker.Analysis();
    try {
        analysis.Scan();
        ADD_FAILURE() << "Scan is unknown to the host";
    } catch (const BrokerError& e) {
        EXPECT_EQ(e.Code(), kBrokerCallFailed);
        EXPECT_NE(std::string(e.what()).find("Scan"), std::string::npos) << e.what();
    }
    try {
        analysis.Explore();
        ADD_FAILURE() << "Explore is refused";
    } catch (const BrokerError& e) {
        EXPECT_EQ(e.Code(), kBrokerCallFailed);
        EXPECT_NE(std::string(e.what()).find("The analysis window is busy"), std::string::npos) << e.what();
    }
    analysis.ClearFilters();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Analysis", "Explore refused", "ClearFilters"}));
}

TEST_F(ComBrokerTest, ServerThatVanishesIsHostInstability)
{
    ComBroker broker(DoubleProgId);
    BrokerAnalysis& analysis = broker.Analysis();
    EXPECT_EQ(broker.Version(), "5.00");
    HANDLE server = ::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, ServerProcess());
    ASSERT_NE(server, nullptr);
    ASSERT_TRUE(::TerminateProcess(server, 1));
    ::WaitForSingleObject(server, 5000);
    ::CloseHandle(server);

    EXPECT_EQ(ErrorCode([&] { broker.DatabasePath(); }), kBrokerUnstable);
    EXPECT_EQ(ErrorCode([&] { analysis.LoadFormula("C:\\x.afl"); }), kBrokerUnstable);
    EXPECT_EQ(ErrorCode([&] { broker.Analysis(); }), kBrokerUnstable);
}

TEST_F(ComBrokerTest, ObjectThatCannotBeCreatedIsNoRunningHost)
{
    EXPECT_EQ(ErrorCode([] { ComBroker broker("TickSieve.NoSuchHost"); }), kBrokerNotRunning);
    // Registered, but its program is not there.
    std::wstring classKey = ClassesKey + L"CLSID\\" + BrokerDoubleClassIdText;
    ASSERT_EQ(SetDefault(classKey + L"\\LocalServer32", L"\"C:\\nowhere\\missing-host.exe\""), ERROR_SUCCESS);
    EXPECT_EQ(ErrorCode([] { ComBroker broker(DoubleProgId); }), kBrokerNotRunning);
}

TEST_F(ComBrokerTest, CreateBrokerAppAsksForTheHostsObject)
{
    if (!UnderWine())
        GTEST_SKIP() << "would replace the host's own registration on this machine";
    Register("Broker.Application", L"");
    std::unique_ptr<BrokerApplication> broker = CreateBrokerApp();
    EXPECT_EQ(broker->Version(), "5.00");
    EXPECT_EQ(Calls(), std::vector<std::string>{"Version"});
}

} // namespace
} // namespace ticksieve
