// The widget's status publisher over a real recorder (fake capture
// worker), with its status read, file write, reload and heartbeat
// injected, so that passes, writes and reloads can be counted without
// waiting.
#include "Mirvak/recording/automation/WidgetSnapshotPublisher.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/platform/Error.h"
#include "tests/Mirvak/recording/RecordingStoreFixture.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <optional>
#include <vector>

namespace mirvak {
namespace {

class WidgetSnapshotPublisherTest : public test::RecordingStoreFixture {
protected:
    // Status answers follow the store unless a test says otherwise.
    WidgetSnapshotPublisher::Functions functions() {
        WidgetSnapshotPublisher::Functions f;
        f.readStatus = [this](RecordingAutomationActions::Answer<RecorderAutomationSnapshot> answer) {
            ++reads;
            if (holdStatus) {
                heldStatus.push_back(std::move(answer));
                return;
            }
            if (duringRead) {
                duringRead();
            }
            answer(statusOf(), statusFails ? std::make_exception_ptr(Error("no status")) : nullptr);
        };
        f.writeSnapshot = [this](const RecorderWidgetSnapshot& snapshot, std::function<void(std::exception_ptr)> done) {
            if (writesFail) {
                done(std::make_exception_ptr(PosixError(ENOENT, "")));
                return;
            }
            written.push_back(snapshot);
            done(nullptr);
        };
        f.reloadTimeline = [this] { ++reloads; };
        f.heartbeat = [this](QObject*, std::function<void()> then) { beat = std::move(then); };
        f.now = [this] { return Date{clock}; };
        return f;
    }
    RecorderAutomationSnapshot statusOf() {
        const auto state = store().isPaused()      ? RecorderAutomationState::paused
                           : store().isRecording() ? RecorderAutomationState::recording
                                                   : RecorderAutomationState::idle;
        return {state, elapsed, store().title()};
    }
    std::unique_ptr<WidgetSnapshotPublisher> makePublisher() {
        awaitListings();
        auto publisher = std::make_unique<WidgetSnapshotPublisher>(store(), functions());
        settle(*publisher);
        return publisher;
    }
    // The store lists the library on its own (once made, on each start
    // and stop), and every listing is a new archive revision that the
    // publisher reads the status for. On a busy machine a listing asked
    // for earlier can land in the middle of what a test counts: this waits
    // until one asked for now has landed, which is after all of them.
    void awaitListings() {
        bool listed = false;
        store().reloadArchive(false, [&] { listed = true; });
        ASSERT_TRUE(serveUntil([&] { return listed; }));
    }
    // Serves queued calls until the publisher is idle again.
    void settle(const WidgetSnapshotPublisher& publisher) {
        ASSERT_TRUE(serveUntil([&] { return !publisher.isPublishing(); }));
        QCoreApplication::processEvents();
        ASSERT_TRUE(serveUntil([&] { return !publisher.isPublishing(); }));
    }
    void heartbeat(const WidgetSnapshotPublisher& publisher) {
        ASSERT_TRUE(beat);
        auto then = std::move(beat);
        then();
        settle(publisher);
    }

    int reads = 0;
    int reloads = 0;
    double clock = 1'000'000;
    double elapsed = 0;
    bool statusFails = false;
    bool writesFail = false;
    bool holdStatus = false;
    std::function<void()> duringRead;
    std::vector<RecordingAutomationActions::Answer<RecorderAutomationSnapshot>> heldStatus;
    std::vector<RecorderWidgetSnapshot> written;
    std::function<void()> beat;
};

TEST_F(WidgetSnapshotPublisherTest, HeartbeatsRewriteAndOnlyVisibleChangesReload) {
    auto publisher = makePublisher();
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].state, WidgetRecorderState::idle);
    EXPECT_EQ(reloads, 1);

