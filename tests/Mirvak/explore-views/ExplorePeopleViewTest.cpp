// The People page over a real recorder and settings file: what it shows
// for no people, which person it selects, hiding and showing as undoable
// steps in the window's history, the sort and filter settings, the detail's
// cards and caps, opening a meeting with the person's meetings as the
// review's order, a newer snapshot, and pictures of the page.

#include "Mirvak/explore-views/ExploreAvatar.h"
#include "Mirvak/explore-views/ExploreCard.h"
#include "Mirvak/explore-views/ExploreDetail.h"
#include "Mirvak/explore-views/ExploreEmptyState.h"
#include "Mirvak/explore-views/ExploreListColumn.h"
#include "Mirvak/explore-views/ExploreMeetingLink.h"
#include "Mirvak/explore-views/ExploreMomentRow.h"
#include "Mirvak/explore-views/ExploreMomentRules.h"
#include "Mirvak/explore-views/ExplorePages.h"
#include "Mirvak/explore-views/ExplorePeopleChart.h"
#include "Mirvak/explore-views/ExplorePeopleView.h"
#include "Mirvak/explore-views/ExploreSearchField.h"
#include "Mirvak/explore-views/ExploreSplit.h"
#include "Mirvak/explore-views/ExploreStatTile.h"
#include "Mirvak/explore/ExploreModel.h"
#include "Mirvak/explore/ExploreSnapshot.h"
#include "Mirvak/ui/ArchiveEmptyStateView.h"
#include "Mirvak/ui/LineLimitedLabel.h"
#include "MirvakCore/explore/ExploreUserStore.h"
#include "MirvakCore/platform/ZonedCalendar.h"
#include "tests/Mirvak/explore-views/ExploreViewsFixture.h"
#include "tests/Mirvak/explore-views/PeopleSamples.h"
#include "tests/support/qt/Contrast.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBarSet>
#include <QComboBox>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QTest>
#include <QToolTip>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

namespace mirvak::test {
namespace {

using Filter = ExplorePeopleView::Filter;
using Sort = ExplorePeopleView::Sort;
using Role = ExplorePerson::Role;

// The samples are tied to the two meetings of the fixture's library, so links clicked in the page
// open real entries of the store. People are addressed by key, such as "ana souza", in the
// selection and in the hidden set.
class ExplorePeopleViewTest : public ExploreViewsFixture {
protected:
    // Sample dates are counted back from the model's own clock, not the system's, so that ages and
    // the fading limit are measured from the same moment.
    Date now() { return store->explore().now(); }

    // Ana spoke in both of the library's meetings; Bruno attended them and
    // is named in a line; Carla is only talked about; Dana is fading.
    std::shared_ptr<ExploreSnapshot> snapshot() {
        // Built anew on each call: tests erase, rename and shorten people in their copy without
        // touching the snapshot another view was given. Some of them use positions, so the order
        // Ana, Bruno, Dana, Carla matters.
        auto made = std::make_shared<ExploreSnapshot>();
        ExplorePerson ana =
            personNamed("Ana Souza", Role::spoke | Role::attended, startsBefore(now(), 3, 2, 40), 40 * 86400.0);
        ana.key = "ana souza";
        ana.email = "ana@example.com";
        // Replaces the sample's made-up meeting id with one the library knows. Without that,
        // opening the link could not select the meeting in the store.
        ana.appearances[0].meetingID = weeklyID;
        ana.appearances[0].meetingTitle = "Weekly sync";
        ana.appearances[0].talkShare = 0.42;
        ana.appearances[0].line =
            std::make_shared<const ExploreMoment>(momentOf(weeklyID, "Weekly sync", 42, std::string("Ana Souza")));
        ana.appearances[1].meetingID = planningID;
        ana.appearances[1].meetingTitle = "Planning";
        ana.appearances[1].talkShare = 0.3;
        ana.topTerms = {"onboarding", "design review", "Friday", "pricing page"};
        ExploreMoment item = momentOf(weeklyID, "Weekly sync", 120, std::string("Bruno"));
        item.text = "Ana will send the onboarding draft";
        ana.openItems = {item};
        ExploreMoment mention = momentOf(planningID, "Planning", 300, std::string("Bruno"));
        mention.text = "Ana knows the pricing numbers best.";
        ana.mentions = {std::make_shared<const ExploreMoment>(mention)};
        made->people.push_back(ana);

        // Only a mention count is set for Bruno, with no mention texts, words or items, which
        // makes him the person whose detail lacks the optional cards.
        ExplorePerson bruno = personNamed("Bruno", Role::attended | Role::mentioned, startsBefore(now(), 3, 2, 40));
        bruno.appearances[0].meetingID = weeklyID;
        bruno.appearances[1].meetingID = planningID;
        bruno.appearances[1].mentionCount = 1;
        made->people.push_back(bruno);

        // Three meetings, a 7-day rhythm and a pause of 40 days: 1.5 × 7 = 10.5 is below the
        // 14-day minimum, so the limit is 14 and Dana is well past it.
        made->people.push_back(personNamed("Dana Lee", Role::spoke, startsBefore(now(), 40, 3, 7), 7 * 86400.0));
        made->people.push_back(personNamed("Carla", Role::mentioned, startsBefore(now(), 3, 1, 0)));
        return made;
    }

