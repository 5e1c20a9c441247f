#include "ProgramSettings.h"
#include "MemoryStore.h"
#include "MessageRecorder.h"

#include <gtest/gtest.h>

namespace ticksieve {
namespace {

using test::MemoryStore;
using test::MessageRecorder;
using Entry = MemoryStore::Entry;

const std::string AppPath = "SOFTWARE\\ZNT\\TickSieve\\Settings\\";

class ProgramSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        settings.SetRootKey(RootKey::CurrentUser);
        settings.SetRegBase("ZNT");
        settings.SetProgram("TickSieve");
        settings.SetSection("Settings\\");
    }

    MemoryStore store;
    MessageRecorder messages;
    CProgramSettings settings{store, messages};
};

TEST(ProgramSettingsFresh, AddressesTheMachineRootWithEmptyMiddleParts)
{
    MemoryStore store;
    MessageRecorder messages;
    CProgramSettings settings(store, messages);
    EXPECT_EQ(settings.MainBranch(), "SOFTWARE");
    EXPECT_EQ(settings.RegBase(), "");
    EXPECT_EQ(settings.Program(), "");
    EXPECT_EQ(settings.section(), "Settings");
    EXPECT_EQ(settings.RootKey(), RootKey::LocalMachine);

    EXPECT_EQ(settings.ReadEntry("ApplyTo", "0"), "0");
    ASSERT_TRUE(store.LastPath);
    EXPECT_EQ(store.LastPath->first, RootKey::LocalMachine);
    EXPECT_EQ(store.LastPath->second, "SOFTWARE\\\\\\Settings");
}

TEST_F(ProgramSettingsTest, KeyPathJoinsTheFourPartsInOrder)
{
    settings.SetMainBranch("Main");
    settings.SetRegBase("Maker");
    settings.SetProgram("Tool");
    settings.SetSection("Settings\\Indicator\\34");
    settings.WriteEntry("1", "x");
    ASSERT_TRUE(store.LastPath);
    EXPECT_EQ(store.LastPath->first, RootKey::CurrentUser);
    EXPECT_EQ(store.LastPath->second, "Main\\Maker\\Tool\\Settings\\Indicator\\34");
}

struct ReadCase
{
    const char* name;
    std::optional<Entry> stored;
    std::string expected;
};

class ReadEntryTest : public ProgramSettingsTest, public ::testing::WithParamInterface<ReadCase>
{};

TEST_P(ReadEntryTest, ReturnsTheStoredTextOrTheDefault)
{
    if (GetParam().stored)
        store.Put(RootKey::CurrentUser, AppPath, "Range", *GetParam().stored);
    EXPECT_EQ(settings.ReadEntry("Range", "dflt"), GetParam().expected);
    EXPECT_TRUE(messages.Messages.empty());
}

using namespace std::string_literals;

