// The Filters popover over a real recorder and library: the provider and
// day filters, the organisation filters, what each leaves listed, and
// pictures of the popover.
#include "Mirvak/archive/ArchiveBrowserView.h"
#include "Mirvak/archive/ArchiveFiltersPopover.h"
#include "Mirvak/archive/ArchiveFiltersView.h"
#include "Mirvak/archive/ArchiveWorkspaceFiltersView.h"
#include "Mirvak/archive/ArchiveWorkspaceModel.h"
#include "Mirvak/archive/ArchiveWorkspaceRegistry.h"
#include "Mirvak/ui/ProblemLabel.h"
#include "Mirvak/ui/Theme.h"
#include "MirvakCore/platform/ZonedCalendar.h"
#include "tests/Mirvak/archive/ArchiveFixture.h"
#include "tests/support/ScopedTimeZone.h"
#include "tests/support/app/TestArtifacts.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace mirvak {
namespace {

// Keeps the order of the entries, so comparing the result with a list checks the sorting as well
// as the content.
std::vector<std::string> titles(const SharedArchiveEntries& entries) {
    std::vector<std::string> result;
    for (const SharedArchiveEntry& entry : entries) {
        result.push_back(entry->displayTitle());
    }
    return result;
}

// Makes an edit for addMeeting, which runs it before the meeting is written. The provider is
// captured by value because the returned function outlives this call.
std::function<void(Meeting&)> detectedBy(MeetingProvider provider) {
    return [provider](Meeting& meeting) {
        MeetingEvidence evidence;
        evidence.provider = provider;
        meeting.detection = DetectionMetadata("occurrence", evidence, "automatic");
    };
}

// Picks a row as a user would. Setting the index in code does not make Qt emit activated, so the
// signal is emitted by hand for handlers that listen to it; it goes out even when the row was
// already current.
void choose(QComboBox* picker, int index) {
    picker->setCurrentIndex(index);
    emit picker->activated(index);
}

class ArchiveFiltersViewTest : public test::ArchiveFixture {
protected:
    // A Zoom call, a manual recording and a Teams sync on 5 March 2024
    // (10:15, 9:15 and 8:15 UTC).
    std::unique_ptr<RecorderStore> makeLibrary() {
        // Offsets are seconds from the fixture's base time, so -3600 is one hour earlier. The
        // manual recording gets no edit and therefore no detection.
        addMeeting("Zoom call", 0, detectedBy(MeetingProvider::zoom));
        addMeeting("Manual notes", -3600);
        addMeeting("Teams sync", -7200, detectedBy(MeetingProvider::teams));
        // The meetings are written before the store exists, so its first listing can already find
        // them.
        return makeStore();
    }
    std::unique_ptr<ArchiveBrowserView> makeBrowser(RecorderStore& store) {
        // The binding answers table on every read and drops what is written, so a view mode chosen
        // in one test cannot carry over to another.
        auto browser = std::make_unique<ArchiveBrowserView>(
            store, registry,
            ArchiveBrowserView::ModeBinding{[] { return ArchiveViewMode::table; }, [](ArchiveViewMode) {}});
        browser->resize(900, 700);
        // The workspace loads asynchronously; without this wait a test could set a filter before
        // loading has finished.
        EXPECT_TRUE(processEventsUntil([&] { return browser->workspace().isLoaded(); }));
        return browser;
    }
    // Shows the browser before clicking, since the visibility checks need a shown window. The
    // result is null when the click produced no popover.
    static ArchiveFiltersPopover* openPopover(ArchiveBrowserView& browser) {
        browser.show();
        browser.filtersButton()->click();
        QApplication::processEvents();
        return browser.findChild<ArchiveFiltersPopover*>();
    }
    // Handles pending events first, then refreshes, so that the titles read reflect the filter
    // just set and not the previous listing.
    static std::vector<std::string> listed(ArchiveBrowserView& browser) {
        QApplication::processEvents();
        browser.refresh();
        return titles(browser.lists().visibleEntries);
    }

