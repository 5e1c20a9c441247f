// The "U" job: TickSieve's entry leaves the host's Tools-menu list, the others move up.
#include "CustomToolEntry.h"
#include "FakeShell.h"

#include <gtest/gtest.h>

using namespace ticksieve;
using namespace ticksieve::test;

namespace {

struct Tool
{
    std::string name, command;
    int prompt = 0;
};

// Each entry as "<name>|<command>|<args>|<initdir>|<prompt>", index 0 .. upTo-1.
std::vector<std::string> Entries(CProgramSettings& s, int upTo)
{
    std::vector<std::string> out;
    for (int i = 0; i < upTo; ++i) {
        const std::string n = std::to_string(i);
        out.push_back(s.ReadEntry(n + "Name", "") + "|" + s.ReadEntry(n + "Command", "") + "|" +
                      s.ReadEntry(n + "Args", "") + "|" + s.ReadEntry(n + "InitDir", "") + "|" +
                      s.ReadEntry(n + "PromptForArgs", "-"));
    }
    return out;
}

} // namespace

struct EntryCase
{
    const char* name;
    std::vector<Tool> tools;
    bool writeCount;
    bool removed;
    std::string count; // "Count" afterwards
    std::vector<std::string> entries;
};

class ToolEntry : public testing::TestWithParam<EntryCase>
{};

TEST_P(ToolEntry, Removal)
{
    const auto& c = GetParam();
    TemporaryStore store;
    RecordingSink sink;
    CProgramSettings settings(store.Store(), sink);
    UseHostToolsBranch(settings);
    for (std::size_t i = 0; i < c.tools.size(); ++i) {
        const std::string n = std::to_string(i);
        settings.WriteEntry(n + "Name", c.tools[i].name);
        settings.WriteEntry(n + "Command", c.tools[i].command);
        settings.WriteEntry(n + "Args", "a" + n);
        settings.WriteEntry(n + "InitDir", "d" + n);
        settings.WriteDWordEntry(n + "PromptForArgs", c.tools[i].prompt);
    }
    if (c.writeCount)
        settings.WriteDWordEntry("Count", static_cast<std::int32_t>(c.tools.size()));
    EXPECT_EQ(RemoveCustomToolEntry(settings), c.removed);
    EXPECT_EQ(settings.ReadEntry("Count", "(none)"), c.count);
    EXPECT_EQ(Entries(settings, static_cast<int>(c.entries.size())), c.entries);
    EXPECT_TRUE(sink.messages.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ToolEntry,
    testing::Values(
        EntryCase{"MiddleOfThree",
                  {{"Editor", "ed"}, {"TickSieve", "ts"}, {"Charts", "ch", 1}},
                  true,
                  true,
                  "2",
                  {"Editor|ed|a0|d0|0", "Charts|ch|a2|d2|1", "Charts|ch|a2|d2|1"}},
        EntryCase{
            "LastOne", {{"Editor", "ed"}, {"TickSieve", "ts", 1}}, true, true, "1", {"Editor|ed|a0|d0|0", "||||0"}},
        EntryCase{"CapitalsWithSpaceMatch",
                  {{"TICK SIEVE", "ts"}, {"Editor", "ed"}},
                  true,
                  true,
                  "1",
                  {"Editor|ed|a1|d1|0", "Editor|ed|a1|d1|0"}},
        EntryCase{"OtherNameDoesNotMatch",
                  {{"TickSieve 2", "ts2"}, {"Editor", "ed"}},
                  true,
                  false,
                  "2",
                  {"TickSieve 2|ts2|a0|d0|0", "Editor|ed|a1|d1|0"}},
        EntryCase{"OnlyTheFirstOfTwo",
                  {{"ticksieve", "one"}, {"TickSieve", "two"}},
                  true,
                  true,
                  "1",
                  {"TickSieve|two|a1|d1|0", "TickSieve|two|a1|d1|0"}},
        EntryCase{"NoCountChangesNothing", {{"TickSieve", "ts"}}, false, false, "(none)", {"TickSieve|ts|a0|d0|0"}},
        EntryCase{"EmptyNameEndsTheShifting",
                  {{"TickSieve", "ts"}, {"Editor", "ed"}, {"", "gap"}, {"Charts", "ch"}},
                  true,
                  true,
                  "3",
                  {"Editor|ed|a1|d1|0", "Editor|ed|a1|d1|0", "|gap|a2|d2|0", "Charts|ch|a3|d3|0"}}),
    [](const testing::TestParamInfo<EntryCase>& p) { return std::string(p.param.name); });

TEST(ToolEntryDamaged, CountThatIsNoNumberEndsSilently)
{
    TemporaryStore store;
    RecordingSink sink;
    CProgramSettings settings(store.Store(), sink);
    UseHostToolsBranch(settings);
    settings.WriteEntry("Count", "many");
    settings.WriteEntry("0Name", "TickSieve");
    EXPECT_FALSE(RemoveCustomToolEntry(settings));
    EXPECT_EQ(settings.ReadEntry("0Name", ""), "TickSieve");
    EXPECT_EQ(settings.ReadEntry("Count", ""), "many");
}
