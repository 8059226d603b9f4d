// The meeting review's action-items model with a scripted service whose
// answers the test gives: overlapping loads, loads deferred during work,
// refused work, and the problem texts.
#include "Mirvak/meeting/ActionItemsReviewModel.h"
#include "tests/Mirvak/meeting/ActionItemFixture.h"
#include "tests/support/qt/ProcessEvents.h"

#include "MirvakCore/platform/Error.h"

#include <gtest/gtest.h>

#include <deque>

namespace mirvak::test {
namespace {

namespace fs = std::filesystem;

// Each service call parks a promise in a deque and hands its future to the model, so a test
// decides when, in what order and with what each call is answered. A test calls the model, answers
// or fails a held promise by its index, runs the event loop, then checks what the model took in.
// Indexes count the calls made to one service function since the test began, and answered promises
// stay in the deque, so they keep growing through a test. An entry's title is the only thing
// recorded about a load, which is how a test tells which meeting was asked for.
ArchiveEntry entryOf(const std::string& title) {
    Meeting meeting(title, 0, {{"mic", "Microphone", "microphone"}}, std::string("mic"));
    meeting.state = SessionState::finalized;
    return ArchiveEntry(fs::path("/library") / title, meeting);
}

// The document made here has an extraction date, so it stands for a meeting that has been scanned.
// A test that needs one without a date builds the document itself.
MeetingActionItems itemsOf(std::vector<ActionItem> items, bool hasTranscripts = true,
                           std::optional<std::string> refreshProblem = std::nullopt) {
    MeetingActionItems result;
    result.document = ActionItemsDocument("M", 1, Date{1'710'000'000}, {"T1"}, std::move(items));
    result.hasTranscripts = hasTranscripts;
    result.refreshProblem = std::move(refreshProblem);
    return result;
}

class ActionItemsReviewModelTest : public testing::Test {
protected:
    ActionItemsReviewModelTest() {
        // The stop token is ignored on purpose: a load that has been replaced can still be
        // answered, which is what the tests of stale answers need.
        service.actionItems = [this](ArchiveEntry entry, std::stop_token) {
            loadedFor.push_back(entry.meeting.title());
            loads.emplace_back();
            return loads.back().get_future();
        };
        // The change itself is dropped, so the document the model ends up with is wholly what the
        // test answers.
        service.applyChange = [this](ActionItemChange, ArchiveEntry) {
            applies.emplace_back();
            return applies.back().get_future();
        };
        service.rescan = [this](ArchiveEntry) {
            rescans.emplace_back();
            return rescans.back().get_future();
        };
    }
    // The at() call throws when the service was not called often enough, so a missing call fails
    // the test at this point. A promise takes one answer; a second for the same index throws.
    template <class T>
    static void answer(std::deque<std::promise<T>>& held, std::size_t index, T value) {
        held.at(index).set_value(std::move(value));
    }
    // The error reaches the model when it reads the future, just as a failure inside the real work
    // would.
    template <class T>
    static void fail(std::deque<std::promise<T>>& held, std::size_t index, std::exception_ptr error) {
        held.at(index).set_exception(error);
    }
    // Runs the event loop for about 200 ms. Tests use it where the expected outcome is that
    // nothing changes, which leaves no condition to wait for.
    static void settle() {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
        processEventsUntil([&] { return std::chrono::steady_clock::now() > until; });
    }

    ArchiveEntry planning = entryOf("Planning");
    ArchiveEntry renamed = entryOf("Planning renamed");
    ActionItemsReviewModel model;
    ActionItemsReviewModel::Service service;
    // Declared after the model and so destroyed before it: a promise still unanswered at the end
    // of a test is broken while the model exists.
    std::deque<std::promise<MeetingActionItems>> loads;
    std::deque<std::promise<ActionItemsDocument>> applies;
    std::deque<std::promise<MeetingActionItems>> rescans;
    std::vector<std::string> loadedFor;
};

TEST_F(ActionItemsReviewModelTest, OnlyTheNewestLoadApplies) {
    model.load(planning, service);
    model.load(planning, service);
    // The newer call, index 1, is answered first, so the older one arrives when loading is already
    // over.
    answer(loads, 1, itemsOf({extractedItem("B", "New")}));
    settle();
    EXPECT_FALSE(model.isLoading());
    answer(loads, 0, itemsOf({extractedItem("A", "Old")}));
    settle();
    ASSERT_TRUE(model.state());
    EXPECT_EQ(model.state()->document->items.front().id, "B");

    // The other order: the older answer neither applies nor ends loading.
    model.load(planning, service);
    // These two calls are indexes 2 and 3, because the first pair is still in the deque.
    model.load(planning, service);
    answer(loads, 2, itemsOf({extractedItem("C", "Older")}));
    settle();
    EXPECT_TRUE(model.isLoading());
    EXPECT_EQ(model.state()->document->items.front().id, "B");
    fail(loads, 3, std::make_exception_ptr(Error("The meeting at this location has changed. Reload the archive.")));
    settle();
    EXPECT_FALSE(model.isLoading());
    // A failed load after a good one keeps the items and says why.
    EXPECT_EQ(model.state()->document->items.front().id, "B");
    EXPECT_EQ(model.problem(),
              std::string("Action items could not be read: The meeting at this location has changed. Reload the "
                          "archive."));
}

TEST_F(ActionItemsReviewModelTest, LoadsDuringWorkWaitForItsSuccess) {
    // Both rounds share the fixture, so the first round's promise stays in applies. That is why
    // the answer goes to size() - 1: index 0 in the first round, 1 in the second.
    for (const bool succeeds : {true, false}) {
        SCOPED_TRACE(succeeds ? "apply saved" : "apply failed");
        loadedFor.clear();
        ActionItemsReviewModel working;
        std::optional<bool> saved;
        working.apply(ActionItemChange::add("Book the room", std::nullopt, std::nullopt), planning, service,
                      [&](bool ok) { saved = ok; });
        ASSERT_TRUE(working.isWorking());
        working.load(planning, service);
        working.load(renamed, service);
        // Neither load reaches the service while the change is open, and the model does not report
        // loading for them.
        EXPECT_TRUE(loadedFor.empty());
        EXPECT_FALSE(working.isLoading());
        // Work refuses more work, silently.
        std::optional<bool> refused;
        working.apply(ActionItemChange::setDone("A", true), planning, service, [&](bool ok) { refused = ok; });
        // No events have run since the call, so the refusal is reported before apply returns. It
        // also adds no promise to applies, which keeps the last index pointing at the first
        // change.
        EXPECT_EQ(refused, false);
        EXPECT_EQ(working.problem(), std::nullopt);

        if (succeeds) {
            answer(applies, applies.size() - 1,
                   ActionItemsDocument("M", 1, std::nullopt, {}, {extractedItem("A", "Book the room")}));
        } else {
            fail(applies, applies.size() - 1, std::make_exception_ptr(Error("Enter the action item text.")));
        }
        ASSERT_TRUE(processEventsUntil([&] { return saved.has_value(); }));
        EXPECT_EQ(*saved, succeeds);
        if (succeeds) {
            // Once, with the last entry asked for.
            EXPECT_EQ(loadedFor, std::vector<std::string>{"Planning renamed"});
            // From an empty state: no transcripts and no refresh problem.
            EXPECT_FALSE(working.state()->hasTranscripts);
            // The deferred load is still unanswered here, so this state was built from the saved
            // document alone.
            EXPECT_EQ(working.state()->refreshProblem, std::nullopt);
        } else {
            EXPECT_TRUE(loadedFor.empty());
            EXPECT_EQ(working.problem(),
                      std::string("The action item could not be saved: Enter the action item text."));
        }
    }
}

TEST_F(ActionItemsReviewModelTest, WorkDiscardsALoadInFlight) {
    model.load(planning, service);
    ASSERT_TRUE(model.isLoading());
    model.scanAgain(planning, service);
    // Starting the scan ends loading at once, without waiting for the load's answer.
    EXPECT_FALSE(model.isLoading());
    answer(loads, 0, itemsOf({extractedItem("A", "Stale")}));
    settle();
    // The scan is still open and the late load was dropped, so there is no state at all yet.
    EXPECT_FALSE(model.state().has_value());
    answer(rescans, 0, itemsOf({extractedItem("B", "Fresh")}));
    ASSERT_TRUE(processEventsUntil([&] { return !model.isWorking(); }));
    EXPECT_EQ(model.state()->document->items.front().id, "B");
}

TEST_F(ActionItemsReviewModelTest, RescanClearsARefreshProblemAndCancellationSaysNothing) {
    model.load(planning, service);
    // This problem travels inside a successful answer, as part of the state, and is separate from
    // the model's own problem text.
    answer(loads, 0, itemsOf({extractedItem("A", "Send")}, true, "Action items could not be updated from the latest "
                                                                 "transcript: unreadable"));
    ASSERT_TRUE(processEventsUntil([&] { return !model.isLoading(); }));
    EXPECT_TRUE(model.state()->refreshProblem.has_value());
    model.scanAgain(planning, service);
    answer(rescans, 0, itemsOf({extractedItem("A", "Send")}));
    ASSERT_TRUE(processEventsUntil([&] { return !model.isWorking(); }));
    EXPECT_EQ(model.state()->refreshProblem, std::nullopt);
    EXPECT_TRUE(model.hasExtraction());

    model.scanAgain(planning, service);
    // Index 1 is the second scan. A cancelled scan ends the work like a failed one, but leaves no
    // problem text.
    fail(rescans, 1, std::make_exception_ptr(CancellationError()));
    ASSERT_TRUE(processEventsUntil([&] { return !model.isWorking(); }));
    EXPECT_EQ(model.problem(), std::nullopt);
}

} // namespace
} // namespace mirvak::test
