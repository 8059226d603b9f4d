// The quit check: it waits for moment and note writes, but not for ever,
// and keeps the application open for an unsaved recording note.
#include "tests/Mirvak/recorder/RecorderFixture.h"
#include "tests/support/Eventually.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/SilentBus.h"

namespace mirvak::test {
namespace {

namespace fs = std::filesystem;

class RecorderQuit : public RecorderFixture {
protected:
    RecorderQuit() { scriptComposers(); }

    static ArchiveEntry row(const RecorderStore& store, const fs::path& folder) {
        for (const ArchiveEntry& entry : store.entries()) {
            if (entry.directory == folder) {
                return entry;
            }
        }
        ADD_FAILURE() << "no row for " << folder;
        return ArchiveEntry(folder, Meeting("", 0, {}));
    }

    // Starts the quit check; the answer lands in `answer`.
    void prepareToQuit(RecorderStore& store) {
        answer.reset();
        store.prepareToQuit([this](bool mayQuit) { answer = mayQuit; });
    }

    std::optional<bool> answer;
};

TEST_F(RecorderQuit, ASaveInFlightIsWaitedFor) {
    const fs::path folder = addMeeting("Planning", SessionState::finalized);
    auto store = makeStore();
    RecordingNoteComposer& composer = store->noteComposer(row(*store, folder));
    composer.callbacks().pendingChanged(1); // a note save starts

    prepareToQuit(*store);
    EXPECT_TRUE(store->isQuitting());
    EXPECT_FALSE(answer);
    EXPECT_FALSE(composer.callbacks().canEdit()) << "no note may be edited while quitting";

    composer.callbacks().pendingChanged(-1);
    composer.callbacks().changed();
    ASSERT_TRUE(processEventsUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(answer, true);
    EXPECT_TRUE(store->isQuitting());
    EXPECT_FALSE(store->problem());
}

// A write that never ends must neither keep the application from ever
// quitting nor be cut off: after the limit the quit is called off.
TEST_F(RecorderQuit, AWriteThatDoesNotEndKeepsTheApplicationOpenAfterTheLimit) {
    const fs::path folder = addMeeting("Planning", SessionState::finalized);
    auto store = makeStore();
    store->noteComposer(row(*store, folder)).callbacks().pendingChanged(1);

    prepareToQuit(*store);
    uptime += RecorderStore::quitWriteWaitSeconds - 0.5;
    // Each look at the count reads the clock: three looks just short of
    // the limit keep waiting.
    const int reads = uptimeReads;
    ASSERT_TRUE(processEventsUntil([&] { return uptimeReads >= reads + 3; }));
    EXPECT_FALSE(answer);
    uptime += 0.5;
    ASSERT_TRUE(processEventsUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(answer, false);
    EXPECT_FALSE(store->isQuitting());
    ASSERT_TRUE(store->problem());
    EXPECT_EQ(store->problem()->title, "Mirvak Is Still Saving");
    EXPECT_EQ(store->problem()->message,
              "A note or marked moment is still being saved. Try quitting again in a moment.");
    EXPECT_EQ(store->pendingMomentWrites(), 1);
}

TEST_F(RecorderQuit, AnUnsavedNoteKeepsTheApplicationOpenAndShowsItsMeeting) {
    const fs::path shown = addMeeting("Shown", SessionState::finalized);
    const fs::path drafted = addMeeting("Drafted", SessionState::finalized, -60);
    auto store = makeStore();
    const ArchiveEntry draftedRow = row(*store, drafted);
    store->noteComposer(draftedRow);
    composers.at(draftedRow.id())->unsaved = true;
    store->select(row(*store, shown).id());

    prepareToQuit(*store);
    ASSERT_TRUE(processEventsUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(answer, false);
    EXPECT_FALSE(store->isQuitting());
    EXPECT_EQ(store->selection(), draftedRow.id());
    EXPECT_FALSE(store->archivePresented());
    ASSERT_TRUE(store->problem());
    EXPECT_EQ(store->problem()->title, "Unsaved Recording Note");
    EXPECT_EQ(store->problem()->message, "Mirvak stayed open to keep your draft. Retry saving, copy the text, or "
                                         "discard the unsaved changes before quitting.");

    composers.at(draftedRow.id())->unsaved = false; // the user discarded the draft
    prepareToQuit(*store);
    ASSERT_TRUE(processEventsUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(answer, true);
}

TEST_F(RecorderQuit, AnUnsavedNoteDuringARecordingLeavesTheSelection) {
    const fs::path drafted = addMeeting("Drafted", SessionState::finalized);
    auto store = makeStore();
    const ArchiveEntry draftedRow = row(*store, drafted);
    store->noteComposer(draftedRow);
    composers.at(draftedRow.id())->unsaved = true;
    store->reserveStart();

    prepareToQuit(*store);
    ASSERT_TRUE(processEventsUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(answer, false);
    EXPECT_FALSE(store->selection());
    ASSERT_TRUE(store->problem());
    EXPECT_EQ(store->problem()->title, "Unsaved Recording Note");
}

TEST_F(RecorderQuit, AComposerIsKeptPerMeetingAndItsCallbacksOutliveNothing) {
    const fs::path folder = addMeeting("Planning", SessionState::finalized);
    auto store = makeStore();
    const ArchiveEntry entry = row(*store, folder);
    RecordingNoteComposer& composer = store->noteComposer(entry);
    EXPECT_EQ(&store->noteComposer(entry), &composer);
    EXPECT_FALSE(composer.callbacks().canBegin()) << "the meeting is not being recorded";
    EXPECT_TRUE(composer.callbacks().canEdit());
    const auto revision = store->momentsRevision();
    composer.callbacks().changed();
    EXPECT_EQ(store->momentsRevision(), revision + 1);

    const auto kept = composers.at(entry.id());
    store.reset();
    EXPECT_FALSE(kept->callbacks().canBegin());
    EXPECT_FALSE(kept->callbacks().canEdit());
    kept->callbacks().pendingChanged(1); // does nothing, and does not crash
    kept->callbacks().changed();
}

// The real chat capture, whose chat reader looks for the accessibility bus
// as the store starts, while that bus takes the connection and never
// answers it: the store still closes at once. Its chat capture's thread
// used to wait there for the accessibility thread, and its end joined that
// thread.
TEST_F(RecorderQuit, TheStoreClosesAtOnceWhileTheAccessibilityBusNeverAnswers) {
    SilentBus silent;
    ASSERT_FALSE(silent.address().empty());
    ScopedEnvironment variables;
    variables.set("AT_SPI_BUS_ADDRESS", silent.address());
    addMeeting("Planning", SessionState::finalized);
    RecorderEnvironment real = environment();
    real.makeChatCapture = nullptr;
    auto store = std::make_unique<RecorderStore>(Archive(libraryRoot()), real, nullptr);
    ASSERT_TRUE(processEventsUntil([&] { return store->archiveLoaded(); }));
    ASSERT_TRUE(eventually([&] { return silent.called(); })) << "the chat reader never looked for the bus";

    const auto start = std::chrono::steady_clock::now();
    store.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

} // namespace
} // namespace mirvak::test
