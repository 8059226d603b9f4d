/*
 * Checks the desktop search settings in two layers: the pure rules that turn state into wording
 * and visible rows, and the section widget on top of a real coordinator. The coordinator is given
 * an indexer whose runs can be held, made to fail or made to store a chosen number of meetings.
 * Widget tests connect the coordinator, let its work settle, click the switches or the button, and
 * then read what the section shows. Holding a run open is what makes the state during indexing
 * observable.
 */
#include "Mirvak/search-views/DesktopSearchSettingsRules.h"
#include "Mirvak/search-views/DesktopSearchSettingsSection.h"
#include "Mirvak/search/DesktopSearchCoordinator.h"

#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "tests/support/FileContents.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/app/TestArtifacts.h"
#include "tests/support/qt/ProcessEvents.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>

#include <unicode/locid.h>

namespace mirvak {
namespace {

using test::TemporaryFolder;

// A fixed time for the rule tests, so that ages such as 300 seconds always give the same words.
const Date now = Date::parseISO8601("2026-03-01T09:30:00Z");

TEST(DesktopSearchSettingsRulesTest, WordsTheStatus) {
    // Columns: case name, indexing, count, last run, text.
    struct Case {
        const char* name;
        bool indexing;
        std::int64_t count;
        std::optional<Date> lastIndexedAt;
        std::string text;
    };
    // The first case passes a count and a last run as well, which proves that a run in progress
    // hides both.
    const Case cases[] = {
        {"during a run nothing else", true, 12, now, "Indexing\u2026"},
        {"one meeting", false, 1, std::nullopt, "1 meeting indexed"},
        {"none takes the plural", false, 0, std::nullopt, "0 meetings indexed"},
        {"with the last run", false, 1, Date{now.secondsSince1970 - 300}, "1 meeting indexed \u00b7 updated 5 minutes ago"},
        {"yesterday by name", false, 42, Date{now.secondsSince1970 - 86400}, "42 meetings indexed \u00b7 updated yesterday"},
    };
    // The wording of numbers and ages depends on ICU's default locale, which is global to the
    // process; it is set to en_US for the comparison and put back afterwards.
    const icu::Locale saved = icu::Locale::getDefault();
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("en_US"), status);
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        EXPECT_EQ(DesktopSearchSettingsRules::statusText(item.indexing, {item.count, item.lastIndexedAt}, now), item.text);
    }
    icu::Locale::setDefault(saved, status);
}

TEST(DesktopSearchSettingsRulesTest, ShowsRowsByState) {
    // Columns: case name, has an index, on, indexing, problem; what shows.
    struct Case {
        const char* name;
        bool hasIndexer;
        bool enabled;
        bool indexing;
        std::optional<std::string> problem;
        // Filled by position, eight flags and then the status text, so adding or moving a field in
        // the rules means going over each case.
        DesktopSearchSettingsRules rows;
    };
    const std::string zero = "0 meetings indexed";
    // The first two cases carry an old problem that must stay hidden without an index or with the
    // feature off. From on to indexing, the fifth and eighth flags and the text change.
    const Case cases[] = {
        {"no index: only the notice", false, true, false, "old", {false, false, true, false, false, false, false, false, ""}},
        {"off: the switches alone", true, false, false, "old", {true, false, false, false, false, false, false, false, ""}},
        {"on", true, true, false, std::nullopt, {true, true, false, true, false, false, true, true, zero}},
        {"on with a problem", true, true, false, "Broken", {true, true, false, true, false, true, true, true, zero}},
        {"indexing", true, true, true, std::nullopt,
         {true, true, false, true, true, false, true, false, "Indexing\u2026"}},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        // The empty braces are a status with no meetings and no last run, hence the "0 meetings
        // indexed" in the expected rows.
        EXPECT_EQ(DesktopSearchSettingsRules::of(item.hasIndexer, item.enabled, item.indexing, {}, item.problem, now),
                  item.rows);
    }
}

// Does nothing and never fails. The base indexer is constructed with an index, but the overridden
// synchronize below does not use it.
class AcceptingIndex final : public DesktopSearchIndexing {
public:
    void index(const std::vector<DesktopSearchRecord>&) override {}
    void deleteIdentifiers(const std::vector<std::string>&) override {}
    void deleteAll(const std::string&) override {}
};