    test::ScopedTimeZone utc{"UTC"};
    ArchiveWorkspaceRegistry registry;
};

// Follows a choice from the picker to the store, then to the browser's list, count and button
// text, and back again.
TEST_F(ArchiveFiltersViewTest, AProviderHidesManualRecordingsAndOtherProviders) {
    auto store = makeLibrary();
    auto browser = makeBrowser(*store);
    ArchiveFiltersPopover* popover = openPopover(*browser);
    ASSERT_NE(popover, nullptr);
    ArchiveFiltersView& filters = *popover->filters();

    // At first: every provider, no days, nothing to clear.
    EXPECT_EQ(filters.providerPicker()->currentText(), "All providers");
    EXPECT_FALSE(filters.datesToggle()->isChecked());
    // The picker may be hidden itself or sit in a hidden container inside the popover; either one
    // satisfies the check.
    EXPECT_TRUE(filters.fromPicker()->isHidden() || !filters.fromPicker()->isVisibleTo(popover));
    EXPECT_FALSE(filters.clearButton()->isVisibleTo(popover));
    EXPECT_EQ(listed(*browser).size(), 3u);

    // The choice below goes by row number, so the test stops here if row 2 is not Zoom.
    ASSERT_EQ(filters.providerPicker()->itemText(2), "Zoom");
    choose(filters.providerPicker(), 2);
    EXPECT_EQ(store->archiveProvider(), MeetingProvider::zoom);
    EXPECT_EQ(listed(*browser), std::vector<std::string>{"Zoom call"});
    EXPECT_EQ(browser->filtersButton()->text(), "Filters (1)");
    // Compares the first nine characters, the length of "1 meeting"; whatever text follows is left
    // open.
    EXPECT_EQ(browser->countLabel()->text().toStdString().substr(0, 9), "1 meeting");
    EXPECT_TRUE(filters.clearButton()->isVisibleTo(popover));

    // Row 0 stands for no provider, which the store holds as nullopt, not as a provider of its
    // own. The full list comes back newest first.
    choose(filters.providerPicker(), 0);
    EXPECT_EQ(store->archiveProvider(), std::nullopt);
    EXPECT_EQ(listed(*browser), (std::vector<std::string>{"Zoom call", "Manual notes", "Teams sync"}));
    EXPECT_EQ(browser->filtersButton()->text(), "Filters");
}

TEST_F(ArchiveFiltersViewTest, ABackwardsRangeSaysSoAndListsNothingUntilMended) {
    auto store = makeLibrary();
    auto browser = makeBrowser(*store);
    ArchiveFiltersPopover* popover = openPopover(*browser);
    ArchiveFiltersView& filters = *popover->filters();

    filters.datesToggle()->click();
    EXPECT_TRUE(store->archiveDatesEnabled());
    EXPECT_TRUE(filters.fromPicker()->isVisibleTo(popover));
    EXPECT_TRUE(filters.clearButton()->isVisibleTo(popover));
    filters.fromPicker()->setDate(QDate(2024, 3, 5));
    // From 5 March through 4 March is backwards by one day. The filter then matches nothing; the
    // two dates are not swapped.
    filters.throughPicker()->setDate(QDate(2024, 3, 4));
    EXPECT_TRUE(filters.rangeProblem()->isVisibleTo(popover));
    EXPECT_EQ(filters.rangeProblem()->text(), "Choose an end date on or after the start date.");
    EXPECT_TRUE(listed(*browser).empty());

    // The same day at both ends is a valid range and covers that whole day, so the meetings at
    // 8:15, 9:15 and 10:15 all pass.
    filters.throughPicker()->setDate(QDate(2024, 3, 5));
    EXPECT_FALSE(filters.rangeProblem()->isVisibleTo(popover));
    EXPECT_EQ(listed(*browser).size(), 3u);

    // A range of other days lists none of them.
    filters.fromPicker()->setDate(QDate(2024, 3, 6));
    // With the start already on 6 March and the end still on 5 March, the range is briefly
    // backwards until this line; the problem text has to go away again.
    filters.throughPicker()->setDate(QDate(2024, 3, 7));
    EXPECT_TRUE(listed(*browser).empty());
    EXPECT_FALSE(filters.rangeProblem()->isVisibleTo(popover));
}

// In São Paulo the clock went from 00:00 straight to 01:00 on 4 November
// 2018: that day starts at 01:00 (03:00 UTC) and is 23 hours long.
TEST_F(ArchiveFiltersViewTest, OneDayIsTheWholeDayEvenWhenItsMidnightWasSkipped) {
    // Replaces the fixture's UTC for this test. It is declared before the store and the view, so
    // it is destroyed after both.
    test::ScopedTimeZone saoPaulo("America/Sao_Paulo");
    auto store = makeStore();
    ArchiveFiltersView view(*store);
    const ZonedCalendar calendar = ZonedCalendar::gregorian({});
    const auto start = ArchiveFiltersView::startOf(QDate(2018, 11, 4), calendar);
    ASSERT_TRUE(start);
    EXPECT_EQ(start->secondsSince1970, 1541300400); // 2018-11-04T03:00:00Z
    // The way back has to give the same day although its first instant is 01:00, not midnight.
    EXPECT_EQ(ArchiveFiltersView::dayOf(*start, calendar), QDate(2018, 11, 4));

    view.datesToggle()->click();
    view.fromPicker()->setDate(QDate(2018, 11, 4));
    view.throughPicker()->setDate(QDate(2018, 11, 4));
    const ArchiveFilter filter = store->archiveFilter();
    ASSERT_TRUE(filter.isValid());
    struct Case {
        double seconds;
        bool included;
    };
    // The start is included and the end is not. The end lies 23 * 3600 = 82800 seconds after the
    // start; adding a fixed 24 hours would let in the first hour of 5 November.
    for (const Case& c : {Case{1541300400 - 1, false},            // 3 November, 23:59:59 (-03)
                          Case{1541300400, true},                 // 4 November, 01:00 (-02)
                          Case{1541300400 + 23 * 3600 - 1, true}, // 4 November, 23:59:59
                          Case{1541300400 + 23 * 3600, false}}) { // 5 November, 00:00
        // No provider is passed, which is fine here because the store has no provider filter set.
        EXPECT_EQ(filter.includes(Date{c.seconds}, std::nullopt), c.included) << c.seconds;
    }
}

TEST_F(ArchiveFiltersViewTest, ClearFiltersTurnsTheDaysOffAndKeepsThemForLater) {
    auto store = makeLibrary();
    ArchiveFiltersView view(*store);
    // isVisible is false for children of a window that was never shown, so the view is shown
    // before the checks.
    view.show();
    EXPECT_FALSE(view.clearButton()->isVisible());

    view.datesToggle()->click();
    view.fromPicker()->setDate(QDate(2024, 3, 1));
    view.throughPicker()->setDate(QDate(2024, 3, 9));
    choose(view.providerPicker(), 1);
    ASSERT_TRUE(view.clearButton()->isVisible());

    int reschedules = 0;
    // Connected after the setup above, so those changes are not counted. A bool adds 1 when true,
    // so the sum counts the refreshing searches.
    QObject::connect(store.get(), &RecorderStore::searchScheduled, [&](bool refreshing) { reschedules += refreshing; });
    view.clearButton()->click();
    EXPECT_EQ(reschedules, 2); // one per setter; the newest search wins
    EXPECT_FALSE(store->archiveDatesEnabled());
    EXPECT_EQ(store->archiveProvider(), std::nullopt);
    EXPECT_FALSE(view.clearButton()->isVisible());
    EXPECT_FALSE(view.fromPicker()->isVisible());

    // Turning the days on again brings back 1 and 9 March: clearing switched the range off without
    // resetting its dates.
    view.datesToggle()->click();
    EXPECT_EQ(view.fromPicker()->date(), QDate(2024, 3, 1));
    EXPECT_EQ(view.throughPicker()->date(), QDate(2024, 3, 9));
    EXPECT_TRUE(view.clearButton()->isVisible());
}

// Tests the organisation filters on a model and view alone, with no store or browser. The model
// writes into the fixture's temporary folder.
class ArchiveWorkspaceFiltersViewTest : public test::ArchiveFixture {
protected:
    ArchiveWorkspaceFiltersViewTest() {
        bool loaded = false;
        // Loading ends in a callback that writes to a local variable, so the constructor handles
        // events until it has run.
        model.load([&] { loaded = true; });
        EXPECT_TRUE(processEventsUntil([&] { return loaded; }));
    }
    // Saves a meeting's tags and waits for the answer; an empty list removes them. The optional
    // tells "no answer yet" from "failed". A failed ASSERT leaves only this helper, and the
    // calling test goes on.
    void tag(const std::string& meetingID, std::vector<std::string> tags) {
        std::optional<bool> saved;
        model.apply(ArchiveWorkspaceChange::tags(meetingID, std::move(tags)), [&](bool ok) { saved = ok; });
        ASSERT_TRUE(processEventsUntil([&] { return saved.has_value(); }));
        ASSERT_TRUE(*saved);
    }