    clock += 30;
    heartbeat(*publisher);
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[1].updatedAt.secondsSince1970, clock);
    EXPECT_EQ(reloads, 1);

    // A pause reloads; a heartbeat while paused at the same time does not,
    // one with another paused time does.
    elapsed = 42;
    store().setIsPaused(true);
    settle(*publisher);
    EXPECT_EQ(written.back().state, WidgetRecorderState::paused);
    EXPECT_EQ(written.back().elapsedSeconds, 42);
    EXPECT_EQ(reloads, 2);
    heartbeat(*publisher);
    EXPECT_EQ(reloads, 2);
    elapsed = 43;
    heartbeat(*publisher);
    EXPECT_EQ(reloads, 3);

    // Showing titles reloads.
    store().setWidgetShowMeetingTitles(!store().widgetShowMeetingTitles());
    settle(*publisher);
    EXPECT_EQ(reloads, 4);
    EXPECT_EQ(written.back().showTitles, store().widgetShowMeetingTitles());
}

TEST_F(WidgetSnapshotPublisherTest, AStatusThatFailsOrDisagreesShowsARecordingAsUnavailable) {
    store().setTitle("Standup");
    statusFails = true;
    auto publisher = makePublisher();
    // Idle stays idle without a status.
    EXPECT_EQ(written.back().state, WidgetRecorderState::idle);

    elapsed = 12;
    store().setIsPaused(true);
    settle(*publisher);
    EXPECT_EQ(written.back().state, WidgetRecorderState::unavailable);
    EXPECT_EQ(written.back().elapsedSeconds, 0);
    EXPECT_EQ(written.back().title, "Recording"); // titles are hidden by default

    // The store quitting shows unavailable too.
    statusFails = false;
    store().setIsQuitting(true);
    settle(*publisher);
    EXPECT_EQ(written.back().state, WidgetRecorderState::unavailable);
    store().setIsQuitting(false);
}

TEST_F(WidgetSnapshotPublisherTest, AStoreThatMovesDuringTheReadIsReadAgainAtMostTwice) {
    auto publisher = makePublisher();
    const auto writesBefore = written.size();
    const int readsBefore = reads;

    // Once: the pass writes nothing and the next one writes what it sees.
    int flips = 1;
    duringRead = [&] {
        if (flips-- > 0) {
            store().setIsPaused(!store().isPaused());
        }
    };
    publisher->schedulePublish();
    settle(*publisher);
    EXPECT_EQ(reads - readsBefore, 2);
    ASSERT_EQ(written.size(), writesBefore + 1);
    EXPECT_EQ(written.back().state, WidgetRecorderState::paused);

    // Three times in a row: the third pass writes unavailable, and the
    // drain ends.
    flips = 3;
    publisher->schedulePublish();
    settle(*publisher);
    EXPECT_EQ(reads - readsBefore, 5);
    ASSERT_EQ(written.size(), writesBefore + 2);
    EXPECT_EQ(written.back().state, WidgetRecorderState::unavailable);
    EXPECT_EQ(written.back().elapsedSeconds, 0);
}

TEST_F(WidgetSnapshotPublisherTest, ManyRequestsDuringOnePassMakeOneMorePass) {
    auto publisher = makePublisher();
    const int readsBefore = reads;
    holdStatus = true;
    publisher->schedulePublish();
    ASSERT_TRUE(serveUntil([&] { return heldStatus.size() == 1; }));
    for (int i = 0; i < 1000; ++i) {
        store().setTitle("Title " + std::to_string(i));
    }
    holdStatus = false;
    auto answer = std::move(heldStatus.front());
    heldStatus.clear();
    answer(statusOf(), nullptr);
    settle(*publisher);
    EXPECT_EQ(reads - readsBefore, 2);
    EXPECT_EQ(written.back().title, "Recording");
}

TEST_F(WidgetSnapshotPublisherTest, AFailedWriteIsTheWidgetProblemUntilAWriteSucceeds) {
    writesFail = true;
    auto publisher = makePublisher();
    ASSERT_TRUE(store().widgetProblem());
    EXPECT_EQ(*store().widgetProblem(), "Widget status could not be shared. No such file or directory");
    EXPECT_EQ(reloads, 0);
    EXPECT_FALSE(publisher->lastSnapshot());

    writesFail = false;
    heartbeat(*publisher);
    EXPECT_FALSE(store().widgetProblem());
    EXPECT_EQ(reloads, 1);
}