// An indexer whose runs do what the picture needs: write a cache of that
// many meetings, wait until released, or fail.
class PictureIndexer final : public DesktopSearchIndexer {
public:
    explicit PictureIndexer(std::filesystem::path cache)
        : DesktopSearchIndexer(std::make_shared<AcceptingIndex>(), std::move(cache), "en_US", "UTC") {}
    // Ignores the entries it is given: the outcome depends only on the public fields. It does not
    // look at the stop token either, so a run held here ends only through release, which a test
    // must call before it settles.
    DesktopSearchIndexRun synchronize(const std::vector<DesktopSearchIndexEntry>&, bool, Date, std::stop_token) override {
        // The wait gives up the mutex while it blocks, which is what lets running and release get
        // in from the test's thread.
        std::unique_lock lock(mutex_);
        // Set before the wait, so a test can tell that the run has reached the gate. It is never
        // cleared: it says that a run has begun, not that one is going on.
        running_ = true;
        released_.wait(lock, [this] { return released; });
        // Thrown before the cache is written, so a failed run leaves the stored one untouched.
        if (failure) {
            throw Error(*failure);
        }
        DesktopSearchIndexCache cache;
        cache.lastIndexedAt = lastIndexedAt;
        for (int n = 0; n < count; ++n) {
            // Distinct keys make the number of items equal count: 3 gives m0, m1 and m2.
            cache.items["m" + std::to_string(n)] = {"s", "f"};
        }
        // The returned run is empty; the count and time that the section shows come from this
        // stored cache.
        saveCache(cache);
        return {};
    }
    void release() {
        std::lock_guard lock(mutex_);
        // Changed under the mutex, so a run that is just about to wait cannot miss the
        // notification.
        released = true;
        released_.notify_all();
    }
    bool running() {
        std::lock_guard lock(mutex_);
        return running_;
    }

    // Tests set these fields directly, without the mutex, so they do it before a run starts or
    // after settle, never during one.
    int count = 0;
    std::optional<Date> lastIndexedAt;
    std::optional<std::string> failure;
    // Open by default: runs pass straight through unless a test closes the gate first.
    bool released = true;

private:
    std::mutex mutex_;
    std::condition_variable released_;
    bool running_ = false;
};

struct SectionFixture {
    explicit SectionFixture(bool withIndex, bool enabled) {
        // Written before UserDefaults is constructed on the same path, so the chosen switch state
        // is already stored when the coordinator is made.
        test::writeFile(folder.path() / "defaults.json", enabled ? R"({"spotlight.enabled": true})" : "{}");
        auto defaults = std::make_shared<UserDefaults>(folder.path() / "defaults.json");
        // Otherwise indexer stays null, and a null indexer is how the coordinator learns that
        // there is no index.
        if (withIndex) {
            indexer = std::make_shared<PictureIndexer>(folder.path() / "spotlight-index.json");
        }
        coordinator = std::make_unique<DesktopSearchCoordinator>(indexer, defaults, std::chrono::milliseconds(2000),
                                                             nullptr);
        section = std::make_unique<DesktopSearchSettingsSection>(*coordinator);
        section->resize(520, section->sizeHint().height());
        // isVisible is false for every child of a window that is not shown, so the visibility
        // checks need this.
        section->show();
    }
    // Runs the event loop until the coordinator has no work left. The result is false if that does
    // not happen in time, so callers assert it.
    bool settle() {
        return test::processEventsUntil([this] { return !coordinator->hasPendingWork(); });
    }
    void picture(const std::string& name) {
        // Rows appear and disappear with the state, so the height is fitted again before the grab;
        // the width stays at 520 for all pictures.
        section->adjustSize();
        section->resize(520, section->sizeHint().height());
        QCoreApplication::processEvents();
        ASSERT_TRUE(section->grab().save(QString::fromStdString(test::testArtifact(name).string())));
    }

    // The order matters on teardown: the section goes first, then the coordinator it refers to,
    // then the fixture's hold on the indexer, and the folder with their files last.
    TemporaryFolder folder;
    std::shared_ptr<PictureIndexer> indexer;
    std::unique_ptr<DesktopSearchCoordinator> coordinator;
    std::unique_ptr<DesktopSearchSettingsSection> section;
};

TEST(DesktopSearchSettingsSectionTest, WithoutAnIndexOnlyTheNoticeShows) {
    SectionFixture fixture(false, true);
    // The archive is empty in all these tests; any meetings in the status come from the indexer's
    // count.
    fixture.coordinator->connect([] { return std::vector<ArchiveEntry>(); });
    EXPECT_FALSE(fixture.section->enabledToggle()->isEnabled());
    EXPECT_FALSE(fixture.section->transcriptToggle()->isEnabled());
    EXPECT_FALSE(fixture.section->statusLabel()->isVisible());
    EXPECT_FALSE(fixture.section->rebuildButton()->isVisible());
    EXPECT_TRUE(fixture.section->findChild<QWidget*>("spotlightUnavailable")->isVisible());
    fixture.picture("desktop-search-settings-unavailable.png");
}

