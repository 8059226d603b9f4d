// The model's requests over a scripted build service whose builds end when
// the test says so.
#include "Mirvak/explore/ExploreModel.h"
#include "MirvakCore/explore/ExploreUserStore.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>

namespace mirvak {
namespace {

using test::TemporaryFolder;

// Tests how the model requests, joins, cancels and shows builds. load calls the scripted build
// before it returns, the test later settles that build's promise, and the model takes the result
// up on the GUI thread, which needs the event loop to run. Only build is scripted; reports, rhythm
// and the rediscover inputs go through the real service code. Builds are addressed by the order in
// which they were requested, counted over the whole test, and one left unsettled would block the
// model's worker at teardown.
class ScriptedService : public ExploreService {
public:
    // What one call to build was given, with the promise behind the future it returned. The stop
    // token is kept so that a test can see whether the model cancelled this build.
    struct Build {
        std::size_t sessions = 0;
        ExploreService::Listing entries;
        std::stop_token stop;
        std::promise<std::shared_ptr<const ExploreSnapshot>> result;
    };

    std::future<std::shared_ptr<const ExploreSnapshot>> build(Listing entries, Names, Date now, ZonedCalendar,
                                                              std::stop_token stop) override {
        // builds and builtAt grow together, so one index serves both. A null listing is recorded
        // as 0 sessions.
        auto& made = builds.emplace_back(std::make_unique<Build>());
        made->sessions = entries ? entries->size() : 0;
        made->entries = entries;
        made->stop = stop;
        builtAt.push_back(now);
        return made->result.get_future();
    }

    // Stamps the snapshot with the time recorded for this build, read only now. A test may
    // therefore change builtAt between the request and this call to tell two snapshots apart.
    void succeed(std::size_t index) {
        auto snapshot = std::make_shared<ExploreSnapshot>();
        snapshot->builtAt = builtAt.at(index);
        builds.at(index)->result.set_value(snapshot);
    }
    void fail(std::size_t index, std::exception_ptr error) { builds.at(index)->result.set_exception(error); }

    std::vector<std::unique_ptr<Build>> builds;
    std::vector<Date> builtAt;
};

// A model over the scripted service, a clock the test can set, and counters for what the model
// announces.
class ExploreModelLoads : public ::testing::Test {
protected:
    // The model gets the time through the lambda, so assigning clock changes the time later builds
    // are given. The service is shared so that the test can settle builds the model is waiting
    // for.
    ExploreModelLoads()
        : service(std::make_shared<ScriptedService>()),
          model(
              std::make_shared<UserDefaults>(folder.path() / "defaults.json"), ExploreClipPlayer::Services{},
              service, [this] { return clock; }, ExploreService::Names{"ana"}) {
        QObject::connect(&model, &ExploreModel::changed, [this] {
            ++changes;
            // Compares pointers, so a new snapshot counts even if its content equals the last.
            // changes counts notices of every kind, snapshotsSet only those that came with another
            // snapshot.
            if (model.snapshot() != lastSnapshot) {
                lastSnapshot = model.snapshot();
                ++snapshotsSet;
            }
        });
    }

