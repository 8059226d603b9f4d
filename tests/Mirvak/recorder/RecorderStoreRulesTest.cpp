/*
 * Checks which writes to a RecorderStore notify its observers, which writes are saved or passed on
 * even when the value is equal, and what a new selection clears. Every test gets its own store,
 * and changes counts the notifications it makes from then on. The side effects are read from the
 * fixture's defaults, processing and searches. Counts add up through a test, so an expected number
 * is a running total unless the test resets it first.
 */
#include "tests/Mirvak/recorder/RecorderFixture.h"

#include "MirvakCore/platform/ChildProcess.h"

#include <ostream>

namespace mirvak::test {
namespace {

class RecorderRules : public RecorderFixture {
protected:
    // Counting begins after makeStore, so notifications made while the store is built are not part
    // of changes.
    void SetUp() override {
        store = makeStore();
        countChanges(*store);
    }
    std::unique_ptr<RecorderStore> store;
};

TEST_F(RecorderRules, AnEqualQualityIsSavedAgainWithoutNotifying) {
    // The key is removed first, so finding it afterwards proves that the equal write stored it.
    defaults->remove("capture.recordingQuality");
    store->setRecordingQuality(store->recordingQuality());
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(defaults->contains("capture.recordingQuality"));

    RecordingQuality lower = store->recordingQuality();
    lower.frameRate = 5;
    store->setRecordingQuality(lower);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(RecordingQuality::fromJSON(nlohmann::json::parse(*defaults->data("capture.recordingQuality"))), lower);
}

TEST_F(RecorderRules, WidgetTitlesAreSavedOnEveryWrite) {
    defaults->remove("widgets.showMeetingTitles");
    // The write is checked by its stored value alone, since no notification is expected from it.
    store->setWidgetShowMeetingTitles(false);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(defaults->boolean("widgets.showMeetingTitles"), false);
}

// name, the write, whether a recording is under way afterwards, the
// notifications it makes.
struct BusyCase {
    // Also becomes the suffix of the generated test name, so it must be unique within the table
    // and hold only letters and digits.
    const char* name;
    std::function<void(RecorderStore&)> write;
    bool recordingAfterwards;
    int notifications;
    // GoogleTest finds this overload by argument lookup and shows the name when a case fails, in
    // place of the raw bytes of the struct.
    friend void PrintTo(const BusyCase& value, std::ostream* out) { *out << value.name; }
};

class CaptureBusyWrites : public RecorderRules, public testing::WithParamInterface<BusyCase> {};

TEST_P(CaptureBusyWrites, TellProcessingOnEveryWrite) {
    const BusyCase& c = GetParam();
    // Emptied first so that the comparison below sees this one write alone.
    processing->captureBusyWrites.clear();
    c.write(*store);
    EXPECT_EQ(changes, c.notifications);
    // Compares with a list of exactly one element, so a write that tells processing nothing fails,
    // and so does one that tells it twice.
    EXPECT_EQ(processing->captureBusyWrites, std::vector<bool>{c.recordingAfterwards});
    EXPECT_EQ(store->isRecording(), c.recordingAfterwards);
}

// The equal rows expect 0 notifications but still one message to processing. A pause or a
// reservation is enough to count as recording without any process: reservationOnly expects true
// and 1.
INSTANTIATE_TEST_SUITE_P(
    Fields, CaptureBusyWrites,
    testing::Values(BusyCase{"equalPaused", [](RecorderStore& s) { s.setIsPaused(false); }, false, 0},
                    BusyCase{"paused", [](RecorderStore& s) { s.setIsPaused(true); }, true, 1},
                    BusyCase{"equalProcess", [](RecorderStore& s) { s.setProcess(nullptr); }, false, 0},
                    BusyCase{"equalReservation", [](RecorderStore& s) { s.setStartReservation(std::nullopt); },
                             false, 0},
                    BusyCase{"reservationOnly", [](RecorderStore& s) { s.reserveStart(); }, true, 1}),
    [](const testing::TestParamInfo<BusyCase>& info) { return std::string(info.param.name); });

TEST_F(RecorderRules, ARunningWorkerCountsAsRecording) {
    ChildProcess::Options options;
    options.executable = "/bin/true";
    auto worker = std::make_shared<ChildProcess>(options);
    store->setProcess(worker);
    EXPECT_TRUE(store->isRecording());
    EXPECT_EQ(processing->captureBusyWrites.back(), true);
    // With a worker set, the active microphones are the selected ones; after it is cleared the
    // value is absent, not an empty list.
    EXPECT_EQ(store->activeMicrophoneIDs(), store->selectedMics());
    worker->wait();
    store->setProcess(nullptr);
    EXPECT_FALSE(store->isRecording());
    EXPECT_EQ(store->activeMicrophoneIDs(), std::nullopt);
}

// Rescheduling empties the hits and the saved-note results, and those
// lists notify on every write; the equal values themselves are stored
// silently, so each write notifies exactly as often as a reschedule does.
TEST_F(RecorderRules, AnEqualSearchStillReschedules) {
    // Measures what one reschedule costs, so the expectations below are multiples of it and not
    // fixed numbers.
    store->scheduleSearch(true);
    const int perReschedule = changes;
    searches.clear();
    changes = 0;

    store->setSearch("");
    EXPECT_EQ(changes, perReschedule);
    EXPECT_EQ(searches, std::vector<bool>{true});
    store->setArchiveDatesEnabled(false);
    store->setArchiveProvider(std::nullopt);
    store->setArchiveFrom(store->archiveFrom());
    store->setArchiveThrough(store->archiveThrough());
    // The empty search and the four archive writes make five reschedules: if one costs 2
    // notifications, changes is 10 here.
    EXPECT_EQ(changes, 5 * perReschedule);
    EXPECT_EQ(searches.size(), 5u);
    store->setSearch("budget");
    EXPECT_GT(changes, 6 * perReschedule); // the text changed, and the search now runs
}

TEST_F(RecorderRules, ListsAndInPlaceChangesAlwaysNotify) {
    store->setHealth({});
    store->setSearchHits({});
    store->setLiveTranscript({});
    store->setCaptureAccessCheck(store->captureAccessCheck());
    EXPECT_EQ(changes, 4);
    store->appendLiveTranscript({"row", "microphone", 0, 1, "hello"});
    // The same row again still notifies, giving 4 + 2 = 6, yet the transcript keeps one row.
    store->appendLiveTranscript({"row", "microphone", 0, 1, "hello"});
    EXPECT_EQ(changes, 6);
    EXPECT_EQ(store->liveTranscript().rows.size(), 1u);
}

TEST_F(RecorderRules, AProblemEqualInEveryFieldDoesNotNotify) {
    const MirvakProblem problem = MirvakProblem::make("Recording failed", "The worker stopped.");
    store->setProblem(problem);
    EXPECT_EQ(changes, 1);
    store->setProblem(problem);
    EXPECT_EQ(changes, 1);
    // Same title and message, but a second make gives a problem unequal to the first, so the total
    // rises to 2.
    store->setProblem(MirvakProblem::make("Recording failed", "The worker stopped."));
    EXPECT_EQ(changes, 2);
}

TEST_F(RecorderRules, AnOutdatedReservationReleaseLeavesTheNewerOne) {
    const Uuid first = store->reserveStart();
    const Uuid second = store->reserveStart();
    // The second reservation has replaced the first, so releasing with the old id must change
    // nothing; only the current id clears it.
    store->releaseStartReservation(first);
    EXPECT_EQ(store->startReservation(), second);
    store->releaseStartReservation(second);
    EXPECT_EQ(store->startReservation(), std::nullopt);
    EXPECT_EQ(processing->captureBusyWrites.back(), false);
}

// The selection rule. Columns: name, the review sequence's current meeting
// (absent: none), the moment review request's meeting (absent: none), the
// archive browser shown before, the new selection, then whether the
// sequence and the request survive and whether the archive browser is
// shown afterwards.
struct SelectionCase {
    const char* name;
    std::optional<std::string> sequenceCurrent;
    std::optional<std::string> requestMeeting;
    bool presentedBefore;
    std::optional<std::string> selection;
    bool sequenceKept;
    bool requestKept;
    bool presentedAfter;
    friend void PrintTo(const SelectionCase& value, std::ostream* out) { *out << value.name; }
};

class SelectionRule : public RecorderRules, public testing::WithParamInterface<SelectionCase> {};

TEST_P(SelectionRule, KeepsOnlyWhatBelongsToTheSelectedMeeting) {
    const SelectionCase& c = GetParam();
    // Must come before the setup below, because selecting a meeting itself hides the browser and
    // drops reviews of other meetings. No case uses "first", so the later selection is a real
    // change in each.
    store->setSelection("first");
    store->setArchivePresented(c.presentedBefore);
    if (c.sequenceCurrent) {
        store->setReviewSequence(ReviewMeetingSequence{Uuid::random(), {}, *c.sequenceCurrent});
    }
    if (c.requestMeeting) {
        store->setMomentReviewRequest(MomentReviewRequest{Uuid::random(), *c.requestMeeting, "marker"});
    }
    store->setSelection(c.selection);
    EXPECT_EQ(store->reviewSequence().has_value(), c.sequenceKept);
    EXPECT_EQ(store->momentReviewRequest().has_value(), c.requestKept);
    EXPECT_EQ(store->archivePresented(), c.presentedAfter);
}

// Sequence and request are each compared with the new selection: a request for "b" survives
// selecting "b", while one for "a" is dropped. Selecting a meeting hides the browser even if it
// was shown (true becomes false). An absent selection matches neither, so both go.
INSTANTIATE_TEST_SUITE_P(
    Cases, SelectionRule,
    testing::Values(
        SelectionCase{"currentOfSequenceKeepsIt", "b", std::nullopt, false, "b", true, false, false},
        SelectionCase{"otherMeetingDropsSequence", "a", std::nullopt, false, "b", false, false, false},
        SelectionCase{"clearingDropsBothAndKeepsBrowserState", "a", "a", false, std::nullopt, false, false, false},
        SelectionCase{"selectingLeavesTheBrowser", std::nullopt, std::nullopt, true, "b", false, false, false},
        SelectionCase{"requestForSelectedMeetingSurvives", std::nullopt, "b", true, "b", false, true, false},
        SelectionCase{"requestForOtherMeetingIsDropped", std::nullopt, "a", false, "b", false, false, false}),
    [](const testing::TestParamInfo<SelectionCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace mirvak::test
