#include "SettingsParameterSource.h"
#include "MemoryStore.h"
#include "MessageRecorder.h"

#include <gtest/gtest.h>

namespace ticksieve {
namespace {

using namespace std::string_literals;
using Entry = test::MemoryStore::Entry;

TEST(SettingsParameterSource, ReadsTheIndicatorsSectionAndFallsBackToTheDefault)
{
    test::MemoryStore store;
    test::MessageRecorder messages;
    CProgramSettings settings(store, messages);
    settings.SetRootKey(RootKey::CurrentUser);
    settings.SetRegBase("ZNT");
    settings.SetProgram("TickSieve");
    const std::string base = "SOFTWARE\\ZNT\\TickSieve\\Settings\\Indicator\\";
    store.Put(RootKey::CurrentUser, base + "34", "2", Entry{ValueKind::Text, "21\0"s, 0});
    store.Put(RootKey::CurrentUser, base + "34", "3", Entry{ValueKind::Text, "\0"s, 0});
    store.Put(RootKey::CurrentUser, base + "3", "1", Entry{ValueKind::Text, "5\0"s, 0});

    SettingsParameterSource source(settings);
    EXPECT_EQ(source.Parameter(34, 2, "14"), "21");
    EXPECT_EQ(source.Parameter(34, 1, "C"), "C");
    EXPECT_EQ(source.Parameter(34, 3, "9"), "9") << "empty text";
    EXPECT_EQ(source.Parameter(3, 1, "10"), "5");
    EXPECT_EQ(source.Parameter(4, 1, "10"), "10");
    ASSERT_TRUE(store.LastPath);
    EXPECT_EQ(store.LastPath->second, base + "4");
}

} // namespace
} // namespace ticksieve
