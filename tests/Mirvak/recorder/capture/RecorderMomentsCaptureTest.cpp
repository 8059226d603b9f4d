// Marked moments during a real recording (`Mirvak --capture-worker` on the
// test display and sound server): what is written, when marking is refused,
// and how a failed write is reported during and after the recording.

#include "Mirvak/catalog/service/CatalogService.h"
#include "MirvakCore/artifacts/MomentArtifacts.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/UptimeClock.h"
#include "tests/Mirvak/recorder/capture/RecorderCaptureFixture.h"

#include <gtest/gtest.h>

namespace mirvak::test {
namespace {

namespace fs = std::filesystem;

// The real service; with `holding`, a mark waits until the test releases
// it, so that its answer can come back after the recording ended.
class HeldMoments : public CatalogService {
public:
    using CatalogService::CatalogService;
    // While `holding` is set, nothing is written here: the entry and time are queued and the
    // caller gets a future that stays unready until `release` fills its promise. The stop token is
    // not kept, so a held mark is later performed without one.
    std::future<MomentMarker> markMoment(ArchiveEntry entry, double hostTime, std::stop_token stop) override {
        if (!holding) {
            return CatalogService::markMoment(std::move(entry), hostTime, std::move(stop));
        }
        held.push_back({std::move(entry), hostTime, {}});
        return held.back().answer.get_future();
    }
    // Performs the held mark now and passes its outcome on.
    void release(std::size_t index) {
        // `index` counts held marks in the order they were made. Entries are not removed after
        // release, so indexes stay put, and each may be released once because a promise takes a
        // single answer.
        Held& mark = held.at(index);
        try {
            // `get()` blocks the test until the real write has finished, so the caller's future is
            // ready when `release` returns. A failed write throws here and is handed on through
            // the same promise.
            mark.answer.set_value(CatalogService::markMoment(mark.entry, mark.hostTime).get());
        } catch (...) {
            mark.answer.set_exception(std::current_exception());
        }
    }
    struct Held {
        ArchiveEntry entry;
        double hostTime;
        std::promise<MomentMarker> answer;
    };
    bool holding = false;
    std::vector<Held> held;
};

class RecorderMoments : public RecorderCaptureFixture {
protected:
    // The factory keeps its own pointer to the service the store is given, so a test can switch
    // `holding` and release marks behind the store's back. The title set last is the "Standup"
    // that the failure messages quote.
    RecorderMoments() {
        showWindow(320, 240);
        makeStore([this](const Archive& archive) {
            catalog = std::make_shared<HeldMoments>(archive);
            return catalog;
        });
        chooseWindow();
        store->setTitle("Standup");
    }

    bool writesDone() {
        return serveUntil([&] { return store->pendingMomentWrites() == 0; });
    }
    // The failure of a waited mark, as users read it.
    std::string waitedMarkFailure() {
        // Three outcomes stay apart: no value means the callback has not run, an empty string
        // means the mark was saved, and other text is the error's description.
        std::optional<std::string> failure;
        store->markMomentAndWait(hostUptime(), [&](std::exception_ptr error) {
            failure = "";
            try {
                if (error) {
                    std::rethrow_exception(error);
                }
            } catch (const Error& e) {
                failure = e.description();
            }
        });
        EXPECT_TRUE(serveUntil([&] { return failure.has_value(); }));
        return failure.value_or("no answer");
    }

    std::shared_ptr<HeldMoments> catalog;
};

TEST_F(RecorderMoments, TwoMarksWithinASecondAreBothSavedAtTheirOffsets) {
    const fs::path meeting = startRecording();
    ASSERT_TRUE(store->canMarkMoment());
    const double hostStart = Archive::read(meeting).hostStart;
    const double first = hostUptime();
    // The times are handed in rather than read at the call, so marks 0.4 s apart need no sleeping.
    // With a host start of 100 and a first mark at 102.5, the offsets are 2.5 and 2.9.
    const double second = first + 0.4;
    const auto revision = store->momentsRevision();

    ASSERT_TRUE(store->markMoment(first));
    ASSERT_TRUE(store->markMoment(second));
    EXPECT_EQ(store->pendingMomentWrites(), 2);
    ASSERT_TRUE(writesDone());

    const auto markers = MomentArtifacts::load(meeting, Archive::read(meeting).id());
    ASSERT_EQ(markers.size(), 2u);
    EXPECT_NE(markers[0].id, markers[1].id);
    EXPECT_DOUBLE_EQ(markers[0].offset, first - hostStart);
    EXPECT_DOUBLE_EQ(markers[1].offset, second - hostStart);
    EXPECT_EQ(store->momentsRevision(), revision + 2);
    EXPECT_EQ(store->lastMarkedMoment(), markers[1]);
    EXPECT_FALSE(store->momentProblem());
    const auto& notice = store->recordingIndicator().notice();
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->message, "Moment marked · " + markers[1].timestamp());
    // This prefix fits only offsets below ten seconds, so the marks must come soon after the
    // recording starts.
    EXPECT_TRUE(notice->message->starts_with("Moment marked · 0:0")) << *notice->message;

