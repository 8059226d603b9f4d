// Tracker notifications against a real recorder over a library whose
// meetings carry real transcripts; the poster records what would be shown.
#include "Mirvak/explore/ExploreModel.h"
#include "Mirvak/explore-views/DesktopTrackerNotifier.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "MirvakCore/archive/transcripts/TranscriptDocument.h"
#include "MirvakCore/explore/ExploreCorpusLoader.h"
#include "MirvakCore/explore/ExploreUserStore.h"
#include "tests/Mirvak/shell/ShellFixture.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

namespace mirvak {
namespace {

// Tests write meetings to disk, open the recorder, add trackers and then build a notifier. A run
// ends asynchronously with checkEnded, so they process events until runsEnded reaches the expected
// count. The store is declared before the notifier, which is therefore destroyed first and never
// outlives the recorder through fixture teardown.
class DesktopTrackerNotifierTest : public test::ShellFixture {
protected:
    // A finished meeting starting `offset` seconds after the fixture's base
    // time, whose microphone said `lines` 5 s apart from 3 s on.
    std::string meetingSaying(const std::string& title, double offset, const std::vector<std::string>& lines) {
        const std::filesystem::path folder = addMeeting(title, offset);
        const Meeting meeting = Archive::read(folder);
        std::vector<TranscriptUtterance> utterances;
        // Each line lasts 4 s with a 1 s gap: the first runs from 3 to 7 s, the second from 8 to
        // 12 s.
        double start = 3;
        for (const std::string& text : lines) {
            TranscriptUtterance utterance;
            // The size before the push numbers the utterances u0, u1 and so on, which keeps their
            // ids distinct within a transcript.
            utterance.id = "u" + std::to_string(utterances.size());
            utterance.start = start;
            utterance.end = start + 4;
            utterance.text = text;
            utterances.push_back(utterance);
            start += 5;
        }
        // The transcript goes into the meeting's own folder under the source "microphone". The
        // expected notification texts show that speaker as "You", and the click tests use the same
        // source id.
        TranscriptArtifacts::save(TranscriptDocument("r-" + meeting.id(), meeting.id(), "microphone", "m", "en",
                                                     std::move(utterances)),
                                  folder);
        return meeting.id();
    }
    // Must equal the start of a meeting added at offset 0, since the tests place notifySince
    // exactly on, before and after meeting starts.
    Date base(double offset = 0) const { return Date{1709633707 + offset}; }

    // Set the meetings count first. The wait ends only when the listing has exactly that many
    // entries, so a wrong count makes the assertion fail.
    void openStore() {
        store = makeStore();
        ASSERT_TRUE(processEventsUntil([&] { return store->entries().size() == meetings; }));
    }
    // An empty `since` gives a tracker that does not notify. Otherwise it is the earliest meeting
    // start for which mentions are announced.
    void track(std::string id, std::string name, std::vector<std::string> terms, std::optional<Date> since) {
        store->explore().user().update([&](ExploreUserState& state) {
            ExploreTracker tracker;
            tracker.id = std::move(id);
            tracker.name = std::move(name);
            tracker.terms = std::move(terms);
            tracker.created = base();
            tracker.notifySince = since;
            state.trackers.push_back(std::move(tracker));
        });
    }
    // The default poster records the text and calls done() at once, so the run can go on. A test
    // that passes its own poster decides when done() is called. The returned reference is valid
    // until the next call, which replaces the notifier.
    DesktopTrackerNotifier& notifier(DesktopTrackerNotifier::Options options = {}) {
        if (!options.poster) {
            options.poster = [this](const ExploreTrackerAlert& alert, std::function<void()> done) {
                posted.push_back(alert.title() + " | " + alert.body());
                done();
            };
        }
        made = std::make_unique<DesktopTrackerNotifier>(nullptr, std::move(options));
        // Connected before the notifier is attached or asked to check anything, so no end of a run
        // is missed in the count.
        QObject::connect(made.get(), &DesktopTrackerNotifier::checkEnded, [this] { ++runsEnded; });
        made->attach(store.get(), [this] { ++presented; });
        return *made;
    }
    // The keys as stored in the settings file, read afresh.
    std::set<std::string> storedKeys() const {
        return ExploreUserStore(std::make_shared<UserDefaults>(folder.path() / "defaults.json"))
            .state()
            .notifiedTrackerMentions;
    }