    ArchiveWorkspaceRegistry registry;
    ArchiveWorkspaceModel model{registry.repository(folder.path())};
    // Declared after the model it refers to, so it is destroyed first.
    ArchiveWorkspaceFiltersView view{model};
};

TEST_F(ArchiveWorkspaceFiltersViewTest, DurationAndMediaChoicesDecideWhichMeetingsPass) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct DurationCase {
        int row;
        double seconds;
        bool passes;
    };
    // The limits are 900 and 3600 seconds. Exactly 900 belongs to row 2 and not to row 1, and
    // exactly 3600 belongs to row 2 and not to row 3. A NaN duration fails in every row, even row
    // 0, which sets no limit.
    const DurationCase durations[] = {
        {0, 899, true},
        {0, 3601, true},
        {0, nan, false},
        {1, 899, true},
        {1, 900, false},
        {1, nan, false},
        {2, 899, false},
        {2, 900, true},
        {2, 3600, true},
        {2, 3601, false},
        {2, nan, false},
        {3, 3600, false},
        {3, 3601, true},
        {3, nan, false},
    };
    for (const DurationCase& c : durations) {
        choose(view.durationPicker(), c.row);
        EXPECT_EQ(model.filter().includes({}, c.seconds, true, true), c.passes)
            << view.durationPicker()->currentText().toStdString() << " " << c.seconds;
    }
    EXPECT_EQ(view.durationPicker()->itemText(2), "15–60 minutes");