TEST_F(WidgetSnapshotPublisherTest, TheFirstEightFinishedMeetingsWithTheirProcessingLabels) {
    // The store's first listing repairs unfinished sessions no recorder
    // claims: on a busy machine it can land after the meetings below are
    // made and mark "Running" incomplete, which counts as finished.
    ASSERT_TRUE(serveUntil([&] { return store().archiveLoaded(); }));
    for (int i = 0; i < 10; ++i) {
        Archive(library()).create([&] {
            Meeting meeting("Meeting " + std::to_string(i), 10, {{"microphone", "Microphone", "microphone"}},
                            "microphone");
            meeting.startedAt = Date{1709633707.0 + i * 3600};
            meeting.state = SessionState::finalized;
            return meeting;
        }());
    }
    Meeting running("Running", 10, {{"microphone", "Microphone", "microphone"}}, "microphone");
    running.startedAt = Date{1709633707.0 + 20 * 3600};
    Archive(library()).create(running);
    bool reloaded = false;
    store().reloadArchive(false, [&] { reloaded = true; });
    ASSERT_TRUE(serveUntil([&] { return reloaded; }));

    auto publisher = makePublisher();
    const auto& meetings = written.back().meetings;
    ASSERT_EQ(meetings.size(), 8u);
    std::vector<std::string> expected;
    for (const ArchiveEntry& entry : store().entries()) {
        if (entry.meeting.state == SessionState::finalized && expected.size() < 8) {
            expected.push_back(entry.meeting.id());
        }
    }
    for (std::size_t i = 0; i < meetings.size(); ++i) {
        EXPECT_EQ(meetings[i].id, expected[i]);
    }
}

TEST(WidgetSnapshotPublisherLabels, TheFirstRunningOrQueuedJobOfAMeetingDecides) {
    const auto job = [](const char* meeting, ProcessingKind kind, ProcessingJobState state) {
        ProcessingJob made;
        made.request.meetingID = meeting;
        made.request.kind = kind;
        made.state = state;
        return made;
    };
    const std::vector<ProcessingJob> jobs{
        job("a", ProcessingKind::transcription, ProcessingJobState::queued),
        job("a", ProcessingKind::summary, ProcessingJobState::running),
        job("b", ProcessingKind::summary, ProcessingJobState::running),
        job("c", ProcessingKind::diarization, ProcessingJobState::running),
        job("d", ProcessingKind::transcription, ProcessingJobState::failed),
        job("e", ProcessingKind::summary, ProcessingJobState::succeeded),
        job("e", ProcessingKind::sentiment, ProcessingJobState::running),
    };
    const std::map<std::string, std::string> expected{
        {"a", "Processing queued"}, {"b", "Summarizing"}, {"c", "Transcribing"}, {"e", "Transcribing"}};
    EXPECT_EQ(WidgetSnapshotPublisher::processingLabels(jobs), expected);
}

TEST_F(WidgetSnapshotPublisherTest, TranscriptLinesOfARecordingPublishNothing) {
    variables.set("MIRVAK_FAKE_WORKER", "started,transcript=hello there");
    auto publisher = makePublisher();
    store().setWindowID(4242u);
    store().startRecording(false, store().recordingOptions(), false);
    ASSERT_TRUE(serveUntil([&] { return store().canMarkMoment(); }));
    // The worker's line reaches the recorder, and the start's listing of
    // the new meeting has landed.
    ASSERT_TRUE(serveUntil([&] { return !store().liveTranscript().rows.empty(); }));
    awaitListings();
    settle(*publisher);
    const int readsBefore = reads;
    const int reloadsBefore = reloads;

    // More lines, as the worker sends them: every one changes the recorder.
    int changes = 0;
    QObject counting; // ends the connection with the test's body
    QObject::connect(&store(), &RecorderStore::changed, &counting, [&] { ++changes; });
    for (int i = 0; i < 20; ++i) {
        store().appendLiveTranscript({"row-" + std::to_string(i), "microphone", 5.0 + i, 5.5 + i, "more words"});
    }
    settle(*publisher);
    EXPECT_GE(changes, 20);
    EXPECT_EQ(reads, readsBefore);
    EXPECT_EQ(reloads, reloadsBefore);

    store().setTitle("Renamed");
    settle(*publisher);
    EXPECT_EQ(reads, readsBefore + 1);
}

} // namespace
} // namespace mirvak