    std::size_t meetings = 0;
    std::unique_ptr<RecorderStore> store;
    std::unique_ptr<DesktopTrackerNotifier> made;
    std::vector<std::string> posted;
    int runsEnded = 0;
    int presented = 0;
};

TEST_F(DesktopTrackerNotifierTest, WithoutANotifyingTrackerNothingIsKept) {
    const std::string id = meetingSaying("Weekly sync", 0, {"budget"});
    meetings = 1;
    openStore();
    track("t1", "Budget", {"budget"}, std::nullopt);
    auto& tracker = notifier();
    // The meeting does contain "budget"; only the missing notifySince keeps the notifier idle.
    // Nothing is started, so the results can be checked without processing events.
    tracker.check({id});
    EXPECT_TRUE(tracker.pendingMeetings().empty());
    EXPECT_FALSE(tracker.isChecking());
    EXPECT_TRUE(posted.empty());
}

TEST_F(DesktopTrackerNotifierTest, ExaminesMeetingsFromNotifySinceOnceAndPostsTheirMentions) {
    // One second before the tracker's notifySince, so its mention must be left out. The next
    // meeting starts exactly at notifySince and is included.
    const std::string before = meetingSaying("Earlier sync", -1, {"the budget"});
    // Announced by its cleaned title.
    const std::string exact =
        meetingSaying("Weekly sync - Google Chrome", 0, {"hello", "the Budget is tight", "budget again"});
    const std::string quiet = meetingSaying("Quiet sync", 60, {"nothing to see"});
    const std::string hiring = meetingSaying("Hiring sync", 120, {"hiring < plans & budget"});
    meetings = 4;
    openStore();
    track("t1", "Budget", {"budget"}, base());
    // Starts notifying at 120 s, so of the four meetings only the hiring one qualifies for this
    // tracker, although all are passed to check().
    track("t2", "Hiring", {"hiring"}, base(120));
    auto& tracker = notifier();

    // Matching ignores case: "the Budget is tight" and "budget again" count as two mentions, and
    // the first of them is quoted. The hiring line contains both terms and is announced once per
    // tracker, with its < and & reaching the poster unescaped.
    tracker.check({before, exact, quiet, hiring});
    EXPECT_TRUE(tracker.isChecking());
    ASSERT_TRUE(processEventsUntil([&] { return runsEnded == 1; }));
    EXPECT_FALSE(tracker.isChecking());
    // Tracker order, then meeting order (newest first in the entries).
    EXPECT_EQ(posted, (std::vector<std::string>{
                          "Budget mentioned once in Hiring sync | You: hiring < plans & budget",
                          "Budget mentioned 2\u00d7 in Weekly sync | You: the Budget is tight",
                          "Hiring mentioned once in Hiring sync | You: hiring < plans & budget",
                      }));
    // A key joins tracker id and meeting id. Budget examines three meetings and Hiring one, which
    // makes four keys although only three notifications were posted.
    const std::set<std::string> examined{"t1|" + exact, "t1|" + quiet, "t1|" + hiring, "t2|" + hiring};
    EXPECT_EQ(storedKeys(), examined) << "pairs without mentions count as examined; the earlier meeting never";

    // Settling again after re-processing announces nothing twice.
    tracker.check({exact, hiring});
    EXPECT_FALSE(tracker.isChecking()) << "no candidate left: no run";
    EXPECT_EQ(posted.size(), 3u);
}

TEST_F(DesktopTrackerNotifierTest, MeetingsSettlingDuringARunWaitForTheNextSettling) {
    const std::string first = meetingSaying("Weekly sync", 0, {"budget"});
    const std::string second = meetingSaying("Next sync", 60, {"budget"});
    meetings = 2;
    openStore();
    track("t1", "Budget", {"budget"}, base());
    // Keeping the done callbacks instead of calling them holds a run open for as long as the test
    // needs.
    std::vector<std::function<void()>> held;
    DesktopTrackerNotifier::Options options;
    options.poster = [&](const ExploreTrackerAlert& alert, std::function<void()> done) {
        posted.push_back(alert.meetingID);
        held.push_back(std::move(done));
    };
    auto& tracker = notifier(std::move(options));

    tracker.check({first});
    ASSERT_TRUE(processEventsUntil([&] { return held.size() == 1; }));
    // The first run still waits for its done callback, so this meeting is parked in
    // pendingMeetings rather than examined.
    tracker.check({second});
    EXPECT_EQ(tracker.pendingMeetings(), std::set<std::string>{second});
    // Calling done ends the run directly; the count is checked without processing events in
    // between.
    held.front()();
    EXPECT_EQ(runsEnded, 1);
    EXPECT_EQ(posted, std::vector<std::string>{first}) << "nothing re-triggers a check on its own";

    // An empty call is enough to start a run, because the parked meetings are taken up along with
    // the ones passed in. The first meeting is already recorded as examined and is not posted
    // again.
    tracker.check({});
    ASSERT_TRUE(processEventsUntil([&] { return held.size() == 2; }));
    EXPECT_EQ(posted, (std::vector<std::string>{first, second}));
    held.back()();
    EXPECT_EQ(runsEnded, 2);
}

TEST_F(DesktopTrackerNotifierTest, ARecorderReleasedDuringLoadingEndsTheRunWithoutPostingOrRecording) {
    const std::string id = meetingSaying("Weekly sync", 0, {"budget"});
    meetings = 1;
    openStore();
    track("t1", "Budget", {"budget"}, base());
    // A handshake with the loader: `loading` tells the test that the loader has been entered,
    // `released` lets it continue. The mutex guards both flags.
    std::mutex mutex;
    std::condition_variable changed;
    bool loading = false;
    bool released = false;
    DesktopTrackerNotifier::Options options;
    // Runs on another thread: the test blocks below until `loading` is set without processing
    // events, which would deadlock if the loader needed the test's thread.
    options.loader = [&](const std::vector<DesktopTrackerNotifier::Session>& sessions) {
        {
            std::unique_lock lock(mutex);
            loading = true;
            changed.notify_all();
            // The predicate is checked before sleeping, so a release that comes first is not lost
            // and a spurious wake-up does not let the loader through.
            changed.wait(lock, [&] { return released; });
        }
        std::vector<ExploreMeeting> result;
        for (const auto& [directory, meeting] : sessions) {
            // The real transcript is loaded, so the mention is there to be found and only the
            // missing recorder can keep it from being posted.
            result.push_back(ExploreCorpusLoader::load(meeting, directory, false));
        }
        return result;
    };
    auto& tracker = notifier(std::move(options));
    tracker.check({id});
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return loading; });
    }
    // Must happen while the loader is held. Released earlier, the recorder would be gone before
    // loading; released later, the run might already have posted.
    store.reset();
    {
        std::lock_guard lock(mutex);
        released = true;
    }
    changed.notify_all();
    // Besides checking the outcome, this waits until the run is over, so the loader no longer uses
    // the local mutex and flags when the test returns.
    ASSERT_TRUE(processEventsUntil([&] { return runsEnded == 1; }));
    EXPECT_FALSE(tracker.isChecking());
    EXPECT_TRUE(posted.empty());
    EXPECT_TRUE(storedKeys().empty());
}

