// The archive's Action Items section over a real recorder and library, with
// a scripted overview: restored and remembered settings, the empty-state
// and banner texts, what reloads and what only regroups, and the rows of a
// meeting the archive no longer lists or of one it does.
#include "Mirvak/meeting/ActionItemRow.h"
#include "Mirvak/meeting/ActionItemsArchiveView.h"
#include "Mirvak/ui/SkeletonListRows.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/library/manifest/SessionState.h"
#include "tests/Mirvak/meeting/ActionItemFixture.h"
#include "tests/Mirvak/meeting/MeetingFixture.h"
#include "tests/Mirvak/meeting/RecorderFixture.h"
#include "tests/support/qt/ProcessEvents.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace mirvak::test {
namespace {

namespace fs = std::filesystem;

// Puts the view on the store that the base fixture sets up and scripts the rest: clock, clipboard,
// file dialog, overview and change service are lambdas over this fixture's members. A test sets
// `answer`, `hold` or `now`, and the next call from the view picks the value up. Because the
// lambdas capture `this`, a view must not outlive the fixture; each test keeps it in a local.
class ActionItemsArchiveViewTest : public RecorderFixture {
protected:
    void SetUp() override {
        RecorderFixture::SetUp();
        // Waits for the store's own first listing, which could otherwise land in the middle of a
        // test and disturb the count in `loads`. A fatal failure here keeps the test body from
        // running.
        ASSERT_TRUE(processEventsUntil([&] { return store->archiveLoaded(); }));
    }

    // A view whose overview is `answer` (or held while `hold` is set).
    std::unique_ptr<ActionItemsArchiveView> makeView() {
        ActionItemsArchiveView::Options options;
        // Reads the member on each call, so a test moves the view's clock by assigning `now`.
        options.desktop.now = [this] { return now; };
        // UTC fixes where a day begins, whatever time zone the machine runs in; the midnight test
        // depends on it.
        options.desktop.calendar = [] { return ZonedCalendar::gregorian("UTC"); };
        options.desktop.copy = [](const std::string&) { return true; };
        // Answers at once with no path, as a dismissed dialog would.
        options.desktop.chooseDestination = [](std::function<void(std::optional<fs::path>)> done) {
            done(std::nullopt);
        };
        ActionItemsOverviewModel::Service service;
        service.overview = [this](std::vector<ArchiveEntry>, std::stop_token) {
            // Counted before the `hold` check, so a load that is never answered counts too. The
            // meetings passed in are ignored: the answer is the same for all of them.
            ++loads;
            std::promise<ActionItemOverview> promise;
            if (hold) {
                // The promise has to live on in `held`. Destroying it unanswered would make the
                // future ready with a broken-promise error instead of leaving it pending.
                held.push_back(std::move(promise));
                return held.back().get_future();
            }
            // The future is ready as soon as the view gets it. It holds a copy of `answer`, so a
            // later change to `answer` shows after another load.
            promise.set_value(answer);
            return promise.get_future();
        };
        service.apply = [this](ActionItemChange change, ArchiveEntry) {
            applied.push_back(change);
            std::promise<ActionItemsDocument> promise;
            promise.set_value(ActionItemsDocument());
            return promise.get_future();
        };
        options.service = service;
        auto view = std::make_unique<ActionItemsArchiveView>(*store, std::move(options));
        view->resize(900, 640);
        return view;
    }
    // Writes the meeting through a separate `Archive` on the library folder, not through the
    // store. Call `reloadArchive` before reading it from `store->entries()`. Returns the new
    // meeting's folder.
    fs::path addMeeting(const std::string& title) {
        Meeting meeting(title, 0, {{"mic", "Microphone", "microphone"}}, std::string("mic"));
        meeting.state = SessionState::finalized;
        return Archive(folder.path() / "Library").create(meeting);
    }
    // Runs the event loop until the store reports the reload as finished, so a caller can read the
    // new entries right away.
    void reloadArchive() {
        bool landed = false;
        store->reloadArchive(false, [&] { landed = true; });
        ASSERT_TRUE(processEventsUntil([&] { return landed; }));
    }

