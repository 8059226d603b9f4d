/*
 * Exercises the coordinator that keeps a desktop search index in step with the meeting library,
 * from its settings and debounce to its status and problem text. Most tests use a fixture that
 * joins the coordinator to the real indexer over an index that discards its input, with a log,
 * optional scripts and a hand-moved clock. The order is to script the indexer, connect, settle,
 * act and settle again, because operations run on the indexer's thread and their results come back
 * through the GUI thread's events. Reading the status or problem before settling would race with
 * that work.
 */
#include "Mirvak/search/DesktopSearchCoordinator.h"

#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "MirvakCore/surfaces/DesktopSearchIndexer.h"
#include "tests/support/FileContents.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/qt/ProcessEvents.h"

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace mirvak {
namespace {

using namespace std::chrono_literals;
using test::processEventsUntil;
using test::TemporaryFolder;

// Pads the number to twelve digits so that the last group keeps a UUID's length: 1 gives
// 7A1D2C3B-0000-4A5B-9C8D-000000000001.
std::string uuid(int n) { return fmt::format("7A1D2C3B-0000-4A5B-9C8D-{:012d}", n); }

// Takes each call without storing or failing, so the counts in these tests come from the indexer's
// own cache and not from an index.
class AcceptingIndex final : public DesktopSearchIndexing {
public:
    void index(const std::vector<DesktopSearchRecord>&) override {}
    void deleteIdentifiers(const std::vector<std::string>&) override {}
    void deleteAll(const std::string&) override {}
};

// The real indexer over an index that takes everything, with each
// operation logged and, where a case says so, replaced by its script. The
// scripts run on the indexer's thread.
class ScriptedIndexer final : public DesktopSearchIndexer {
public:
    // The locale and time zone are fixed so that the machine's own settings do not enter into the
    // results.
    explicit ScriptedIndexer(std::filesystem::path cacheFile)
        : DesktopSearchIndexer(std::make_shared<AcceptingIndex>(), std::move(cacheFile), "en_US", "UTC") {}

    DesktopSearchIndexRun synchronize(const std::vector<DesktopSearchIndexEntry>& entries, bool includeTranscript, Date now,
                                  std::stop_token stop) override {
        // Logged before the script runs, so a run that throws or blocks still appears in the
        // calls. Three meetings give "synchronize 3 with transcript".
        log(fmt::format("synchronize {} {}", entries.size(), includeTranscript ? "with transcript" : "without"));
        if (onSynchronize) {
            // The script takes the place of the real run, so the cache file changes only if the
            // script saves it.
            return onSynchronize(stop);
        }
        return DesktopSearchIndexer::synchronize(entries, includeTranscript, now, stop);
    }
    void removeAll() override {
        log("removeAll");
        // Unlike the script of a run, this one comes before the real removal. A script that
        // returns lets the removal go ahead; one that throws prevents it.
        if (onRemoveAll) {
            onRemoveAll();
        }
        DesktopSearchIndexer::removeAll();
    }
    void remove(const std::vector<std::string>& meetingIDs) override {
        // Logs the first identifier only, and throws on an empty list.
        log("remove " + meetingIDs.at(0));
        DesktopSearchIndexer::remove(meetingIDs);
    }

    // Returns a copy made under the lock, since the indexer's thread may be adding to the log
    // meanwhile.
    std::vector<std::string> calls() {
        std::lock_guard lock(mutex_);
        return calls_;
    }

    // The mutex guards only the log. Set the scripts before the operation that uses them is
    // queued.
    std::function<DesktopSearchIndexRun(std::stop_token)> onSynchronize;
    std::function<void()> onRemoveAll;

private:
    void log(std::string call) {
        std::lock_guard lock(mutex_);
        calls_.push_back(std::move(call));
    }

    std::mutex mutex_;
    std::vector<std::string> calls_;
};

// A debounce on the test's own clock: `advance` moves the clock and fires
// the wait once its deadline is reached.
class ManualDebounce final : public DesktopSearchDebounce {
public:
    // Keeps a reference to the fixture's clock, so the clock must outlive the debounce.
    explicit ManualDebounce(std::chrono::milliseconds& now) : now_(now) {}
    // Starting again replaces both the deadline and the callback, so only the latest wait can
    // fire.
    void start(std::chrono::milliseconds delay, std::function<void()> fire) override {
        deadline_ = now_ + delay;
        fire_ = std::move(fire);
    }
    void cancel() override { fire_ = nullptr; }
    void advance(std::chrono::milliseconds step) {
        now_ += step;
        if (fire_ && now_ >= deadline_) {
            // The callback is taken out and cleared before it is called, so it may start a new
            // wait without that wait being wiped afterwards. It also means that one large step
            // fires at most once.
            auto fire = std::move(fire_);
            fire_ = nullptr;
            fire();
        }
    }

private:
    std::chrono::milliseconds& now_;
    std::chrono::milliseconds deadline_{0};
    std::function<void()> fire_;
};

// A library of finished meetings without documents, a settings file and a
// coordinator over the scripted indexer.
class CoordinatorFixture {
    // First, so that it goes last: the indexer's thread writes its cache
    // file into it until the coordinator and the indexer are gone.
    TemporaryFolder folder_;

public:
    // `settings`: the defaults file's JSON text.
    explicit CoordinatorFixture(const std::string& settings = "{}", int meetings = 3) {
        // Written before the defaults object is made from this file, so that the stored settings
        // are there when the coordinator asks for them.
        test::writeFile(settingsFile(), settings);
        for (int n = 0; n < meetings; ++n) {
            // Starts from a real meeting's JSON and overrides the identifier and state, so that
            // tests can name meeting n as uuid(n).
            nlohmann::json manifest = Meeting("Meeting " + std::to_string(n), 0, {}).toJSON();
            manifest["id"] = uuid(n);
            manifest["state"] = "finalized";
            const auto directory = folder_.path() / "Library" / std::to_string(n);
            std::filesystem::create_directories(directory);
            entries.emplace_back(directory, Meeting::fromJSON(manifest));
        }
        defaults = std::make_shared<UserDefaults>(settingsFile());
        indexer = std::make_shared<ScriptedIndexer>(folder_.path() / "spotlight-index.json");
        auto timer = std::make_unique<ManualDebounce>(now);
        // The raw pointer is taken before ownership moves into the coordinator; it is valid only
        // as long as the coordinator lives.
        debounce = timer.get();
        coordinator = std::make_unique<DesktopSearchCoordinator>(indexer, defaults, 2000ms, std::move(timer));
        // Records the indexed count at each change signal, which lets a test see counts that last
        // only between two operations.
        QObject::connect(coordinator.get(), &DesktopSearchCoordinator::changed, [this] {
            statuses.push_back(coordinator->status().indexedCount);
        });
    }

    std::filesystem::path settingsFile() const { return folder_.path() / "defaults.json"; }
    std::filesystem::path cacheFile() const { return folder_.path() / "spotlight-index.json"; }

    void connect() {
        // The coordinator gets a function and not a list, so each call of it copies the entries as
        // they are then.
        coordinator->connect([this] { return entries; });
    }
    // Serves the GUI thread until the queued operations have all come back.
    bool settle() {
        // False means that the wait ran out with work still queued, which is why callers assert
        // the result.
        return processEventsUntil([this] { return !coordinator->hasPendingWork(); });
    }

    // Declared before the coordinator, and so destroyed after it, because the debounce the
    // coordinator owns refers to this clock.
    std::chrono::milliseconds now{0};
    std::vector<ArchiveEntry> entries;
    std::shared_ptr<UserDefaults> defaults;
    std::shared_ptr<ScriptedIndexer> indexer;
    ManualDebounce* debounce = nullptr;
    std::unique_ptr<DesktopSearchCoordinator> coordinator;
    std::vector<std::int64_t> statuses;
};

TEST(DesktopSearchCoordinatorTest, FiveChangesHalfASecondApartMakeOneRefreshTwoSecondsAfterTheLast) {
    CoordinatorFixture fixture(R"({"spotlight.enabled": true})");
    fixture.connect();
    ASSERT_TRUE(fixture.settle());
    EXPECT_EQ(fixture.coordinator->status().indexedCount, 3);

    // The changes come at 0, 0.5, 1, 1.5 and 2 s, and each one restarts the wait. The deadline
    // ends at 2 + 2 = 4 s, while the loop leaves the clock at 2.5 s.
    for (int change = 0; change < 5; ++change) {
        fixture.coordinator->scheduleRefresh();
        fixture.debounce->advance(500ms);
    }
    // The last change was at 2.0 s; 3.9 s passes nothing.
    fixture.debounce->advance(1400ms);
    QCoreApplication::processEvents();
    // The one call is the run made by connecting.
    EXPECT_EQ(fixture.indexer->calls().size(), 1u);
    // Reaches 4.0 s exactly, and a deadline that is just reached already fires.
    fixture.debounce->advance(100ms);
    ASSERT_TRUE(fixture.settle());
    // A long further step shows that no other refresh is waiting behind the first.
    fixture.debounce->advance(10s);
    QCoreApplication::processEvents();
    EXPECT_EQ(fixture.indexer->calls(),
              (std::vector<std::string>{"synchronize 3 with transcript", "synchronize 3 with transcript"}));
}

TEST(DesktopSearchCoordinatorTest, OffAtStartConnectingOnlyReloadsTheStatus) {
    CoordinatorFixture fixture;
    // The file lists two items while the library has three meetings, so a count of 2 can only come
    // from the cache. It is written before connecting, which is when the status is loaded.
    test::writeFile(fixture.cacheFile(),
                    R"({"version": 1, "lastIndexedAt": "2026-03-01T09:30:00Z", "items": {"a": {"signature": "s",)"
                    R"( "fingerprint": "f"}, "b": {"signature": "s", "fingerprint": "f"}}})");
    EXPECT_FALSE(fixture.coordinator->isEnabled());
    fixture.connect();
    fixture.connect(); // only the first counts
    ASSERT_TRUE(fixture.settle());
    EXPECT_EQ(fixture.coordinator->status().indexedCount, 2);
    EXPECT_EQ(fixture.coordinator->status().lastIndexedAt, Date::parseISO8601("2026-03-01T09:30:00Z"));
    // Archive changes do nothing while off.
    fixture.coordinator->scheduleRefresh();
    fixture.debounce->advance(5s);
    QCoreApplication::processEvents();
    // Reading the status goes through none of the logged operations, so the log stays empty.
    EXPECT_TRUE(fixture.indexer->calls().empty());
}

TEST(DesktopSearchCoordinatorTest, ReadsBothSettingsWithTheirDefaults) {
    // Columns: case name, the stored settings, enabled, transcript included.
    struct Case {
        const char* name;
        nlohmann::json settings;
        bool enabled;
        bool includesTranscript;
    };
    // A value of the wrong type counts as not stored: the text "no" and the number 0 both leave
    // the transcript included, and the text "yes" leaves indexing off.
    const Case cases[] = {
        {"nothing stored", nlohmann::json::object(), false, true},
        {"both stored", {{"spotlight.enabled", true}, {"spotlight.includeTranscript", false}}, true, false},
        {"transcript stored as text", {{"spotlight.includeTranscript", "no"}}, false, true},
        {"enabled stored as text", {{"spotlight.enabled", "yes"}}, false, true},
        {"transcript stored as a number", {{"spotlight.includeTranscript", 0}}, false, true},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        CoordinatorFixture fixture(item.settings.dump());
        EXPECT_EQ(fixture.coordinator->isEnabled(), item.enabled);
        EXPECT_EQ(fixture.coordinator->includesTranscript(), item.includesTranscript);
    }
}

TEST(DesktopSearchCoordinatorTest, ASwitchSetToItsValueWritesAndRunsNothing) {
    CoordinatorFixture fixture(R"({"spotlight.includeTranscript": true})");
    fixture.connect();
    ASSERT_TRUE(fixture.settle());
    // The enabled setting is absent from the file, and its default is already false. Comparing the
    // whole text shows that setting it to false does not add the key.
    const std::string before = test::readFile(fixture.settingsFile());
    int changes = 0;
    QObject::connect(fixture.coordinator.get(), &DesktopSearchCoordinator::changed, [&] { ++changes; });
    fixture.coordinator->setEnabled(false);
    fixture.coordinator->setIncludesTranscript(true);
    QCoreApplication::processEvents();
    EXPECT_EQ(test::readFile(fixture.settingsFile()), before);
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(fixture.indexer->calls().empty());

    // A real change is stored; with indexing off it runs nothing either.
    fixture.coordinator->setIncludesTranscript(false);
    EXPECT_EQ(fixture.defaults->boolean("spotlight.includeTranscript"), false);
    QCoreApplication::processEvents();
    EXPECT_TRUE(fixture.indexer->calls().empty());
}

TEST(DesktopSearchCoordinatorTest, SwitchingOffMidRunRemovesEverythingWithoutAProblem) {
    CoordinatorFixture fixture(R"({"spotlight.enabled": true})");
    // The first run indexes for real; the second waits until it is stopped.
    std::atomic<int> runs = 0;
    // Runs on the indexer's thread while the test reads the counter, hence the atomic. Saving the
    // cache by hand stands in for the real run, and its two items give the count of 2 expected
    // after connecting.
    fixture.indexer->onSynchronize = [&](std::stop_token stop) -> DesktopSearchIndexRun {
        if (++runs == 1) {
            DesktopSearchIndexCache cache;
            cache.lastIndexedAt = Date::now();
            cache.items = {{uuid(0), {"s", "f"}}, {uuid(1), {"s", "f"}}};
            fixture.indexer->saveCache(cache);
            return {};
        }
        std::mutex mutex;
        std::condition_variable stopped;
        std::stop_callback wake(stop, [&] { stopped.notify_all(); });
        std::unique_lock lock(mutex);
        stopped.wait(lock, [&] { return stop.stop_requested(); });
        // Ends the run as cancelled, which must not show up as a problem text.
        throw CancellationError();
    };
    fixture.connect();
    ASSERT_TRUE(fixture.settle());
    EXPECT_EQ(fixture.coordinator->status().indexedCount, 2);
    fixture.coordinator->scheduleRefresh();
    fixture.debounce->advance(2s);
    // Waits until the second run is really under way; otherwise switching off could come before it
    // and the test would not cover a running operation.
    ASSERT_TRUE(processEventsUntil([&] { return runs == 2; }));
    EXPECT_TRUE(fixture.coordinator->isIndexing());

    fixture.coordinator->setEnabled(false);
    EXPECT_EQ(fixture.defaults->boolean("spotlight.enabled"), false);
    ASSERT_TRUE(fixture.settle());
    // The removal comes after the stopped run. With the empty status and the deleted cache file
    // below, it shows that nothing of the earlier index is kept.
    EXPECT_EQ(fixture.indexer->calls(), (std::vector<std::string>{"synchronize 3 with transcript",
                                                                  "synchronize 3 with transcript", "removeAll"}));
    EXPECT_EQ(fixture.coordinator->status(), DesktopSearchIndexStatus{});
    EXPECT_EQ(fixture.coordinator->problem(), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(fixture.cacheFile()));
}

TEST(DesktopSearchCoordinatorTest, RebuildClearsThenIndexesEveryMeeting) {
    CoordinatorFixture off;
    off.connect();
    off.coordinator->rebuild();
    ASSERT_TRUE(off.settle());
    EXPECT_TRUE(off.indexer->calls().empty()) << "rebuilding while off does nothing";

    CoordinatorFixture fixture(R"({"spotlight.enabled": true})");
    fixture.connect();
    ASSERT_TRUE(fixture.settle());
    // Drops the counts from connecting, so that the first and last entries belong to the rebuild.
    fixture.statuses.clear();
    fixture.coordinator->rebuild();
    ASSERT_TRUE(fixture.settle());
    // The first call is from connecting; the rebuild adds the removal and then a full run.
    EXPECT_EQ(fixture.indexer->calls(), (std::vector<std::string>{"synchronize 3 with transcript", "removeAll",
                                                                  "synchronize 3 with transcript"}));
    // The count the settings showed: none after the clear, then all.
    ASSERT_FALSE(fixture.statuses.empty());
    EXPECT_EQ(fixture.statuses.front(), 0);
    EXPECT_EQ(fixture.statuses.back(), 3);
}

TEST(DesktopSearchCoordinatorTest, EachFailureBecomesItsProblemText) {
    // Columns: case name, what fails (set on the fixture), what the user
    // does, the problem text afterwards.
    struct Case {
        const char* name;
        std::function<void(CoordinatorFixture&)> script;
        std::function<void(DesktopSearchCoordinator&)> action;
        std::optional<std::string> problem;
    };
    // Fails every run, so the one that connecting starts is enough and the case needs no user
    // action.
    const auto failingRun = [](CoordinatorFixture& fixture) {
        fixture.indexer->onSynchronize = [](std::stop_token) -> DesktopSearchIndexRun {
            throw Error("The disk is full");
        };
    };
    // Throws before the real removal, so the cache stays as it was.
    const auto failingRemoval = [](CoordinatorFixture& fixture) {
        fixture.indexer->onRemoveAll = [] { throw Error("The database is locked"); };
    };
    // The last two cases differ in the run that follows the failed clear: a cancelled run leaves
    // the clear's text standing, while a successful one takes it away.
    const Case cases[] = {
        {"a run fails", failingRun, [](DesktopSearchCoordinator&) {},
         "Desktop search indexing failed: The disk is full. Your recordings are unaffected."},
        {"a run with one read problem",
         [](CoordinatorFixture& fixture) {
             fixture.indexer->onSynchronize = [](std::stop_token) {
                 // The fourth field holds the read problems. A single one is shown as it is; with
                 // two, the first is shown and the rest are counted, 2 - 1 = 1 more.
                 return DesktopSearchIndexRun{{}, {}, 0, {"The summary of \u201cA\u201d could not be read: bad"}};
             };
         },
         [](DesktopSearchCoordinator&) {}, "The summary of \u201cA\u201d could not be read: bad"},
        {"a run with two read problems",
         [](CoordinatorFixture& fixture) {
             fixture.indexer->onSynchronize = [](std::stop_token) {
                 return DesktopSearchIndexRun{{}, {}, 0, {"First problem", "Second problem"}};
             };
         },
         [](DesktopSearchCoordinator&) {}, "First problem (1 more meetings were indexed without some text.)"},
        {"removing everything fails", failingRemoval,
         [](DesktopSearchCoordinator& coordinator) { coordinator.setEnabled(false); },
         "Mirvak\u2019s desktop search items could not be removed: The database is locked"},
        {"the rebuild's clear fails and its run fails too",
         [&](CoordinatorFixture& fixture) {
             failingRemoval(fixture);
             // The counter is held by pointer because a lambda that is not mutable cannot change
             // its own captured copy. Call 1 is the run from connecting and must succeed; call 2
             // is the rebuild's.
             fixture.indexer->onSynchronize = [calls = std::make_shared<int>(0)](std::stop_token) -> DesktopSearchIndexRun {
                 if (++*calls == 1) {
                     return {};
                 }
                 throw CancellationError();
             };
         },
         [](DesktopSearchCoordinator& coordinator) { coordinator.rebuild(); },
         "The desktop search index could not be cleared: The database is locked"},
        {"the rebuild's clear fails and its run replaces the text", failingRemoval,
         [](DesktopSearchCoordinator& coordinator) { coordinator.rebuild(); }, std::nullopt},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        CoordinatorFixture fixture(R"({"spotlight.enabled": true})");
        item.script(fixture);
        fixture.connect();
        // Lets the run from connecting finish first, so that the action starts from a known state
        // and its problem text is the last one set.
        ASSERT_TRUE(fixture.settle());
        item.action(*fixture.coordinator);
        ASSERT_TRUE(fixture.settle());
        EXPECT_EQ(fixture.coordinator->problem(), item.problem) << fixture.coordinator->problem().value_or("(none)");
        EXPECT_FALSE(fixture.coordinator->isIndexing());
    }
}

TEST(DesktopSearchCoordinatorTest, WithoutAnIndexerNothingRunsButSettingsAreStored) {
    TemporaryFolder folder;
    auto defaults = std::make_shared<UserDefaults>(folder.path() / "defaults.json");
    // This constructor takes the library's path and an index, and the null index leaves the
    // coordinator without an indexer.
    DesktopSearchCoordinator coordinator(folder.path() / "Library", nullptr, defaults);
    EXPECT_FALSE(coordinator.hasIndexer());
    coordinator.connect([] { return std::vector<ArchiveEntry>(); });
    coordinator.setEnabled(true);
    coordinator.rebuild();
    coordinator.scheduleRefresh();
    QCoreApplication::processEvents();
    // The switch is still written to the defaults, although nothing can act on it here.
    EXPECT_EQ(defaults->boolean("spotlight.enabled"), true);
    EXPECT_FALSE(coordinator.isIndexing());
    EXPECT_EQ(coordinator.status(), DesktopSearchIndexStatus{});
    EXPECT_FALSE(std::filesystem::exists(Archive::supportRoot(folder.path() / "Library") / "spotlight-index.json"));
}

TEST(DesktopSearchCoordinatorTest, TheTestRunModeMakesNoIndex) {
    TemporaryFolder folder;
    const char* saved = std::getenv("MIRVAK_RUNNING_TESTS");
    ::setenv("MIRVAK_RUNNING_TESTS", "1", 1);
    EXPECT_EQ(DesktopSearchCoordinator::makeIndex(folder.path()), nullptr);
    ::setenv("MIRVAK_RUNNING_TESTS", "0", 1);
    // The variable's value matters and not just its presence: "0" allows the index.
    EXPECT_NE(DesktopSearchCoordinator::makeIndex(folder.path()), nullptr);
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "DesktopSearch" / "local.mirvak.recorder.meetings.sqlite"));
    // A folder that cannot be made: no index, no failure.
    test::writeFile(folder.path() / "blocked", "");
    // The path is a regular file, so no directory can be made below it, whatever the user's
    // permissions.
    EXPECT_EQ(DesktopSearchCoordinator::makeIndex(folder.path() / "blocked"), nullptr);
    if (saved != nullptr) {
        ::setenv("MIRVAK_RUNNING_TESTS", saved, 1);
    } else {
        ::unsetenv("MIRVAK_RUNNING_TESTS");
    }
}

TEST(DesktopSearchCoordinatorTest, RemovingAMeetingIgnoresItsFailure) {
    CoordinatorFixture fixture(R"({"spotlight.enabled": true})");
    fixture.connect();
    ASSERT_TRUE(fixture.settle());
    fixture.coordinator->removeMeeting(uuid(1));
    ASSERT_TRUE(fixture.settle());
    // Connecting indexed three meetings, so removing one leaves 2. The last logged call is the
    // removal, so no new run was needed to correct the count.
    EXPECT_EQ(fixture.coordinator->status().indexedCount, 2);
    EXPECT_EQ(fixture.indexer->calls().back(), "remove " + uuid(1));
    EXPECT_EQ(fixture.coordinator->problem(), std::nullopt);
}

} // namespace
} // namespace mirvak