INSTANTIATE_TEST_SUITE_P(
    Values, ReadEntryTest,
    ::testing::Values(ReadCase{"Missing", std::nullopt, "dflt"},
                      ReadCase{"EmptyTextWithZero", Entry{ValueKind::Text, "\0"s, 0}, "dflt"},
                      ReadCase{"EmptyTextWithoutZero", Entry{ValueKind::Text, "", 0}, "dflt"},
                      ReadCase{"TextWithZero", Entry{ValueKind::Text, "abc\0"s, 0}, "abc"},
                      ReadCase{"TextWithoutZeroComesBackWhole", Entry{ValueKind::Text, "abc", 0}, "abc"},
                      ReadCase{"OnlyTheLastZeroIsDropped", Entry{ValueKind::Text, "ab\0\0"s, 0}, "ab\0"s},
                      ReadCase{"ZeroTextIsNotEmpty", Entry{ValueKind::Text, "0\0"s, 0}, "0"},
                      ReadCase{"NumberAsDecimalText", Entry{ValueKind::DWord, "", 3}, "3"},
                      ReadCase{"NegativeNumber", Entry{ValueKind::DWord, "", -2147483647 - 1}, "-2147483648"},
                      ReadCase{"OtherKindReadsAsMissing", Entry{ValueKind::Other, "\x01\x02", 0}, "dflt"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(ProgramSettingsTest, MissingKeyAndUnopenableKeyReadAsDefaultWithoutMessage)
{
    EXPECT_EQ(settings.ReadEntry("ApplyTo", "0"), "0");
    store.Put(RootKey::CurrentUser, AppPath, "ApplyTo", Entry{ValueKind::Text, "2\0"s, 0});
    store.OpenFailure = 5;
    EXPECT_EQ(settings.ReadEntry("ApplyTo", "0"), "0");
    EXPECT_TRUE(messages.Messages.empty());
}

TEST_F(ProgramSettingsTest, WritersStoreTextWithOneZeroAndNumbersAsNumbers)
{
    settings.WriteEntry("RangeNumber", "25");
    settings.WriteEntry("Empty", "");
    settings.WriteDWordEntry("Count", -7);
    const MemoryStore::Key& key = store.Keys.at({RootKey::CurrentUser, AppPath});
    EXPECT_EQ(key.at("RangeNumber").Kind, ValueKind::Text);
    EXPECT_EQ(key.at("RangeNumber").Bytes, "25\0"s);
    EXPECT_EQ(key.at("Empty").Bytes, "\0"s);
    EXPECT_EQ(key.at("Count").Kind, ValueKind::DWord);
    EXPECT_EQ(key.at("Count").Number, -7);
    EXPECT_EQ(settings.ReadEntry("RangeNumber", "1"), "25");
    EXPECT_EQ(settings.ReadEntry("Count", "1"), "-7");
}

TEST_F(ProgramSettingsTest, KeyThatCannotBeCreatedWritesNothingSilently)
{
    store.CreateFailure = 5;
    settings.WriteEntry("ApplyTo", "1");
    settings.WriteDWordEntry("Count", 1);
    EXPECT_TRUE(store.Keys.empty());
    EXPECT_TRUE(messages.Messages.empty());
}

struct FailureCase
{
    const char* name;
    const char* throwIn;
    bool outOfMemory;
    int operation; // 0 ReadEntry, 1 WriteEntry, 2 WriteDWordEntry
    const char* caption;
    const char* text;
};

class FailureTest : public ProgramSettingsTest, public ::testing::WithParamInterface<FailureCase>
{};

TEST_P(FailureTest, IsShownUnderTheOperationsNameAndTheOperationReturns)
{
    const FailureCase& c = GetParam();
    store.Put(RootKey::CurrentUser, AppPath, "ApplyTo", Entry{ValueKind::Text, "2\0"s, 0});
    store.Put(RootKey::CurrentUser, AppPath, "Count", Entry{ValueKind::DWord, "", 4});
    store.ThrowIn = c.throwIn;
    store.ThrowOutOfMemory = c.outOfMemory;
    if (c.operation == 0) {
        // The failing lookup returns nothing, so the default stands in.
        EXPECT_EQ(settings.ReadEntry(store.ThrowIn == "ReadDWord" ? "Count" : "ApplyTo", "dflt"), "dflt");
    } else if (c.operation == 1) {
        settings.WriteEntry("ApplyTo", "1");
    } else {
        settings.WriteDWordEntry("Count", 9);
    }
    ASSERT_EQ(messages.Messages.size(), 1u);
    EXPECT_EQ(messages.Messages[0].first, c.caption);
    EXPECT_EQ(messages.Messages[0].second, c.text);
    store.ThrowIn.clear();
    EXPECT_EQ(settings.ReadEntry("ApplyTo", ""), "2") << "nothing written";
    EXPECT_EQ(settings.ReadEntry("Count", ""), "4") << "nothing written";
}

INSTANTIATE_TEST_SUITE_P(
    Operations, FailureTest,
    ::testing::Values(FailureCase{"OpenKey", "OpenKey", false, 0, "GetKeyValue", "Error: 5. Access is denied."},
                      FailureCase{"QueryValue", "QueryValue", false, 0, "GetKeyValue", "Error: 5. Access is denied."},
                      FailureCase{"ReadText", "ReadText", true, 0, "GetKeyValue", "Error: 7. Out of memory"},
                      FailureCase{"ReadDWord", "ReadDWord", false, 0, "GetKeyValue", "Error: 5. Access is denied."},
                      FailureCase{"CreateKey", "CreateKey", false, 1, "SetKeyValue", "Error: 5. Access is denied."},
                      FailureCase{"SetText", "SetText", false, 1, "SetKeyValue", "Error: 5. Access is denied."},
                      FailureCase{"SetDWord", "SetDWord", false, 2, "SetKeyValue", "Error: 5. Access is denied."}),
    [](const auto& row) { return std::string(row.param.name); });

} // namespace
} // namespace ticksieve