    // Runs queued GUI-thread work until `done`; false when it never is.
    static bool settle(const std::function<bool()>& done) {
        // Ten seconds is a limit for a broken run, not a delay: the loop ends as soon as done()
        // holds, and a condition that already holds runs no events at all.
        QDeadlineTimer deadline(10000);
        while (!done()) {
            if (deadline.hasExpired()) {
                return false;
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        return true;
    }

    // folder, service and clock are declared before the model that uses them, so they are still
    // there while the model is destroyed.
    TemporaryFolder folder;
    std::shared_ptr<ScriptedService> service;
    Date clock{1780000000};
    ExploreModel model;
    int changes = 0;
    int snapshotsSet = 0;
    std::shared_ptr<const ExploreSnapshot> lastSnapshot;
};

TEST_F(ExploreModelLoads, TheSameKeyJoinsTheBuildInFlight) {
    model.load({}, "A");
    // The same key while its build is open: the model waits for that build and does not start a
    // second one.
    model.load({}, "A");
    ASSERT_EQ(service->builds.size(), 1u);
    EXPECT_TRUE(model.isLoading());
    service->succeed(0);
    ASSERT_TRUE(settle([&] { return !model.isLoading(); }));
    EXPECT_EQ(snapshotsSet, 1);
    EXPECT_EQ(model.snapshot()->builtAt, clock) << "an empty archive still gives a snapshot";
    model.load({}, "A");
    EXPECT_EQ(service->builds.size(), 1u) << "the key on show costs nothing";
    // The joined call and the repeated one after loading add no notice, so the three come from a
    // single build.
    EXPECT_EQ(changes, 3) << "loading, the snapshot, loaded";
}

TEST_F(ExploreModelLoads, TheListingIsHandedToTheBuildAsItIs) {
    auto listing = std::make_shared<std::vector<ArchiveEntry>>();
    for (int index = 0; index < 3; ++index) {
        Meeting meeting("Sync " + std::to_string(index), 0, {{"mic", "Desk", "microphone"}}, "mic");
        listing->emplace_back(folder.path() / std::to_string(index), std::move(meeting));
    }
    const ExploreService::Listing shared = listing;
    model.load(shared, "A");
    ASSERT_EQ(service->builds.size(), 1u);
    // Both sides are shared pointers, so equality means the same vector object, not equal entries.
    EXPECT_EQ(service->builds[0]->entries, shared) << "the recorder's listing, not a copy made on the GUI thread";
    EXPECT_EQ(service->builds[0]->sessions, 3u);
    // The scripted build ends only when told: left open, the model's worker
    // would wait on it while the test tears the model down.
    service->succeed(0);
    ASSERT_TRUE(settle([&] { return !model.isLoading(); }));
}

TEST_F(ExploreModelLoads, AnotherKeyCancelsTheBuildAndItsLateResultIsDropped) {
    model.load({}, "A");
    model.load({}, "B");
    ASSERT_EQ(service->builds.size(), 2u);
    // A new key asks the old build to stop, but a build may finish all the same, which is why its
    // result must also be ignored.
    EXPECT_TRUE(service->builds[0]->stop.stop_requested());
    EXPECT_FALSE(service->builds[1]->stop.stop_requested());
    clock = Date{1780000100};
    service->succeed(0);
    // build recorded both times before the clock moved. Without this line the two snapshots would
    // carry 1780000000 alike and the check below could not tell B's from A's.
    service->builtAt[1] = clock;
    service->succeed(1);
    ASSERT_TRUE(settle([&] { return !model.isLoading(); }));
    EXPECT_EQ(snapshotsSet, 1);
    EXPECT_EQ(model.snapshot()->builtAt, clock) << "B's snapshot, not A's";
}

TEST_F(ExploreModelLoads, AFailureKeepsTheSnapshotAndARetryClearsTheProblem) {
    model.load({}, "A");
    service->succeed(0);
    ASSERT_TRUE(settle([&] { return !model.isLoading(); }));
    const auto shown = model.snapshot();

    model.load({}, "B");
    // Index 1: builds are counted over the whole test, and A was 0.
    service->fail(1, std::make_exception_ptr(Error("The disk is gone.")));
    ASSERT_TRUE(settle([&] { return !model.isLoading(); }));
    EXPECT_EQ(model.problem(), "Explore could not read the archive: The disk is gone.");
    EXPECT_EQ(model.snapshot(), shown);

    // The key equals the last one asked for, but it has no snapshot on show, so it must not be
    // treated like a key that loaded.
    model.load({}, "B");
    ASSERT_EQ(service->builds.size(), 3u) << "the failed key builds again";
    service->succeed(2);
    ASSERT_TRUE(settle([&] { return !model.isLoading(); }));
    EXPECT_EQ(model.problem(), std::nullopt);
    // A pointer comparison: the clock has not moved, so both snapshots carry the same time and
    // only their identity differs.
    EXPECT_NE(model.snapshot(), shown);
}

TEST_F(ExploreModelLoads, ReportsAndRhythmWithoutASnapshotAreEmpty) {
    bool reported = false;
    // Nothing was loaded, so there is no snapshot to work on. The answer comes inside the call
    // itself, as the check below without settle shows.
    model.reports({ExploreTracker("t1", "Budget", {"budget"}, 0, clock, std::nullopt, std::nullopt)},
                  [&](std::vector<ExploreTrackerReport> reports) {
                      reported = true;
                      EXPECT_TRUE(reports.empty());
                  });
    EXPECT_TRUE(reported);
    bool rhythmDone = false;
    model.rhythm(ExploreRhythm::Scope::week, [&](std::optional<ExploreRhythm> rhythm) {
        rhythmDone = true;
        EXPECT_FALSE(rhythm);
    });
    EXPECT_TRUE(rhythmDone);
}

TEST_F(ExploreModelLoads, ReportsAndRhythmComeBackOnTheGuiThreadOverTheSnapshot) {
    model.load({}, "A");
    service->succeed(0);
    ASSERT_TRUE(settle([&] { return !model.isLoading(); }));

    std::optional<std::vector<std::string>> reported;
    // Three trackers over one snapshot: the reports must come back in the order of the trackers,
    // whatever order the work is done in.
    model.reports({ExploreTracker("t1", "Budget", {"budget"}, 0, clock, std::nullopt, std::nullopt),
                   ExploreTracker("t2", "Hiring", {"hiring"}, 1, clock, std::nullopt, std::nullopt),
                   ExploreTracker("t3", "Roadmap", {"roadmap"}, 2, clock, std::nullopt, std::nullopt)},
                  [&](std::vector<ExploreTrackerReport> reports) {
                      reported.emplace();
                      for (const ExploreTrackerReport& report : reports) {
                          reported->push_back(report.tracker.id);
                      }
                  });
    ASSERT_TRUE(settle([&] { return reported.has_value(); }));
    EXPECT_EQ(*reported, (std::vector<std::string>{"t1", "t2", "t3"}));

    // The outer optional says whether the callback ran, the inner one whether it brought a rhythm.
    std::optional<std::optional<ExploreRhythm>> rhythm;
    model.rhythm(ExploreRhythm::Scope::month, [&](std::optional<ExploreRhythm> result) { rhythm = std::move(result); });
    ASSERT_TRUE(settle([&] { return rhythm.has_value(); }));
    ASSERT_TRUE(rhythm->has_value());
    EXPECT_EQ((*rhythm)->scope, ExploreRhythm::Scope::month);
}

TEST_F(ExploreModelLoads, RediscoverInputsArePreparedOncePerSnapshotAndLetGoWithIt) {
    ExploreMeeting meeting;
    meeting.id = "M1";
    meeting.title = "Weekly sync";
    meeting.startedAt = Date{1779000000};
    meeting.utterances = {{"u1", "microphone", 60, 64, "We ship on Friday.", "Ana", false}};
    meeting.moments = {MomentMarker{"mark-1", 60, "Ship date", ""}};
    auto snapshot = std::make_shared<ExploreSnapshot>();
    // Built by hand, so the model does not own this snapshot. The marked moment yields the one
    // candidate, keyed by meeting and marker as moment:M1/mark-1.
    snapshot->corpus = ExploreCorpus::of({ExploreMeeting::make(meeting)}, {});
    const std::shared_ptr<const ExploreSnapshot> shared = snapshot;

    std::shared_ptr<const Rediscover::Prepared> first;
    bool answered = false;
    model.rediscoverInputs(shared, [&](std::shared_ptr<const Rediscover::Prepared> inputs) {
        first = std::move(inputs);
        answered = true;
    });
    EXPECT_FALSE(answered) << "prepared on the build service, answered on the GUI thread";
    ASSERT_TRUE(settle([&] { return answered; }));
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->candidates.size(), 1u);
    EXPECT_EQ(first->candidates.front().key, "moment:M1/mark-1");

    // The same snapshot again: the kept inputs, at once.
    std::shared_ptr<const Rediscover::Prepared> again;
    // No settle follows: for kept inputs the callback must run before the call returns.
    model.rediscoverInputs(shared, [&](std::shared_ptr<const Rediscover::Prepared> inputs) { again = inputs; });
    EXPECT_EQ(again, first);

    // Another snapshot is prepared anew; none for no snapshot.
    auto other = std::make_shared<ExploreSnapshot>(*snapshot);
    std::shared_ptr<const Rediscover::Prepared> third;
    answered = false;
    model.rediscoverInputs(other, [&](std::shared_ptr<const Rediscover::Prepared> inputs) {
        third = std::move(inputs);
        answered = true;
    });
    ASSERT_TRUE(settle([&] { return answered; }));
    EXPECT_NE(third, first);
    bool none = false;
    model.rediscoverInputs(nullptr, [&](std::shared_ptr<const Rediscover::Prepared> inputs) { none = !inputs; });
    EXPECT_TRUE(none);

    // A new snapshot of the model lets the kept inputs go.
    const std::weak_ptr<const Rediscover::Prepared> kept = third;
    // Gives up the test's own reference. From here on the weak pointer expires when the model lets
    // go, which is awaited because it may come after loading has ended.
    third.reset();
    model.load({}, "A");
    service->succeed(0);
    ASSERT_TRUE(settle([&] { return !model.isLoading(); }));
    ASSERT_TRUE(settle([&] { return kept.expired(); }));
}

TEST(ExploreModelKey, MidnightChangesTheKey) {
    const ZonedCalendar calendar = ZonedCalendar::current();
    // One minute before the end of the local day, counting 86400 s from its start. Adding 30 s
    // gives 23:59:30, still the same day and key; adding 120 s gives 00:01 of the next.
    const Date evening = Date{calendar.startOfDay(Date{1780000000}).value().secondsSince1970 + 86400 - 60};
    const std::string before = ExploreModel::loadKey(3, 7, 12, evening, calendar);
    // rfind with position 0 tests for a prefix: the three numbers lead the key, and the part after
    // them, which depends on the day, is left open.
    EXPECT_EQ(before.rfind("3:7:12:", 0), 0u) << before;
    EXPECT_EQ(ExploreModel::loadKey(3, 7, 12, Date{evening.secondsSince1970 + 30}, calendar), before);
    EXPECT_NE(ExploreModel::loadKey(3, 7, 12, Date{evening.secondsSince1970 + 120}, calendar), before);
}

} // namespace
} // namespace mirvak