    // The loop ends on row 3, over 60 minutes, which would reject the 60-second meetings used
    // below whatever their media.
    choose(view.durationPicker(), 0);
    struct MediaCase {
        int row;
        bool video;
        bool audio;
        bool passes;
    };
    // Row 1 asks for video and ignores audio; row 2 asks for audio and no video. Row 0 passes even
    // a meeting with neither.
    const MediaCase media[] = {
        {0, true, true, true},
        {0, false, false, true},
        {1, true, true, true},
        {1, false, true, false},
        {1, false, false, false},
        {2, true, true, false},
        {2, false, true, true},
        {2, false, false, false},
    };
    for (const MediaCase& c : media) {
        choose(view.mediaPicker(), c.row);
        EXPECT_EQ(model.filter().includes({}, 60, c.video, c.audio), c.passes)
            << view.mediaPicker()->currentText().toStdString() << " video " << c.video << " audio " << c.audio;
    }
}

TEST_F(ArchiveWorkspaceFiltersViewTest, TheTagPickerListsTagsInUseAndKeepsAChoiceNobodyCarries) {
    using Rows = std::vector<std::optional<std::string>>;
    struct Case {
        std::vector<std::string> allTags;
        std::optional<std::string> chosen;
        Rows rows;
    };
    // The leading nullopt row means any tag. A chosen tag that is not in use is added last, so the
    // picker can still show it: {"a"} with "gone" chosen gives any, "a", "gone". With no tags and
    // no choice there are no rows at all.
    const Case cases[] = {
        {{}, std::nullopt, {}},
        {{"a", "b"}, std::nullopt, {std::nullopt, "a", "b"}},
        {{"a", "b"}, "b", {std::nullopt, "a", "b"}},
        {{"a"}, "gone", {std::nullopt, "a", "gone"}},
        {{}, "gone", {std::nullopt, "gone"}},
        {{"Work"}, "work", {std::nullopt, "Work", "work"}}, // exact text decides
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ArchiveWorkspaceFiltersView::tagRows(c.allTags, c.chosen), c.rows);
    }

    view.show();
    EXPECT_FALSE(view.tagPicker()->isVisible());
    tag("M1", {"Work"});
    ASSERT_TRUE(view.tagPicker()->isVisible());
    choose(view.tagPicker(), 1);
    ASSERT_EQ(model.filter().tag, "Work");
    // Matching is looser than the row list: case and accents are ignored, so "Wörk" passes for
    // "Work". The whole tag still has to match, which is why "Worker" fails.
    for (const char* carried : {"work", "Wörk", "WORK"}) {
        EXPECT_TRUE(model.filter().includes({false, false, {carried}}, 60, true, true)) << carried;
    }
    EXPECT_FALSE(model.filter().includes({false, false, {"Worker"}}, 60, true, true));

    // The last meeting loses the tag: the choice stays, as the last row.
    tag("M1", {});
    ASSERT_TRUE(view.tagPicker()->isVisible());
    // One row for any tag and one for the chosen "Work", which no meeting carries now.
    EXPECT_EQ(view.tagPicker()->count(), 2);
    EXPECT_EQ(view.tagPicker()->currentText(), "Work");
    // Dropping the choice removes the last reason to show the picker, since no tags are in use.
    choose(view.tagPicker(), 0);
    EXPECT_EQ(model.filter().tag, std::nullopt);
    EXPECT_FALSE(view.tagPicker()->isVisible());
}

