// The stand-in host's Tools list and the session-bus client's error numbers.
#include "CustomTools.h"
#include "DBusBroker.h"
#include "FakeShell.h"

#include <QDBusError>

#include <gtest/gtest.h>

using namespace ticksieve;
using namespace ticksieve::test;

class HostTools : public testing::Test
{
protected:
    HostTools() : settings(store.Store(), sink) { standin::UseCustomToolsBranch(settings); }
    TemporaryStore store;
    RecordingSink sink;
    CProgramSettings settings;
};

TEST_F(HostTools, AddsOnceAndReadsBackInOrder)
{
    EXPECT_TRUE(standin::AddCustomTool(settings, {"Editor", "/usr/bin/ed", "-p x", "/tmp", true}));
    EXPECT_TRUE(standin::AddCustomTool(settings, {"TickSieve", "/opt/AB/TickSieve/ticksieve", "", "", false}));
    EXPECT_FALSE(standin::AddCustomTool(settings, {"ticksieve", "/elsewhere", "", "", false}));
    const auto tools = standin::ReadCustomTools(settings);
    ASSERT_EQ(tools.size(), 2u);
    EXPECT_EQ(tools[0].Name, "Editor");
    EXPECT_EQ(tools[0].Args, "-p x");
    EXPECT_TRUE(tools[0].PromptForArgs);
    EXPECT_EQ(tools[1].Command, "/opt/AB/TickSieve/ticksieve");
    EXPECT_EQ(settings.ReadEntry("Count", ""), "2");
    EXPECT_EQ(settings.KeyPath(), "SOFTWARE\\TJP\\Broker\\Custom Tools");
}

TEST_F(HostTools, DamagedListReadsAsFarAsItGoes)
{
    settings.WriteEntry("Count", "x");
    settings.WriteEntry("0Name", "Editor");
    EXPECT_TRUE(standin::ReadCustomTools(settings).empty());
    settings.WriteDWordEntry("Count", 3);
    settings.WriteEntry("1Name", "");
    settings.WriteEntry("2Name", "Lost");
    EXPECT_EQ(standin::ReadCustomTools(settings).size(), 1u); // the gap ends the list
}

struct ErrorCase
{
    const char* name;
    QString dbusError;
    std::int32_t code;
};
class BusErrors : public testing::TestWithParam<ErrorCase>
{};
TEST_P(BusErrors, MapToTheErrorNumbers)
{
    EXPECT_EQ(BrokerErrorCodeFor(GetParam().dbusError), GetParam().code);
}
INSTANTIATE_TEST_SUITE_P(
    Cases, BusErrors,
    testing::Values(ErrorCase{"NoReply", QDBusError::errorString(QDBusError::NoReply), kBrokerUnstable},
                    ErrorCase{"Timeout", QDBusError::errorString(QDBusError::Timeout), kBrokerUnstable},
                    ErrorCase{"TimedOut", QDBusError::errorString(QDBusError::TimedOut), kBrokerUnstable},
                    ErrorCase{"HostGone", QDBusError::errorString(QDBusError::ServiceUnknown), kBrokerUnstable},
                    ErrorCase{"BusGone", QDBusError::errorString(QDBusError::Disconnected), kBrokerUnstable},
                    ErrorCase{"UnknownMethod", QDBusError::errorString(QDBusError::UnknownMethod), kBrokerCallFailed},
                    ErrorCase{"InvalidArgs", QDBusError::errorString(QDBusError::InvalidArgs), kBrokerCallFailed},
                    ErrorCase{"HostsOwnError", "Broker.Error.NotAvailable", kBrokerCallFailed}),
    [](const testing::TestParamInfo<ErrorCase>& p) { return std::string(p.param.name); });

TEST(DBusBrokerStart, WithoutABusTheHostIsNotRunning)
{
    try {
        DBusBroker broker(QDBusConnection(QStringLiteral("ticksieve-no-such-connection")));
        FAIL() << "created without a bus";
    } catch (const BrokerError& e) {
        EXPECT_EQ(e.Code(), kBrokerNotRunning);
    }
}
