#include "ComBroker.h"
#include "WindowsTestSupport.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <functional>

namespace ticksieve {
namespace {

namespace fs = std::filesystem;
using wintest::DoubleRegistration;

const std::string DoubleProgId = "TickSieve.BrokerDouble";

class ComBrokerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!registration.Register(DoubleProgId))
            GTEST_SKIP() << "no right to register a COM class for the machine";
    }

    static fs::path LogFile()
    {
        return fs::temp_directory_path() / ("ticksieve-broker-" + std::to_string(::GetCurrentProcessId()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".log");
    }
    std::vector<std::string> Calls() const { return registration.Calls(); }

    DoubleRegistration registration{LogFile()};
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
    analysis.LoadFormula("C:\\Hosts\\Formulas\\\xC3\x9C"
                         "ber.afl");
    analysis.ClearFilters();
    analysis.SetApplyTo(1);
    analysis.SetRangeMode(2);
    analysis.SetRangeN(40000);
    analysis.Explore();
    broker.Analysis().Scan();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"DatabasePath", "Version", "Analysis",
                                                 // The literal is split to end the \x escape, not for a comma left out.
                                                 // NOLINTNEXTLINE(bugprone-suspicious-missing-comma)
                                                 "LoadFormula(C:\\Hosts\\Formulas\\\xC3\x9C"
                                                 "ber.afl)",
                                                 "ClearFilters", "ApplyTo=1:I2", "RangeMode=2:I2", "RangeN=40000:I4",
                                                 "Explore", "Analysis", "Scan"}));
    EXPECT_EQ(broker.CategoryNames(FilterCategory::Markets), std::nullopt);
}

TEST_F(ComBrokerTest, UnknownMemberAndRefusedCallAreCallFailures)
{
    ASSERT_TRUE(registration.Register(DoubleProgId, L" --without=Scan --fail=Explore"));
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
    ASSERT_TRUE(registration.KillServer());

    EXPECT_EQ(ErrorCode([&] { broker.DatabasePath(); }), kBrokerUnstable);
    EXPECT_EQ(ErrorCode([&] { analysis.LoadFormula("C:\\x.afl"); }), kBrokerUnstable);
    EXPECT_EQ(ErrorCode([&] { broker.Analysis(); }), kBrokerUnstable);
}

TEST_F(ComBrokerTest, ObjectThatCannotBeCreatedIsNoRunningHost)
{
    EXPECT_EQ(ErrorCode([] { ComBroker broker("TickSieve.NoSuchHost"); }), kBrokerNotRunning);
    // Registered, but its program is not there.
    ASSERT_TRUE(registration.SetServer(L"\"C:\\nowhere\\missing-host.exe\""));
    EXPECT_EQ(ErrorCode([] { ComBroker broker(DoubleProgId); }), kBrokerNotRunning);
}

TEST_F(ComBrokerTest, CreateBrokerAppAsksForTheHostsObject)
{
    if (!wintest::UnderWine())
        GTEST_SKIP() << "would replace the host's own registration on this machine";
    ASSERT_TRUE(registration.Register("Broker.Application"));
    std::unique_ptr<BrokerApplication> broker = CreateBrokerApp();
    EXPECT_EQ(broker->Version(), "5.00");
    EXPECT_EQ(Calls(), std::vector<std::string>{"Version"});
}

} // namespace
} // namespace ticksieve
