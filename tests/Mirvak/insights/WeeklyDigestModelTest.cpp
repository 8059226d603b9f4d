// The weekly digest model over a real service and a library written with
// the archive's writers: periods, the per-revision cache, results that
// arrive late, failures, the notice, copying and exporting.
#include "Mirvak/insights/WeeklyDigestModel.h"
#include "MirvakCore/analytics/MeetingDigestLoader.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/platform/Error.h"
#include "tests/Mirvak/insights/DigestLibrary.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/qt/ManualNoticeTimers.h"
#include "tests/support/qt/ProcessEvents.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <future>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

namespace mirvak::test {
namespace {

namespace fs = std::filesystem;
using Key = WeeklyDigestModel::LoadKey;

// Results reach the model through the event loop, so a plain wait would never see them. After 20
// seconds this returns false, and the caller's assertion fails instead of hanging.
bool serveUntil(const std::function<bool()>& done) { return processEventsUntil(done, std::chrono::seconds(20)); }

// A fixed zone and locale keep the period bounds independent of the machine the tests run on.
ZonedCalendar utc() { return ZonedCalendar::make("UTC", "en_US"); }

// Binary mode keeps line endings as they are, so the result can be compared byte for byte. A file
// that cannot be opened reads as empty text.
std::string readAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The model under test is a local of each test body. It is therefore destroyed before the clock,
// library and timers its options refer to.
class WeeklyDigestModelTest : public testing::Test {
protected:
    // Wednesday 8 January 2025, noon UTC; weeks start on Sunday (en_US).
    Date now = utc().date(2025, 1, 8, 12).value();
    TemporaryFolder folder;
    // The library is placed inside the temporary folder, so it has to be declared after it:
    // members are initialised in order of declaration and destroyed in reverse.
    DigestLibrary library{folder.path() / "Library"};
    ManualNoticeTimers timers;