    // Answers that come back in the reverse order of the marks: the later
    // mark stays the one last marked.
    catalog->holding = true;
    // The first two marks passed straight through, so `held` is empty: index 0 becomes this mark
    // and index 1 the one 0.3 s later.
    const double third = second + 0.5;
    ASSERT_TRUE(store->markMoment(third));
    ASSERT_TRUE(store->markMoment(third + 0.3));
    catalog->release(1);
    // The later mark's answer must be taken in before the earlier one is released; otherwise both
    // could be waiting together and the reversed order would go untested.
    ASSERT_TRUE(serveUntil([&] { return store->pendingMomentWrites() == 1; }));
    catalog->release(0);
    ASSERT_TRUE(writesDone());
    catalog->holding = false;
    ASSERT_TRUE(store->lastMarkedMoment());
    EXPECT_DOUBLE_EQ(store->lastMarkedMoment()->offset, third + 0.3 - hostStart);
    EXPECT_EQ(store->recordingIndicator().notice()->message,
              "Moment marked · " + store->lastMarkedMoment()->timestamp());
    EXPECT_EQ(MomentArtifacts::load(meeting, Archive::read(meeting).id()).size(), 4u);

    // Quitting alone refuses marks, even though the recording is still running; the flag is
    // cleared again so that the pause below is tested on its own.
    store->setIsQuitting(true);
    EXPECT_FALSE(store->markMoment(hostUptime()));
    EXPECT_EQ(waitedMarkFailure(), "Mark Moment requires an active recording.");
    store->setIsQuitting(false);

    store->stop(true);
    EXPECT_FALSE(store->markMoment(hostUptime())); // pausing: stop requested
    // Marking was refused as soon as the pause was requested; this wait covers the settled pause
    // too, with the worker process gone.
    ASSERT_TRUE(serveUntil([&] { return store->isPaused() && !store->process(); }));
    EXPECT_FALSE(store->markMoment(hostUptime()));
    EXPECT_EQ(waitedMarkFailure(), "Mark Moment requires an active recording.");
    EXPECT_EQ(store->pendingMomentWrites(), 0);
    // Still the four from before: the refused marks wrote nothing.
    EXPECT_EQ(MomentArtifacts::load(meeting, Archive::read(meeting).id()).size(), 4u);
    store->stop(false);
    ASSERT_TRUE(serveUntil([&] { return !store->isRecording(); }));
}

TEST_F(RecorderMoments, AFailedWriteIsTheMomentProblemDuringTheRecordingAndAnAlertAfterIt) {
    const fs::path meeting = startRecording();
    fs::create_directory(meeting / "moments.json"); // nothing can be written there
    const auto revision = store->momentsRevision();

    // True means only that the mark was taken up; the write fails afterwards and is reported
    // through the store.
    ASSERT_TRUE(store->markMoment(hostUptime()));
    ASSERT_TRUE(writesDone());
    ASSERT_TRUE(store->momentProblem());
    EXPECT_TRUE(store->momentProblem()->starts_with("Moment in Standup could not be saved: "))
        << *store->momentProblem();
    ASSERT_TRUE(store->recordingIndicator().notice());
    EXPECT_EQ(store->recordingIndicator().notice()->message, "Moment could not be saved");
    EXPECT_EQ(store->momentsRevision(), revision);
    EXPECT_FALSE(store->problem());

    // A mark whose answer comes back after the recording ended.
    catalog->holding = true;
    // This is the only held mark, hence index 0 below. Its write is first tried in `release`,
    // after the stop, and fails on the same directory.
    ASSERT_TRUE(store->markMoment(hostUptime()));
    store->stop(false);
    ASSERT_TRUE(serveUntil([&] { return !store->isRecording(); }));
    // Ending the recording does not drop the unanswered mark from the count.
    EXPECT_EQ(store->pendingMomentWrites(), 1);
    catalog->release(0);
    ASSERT_TRUE(writesDone());
    // With no recording left to show it in, the failure goes to `problem()`, which stayed empty
    // for the failure during the recording.
    ASSERT_TRUE(store->problem());
    EXPECT_EQ(store->problem()->title, "Couldn’t Save Moment");
    EXPECT_TRUE(store->problem()->message.starts_with("Moment in Standup could not be saved: "))
        << store->problem()->message;
}

} // namespace
} // namespace mirvak::test