TEST_F(ArchiveWorkspaceFiltersViewTest, ClearOrganizationFiltersIsThereExactlyWhileOneIsSet) {
    view.show();
    EXPECT_FALSE(view.clearButton()->isVisible());
    ArchiveWorkspaceFilter favourites;
    favourites.favoritesOnly = true;
    // The filter is set on the model, not through the controls, so this also checks that the view
    // follows changes made elsewhere.
    model.setFilter(favourites);
    ASSERT_TRUE(view.clearButton()->isVisible());
    view.clearButton()->click();
    EXPECT_EQ(model.filter(), ArchiveWorkspaceFilter{});
    EXPECT_FALSE(view.clearButton()->isVisible());

    ArchiveWorkspaceFilter all;
    // Sets all five fields, so a field that clearing left behind would make the comparison with a
    // default filter fail.
    all.favoritesOnly = all.reviewLaterOnly = true;
    all.tag = "x";
    all.duration = ArchiveDurationFilter::over60Minutes;
    all.media = ArchiveMediaFilter::audioOnly;
    model.setFilter(all);
    EXPECT_EQ(view.durationPicker()->currentText(), "Over 60 minutes");
    EXPECT_EQ(view.mediaPicker()->currentText(), "Audio only");
    view.clearButton()->click();
    EXPECT_EQ(model.filter(), ArchiveWorkspaceFilter{});
    EXPECT_EQ(view.durationPicker()->currentText(), "Any duration");
}

// The favourites switch of the organisation bar is one of the five.
TEST_F(ArchiveFiltersViewTest, ClearOrganizationFiltersAlsoSwitchesTheBarsFavoritesOff) {
    auto store = makeLibrary();
    auto browser = makeBrowser(*store);
    // Set from the bar before the popover opens: both work on the browser's one workspace filter,
    // so clearing in the popover has to release this button too.
    browser->favoritesButton()->click();
    ASSERT_TRUE(browser->workspace().filter().favoritesOnly);
    ArchiveFiltersPopover* popover = openPopover(*browser);
    EXPECT_EQ(browser->filtersButton()->text(), "Filters (1)");
    popover->organisationFilters()->clearButton()->click();
    QApplication::processEvents();
    browser->refresh();
    EXPECT_FALSE(browser->favoritesButton()->isChecked());
    EXPECT_EQ(browser->filtersButton()->text(), "Filters");
}

TEST_F(ArchiveFiltersViewTest, PicturesOfThePopover) {
    auto store = makeLibrary();
    auto browser = makeBrowser(*store);
    // No meeting carries this tag, so the picture shows the kept choice in the tag picker.
    ArchiveWorkspaceFilter filter;
    filter.tag = "Retired tag";
    filter.duration = ArchiveDurationFilter::fifteenTo60Minutes;
    browser->workspace().setFilter(filter);
    store->setArchiveProvider(MeetingProvider::zoom);
    store->setArchiveDatesEnabled(true);
    store->setArchiveFrom(Date{1709633707});
    // One day before the start, which makes the range backwards and brings the problem text into
    // the picture.
    store->setArchiveThrough(Date{1709633707 - 86400});
    for (Theme::Scheme scheme : {Theme::Scheme::light, Theme::Scheme::dark}) {
        const Theme theme{Theme::Selection::defaultTheme, scheme, false};
        // Set before the popover opens, so it is drawn in this scheme's colours.
        QApplication::setPalette(theme.windowPalette());
        ArchiveFiltersPopover* popover = openPopover(*browser);
        ASSERT_NE(popover, nullptr);
        QApplication::processEvents();
        EXPECT_TRUE(popover->filters()->rangeProblem()->isVisible());
        EXPECT_EQ(popover->organisationFilters()->tagPicker()->currentText(), "Retired tag");
        const std::string file = std::string("archive-filters-popover") +
                                 (scheme == Theme::Scheme::dark ? "-dark.png" : "-light.png");
        // Only the saving is checked; the picture is not compared with a stored one.
        ASSERT_TRUE(popover->grab().save(QString::fromStdString(test::testArtifact(file).string()), "PNG"));
        // Closed, with events handled, so that the next scheme opens the popover anew.
        popover->close();
        QApplication::processEvents();
    }
}

} // namespace
} // namespace mirvak