    // The clock reads the fixture's date on each call through this, and the timers are handed over
    // as a plain pointer. Both must outlive the model made from these options.
    WeeklyDigestModel::Options options() {
        WeeklyDigestModel::Options made;
        made.calendar = utc();
        made.locale = icu::Locale("en_US");
        made.now = [this] { return now; };
        made.timers = &timers;
        return made;
    }
    // The hour defaults to ten in the morning, well inside a day. Period bounds pass 0 to get
    // midnight.
    Date day(int month, int dayOfMonth, int hour = 10) { return utc().date(2025, month, dayOfMonth, hour).value(); }
    // The period is taken from the model at the time of the call, so a key has to be made after
    // select() and not before.
    Key key(const WeeklyDigestModel& model, std::int64_t revision = 1) const {
        return {model.period(), revision, library.root()};
    }
    // Loads and serves the event loop until the load ended.
    static void loadAndWait(WeeklyDigestModel& model, std::shared_ptr<const std::vector<ArchiveEntry>> entries,
                            const Key& key) {
        int ended = 0;
        // The connection is made before load(), so an end reported while load() is still running
        // is counted too.
        const auto connection = QObject::connect(&model, &WeeklyDigestModel::loadEnded, [&] { ++ended; });
        model.load(std::move(entries), key);
        ASSERT_TRUE(serveUntil([&] { return ended > 0; }));
        // The handler writes to a local counter. Were it left connected, the model's next load
        // would write to a variable that no longer exists.
        QObject::disconnect(connection);
    }
    // The week around 8 January 2025 starts on Sunday the 5th, so the first two meetings fall into
    // it and the one on the 2nd into the week before. Digests of the current week therefore count
    // 2, with 1 for the previous period.
    void fill() {
        library.meeting("Planning", day(1, 6), 1'800, MeetingProvider::zoom);
        library.meeting("Review", day(1, 7), 3'600, std::nullopt, {{"k1", 65, "Decision", "Ship on Friday"}});
        library.meeting("Last week", day(1, 2), 1'200);
    }
};

TEST_F(WeeklyDigestModelTest, StartsOnTheCurrentWeekAndMovesForwardOnlyOutOfThePast) {
    WeeklyDigestModel model(options());
    const MeetingDigestPeriod current = MeetingDigestPeriod::week(now, utc());
    EXPECT_EQ(model.period(), current);
    EXPECT_EQ(model.currentWeek(), current);
    EXPECT_FALSE(model.digest());
    EXPECT_FALSE(model.isLoading());
    // There is no service before the first load, because the library root arrives with the load's
    // key.
    EXPECT_FALSE(model.service());

    model.showNextPeriod();
    EXPECT_EQ(model.period(), current) << "the current week ends in the future";

    // From the week before, one step forward lands on the current week again, because that earlier
    // week ended before now.
    model.select(current.previous(utc()));
    model.showNextPeriod();
    EXPECT_EQ(model.period(), current);

    // A custom period that ended before now moves on by its own length.
    const MeetingDigestPeriod custom = MeetingDigestPeriod::custom(day(1, 1, 0), day(1, 4, 0));
    // The period runs for three days, from the 1st to the start of the 4th. Each step starts where
    // the last one ended: 4 to 7, then 7 to 10 January. The last one ends after noon on the 8th,
    // so the next step is refused.
    model.select(custom);
    model.showNextPeriod();
    EXPECT_EQ(model.period(), MeetingDigestPeriod::custom(day(1, 4, 0), day(1, 7, 0)));
    model.showNextPeriod();
    const MeetingDigestPeriod reachingPastNow = MeetingDigestPeriod::custom(day(1, 7, 0), day(1, 10, 0));
    EXPECT_EQ(model.period(), reachingPastNow) << "it ended at the start of yesterday";
    model.showNextPeriod();
    EXPECT_EQ(model.period(), reachingPastNow) << "this one ends after now";
}

TEST_F(WeeklyDigestModelTest, SelectingTheShownPeriodChangesNothing) {
    // The loader fails, so the model holds a problem and a digest-less state.
    auto options = this->options();
    // The loader replaces reading the library and throws. The model puts its own introduction
    // before the error's text, as the problem checked below shows.
    options.loader = [](const auto&, const auto&, const auto&, std::stop_token) -> std::vector<MeetingDigestRecord> {
        throw Error("The library could not be read.");
    };
    WeeklyDigestModel model(std::move(options));
    // The library has no meetings, but the loader is called all the same, so the failure does not
    // depend on any content.
    loadAndWait(model, library.entries(), key(model));
    ASSERT_EQ(model.problem(), "The digest could not be prepared: The library could not be read.");
    // The counter is connected after the load has ended, so the changes made by the load itself
    // are not counted.
    int changes = 0;
    QObject::connect(&model, &WeeklyDigestModel::changed, [&] { ++changes; });
    // Choosing the same period must not go through the clearing that a real change does, or the
    // problem would vanish without a new load.
    model.select(model.period());
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(model.problem());
    EXPECT_FALSE(model.isLoading());

    // Another period clears the problem.
    model.select(model.period().previous(utc()));
    EXPECT_FALSE(model.problem());
}

TEST_F(WeeklyDigestModelTest, ACachedPeriodIsShownAtOnceAndNeverLoads) {
    fill();
    // The loader runs on another thread and writes to this set and the counter, hence the mutex.
    // All three are declared before the model, so they outlive the service that calls the loader.
    std::set<std::thread::id> loaderThreads;
    std::mutex mutex;
    int loads = 0;
    // The local variable hides the fixture's method of the same name, so the call needs this->.
    auto options = this->options();
    options.loader = [&](const std::vector<MeetingDigestLoader::Session>& sessions, const MeetingDigestPeriod& period,
                         const ZonedCalendar& calendar, std::stop_token stop) {
        {
            std::lock_guard lock(mutex);
            loaderThreads.insert(std::this_thread::get_id());
            ++loads;
        }
        // The real loader runs outside the lock's scope. Only the bookkeeping is guarded, not the
        // reading.
        return MeetingDigestLoader::records(sessions, period, calendar, stop);
    };
    WeeklyDigestModel model(std::move(options));
    const auto entries = library.entries();
    loadAndWait(model, entries, key(model));
    ASSERT_TRUE(model.digest());
    // Planning and Review count for the current week. The 2 January meeting counts only for the
    // period before it.
    EXPECT_EQ(model.digest()->current.count, 2);
    EXPECT_EQ(model.digest()->previous.count, 1);
    const MeetingDigestPeriod current = model.period();

    model.select(current.previous(utc()));
    EXPECT_FALSE(model.digest()) << "not computed yet for the week before";
    loadAndWait(model, entries, key(model));
    EXPECT_EQ(model.digest()->current.count, 1);

    bool everLoading = false;
    // The flag stays set once a change is seen while loading, so even a short loading state
    // between select() and the end of the load would be caught.
    QObject::connect(&model, &WeeklyDigestModel::changed, [&] { everLoading = everLoading || model.isLoading(); });
    model.select(current);
    ASSERT_TRUE(model.digest()) << "from the cache at once";
    EXPECT_EQ(model.digest()->current.count, 2);
    // A load for a cached period still reports its end, so waiting for it works, but it neither
    // enters the loading state nor calls the loader.
    loadAndWait(model, entries, key(model));
    EXPECT_FALSE(everLoading);
    // Two loads for three requests: one for each period, and none for the return to the first.
    EXPECT_EQ(loads, 2);
    // Only the service's executor reads the library, never the GUI thread.
    ASSERT_EQ(loaderThreads.size(), 1u);
    EXPECT_NE(*loaderThreads.begin(), std::this_thread::get_id());
}

TEST_F(WeeklyDigestModelTest, ANewRevisionKeepsTheShownDigestUntilItsOwnArrives) {
    fill();
    WeeklyDigestModel model(options());
    loadAndWait(model, library.entries(), key(model, 1));
    model.select(model.period().previous(utc()));
    loadAndWait(model, library.entries(), key(model, 1));
    // Returning to the current week takes its digest from the cache. Both weeks are now cached
    // under revision 1.
    model.select(model.currentWeek());
    ASSERT_EQ(model.cachedPeriods(), 2u);

    // Nine o'clock on the 8th is inside the current week, so the next digest has to count three
    // meetings instead of two.
    library.meeting("Added", day(1, 8, 9), 600);
    int ended = 0;
    QObject::connect(&model, &WeeklyDigestModel::loadEnded, [&] { ++ended; });
    // The period and root are the same and only the revision differs. That alone has to empty the
    // cache and start a new computation.
    model.load(library.entries(), key(model, 2));
    EXPECT_EQ(model.cachedPeriods(), 0u) << "the cache belongs to one revision";
    EXPECT_TRUE(model.isLoading());
    ASSERT_TRUE(model.digest()) << "the old digest stays while the new one is computed";
    EXPECT_EQ(model.digest()->current.count, 2);
    ASSERT_TRUE(serveUntil([&] { return ended == 1; }));
    EXPECT_FALSE(model.isLoading());
    EXPECT_EQ(model.digest()->current.count, 3);

    // Another root with the same revision: a new service, an empty cache.
    WeeklyDigestService* first = model.service();
    // The second library sits beside the first in the same temporary folder and has one meeting in
    // the current week.
    DigestLibrary other(folder.path() / "Other");
    other.meeting("Elsewhere", day(1, 7), 600);
    // The revision number stays 2, so only the root is different. Revision numbers mean nothing
    // across libraries, and a cache compared by number alone would show the wrong one.
    model.load(other.entries(), {model.period(), 2, other.root()});
    // The earlier pointer is only compared and not dereferenced, because the replaced service need
    // not exist any more.
    EXPECT_NE(model.service(), first);
    EXPECT_EQ(model.service()->archiveRoot(), other.root());
    EXPECT_EQ(model.cachedPeriods(), 0u);
    ASSERT_TRUE(serveUntil([&] { return ended == 2; }));
    EXPECT_EQ(model.digest()->current.count, 1);
}

TEST_F(WeeklyDigestModelTest, AResultOfAnOlderRevisionIsNeitherShownNorCached) {
    fill();
    // Each computation waits in the loader until the test lets it go, so
    // the older one's result is looked at before the newer one can end
    // (both ending in one turn of the event loop would hide the state in
    // between).
    std::promise<void> releaseOlder;
    std::promise<void> releaseNewer;
    // A std::future cannot be copied but a shared one can, so the loader can hold it by value and
    // be copied along with the options.
    std::shared_future<void> olderReleased = releaseOlder.get_future().share();
    std::shared_future<void> newerReleased = releaseNewer.get_future().share();
    // The counter is raised on the service's thread and read on this one, so it has to be atomic.
    std::atomic<int> calls = 0;
    auto options = this->options();
    options.loader = [&, olderReleased, newerReleased](const std::vector<MeetingDigestLoader::Session>& sessions,
                                                       const MeetingDigestPeriod& period,
                                                       const ZonedCalendar& calendar, std::stop_token stop) {
        // The number of the call decides which promise it waits for: 0 is the older load, 1 the
        // newer. Further calls would not wait.
        const int call = calls++;
        if (call == 0) {
            olderReleased.wait();
        } else if (call == 1) {
            newerReleased.wait();
        }
        return MeetingDigestLoader::records(sessions, period, calendar, stop);
    };
    WeeklyDigestModel model(std::move(options));
    int ended = 0;
    QObject::connect(&model, &WeeklyDigestModel::loadEnded, [&] { ++ended; });
    const auto older = library.entries();
    model.load(older, key(model, 1));
    // The older load has to be inside the loader before the newer one is requested. Otherwise the
    // newer might be the first to arrive there and wait for the wrong promise.
    ASSERT_TRUE(serveUntil([&] { return calls == 1; }));
    library.meeting("Added", day(1, 8, 9), 600);
    model.load(library.entries(), key(model, 2));
    // The older computation is let go only after revision 2 was requested, so its result is sure
    // to arrive out of date.
    releaseOlder.set_value();
    // The dropped load still reports its end. A count of one therefore means that the older result
    // was handled while the newer one is held back.
    ASSERT_TRUE(serveUntil([&] { return ended == 1; }));
    EXPECT_FALSE(model.digest()) << "revision 1's digest is dropped";
    EXPECT_EQ(model.cachedPeriods(), 0u);
    EXPECT_TRUE(model.isLoading()) << "the newer load still runs";
    releaseNewer.set_value();
    ASSERT_TRUE(serveUntil([&] { return ended == 2; }));
    // Revision 2 includes the added meeting, so three shows that the digest is the newer one and
    // not the dropped one with two.
    EXPECT_EQ(model.digest()->current.count, 3);
    EXPECT_FALSE(model.isLoading());
}

TEST_F(WeeklyDigestModelTest, FailuresAndCancellation) {
    fill();
    auto options = this->options();
    options.loader = [](const auto&, const auto&, const auto&, std::stop_token) -> std::vector<MeetingDigestRecord> {
        throw Error("Disk gone.");
    };
    WeeklyDigestModel model(std::move(options));
    int ended = 0;
    QObject::connect(&model, &WeeklyDigestModel::loadEnded, [&] { ++ended; });
    // A failure for a period the user has left sets no problem.
    model.load(library.entries(), key(model));
    // The period changes before the event loop is served, so the failure arrives for a period that
    // is no longer shown.
    model.select(model.period().previous(utc()));
    ASSERT_TRUE(serveUntil([&] { return ended == 1; }));
    EXPECT_FALSE(model.problem());
    EXPECT_FALSE(model.isLoading());

    // A cancelled load reports nothing.
    std::stop_source stop;
    // The stop is requested before the load begins, so there is no race about how far the work
    // gets before it is cancelled.
    stop.request_stop();
    model.load(library.entries(), key(model), stop.get_token());
    // Cancelling still reports an end, so code waiting for it does not hang. The loader's "Disk
    // gone." must not appear as a problem.
    ASSERT_TRUE(serveUntil([&] { return ended == 2; }));
    EXPECT_FALSE(model.problem());
    EXPECT_FALSE(model.digest());
    EXPECT_FALSE(model.isLoading());
}

TEST_F(WeeklyDigestModelTest, CopyingPutsTheMarkdownOnTheClipboardWithANoticeOfThreeSeconds) {
    fill();
    WeeklyDigestModel model(options());
    QClipboard& clipboard = *QApplication::clipboard();
    // A known text on the clipboard makes it visible that copying without a digest leaves the
    // clipboard alone, and does not clear it.
    clipboard.setText("before");
    model.copyMarkdown(clipboard);
    EXPECT_EQ(clipboard.text(), "before") << "no digest: nothing";
    EXPECT_FALSE(model.notice());

    loadAndWait(model, library.entries(), key(model));
    model.copyMarkdown(clipboard);
    EXPECT_TRUE(clipboard.text().startsWith("# Weekly digest \u00B7 ")) << clipboard.text().toStdString();
    EXPECT_TRUE(clipboard.text().contains("Planning"));
    EXPECT_EQ(model.notice(), "Markdown copied");
    // The copies happen at 0 and 2 seconds. At 4 seconds the first one's time is over but the
    // notice stays. It is still there at 4.999 and goes at exactly 5 seconds, three after the
    // second copy.
    timers.advance(std::chrono::seconds(2));
    model.copyMarkdown(clipboard);
    timers.advance(std::chrono::seconds(2));
    EXPECT_EQ(model.notice(), "Markdown copied") << "3 s after the second copy, not the first";
    timers.advance(std::chrono::milliseconds(999));
    EXPECT_TRUE(model.notice());
    timers.advance(std::chrono::milliseconds(1));
    EXPECT_FALSE(model.notice());
}

// The banner an export's failure left goes with the next saved file; a
// failed load's stays, since the digest shown is still the older one.
TEST_F(WeeklyDigestModelTest, ASavedExportClearsAnEarlierExportsProblemButNotAFailedLoads) {
    fill();
    // The exports folder lies beside the library and not in it, since a destination inside the
    // library is refused.
    fs::create_directories(folder.path() / "Exports");
    // The test turns this on later while the loader reads it on another thread, hence the atomic.
    // The shared pointer lets the loader keep its own hold on it.
    auto failing = std::make_shared<std::atomic<bool>>(false);
    fs::path destination;
    auto options = this->options();
    options.loader = [failing](const std::vector<MeetingDigestLoader::Session>& sessions,
                               const MeetingDigestPeriod& period, const ZonedCalendar& calendar,
                               std::stop_token stop) {
        if (*failing) {
            throw Error("Disk gone.");
        }
        return MeetingDigestLoader::records(sessions, period, calendar, stop);
    };
    // This answers at once, without a dialog. The destination is captured by reference, so each
    // export gets the path set just before it.
    options.chooseDestination = [&destination](const std::string&, WeeklyDigestModel::DestinationChosen done) {
        done(destination);
    };
    WeeklyDigestModel model(std::move(options));
    int ended = 0;
    QObject::connect(&model, &WeeklyDigestModel::exportEnded, [&] { ++ended; });
    // A failed assertion in this lambda leaves only the lambda, so the calls are wrapped in
    // ASSERT_NO_FATAL_FAILURE to end the test as well.
    const auto exportTo = [&](const fs::path& file) {
        destination = file;
        // The counter runs on over several exports, so the wait is for one more than before and
        // not for a fixed number.
        const int before = ended;
        model.exportMarkdown();
        ASSERT_TRUE(serveUntil([&] { return ended == before + 1; }));
    };
    loadAndWait(model, library.entries(), key(model));

    ASSERT_NO_FATAL_FAILURE(exportTo(library.root() / "digest.md"));
    ASSERT_TRUE(model.problem());
    // Searching backwards from position 0 finds the text only at the very start, so this tests the
    // beginning and leaves the reason after it open.
    EXPECT_EQ(model.problem()->rfind("The digest could not be exported: ", 0), 0u) << *model.problem();
    ASSERT_NO_FATAL_FAILURE(exportTo(folder.path() / "Exports" / "digest.md"));
    EXPECT_FALSE(model.problem());
    EXPECT_EQ(model.notice(), "Saved digest.md");
    EXPECT_TRUE(fs::exists(folder.path() / "Exports" / "digest.md"));

    *failing = true;
    // The key has to carry a new revision. Under revision 1 the digest would come from the cache
    // and the failing loader would not be called.
    loadAndWait(model, library.entries(), key(model, 2));
    EXPECT_EQ(model.problem(), "The digest could not be prepared: Disk gone.");
    // The failed load left the digest of revision 1 in place, so there is still something to
    // export.
    ASSERT_NO_FATAL_FAILURE(exportTo(folder.path() / "Exports" / "again.md"));
    EXPECT_EQ(model.notice(), "Saved again.md");
    EXPECT_EQ(model.problem(), "The digest could not be prepared: Disk gone.");
}

// Each row: its own library, a destination chosen in Qt's own save dialog
// (scripted through the dialog maker), and what the export says.
TEST_F(WeeklyDigestModelTest, ExportRefusalsWriteNothing) {
    enum class Choice { file,
                        cancel };
    // name; where to save (given the library root and its support folder);
    // whether the destination is replaced while the export is written; the
    // problem expected (none: saved)
    struct Case {
        const char* name;
        // The destination is a function because each row makes its own library, whose paths are
        // not known when the table is written.
        std::function<fs::path(const fs::path& root, const fs::path& support)> destination;
        Choice choice;
        bool replacedWhileWriting;
        std::optional<std::string> problem;
    };
    const std::string inside = "The digest could not be exported: Choose an export location outside Mirvak\u2019s "
                               "archive so saved recordings and notes stay unchanged.";
    const std::string working =
        "The digest could not be exported: Choose another export file. This location contains Mirvak\u2019s working "
        "data.";
    // The -wal and -shm files are SQLite's write-ahead log and shared memory beside the database.
    // Writing over them would damage the catalog as much as writing over the file itself, so all
    // three get the same refusal.
    const Case cases[] = {
        {"onto the catalog", [](const fs::path&, const fs::path& support) { return support / "catalog.sqlite"; },
         Choice::file, false, working},
        {"onto its -wal file", [](const fs::path&, const fs::path& support) { return support / "catalog.sqlite-wal"; },
         Choice::file, false, working},
        {"onto its -shm file", [](const fs::path&, const fs::path& support) { return support / "catalog.sqlite-shm"; },
         Choice::file, false, working},
        {"into the library", [](const fs::path& root, const fs::path&) { return root / "digest.md"; }, Choice::file,
         false, inside},
        {"replaced between the two checks",
         [](const fs::path& root, const fs::path&) { return root.parent_path() / "Exports" / "digest.md"; },
         Choice::file, true,
         "The digest could not be exported: The export destination changed while saving. Choose the file again to "
         "confirm replacement."},
        {"a cancelled dialog", [](const fs::path& root, const fs::path&) { return root.parent_path() / "x.md"; },
         Choice::cancel, false, std::nullopt},
        {"saved", [](const fs::path& root, const fs::path&) { return root.parent_path() / "Exports" / "digest.md"; },
         Choice::file, false, std::nullopt},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        // A folder of its own for each row keeps a file saved by one row from being there already
        // in another.
        TemporaryFolder own;
        DigestLibrary rowLibrary(own.path() / "Library");
        rowLibrary.meeting("Planning", day(1, 6), 1'800);
        const fs::path support = Archive::supportRoot(rowLibrary.root());
        fs::create_directories(support);
        fs::create_directories(own.path() / "Exports");
        // The files hold plain text and not a real database, which is enough to see whether an
        // export changed them.
        for (const char* name : {"catalog.sqlite", "catalog.sqlite-wal", "catalog.sqlite-shm"}) {
            std::ofstream(support / name) << "catalog";
        }
        const fs::path destination = each.destination(rowLibrary.root(), support);
        // Whether the destination was there decides the check after a refusal: an existing file
        // must keep its content, a new one must not appear.
        const bool existed = fs::exists(destination);
        const std::string before = existed ? readAll(destination) : "";

        auto options = this->options();
        // The system's own dialog could not be driven from here. Qt's dialog is an ordinary
        // widget, so the test can select a file in it and finish it.
        options.makePanel = [&own](QWidget* parent) {
            auto* dialog = new QFileDialog(parent);
            dialog->setOption(QFileDialog::DontUseNativeDialog, true);
            dialog->setDirectory(QString::fromStdString(own.path().string()));
            return dialog;
        };
        if (each.replacedWhileWriting) {
            // In this row the destination does not exist at first. The hook creates it with other
            // content, which counts as a change the user has not confirmed.
            options.written = [](const fs::path& file) { std::ofstream(file) << "someone else's"; };
        }
        WeeklyDigestModel model(std::move(options));
        // The key is written out because key() would use the root of the fixture's library and not
        // this row's.
        loadAndWait(model, rowLibrary.entries(), {model.period(), 1, rowLibrary.root()});
        ASSERT_TRUE(model.digest());
        int ended = 0;
        QObject::connect(&model, &WeeklyDigestModel::exportEnded, [&] { ++ended; });
        model.exportMarkdown();
        // The export counts as running from the moment the dialog opens, before a file is chosen.
        // This is what makes the second call below do nothing.
        EXPECT_TRUE(model.isExporting());
        QFileDialog* dialog = model.savePanel().panel();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), "Export weekly digest");
        // A second export while the dialog is open does nothing.
        model.exportMarkdown();
        EXPECT_EQ(model.savePanel().panel(), dialog);
        if (each.choice == Choice::cancel) {
            dialog->reject();
        } else {
            // Accepted without the dialog's own overwrite question.
            dialog->selectFile(QString::fromStdString(destination.string()));
            // QFileDialog declares done() protected, but it is public in QDialog. The cast gets at
            // it, and as it is virtual the file dialog's own version still runs.
            static_cast<QDialog*>(dialog)->done(QDialog::Accepted);
        }
        // A cancelled dialog reports its end just as a saved or refused export does, so each row
        // can wait for the same signal.
        ASSERT_TRUE(serveUntil([&] { return ended == 1; }));
        EXPECT_FALSE(model.isExporting());
        // Both a saved file and a cancelled dialog leave no problem. Only the notice and the file
        // tell those two apart.
        EXPECT_EQ(model.problem(), each.problem);
        if (each.problem || each.choice == Choice::cancel) {
            EXPECT_FALSE(model.notice());
            // The content written by the hook has to survive, so here the file is compared with
            // that text and not with its state before the export.
            if (each.replacedWhileWriting) {
                EXPECT_EQ(readAll(destination), "someone else's");
            } else if (existed) {
                EXPECT_EQ(readAll(destination), before) << "nothing written";
            } else {
                EXPECT_FALSE(fs::exists(destination)) << "nothing written";
            }
        } else {
            EXPECT_EQ(model.notice(), "Saved digest.md");
            QClipboard& clipboard = *QApplication::clipboard();
            // Copying replaces the "Saved" notice with its own, so it comes after the notice was
            // checked.
            model.copyMarkdown(clipboard);
            EXPECT_EQ(readAll(destination), clipboard.text().toStdString()) << "the file is the copied text";
        }
        // No temporary file stays beside the destination.
        for (const auto& item : fs::directory_iterator(destination.parent_path())) {
            // This is checked after each row, so refused and cancelled exports have to leave the
            // folder as free of temporary files as a saved one.
            EXPECT_EQ(item.path().filename().string().find(".mirvak-export-"), std::string::npos);
        }
    }
}

} // namespace
} // namespace mirvak::test