TEST(DesktopSearchSettingsSectionTest, OffShowsTheSwitchesAndTurningOnIndexes) {
    SectionFixture fixture(true, false);
    fixture.indexer->count = 1;
    fixture.indexer->lastIndexedAt = Date{Date::now().secondsSince1970 - 300};
    fixture.coordinator->connect([] { return std::vector<ArchiveEntry>(); });
    ASSERT_TRUE(fixture.settle());
    EXPECT_TRUE(fixture.section->enabledToggle()->isEnabled());
    EXPECT_FALSE(fixture.section->transcriptToggle()->isEnabled());
    EXPECT_FALSE(fixture.section->statusLabel()->isVisible());
    EXPECT_FALSE(fixture.section->rebuildButton()->isVisible());
    fixture.picture("desktop-search-settings-off.png");

    // During a run: the spinner, "Indexing…" and no rebuild.
    fixture.indexer->released = false;
    fixture.section->enabledToggle()->click();
    EXPECT_TRUE(fixture.coordinator->isEnabled());
    // The click only sets the run going; it executes off this thread, so the test processes events
    // until the run reports itself before reading the widgets.
    ASSERT_TRUE(test::processEventsUntil([&] { return fixture.indexer->running(); }));
    EXPECT_EQ(fixture.section->statusLabel()->text(), "Indexing\u2026");
    EXPECT_TRUE(fixture.section->findChild<QWidget*>("spotlightProgress")->isVisible());
    EXPECT_TRUE(fixture.section->rebuildButton()->isVisible());
    EXPECT_FALSE(fixture.section->rebuildButton()->isEnabled());
    fixture.picture("desktop-search-settings-indexing.png");

    fixture.indexer->release();
    ASSERT_TRUE(fixture.settle());
    // Only the beginning is compared, because the age that follows depends on the clock and the
    // locale.
    EXPECT_TRUE(fixture.section->statusLabel()->text().startsWith("1 meeting indexed \u00b7 updated "))
        << fixture.section->statusLabel()->text().toStdString();
    EXPECT_FALSE(fixture.section->findChild<QWidget*>("spotlightProgress")->isVisible());
    EXPECT_TRUE(fixture.section->rebuildButton()->isEnabled());
    EXPECT_TRUE(fixture.section->transcriptToggle()->isEnabled());
    fixture.picture("desktop-search-settings-one-meeting.png");

    // The transcript switch goes to the coordinator and is stored.
    fixture.section->transcriptToggle()->click();
    EXPECT_FALSE(fixture.coordinator->includesTranscript());
    ASSERT_TRUE(fixture.settle());

    // Turning off hides the status, problem and button at once.
    fixture.section->enabledToggle()->click();
    // Read before settle on purpose, so the hiding cannot depend on the work that the click leaves
    // behind.
    EXPECT_FALSE(fixture.section->statusLabel()->isVisible());
    EXPECT_FALSE(fixture.section->rebuildButton()->isVisible());
    ASSERT_TRUE(fixture.settle());
}

TEST(DesktopSearchSettingsSectionTest, ShowsNoMeetingsAndTheProblem) {
    SectionFixture fixture(true, true);
    fixture.coordinator->connect([] { return std::vector<ArchiveEntry>(); });
    ASSERT_TRUE(fixture.settle());
    EXPECT_EQ(fixture.section->statusLabel()->text(), "0 meetings indexed");
    fixture.picture("desktop-search-settings-none.png");

    // Set while no run is active; the rebuild then starts the run that throws it.
    fixture.indexer->failure = "The disk is full";
    fixture.section->rebuildButton()->click();
    ASSERT_TRUE(fixture.settle());
    auto* problem = fixture.section->findChild<QWidget*>("spotlightProblem");
    EXPECT_TRUE(problem->isVisible());
    // The error's text is placed inside a fixed sentence that adds the full stop, so the message
    // itself carries none.
    EXPECT_EQ(problem->findChild<QLabel*>("text")->text(),
              "Desktop search indexing failed: The disk is full. Your recordings are unaffected.");
    fixture.picture("desktop-search-settings-problem.png");
}

} // namespace
} // namespace mirvak