    Date now{1'710'000'000}; // 2024-03-09 16:00 UTC
    ActionItemOverview answer;
    bool hold = false;
    std::deque<std::promise<ActionItemOverview>> held;
    int loads = 0;
    std::vector<ActionItemChange> applied;
};

TEST_F(ActionItemsArchiveViewTest, FirstDisplayShowsDefaultsAndTheSkeleton) {
    // With the answer held back, the view stays between its first display and its first result,
    // the state in which the skeleton shows.
    hold = true;
    auto view = makeView();
    view->show();
    EXPECT_TRUE(view->filterButtons()->button(int(ActionItemFilter::open))->isChecked());
    EXPECT_EQ(view->focusPicker()->currentText(), "Any Deadline");
    EXPECT_EQ(view->sortPicker()->currentText(), "Meeting Order");
    EXPECT_TRUE(view->skeleton()->isVisible());
    EXPECT_EQ(view->skeleton()->accessibleName(), "Reading action items");
    EXPECT_EQ(view->filterControl()->accessibleName(), "Show action items");
    EXPECT_FALSE(view->exportButton()->isEnabled());
    saveArtifact(*view, "action-items-archive-loading.png");
}

TEST_F(ActionItemsArchiveViewTest, RestoresAndRemembersSettings) {
    // No focus has this name, so the picker falls back to "Any Deadline", while the valid sort
    // beside it is still restored. One bad value does not discard the other.
    defaults->setString(ActionItemsArchiveView::focusKey, "HighPriority");
    defaults->setString(ActionItemsArchiveView::sortKey, "dueDate");
    auto view = makeView();
    view->show();
    EXPECT_EQ(view->focusPicker()->currentText(), "Any Deadline");
    EXPECT_EQ(view->sortPicker()->currentText(), "Due Date First");
    EXPECT_EQ(defaults->string(ActionItemsArchiveView::focusKey), "HighPriority"); // not written back unasked

    // A real click, since the setting is to be written when the user chooses it, not when a view
    // is built.
    QTest::mouseClick(view->filterButtons()->button(int(ActionItemFilter::done)), Qt::LeftButton);
    EXPECT_EQ(defaults->string(ActionItemsArchiveView::filterKey), "done");
    EXPECT_EQ(view->model().filter(), ActionItemFilter::done);

    // A new view (a relaunch) comes back with Done and an empty search.
    view->searchField()->setText("report");
    // The first view is gone before the second is built, so Done can reach the new one through the
    // stored defaults alone.
    view.reset();
    auto again = makeView();
    again->show();
    EXPECT_TRUE(again->filterButtons()->button(int(ActionItemFilter::done))->isChecked());
    EXPECT_EQ(again->model().search(), "");
}

TEST(ActionItemsArchiveViewRulesTest, EmptyStates) {
    // Shown while neither focus nor search narrows the list; the title then depends on the filter.
    const std::string pointer = "Open a transcribed meeting and choose Find Action Items, or add your own in the "
                                "meeting\u2019s Action items section.";
    // Replaces the pointer text and the filter's own title as soon as a focus or search is set.
    // The search is not trimmed for this: a single space already counts, as the "Space" row shows.
    const std::string matching =
        "Try another focus or search. Tasks are matched by text, assigned owner, notes, and meeting title.";
    struct Case {
        const char* name;
        ActionItemFilter filter;
        ActionItemFocus focus;
        std::string search;
        ActionItemsArchiveView::EmptyState expected;
    };
    // Columns: name, filter, focus, search, title and description.
    const Case cases[] = {
        {"Open", ActionItemFilter::open, ActionItemFocus::everything, "", {"No open action items", pointer}},
        {"Done", ActionItemFilter::done, ActionItemFocus::everything, "", {"No completed action items", pointer}},
        {"All", ActionItemFilter::all, ActionItemFocus::everything, "", {"No action items yet", pointer}},
        {"Focus", ActionItemFilter::all, ActionItemFocus::today, "", {"No matching action items", matching}},
        {"Space", ActionItemFilter::open, ActionItemFocus::everything, " ", {"No matching action items", matching}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ActionItemsArchiveView::emptyState(c.filter, c.focus, c.search), c.expected);
    }
}

TEST(ActionItemsArchiveViewRulesTest, BannerAndTitles) {
    EXPECT_EQ(ActionItemsArchiveView::bannerText(1), "1 transcribed meeting hasn\u2019t been scanned for action items.");
    EXPECT_EQ(ActionItemsArchiveView::bannerText(2), "2 transcribed meetings haven\u2019t been scanned for action items.");
    // The digits are grouped by the system locale, for example "1,000" in one and "1.000" in
    // another, so the expected text is built with the same locale.
    EXPECT_EQ(ActionItemsArchiveView::bannerText(1000),
              QLocale::system().toString(1000).toStdString() +
                  " transcribed meetings haven\u2019t been scanned for action items.");
    EXPECT_EQ(ActionItemsArchiveView::capitalizedTitle("Next 7 days"), "Next 7 Days");
    EXPECT_EQ(ActionItemsArchiveView::capitalizedTitle("Due date first"), "Due Date First");
    // Stored names are matched with their case: "Done" is not "done" and falls back to the open
    // filter. A missing value gets the default as well.
    EXPECT_EQ(ActionItemsArchiveView::restoredFilter(std::string("Done")), ActionItemFilter::open);
    EXPECT_EQ(ActionItemsArchiveView::restoredSort(std::nullopt), ActionItemSort::timeline);
}

TEST_F(ActionItemsArchiveViewTest, ReloadsOnTheKeyAndRegroupsOnANewDay) {
    auto view = makeView();
    view->show();
    ASSERT_TRUE(processEventsUntil([&] { return view->model().hasLoaded(); }));
    EXPECT_EQ(loads, 1);
    EXPECT_TRUE(view->emptyView()->isVisible());
    EXPECT_EQ(view->emptyTitle()->text(), "No open action items");

    // Another store change: no reload.
    store->setArchiveSection(ArchiveSection::of(ArchiveSection::Kind::trash));
    // Gives a queued reload the chance to run; without this, an unchanged count would prove
    // little.
    QCoreApplication::processEvents();
    EXPECT_EQ(loads, 1);

    // The archive presented again (back from a review): a reload; hidden: none.
    store->setArchivePresented(false);
    EXPECT_EQ(loads, 1);
    store->setArchivePresented(true);
    // Read without waiting: presenting the archive starts the load within the call. The wait below
    // is for its result.
    EXPECT_EQ(loads, 2);
    ASSERT_TRUE(processEventsUntil([&] { return !view->model().isLoading(); }));

    // One more meeting in the archive: the key changes.
    addMeeting("Planning");
    reloadArchive();
    ASSERT_TRUE(processEventsUntil([&] { return loads > 1; }));

    // Midnight: "Today" follows the day without reading anything.
    ActionItem tomorrow = extractedItem("A", "Send the report");
    tomorrow.dueDate = Date{1'710'072'000}; // 2024-03-10 12:00 UTC
    // Uses the id and folder of an entry the store lists, so the group belongs to a known meeting.
    answer.groups = {ActionItemMeetingGroup{store->entries()[0].meeting.id(), "Planning", Date{1'709'000'000}, store->entries()[0].directory, {tomorrow}}};
    const int loadsAfterPlanning = loads;
    // The second meeting is there to change the key once more, which makes the view fetch the
    // `answer` just set.
    addMeeting("Retro");
    reloadArchive();
    ASSERT_TRUE(processEventsUntil([&] { return loads > loadsAfterPlanning && !view->model().isLoading(); }));
    // The clock still says 9 March and the item is due on 10 March, so Today is empty for now.
    view->model().setFocus(ActionItemFocus::today);
    EXPECT_EQ(view->focusPicker()->currentText(), "Today");
    EXPECT_TRUE(view->model().groups().empty());
    const int loadsBefore = loads;
    now = Date{1'710'028'800}; // 2024-03-10 00:00 UTC
    ASSERT_TRUE(view->dayTimer()->isActive());
    // `timeout` is a private signal that outside code cannot emit, so it is invoked by name. This
    // spares the eight hours from 16:00 to midnight, and the direct call means the regrouping is
    // done when the next line checks it.
    QMetaObject::invokeMethod(view->dayTimer(), "timeout", Qt::DirectConnection);
    EXPECT_EQ(view->model().groups().size(), 1u);
    EXPECT_EQ(loads, loadsBefore);
}

TEST_F(ActionItemsArchiveViewTest, RowsOfListedAndUnlistedMeetings) {
    const fs::path listedFolder = addMeeting("Listed");
    reloadArchive();
    const ArchiveEntry listed = store->entries().front();
    ActionItem early = extractedItem("A", "Send the report", "You", 1);
    ActionItem later = extractedItem("B", "Book the room", "You", 90);
    ActionItem orphan = extractedItem("C", "Call the vendor", "You", 30);
    // Set before the view is built, because its first load copies this value. Two items belong to
    // the listed meeting and one to a meeting unknown to the store, which gives the three rows
    // awaited below.
    answer.groups = {
        ActionItemMeetingGroup{listed.meeting.id(), "Listed", Date{1'709'900'000}, listedFolder, {early, later}},
        ActionItemMeetingGroup{"gone", "Gone", Date{1'709'800'000}, "/nowhere", {orphan}}};
    auto view = makeView();
    view->show();
    ASSERT_TRUE(processEventsUntil([&] { return view->rows().size() == 3; }));
    EXPECT_TRUE(view->exportButton()->isEnabled());
    saveArtifact(*view, "action-items-archive-list.png");

    // The meeting the archive no longer lists: no button, rows disabled,
    // seek and apply do nothing.
    EXPECT_EQ(view->openMeetingButton("gone"), nullptr);
    ActionItemRow* unlisted = view->row("gone", "C");
    ASSERT_NE(unlisted, nullptr);
    EXPECT_FALSE(unlisted->doneBox()->isEnabled());
    unlisted->seekButton()->click();
    EXPECT_EQ(store->playbackRequest(), std::nullopt);
    std::optional<bool> refused;
    // Calls the row's input directly, since its disabled box cannot be clicked. The callback must
    // have run by the next line, with false, and the service must not have been reached.
    unlisted->inputs().apply(ActionItemChange::setDone("C", true), [&](bool saved) { refused = saved; });
    EXPECT_EQ(refused, false);
    EXPECT_TRUE(applied.empty());

    // A listed one opens playback 2 s early, never before the start.
    EXPECT_NE(view->openMeetingButton(listed.meeting.id()), nullptr);
    // Item A is heard at 1 s: 1 - 2 would be -1, so playback starts at 0. Item B at 90 s starts at
    // 88.
    const struct {
        const char* id;
        double start;
    } seeks[] = {{"A", 0}, {"B", 88}};
    for (const auto& seek : seeks) {
        SCOPED_TRACE(seek.id);
        view->row(listed.meeting.id(), seek.id)->seekButton()->click();
        ASSERT_TRUE(store->playbackRequest().has_value());
        EXPECT_EQ(store->playbackRequest()->meetingID, listed.meeting.id());
        EXPECT_DOUBLE_EQ(store->playbackRequest()->start, seek.start);
    }
}

} // namespace
} // namespace mirvak::test