TEST_F(DesktopTrackerNotifierTest, ClicksOpenTheMeetingAtTheMentionAndWaitForTheRecorder) {
    const std::string id = meetingSaying("Weekly sync", 0, {"budget"});
    meetings = 1;
    openStore();
    std::vector<std::string> briefs;

    // user info | playback start expected (none: no playback), presented
    const struct {
        const char* name;
        QVariantMap userInfo;
        // Playback starts 2 s ahead of the mention but not below zero: 7.5 gives 5.5, while 1.0
        // gives 0 instead of -1.
        std::optional<double> playbackStart;
        bool presents;
    } cases[] = {
        {"mention 7.5 s in plays from 5.5 s", {{"meetingID", QString::fromStdString(id)}, {"sourceID", "microphone"}, {"offset", 7.5}}, 5.5, true},
        {"mention in the first 2 s plays from 0", {{"meetingID", QString::fromStdString(id)}, {"sourceID", "microphone"}, {"offset", 1.0}}, 0.0, true},
        {"an offset that is no number opens the review", {{"meetingID", QString::fromStdString(id)}, {"sourceID", "microphone"}, {"offset", "late"}}, std::nullopt, true},
        {"no meeting id is ignored", {{"sourceID", "microphone"}, {"offset", 7.5}}, std::nullopt, false},
        {"a brief reminder goes to the briefs", {{"briefEventIdentity", "event-1"}, {"meetingID", QString::fromStdString(id)}}, std::nullopt, false},
    };
    auto& tracker = notifier();
    // The last row also carries a meeting id. The brief identity takes precedence, so the click
    // lands here and the recorder is not presented.
    tracker.openBrief = [&](const std::string& identity) { briefs.push_back(identity); };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // A copy from before the click, so a row that must be ignored can be shown to leave the
        // request as it was.
        const auto before = store->playbackRequest();
        presented = 0;
        tracker.handleClick(row.userInfo);
        EXPECT_EQ(presented, row.presents ? 1 : 0);
        if (row.playbackStart) {
            ASSERT_TRUE(store->playbackRequest().has_value());
            EXPECT_EQ(store->playbackRequest()->meetingID, id);
            EXPECT_EQ(store->playbackRequest()->sourceID, "microphone");
            EXPECT_DOUBLE_EQ(store->playbackRequest()->start, *row.playbackStart);
        } else if (row.presents) {
            // The row order matters: the preceding row left a playback request behind, so its
            // absence here shows that opening the review clears it.
            EXPECT_FALSE(store->playbackRequest()) << "the review opens without playback";
        } else {
            EXPECT_EQ(store->playbackRequest(), before);
        }
    }
    EXPECT_EQ(briefs, std::vector<std::string>{"event-1"});

    // Before the recorder exists the click is kept; attaching replays it.
    DesktopTrackerNotifier early(nullptr, {});
    // This notifier has no recorder yet. The click at 12.0 is replayed on attach and plays from 12
    // - 2 = 10 s; the second attach must find nothing left to replay.
    early.handleClick({{"meetingID", QString::fromStdString(id)}, {"sourceID", "microphone"}, {"offset", 12.0}});
    int shown = 0;
    early.attach(store.get(), [&] { ++shown; });
    EXPECT_EQ(shown, 1);
    ASSERT_TRUE(store->playbackRequest().has_value());
    EXPECT_DOUBLE_EQ(store->playbackRequest()->start, 10.0);
    early.attach(store.get(), [&] { ++shown; });
    EXPECT_EQ(shown, 1) << "replayed once";
}

TEST_F(DesktopTrackerNotifierTest, DisabledUnderTestsItNeitherChecksNorRoutes) {
    const std::string id = meetingSaying("Weekly sync", 0, {"budget"});
    meetings = 1;
    openStore();
    track("t1", "Budget", {"budget"}, base());
    DesktopTrackerNotifier::Options options;
    // Tracker, mention and click are all valid and would have an effect in the tests above, so
    // this flag alone must keep everything quiet.
    options.isEnabled = false;
    auto& tracker = notifier(std::move(options));
    tracker.check({id});
    tracker.handleClick({{"meetingID", QString::fromStdString(id)}, {"sourceID", "microphone"}, {"offset", 7.5}});
    EXPECT_FALSE(tracker.isChecking());
    EXPECT_EQ(presented, 0);
    EXPECT_TRUE(storedKeys().empty());
}

} // namespace
} // namespace mirvak
