/*
 * Drives edits of the Explore user state through a Qt undo stack and checks the result in two
 * places. One is the state held by the live store; the other is what a newly made store reads from
 * the same defaults file. An edit given the undo object becomes a step in the history, while one
 * given only a function is saved without a step.
 */
#include "Mirvak/explore/ExploreUndoStack.h"
#include "MirvakCore/explore/ExploreUserStore.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <QUndoStack>

namespace mirvak {
namespace {

using test::TemporaryFolder;

// Running this twice takes q1 out again, so a doubled edit shows up as an empty set.
void toggleQuote(ExploreUserState& state) {
    ExploreUserStore::toggle(state, "q1", &ExploreUserState::hiddenQuotes);
}

TEST(ExploreUndoStack, AnEditUndoesAndRedoesThroughTheWindowsHistory) {
    TemporaryFolder folder;
    const auto path = folder.path() / "defaults.json";
    ExploreUserStore store(std::make_shared<UserDefaults>(path));
    // Opens a fresh store and defaults object on each call, so the answer comes from the file and
    // not from the memory of `store`.
    const auto storedQuotes = [&] {
        return ExploreUserStore(std::make_shared<UserDefaults>(path)).state().hiddenQuotes;
    };
    QUndoStack stack;
    ExploreUndoStack undo(&stack);

    store.update("Hide Quote", &undo, toggleQuote);
    EXPECT_EQ(stack.count(), 1);
    EXPECT_EQ(stack.undoText(), "Hide Quote");
    EXPECT_EQ(store.state().hiddenQuotes, std::set<std::string>{"q1"}) << "pushing did not run the edit twice";

    stack.undo();
    EXPECT_TRUE(store.state().hiddenQuotes.empty());
    EXPECT_TRUE(storedQuotes().empty());
    EXPECT_EQ(stack.redoText(), "Hide Quote");
    stack.redo();
    EXPECT_EQ(storedQuotes(), std::set<std::string>{"q1"});
    // Leaves the set empty with one step still to redo. The clear below then changes nothing, and
    // pushing a command for it would have dropped that step, as QUndoStack discards redoable
    // commands on a push.
    stack.undo();

    store.update("Show Hidden Quotes", &undo, [](ExploreUserState& state) { state.hiddenQuotes.clear(); });
    EXPECT_EQ(stack.index(), 0) << "a no-op registers nothing";
    EXPECT_TRUE(stack.canRedo()) << "and leaves the redo step alone";
}

TEST(ExploreUndoStack, UndoKeepsTheMentionsTheNotifierRecorded) {
    TemporaryFolder folder;
    const auto path = folder.path() / "defaults.json";
    ExploreUserStore store(std::make_shared<UserDefaults>(path));
    QUndoStack stack;
    ExploreUndoStack undo(&stack);

    store.update("Hide Quote", &undo, toggleQuote);
    // Saved between the edit and its undo, so an undo that restored the whole earlier state would
    // lose this mention.
    store.update([](ExploreUserState& state) { state.notifiedTrackerMentions.insert("t1|m1"); });
    stack.undo();
    const ExploreUserState reopened = ExploreUserStore(std::make_shared<UserDefaults>(path)).state();
    EXPECT_TRUE(reopened.hiddenQuotes.empty());
    EXPECT_EQ(reopened.notifiedTrackerMentions, std::set<std::string>{"t1|m1"});
}

} // namespace
} // namespace mirvak