    // Reads the names through the same row data the list displays, so the filter, the search, the
    // sort and the hidden people have all had their effect.
    static std::vector<std::string> rows(const ExplorePeopleView& view) {
        std::vector<std::string> names;
        for (int row = 0; row < view.rowCount(); ++row) {
            names.push_back(view.rowData(row, Qt::DisplayRole).toString().toStdString());
        }
        return names;
    }

    // Searches the detail at any depth. A card without a title adds an empty string, so that it
    // still shows up in a comparison instead of going unnoticed.
    static std::vector<std::string> cardTitles(const ExplorePeopleView& view) {
        std::vector<std::string> titles;
        for (const ExploreCard* card : view.detail()->findChildren<ExploreCard*>()) {
            titles.push_back(card->titleLabel() ? card->titleLabel()->text().toStdString() : "");
        }
        return titles;
    }

    // Gives nullptr when no card has the title. The tests use the result directly, so ask only for
    // a card the sample person is sure to have.
    static ExploreCard* card(const ExplorePeopleView& view, const std::string& title) {
        for (ExploreCard* card : view.detail()->findChildren<ExploreCard*>()) {
            if (card->titleLabel() && card->titleLabel()->text().toStdString() == title) {
                return card;
            }
        }
        return nullptr;
    }

    // The attribute must be set before show(): the widget then gets its show event and layout as
    // usual, but no window appears. The page makes its first selection on being shown, so tests
    // that rely on it call this first. Serving the events lets queued layout work finish.
    void show(QWidget& widget) {
        widget.setAttribute(Qt::WA_DontShowOnScreen);
        widget.resize(1100, 760);
        widget.show();
        QApplication::processEvents();
    }
};

TEST_F(ExplorePeopleViewTest, ALibraryWithoutPeopleShowsOnlyTheEmptyState) {
    // The library's two meetings have no transcripts or attendees: the
    // model's real build finds nobody.
    store->explore().load(store->sharedEntries(), "people");
    // The build finishes later, through the event loop, so the test has to serve events until a
    // snapshot is there. The next line then confirms the premise that it holds no people.
    ASSERT_TRUE(serveUntil([&] { return store->explore().snapshot() != nullptr; }));
    ASSERT_TRUE(store->explore().snapshot()->people.empty());

    ExplorePeopleView view(theme, *store, store->explore().snapshot());
    show(view);
    ASSERT_NE(view.emptyState(), nullptr);
    EXPECT_EQ(view.emptyState()->title()->text(), "No People Yet");
    EXPECT_EQ(view.emptyState()->description()->text(),
              "People appear when transcripts name speakers, meetings have calendar attendees, or names come up in "
              "conversation.");
    // The list's parts are not merely hidden but absent, so code that reaches for them on an empty
    // page has to expect nullptr.
    EXPECT_EQ(view.split(), nullptr);
    EXPECT_EQ(view.list(), nullptr);
    EXPECT_EQ(view.filterPicker(), nullptr);
    EXPECT_FALSE(view.selection().has_value());

    // People arriving later bring the list and select the first of them.
    view.setSnapshot(snapshot());
    // The change goes both ways at once: the split is made and the empty state is gone. The page
    // is already on screen, so the first person is selected without another show.
    ASSERT_NE(view.split(), nullptr);
    EXPECT_EQ(view.emptyState(), nullptr);
    EXPECT_EQ(view.selection(), std::optional<std::string>("ana souza"));
}

TEST_F(ExplorePeopleViewTest, TheFirstVisibleRowIsSelectedOnShowAndFiltersNeverMoveTheSelection) {
    ExplorePeopleView view(theme, *store, snapshot());
    EXPECT_FALSE(view.selection().has_value()); // not before it is on screen
    show(view);
    EXPECT_EQ(rows(view), (std::vector<std::string>{"Ana Souza", "Bruno", "Dana Lee", "Carla"}));
    EXPECT_EQ(view.selection(), std::optional<std::string>("ana souza"));
    EXPECT_FALSE(view.detail()->isEmpty());

    // "Mentioned" leaves out Bruno, who also attended, and Ana: Ana stays
    // selected and in the detail while the list no longer has her.
    view.setFilter(Filter::mentioned);
    EXPECT_EQ(rows(view), (std::vector<std::string>{"Carla"}));
    EXPECT_EQ(view.selection(), std::optional<std::string>("ana souza"));
    // The selection is a key and the current row is looked up from it. The key outlives the row: a
    // filter that leaves Ana out gives no current row, yet the detail goes on showing her.
    EXPECT_EQ(view.currentRow(), std::nullopt);
    EXPECT_FALSE(view.detail()->isEmpty());
    // The setting is written as soon as the filter changes, not when the page closes.
    EXPECT_EQ(defaults->string("explore.people.filter"), std::optional<std::string>("mentioned"));

    view.setFilter(Filter::fading);
    EXPECT_EQ(rows(view), (std::vector<std::string>{"Dana Lee"}));
    // With one fading person the new order cannot be seen yet. It shows in the next check, once
    // all people are back: Carla now comes before Dana.
    view.setSort(Sort::name);
    EXPECT_EQ(defaults->string("explore.people.sort"), std::optional<std::string>("name"));
    view.setFilter(Filter::all);
    EXPECT_EQ(rows(view), (std::vector<std::string>{"Ana Souza", "Bruno", "Carla", "Dana Lee"}));

    // Typing into the search field narrows the list.
    QTest::keyClicks(view.listColumn()->searchField(), "bru");
    EXPECT_EQ(view.search(), "bru");
    EXPECT_EQ(rows(view), (std::vector<std::string>{"Bruno"}));
    EXPECT_EQ(view.selection(), std::optional<std::string>("ana souza"));

    // A search without results shows the no-results view over the list.
    view.setSearch("zzz");
    // Being visible depends on the whole chain of parents, so this holds only because the page was
    // shown first.
    EXPECT_TRUE(view.noResults()->isVisible());
    EXPECT_EQ(view.noResults()->title()->text(), "No Results for \u201Czzz\u201D");
}

TEST_F(ExplorePeopleViewTest, ARowReadsAsOneTextAndItsRoleSymbolsTellTheirTitles) {
    ExplorePeopleView view(theme, *store, snapshot());
    show(view);
    // Row 2 is Dana. The text runs from the name through the fading mark and the caption to the
    // roles. Only its start and end are compared, which leaves the relative date in the middle
    // free to follow the clock.
    const QString spoken = view.rowData(2, Qt::AccessibleTextRole).toString();
    EXPECT_TRUE(spoken.startsWith("Dana Lee, Fading, 3 meetings \u00B7 ")) << spoken.toStdString();
    EXPECT_TRUE(spoken.endsWith(", Spoke")) << spoken.toStdString();
    EXPECT_TRUE(view.rowData(2, ExplorePeopleView::fadingRole).toBool());
    EXPECT_FALSE(view.rowData(0, ExplorePeopleView::fadingRole).toBool());
    EXPECT_EQ(view.rowData(0, ExplorePeopleView::initialsRole).toString(), "AS");

    // Ana spoke and attended: the last symbol of her row is "Attended",
    // the one before it "Spoke".
    const QRect row = view.list()->visualRect(view.list()->model()->index(0, 0));
    // Sends the list the event Qt would send for a resting mouse, with the place given both in the
    // viewport and on the screen. The event is handled before sendEvent returns, so the tooltip
    // can be read at once. An empty string means none is showing.
    auto tipAt = [&](QPoint at) {
        QHelpEvent help(QEvent::ToolTip, at, view.list()->viewport()->mapToGlobal(at));
        QApplication::sendEvent(view.list()->viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    // The places are measured from the row's right edge: 8 + 6 = 14 pixels for the last symbol, 8
    // + 14 + 6 + 6 = 34 for the one before it. They follow the way the row is painted, so a change
    // to its spacing has to be made here too.
    EXPECT_EQ(tipAt(QPoint(row.right() - 8 - 6, row.center().y())), "Attended");
    EXPECT_EQ(tipAt(QPoint(row.right() - 8 - 14 - 6 - 6, row.center().y())), "Spoke");
}

TEST_F(ExplorePeopleViewTest, APageShownAnewReadsItsSettingsAndSelectsNothingWhenNobodyIsVisible) {
    // Both settings are stored before the page is made, because it reads them on the way up.
    // "alpha" is no raw value of a sort, so the page is expected to fall back to most meetings.
    defaults->setString("explore.people.filter", "fading");
    defaults->setString("explore.people.sort", "alpha");
    auto people = snapshot();
    people->people.erase(people->people.begin() + 2); // Dana, the only one fading
    ExplorePeopleView view(theme, *store, people);
    show(view);
    EXPECT_EQ(view.filter(), Filter::fading);
    EXPECT_EQ(view.sort(), Sort::meetings);
    EXPECT_EQ(view.filterPicker()->currentText(), "Fading");
    EXPECT_TRUE(view.sortAction(Sort::meetings)->isChecked());
    EXPECT_EQ(view.rowCount(), 0);
    // The first selection takes the first visible row, and the fading filter leaves none, so there
    // is nothing to select even though three people exist.
    EXPECT_FALSE(view.selection().has_value());
    EXPECT_TRUE(view.detail()->isEmpty());
    EXPECT_TRUE(view.noResults()->isVisible());
    // Here a filter emptied the list, not a search, so the title has no quoted text.
    EXPECT_EQ(view.noResults()->title()->text(), "No Results");

    // The filter picker writes the setting back.
    view.filterPicker()->setCurrentIndex(2);
    // Setting the index from code does not emit activated, which Qt keeps for a choice made by the
    // user, so the test emits it itself. Index 2 is the third filter, attended.
    emit view.filterPicker()->activated(2);
    EXPECT_EQ(view.filter(), Filter::attended);
    EXPECT_EQ(defaults->string("explore.people.filter"), std::optional<std::string>("attended"));
}

TEST_F(ExplorePeopleViewTest, HidingIsOneUndoableStepAndShownHiddenPeopleCarryTheMark) {
    // Declared before the page, so it is destroyed after it: the page is given a plain pointer and
    // must not outlive the history.
    QUndoStack history;
    ExplorePeopleView view(theme, *store, snapshot(), &history);
    show(view);
    view.setSelection("bruno");

    // The menu is made for the person's state at this moment, with the page as its parent and so
    // its owner. After a change a new one has to be asked for, as is done further down.
    QMenu* menu = view.personMenu("bruno", &view);
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions()[0]->text(), "Hide Person");
    menu->actions()[0]->trigger();

    // Gone from the list at once, still selected and shown, and saved.
    EXPECT_EQ(rows(view), (std::vector<std::string>{"Ana Souza", "Dana Lee", "Carla"}));
    EXPECT_EQ(view.selection(), std::optional<std::string>("bruno"));
    EXPECT_FALSE(view.detail()->isEmpty());
    EXPECT_EQ(history.undoText(), "Hide Person");
    // Two different checks: this one reads the live state of the model, the next one makes a new
    // store over the same settings and so proves that the change was saved.
    EXPECT_EQ(store->explore().user().state().hiddenPeople, (std::set<std::string>{"bruno"}));
    EXPECT_EQ(ExploreUserStore(defaults).state().hiddenPeople, (std::set<std::string>{"bruno"}));

    // Undoing must reach the list and the saved settings alike, not just the page's own view of
    // things.
    history.undo();
    EXPECT_EQ(rows(view), (std::vector<std::string>{"Ana Souza", "Bruno", "Dana Lee", "Carla"}));
    EXPECT_TRUE(ExploreUserStore(defaults).state().hiddenPeople.empty());
    history.redo();
    EXPECT_EQ(rows(view), (std::vector<std::string>{"Ana Souza", "Dana Lee", "Carla"}));
    EXPECT_EQ(history.undoText(), "Hide Person");

    // "Show Hidden People" brings Bruno back with the mark; his menu then
    // shows him again, as its own step.
    view.showHiddenAction()->trigger();
    EXPECT_TRUE(view.showsHidden());
    ASSERT_EQ(view.rowCount(), 4);
    EXPECT_TRUE(view.rowData(1, ExplorePeopleView::hiddenRole).toBool());
    EXPECT_FALSE(view.rowData(0, ExplorePeopleView::hiddenRole).toBool());
    // Bruno stayed selected while he was out of the list, so his row becomes the current one as
    // soon as it returns.
    EXPECT_EQ(view.currentRow(), std::optional<int>(1));
    QMenu* again = view.personMenu("bruno", &view);
    EXPECT_EQ(again->actions()[0]->text(), "Show Person");
    again->actions()[0]->trigger();
    EXPECT_EQ(history.undoText(), "Show Person");
    // He keeps his row when shown again, and only the mark goes, since the list is still including
    // hidden people.
    EXPECT_FALSE(view.rowData(1, ExplorePeopleView::hiddenRole).toBool());
    // Hiding and showing are the two steps. Undo and redo only moved between them, and "Show
    // Hidden People" changes what is seen, not the data, so it adds none.
    EXPECT_EQ(history.count(), 2);

    // Without a history the change is made and saved all the same.
    ExplorePeopleView plain(theme, *store, snapshot());
    // Bruno's two steps cancelled out, so the saved set was empty before this and must now hold
    // Carla alone.
    plain.toggleHidden("carla");
    EXPECT_EQ(ExploreUserStore(defaults).state().hiddenPeople, (std::set<std::string>{"carla"}));
}

TEST_F(ExplorePeopleViewTest, TheDetailHoldsTheFiguresCardsAndMeetingsOfThePerson) {
    ExplorePeopleView view(theme, *store, snapshot());
    show(view);
    // The titles are compared as a whole list, so a missing card, an extra one and a changed order
    // all fail here.
    EXPECT_EQ(cardTitles(view), (std::vector<std::string>{"Meetings per month", "Talks about", "Open items",
                                                          "When they come up", "Meetings"}));
    std::vector<std::string> tiles;
    for (const ExploreStatTile* tile : view.detail()->findChildren<ExploreStatTile*>()) {
        // A tile may have no detail label, and its null pointer must not be read. Such a tile ends
        // after the colon, just like one whose detail is empty.
        tiles.push_back(tile->titleLabel()->text().toStdString() + ": " +
                        (tile->detailLabel() ? tile->detailLabel()->text().toStdString() : ""));
    }
    // The date is worked out by the rule the page should agree with, because the sample moves with
    // the model's clock. Taking the value of firstSeen is possible since Ana, the first visible
    // person, has meetings.
    const std::string since = ExploreMomentRules::shortDate(*view.visiblePeople().front()->firstSeen());
    EXPECT_EQ(tiles, (std::vector<std::string>{"Meetings: since " + since, "Last seen: ", "Usual rhythm: ",
                                               "Their talk share: in 2 meetings they spoke"}));
    EXPECT_EQ(card(view, "Open items")->subtitleLabel()->text(), "Action items assigned to Ana Souza");
    ASSERT_EQ(view.meetingLinks().size(), 2u);
    // Ana also attended, but a known talk share goes before that role: 0.42 reads "spoke 42%".
    EXPECT_EQ(view.meetingLinks()[0]->detailLabel()->text(), "spoke 42%");
    EXPECT_EQ(view.meetingLinks()[1]->detailLabel()->text(), "spoke 30%");

    // Opening the second meeting opens its review, with both as the order.
    view.meetingLinks()[1]->click();
    EXPECT_EQ(store->selection(), std::optional<std::string>(planningID));
    ASSERT_TRUE(store->reviewSequence().has_value());
    ASSERT_EQ(store->reviewSequence()->meetings.size(), 2u);
    EXPECT_EQ(store->reviewSequence()->meetings[0].id, weeklyID);
    EXPECT_EQ(store->reviewSequence()->meetings[1].id, planningID);

    // Bruno has no words, items or mentions: none of those cards.
    view.setSelection("bruno");
    // Bruno does have a mention counted in one meeting, but the card for mentions needs their
    // texts, and he has none.
    EXPECT_EQ(cardTitles(view), (std::vector<std::string>{"Meetings per month", "Meetings"}));
    ASSERT_EQ(view.meetingLinks().size(), 2u);
    EXPECT_EQ(view.meetingLinks()[0]->detailLabel()->text(), "attended");
    // An unknown key is not refused. It leaves the detail empty, the same state as when a selected
    // person is missing from the snapshot.
    view.setSelection("nobody");
    EXPECT_TRUE(view.detail()->isEmpty());
}

// A link works out the order of the person's meetings when it is clicked,
// from the snapshot it was made of: one clicked after the page took a newer
// snapshot, the old one let go by everyone else, still opens with both.
TEST_F(ExplorePeopleViewTest, AMeetingLinkOpensWithTheOrderOfItsOwnSnapshot) {
    ExplorePeopleView view(theme, *store, snapshot());
    show(view);
    ASSERT_EQ(view.meetingLinks().size(), 2u);
    // Points to a widget of the detail that the next snapshot replaces. It has to be alive still
    // when it is clicked, so no events are served in between, as those could carry out a postponed
    // deletion.
    ExploreMeetingLink* link = view.meetingLinks()[1];
    auto newer = snapshot();
    // The newer Ana has one meeting. If the link looked at the page's current snapshot, the order
    // would come out with one entry instead of two.
    newer->people[0].appearances.pop_back();
    view.setSnapshot(newer);
    ASSERT_EQ(view.meetingLinks().size(), 1u) << "the new detail";
    link->click();
    ASSERT_TRUE(store->reviewSequence().has_value());
    ASSERT_EQ(store->reviewSequence()->meetings.size(), 2u);
    EXPECT_EQ(store->reviewSequence()->meetings[0].id, weeklyID);
    EXPECT_EQ(store->reviewSequence()->meetings[1].id, planningID);
}

TEST_F(ExplorePeopleViewTest, TheDetailShowsThirtyMeetingsTwelveMentionsAndAChartFromFirstSeen) {
    auto many = std::make_shared<ExploreSnapshot>();
    // The latest meeting was yesterday and the first 1 + 44 × 6 = 265 days ago. Both the 45
    // meetings and the 20 mentions exceed what the detail lists.
    ExplorePerson person = personNamed("Ana Souza", Role::spoke, startsBefore(now(), 1, 45, 6), 6 * 86400.0);
    for (int index = 0; index < 20; ++index) {
        person.mentions.push_back(
            std::make_shared<const ExploreMoment>(momentOf(weeklyID, "Weekly sync", 10.0 * index, std::string("Bruno"))));
    }
    many->people.push_back(person);
    ExplorePeopleView view(theme, *store, many);
    show(view);
    EXPECT_EQ(view.meetingLinks().size(), 30u);
    EXPECT_EQ(card(view, "When they come up")->findChildren<ExploreMomentRow*>().size(), 12);
    // 45 meetings six days apart: first seen about nine months back.
    const auto* chart = view.detail()->findChild<ExplorePeopleChart*>();
    ASSERT_NE(chart, nullptr);
    const ZonedCalendar calendar = store->explore().calendar();
    // The expected count comes from the rule with the model's own calendar, since the number of
    // months touched depends on the date. Eight months are at most 245 days, so 265 days always
    // touch nine or more, which the next check relies on.
    EXPECT_EQ(chart->bars()->count(), ExplorePeopleRules::chartMonths(person.firstSeen(), now(), calendar));
    EXPECT_GE(chart->bars()->count(), 9);
    qreal total = 0;
    for (int bar = 0; bar < chart->bars()->count(); ++bar) {
        total += chart->bars()->at(bar);
    }
    // The bars may not count a meeting twice, so 45 is the ceiling. More than 30 shows that the
    // chart is drawn from all the meetings and not from the thirty that are listed.
    EXPECT_LE(total, 45);
    EXPECT_GT(total, 30);
}

TEST_F(ExplorePeopleViewTest, ANewerSnapshotKeepsTheSearchTheSelectionAndTheHiddenSetting) {
    ExplorePeopleView view(theme, *store, snapshot());
    show(view);
    view.setSelection("carla");
    view.setShowsHidden(true);
    view.setSearch("a");
    auto newer = snapshot();
    // The name changes while the key stays "carla". The selection must find her by key and the
    // page must take the new name in both the row and the detail.
    newer->people[3].name = "Carla Mendes";
    view.setSnapshot(newer);
    EXPECT_EQ(view.selection(), std::optional<std::string>("carla"));
    EXPECT_TRUE(view.showsHidden());
    EXPECT_EQ(view.search(), "a");
    EXPECT_EQ(view.listColumn()->searchField()->text(), "a");
    ASSERT_TRUE(view.currentRow().has_value());
    EXPECT_EQ(view.rowData(*view.currentRow(), Qt::DisplayRole).toString(), "Carla Mendes");
    EXPECT_EQ(view.detail()->findChild<QLabel*>("explorePersonName")->text(), "Carla Mendes");

    // A snapshot without the selected person shows the placeholder.
    newer->people.pop_back();
    view.setSnapshot(newer);
    // The key is kept although nobody has it now, so the selection does not jump to another
    // person.
    EXPECT_EQ(view.selection(), std::optional<std::string>("carla"));
    EXPECT_TRUE(view.detail()->isEmpty());
}

// The "Fading" badge reads on the row's own fill, selected or not, in
// either scheme: its capsule is found as the commonest colour of the name
// line after the row's background, and its text measured against it.
TEST_F(ExplorePeopleViewTest, TheFadingBadgeReadsOnASelectedRowAsOnAnyOther) {
    for (Theme::Scheme scheme : {Theme::Scheme::light, Theme::Scheme::dark}) {
        const Theme shown{Theme::Selection::defaultTheme, scheme, false};
        // The palette is set before the page is made, so that what Qt paints from it and what the
        // page paints from its theme belong to the same scheme.
        QApplication::setPalette(shown.windowPalette());
        ExplorePeopleView view(shown, *store, snapshot());
        show(view);
        for (const bool selected : {false, true}) {
            SCOPED_TRACE(std::string(scheme == Theme::Scheme::dark ? "dark" : "light") +
                         (selected ? ", selected" : ", not selected"));
            view.setSelection(selected ? "dana lee" : "ana souza");
            QApplication::processEvents();
            // Dana's row is looked up by name, so the check does not depend on her place in the
            // order. The assertion after the loop stops the test if she is not listed.
            int row = 0;
            while (row < view.rowCount() && view.rowData(row, Qt::DisplayRole).toString() != "Dana Lee") {
                ++row;
            }
            ASSERT_LT(row, view.rowCount());
            const QRect bounds = view.list()->visualRect(view.list()->model()->index(row, 0));
            // In this format a pixel is a plain opaque colour, so equal colours give equal values
            // and can be counted.
            const QImage picture = view.list()->viewport()->grab(bounds).toImage().convertToFormat(QImage::Format_RGB32);
            // The name line: the upper half of the row.
            const QRect line(0, 0, picture.width(), picture.height() / 2);
            std::map<QRgb, int> counts;
            for (int y = line.top(); y <= line.bottom(); ++y) {
                for (int x = line.left(); x <= line.right(); ++x) {
                    ++counts[picture.pixel(x, y)];
                }
            }
            std::vector<std::pair<int, QRgb>> common;
            for (const auto& [color, count] : counts) {
                common.emplace_back(count, color);
            }
            // Sorting through reverse iterators puts the largest count first: entry 0 is then the
            // row's background and entry 1 the capsule. At least two colours must exist for that,
            // hence the assertion.
            std::sort(common.rbegin(), common.rend());
            ASSERT_GE(common.size(), 2u);
            // Starts as a null rectangle, which adds nothing to a union, and grows pixel by pixel
            // into the bounds of the capsule's colour.
            QRect capsule;
            for (int y = line.top(); y <= line.bottom(); ++y) {
                for (int x = line.left(); x <= line.right(); ++x) {
                    if (picture.pixel(x, y) == common[1].second) {
                        capsule |= QRect(x, y, 1, 1);
                    }
                }
            }
            // A capsule round a word is wider than it is high. A shape that is not, or an empty
            // one, means the second colour was something else.
            ASSERT_GT(capsule.width(), capsule.height()) << "no badge capsule found";
            const AreaContrast badge = areaContrast(picture, capsule);
            // 4.5 to 1 is the contrast WCAG asks for normal text at level AA. On failure the two
            // colours are printed, as the ratio alone would not say which is off.
            EXPECT_GE(badge.ratio, 4.5) << badge.ink.name().toStdString() << " on "
                                        << badge.background.name().toStdString();
        }
    }
    // The palette belongs to the application, so the fixture's one is put back for the tests that
    // follow.
    QApplication::setPalette(theme.windowPalette());
}

TEST_F(ExplorePeopleViewTest, PicturesInLightAndDarkAndThreeThemes) {
    using Selection = Theme::Selection;
    for (Theme::Scheme scheme : {Theme::Scheme::light, Theme::Scheme::dark}) {
        for (Selection selection : {Selection::defaultTheme, Selection::ocean, Selection::highContrast}) {
            const Theme shown{selection, scheme, false};
            QApplication::setPalette(shown.windowPalette());
            // Theme and scheme are both part of the name, so the six rounds do not overwrite each
            // other's pictures.
            const std::string suffix = std::string(Theme::rawValue(selection)) +
                                       (scheme == Theme::Scheme::dark ? "-dark" : "-light") + ".png";
            SCOPED_TRACE(suffix);
            {
                // One page serves three pictures in turn, each step building on the last: the
                // first person with all cards, Bruno without the optional ones, then a search that
                // finds nobody. The block ends its life before the next page is made.
                ExplorePeopleView view(shown, *store, snapshot());
                view.resize(1100, 1400);
                savePicture(view, "explore-people-" + suffix);
                view.setSelection("bruno");
                savePicture(view, "explore-people-no-cards-" + suffix);
                view.setSearch("xyz");
                savePicture(view, "explore-people-no-results-" + suffix);
            }
            ExplorePeopleView empty(shown, *store, std::make_shared<ExploreSnapshot>());
            empty.resize(900, 560);
            savePicture(empty, "explore-people-empty-" + suffix);

            ExploreAvatar avatar(shown, "north wind", "north wind", 52);
            avatar.resize(52, 52);
            savePicture(avatar, "explore-avatar-" + suffix);
        }
    }
    QApplication::setPalette(theme.windowPalette());
}

// The desktop turning dark with the page on screen: the avatars, role
// symbols and the detail's cards are drawn in the dark theme, as on a page
// made dark.
TEST_F(ExplorePeopleViewTest, ASwitchOfTheSchemeDrawsThePageAsOneMadeInIt) {
    // Only the scheme differs from the fixture's theme, so any difference between the pictures
    // comes from the switch.
    Theme dark = theme;
    dark.scheme = Theme::Scheme::dark;
    ExplorePeopleView switched(theme, *store, snapshot());
    show(switched);
    serveLayout();
    // The switch has two parts: the application's palette and the page's own theme. Layout is
    // served after each, so that no pending work is left when the picture is taken.
    QApplication::setPalette(dark.windowPalette());
    serveLayout();
    setExplorePageTheme(ExploreFeature::people, &switched, dark);
    serveLayout();
    const QImage picture = switched.grab().toImage();
    // The reference page is made when the palette is already dark, from a snapshot with the same
    // contents and at the same size, so the two pictures can be compared directly.
    ExplorePeopleView made(dark, *store, snapshot());
    show(made);
    serveLayout();
    expectSamePicture(picture, made.grab().toImage(), "explore-people-scheme-switch");
    QApplication::setPalette(theme.windowPalette());
}

} // namespace
} // namespace mirvak::test
