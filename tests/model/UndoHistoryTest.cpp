#include "UndoHistory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ticksieve;

namespace {

// Walks the history back to its oldest state and forward again, listing the
// states shown on the way.
std::vector<std::string> UndoAll(UndoHistory<std::string>& history)
{
    std::vector<std::string> shown;
    while (const std::string* state = history.Undo())
        shown.push_back(*state);
    return shown;
}

std::vector<std::string> RedoAll(UndoHistory<std::string>& history)
{
    std::vector<std::string> shown;
    while (const std::string* state = history.Redo())
        shown.push_back(*state);
    return shown;
}

} // namespace

TEST(UndoHistory, EachChangedStateIsOneStepBackAndForth)
{
    UndoHistory<std::string> history(10, "empty");
    EXPECT_FALSE(history.CanUndo());
    EXPECT_FALSE(history.CanRedo());
    EXPECT_EQ(history.Undo(), nullptr);
    EXPECT_TRUE(history.Record("a"));
    EXPECT_FALSE(history.Record("a")); // an action that changed nothing is no step
    EXPECT_TRUE(history.Record("ab"));
    EXPECT_TRUE(history.Record("abc"));

    EXPECT_EQ(UndoAll(history), (std::vector<std::string>{"ab", "a", "empty"}));
    EXPECT_EQ(history.Present(), "empty");
    EXPECT_FALSE(history.CanUndo());
    EXPECT_EQ(RedoAll(history), (std::vector<std::string>{"a", "ab", "abc"}));
    EXPECT_FALSE(history.CanRedo());
    EXPECT_EQ(history.UndoCount(), 3u);
}

TEST(UndoHistory, ANewStepAfterUndoDropsTheRedoSteps)
{
    UndoHistory<std::string> history(10, "empty");
    history.Record("a");
    history.Record("ab");
    history.Undo();
    ASSERT_TRUE(history.CanRedo());
    EXPECT_FALSE(history.Record("a")); // the state shown already: redo stays
    EXPECT_TRUE(history.CanRedo());
    EXPECT_TRUE(history.Record("ax"));
    EXPECT_FALSE(history.CanRedo());
    EXPECT_EQ(UndoAll(history), (std::vector<std::string>{"a", "empty"}));
}

TEST(UndoHistory, RebaseChangesThePresentWithoutAStep)
{
    UndoHistory<std::string> history(10, "empty");
    history.Record("a");
    history.Rebase("a, line 2 chosen");
    EXPECT_EQ(history.UndoCount(), 1u);
    history.Record("ab");
    EXPECT_EQ(UndoAll(history), (std::vector<std::string>{"a, line 2 chosen", "empty"}));
}

TEST(UndoHistory, PastTheLimitTheOldestStepsAreDropped)
{
    UndoHistory<std::string> history(3, "0");
    for (int i = 1; i <= 6; ++i)
        history.Record(std::to_string(i));
    EXPECT_EQ(history.UndoCount(), 3u);
    EXPECT_EQ(UndoAll(history), (std::vector<std::string>{"5", "4", "3"}));
    // Redo steps are the steps taken back, so they stay within the limit too.
    EXPECT_EQ(RedoAll(history), (std::vector<std::string>{"4", "5", "6"}));
}

TEST(UndoHistory, ChangeEveryReachesPresentUndoAndRedoStates)
{
    UndoHistory<std::string> history(10, "e");
    history.Record("a");
    history.Record("b");
    history.Record("c");
    history.Undo(); // present "b", redo "c"
    history.ChangeEvery([](std::string& state) { state += "!"; });
    EXPECT_EQ(history.Present(), "b!");
    EXPECT_EQ(RedoAll(history), (std::vector<std::string>{"c!"}));
    EXPECT_EQ(UndoAll(history), (std::vector<std::string>{"b!", "a!", "e!"}));
}
