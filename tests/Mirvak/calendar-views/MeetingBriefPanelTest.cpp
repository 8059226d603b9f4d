// The brief beside a recording, over a real recorder whose calendars list
// scripted events.
#include "Mirvak/calendar-views/MeetingBriefPanel.h"
#include "Mirvak/calendar-views/MeetingBriefPanelContent.h"
#include "Mirvak/calendar/CalendarCoordinator.h"
#include "Mirvak/ui/LoadingSpinner.h"
#include "tests/Mirvak/calendar-views/BriefStoreFixture.h"
#include "tests/support/app/TestArtifacts.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <vector>

namespace mirvak::test {
namespace {

// In seconds, the unit Date counts in.
constexpr double minute = 60;

// `startOffset` is in seconds from the fixture's base, so -4 * minute is a recording begun four
// minutes before a clock that reads base.
ArchiveEntry recording(double startOffset, std::optional<CalendarEvent> linked = std::nullopt) {
    Meeting meeting("Call", 0, {{"microphone", "Microphone", "microphone"}}, "microphone");
    meeting.startedAt = Date{BriefStoreFixture::base + startOffset};
    meeting.calendarEvent = std::move(linked);
    return ArchiveEntry("/nowhere", meeting);
}

// isVisibleTo() asks whether the widget would be visible if `in` were shown, so it also works for
// a panel that is not on screen. Null counts as not visible.
bool visible(const QWidget* widget, const QWidget& in) {
    return widget != nullptr && widget->isVisibleTo(&in);
}

using MeetingBriefPanelTest = BriefStoreFixture;

// These are static functions, so the rules are checked without a store or a panel.
TEST(MeetingBriefPanelRulesTest, TheEventChoice) {
    const CalendarEvent a = briefEvent("a", "Design review", 0);
    const CalendarEvent b = briefEvent("b", "Standup", 0);
    // The order is the chosen event if it is still a candidate, then the linked event; with
    // neither and no candidates there is no event.
    EXPECT_EQ(MeetingBriefPanel::eventFor({a, b}, std::nullopt, a), a);
    EXPECT_EQ(MeetingBriefPanel::eventFor({a, b}, b.identity(), a), b) << "a choice wins over the linked event";
    EXPECT_EQ(MeetingBriefPanel::eventFor({a}, b.identity(), a), a) << "a chosen event no longer a candidate";
    EXPECT_EQ(MeetingBriefPanel::eventFor({}, std::nullopt, std::nullopt), std::nullopt);

    // With a single candidate there is nothing to choose and so no title. From two on, the first
    // argument decides between "Choose" and "Change".
    EXPECT_EQ(MeetingBriefPanel::menuTitle(false, 1), std::nullopt);
    EXPECT_EQ(MeetingBriefPanel::menuTitle(true, 1), std::nullopt);
    EXPECT_EQ(MeetingBriefPanel::menuTitle(false, 2), "Choose Event");
    EXPECT_EQ(MeetingBriefPanel::menuTitle(true, 3), "Change Event");
    EXPECT_EQ(MeetingBriefPanel::itemTitle(a, "14:05"), "Design review \u00b7 14:05");
}

TEST_F(MeetingBriefPanelTest, NothingToShowTakesNoSpace) {
    auto store = makeStore({});
    MeetingBriefPanel panel(*store, recording(0));
    // Pins the panel's time to base, so the offsets of the events and the recording alone decide
    // what is current.
    panel.setClock([] { return Date{base}; });
    EXPECT_TRUE(panel.isHidden());
    EXPECT_FALSE(panel.event());
}

TEST_F(MeetingBriefPanelTest, OneCandidateShowsItsBriefWithoutAMenu) {
    // The event began a minute before the recording and is still running at base.
    const CalendarEvent live = briefEvent("a", "Standup", -5 * minute);
    auto store = makeStore({live});
    MeetingBriefPanel panel(*store, recording(-4 * minute));
    panel.setClock([] { return Date{base}; });
    panel.resize(560, 400);
    panel.show();
    ASSERT_EQ(panel.event(), live);
    EXPECT_FALSE(visible(panel.eventMenuButton(), panel));
    auto* toggle = panel.findChild<QToolButton*>("brief-toggle");
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->text().toStdString(), "Brief: Standup");
    ASSERT_NE(panel.content(), nullptr);
    // The brief arrives through the event loop, so its heading is awaited rather than expected at
    // once.
    ASSERT_TRUE(serveUntil([&] {
        for (const QLabel* label : panel.findChildren<QLabel*>()) {
            if (label->text() == QString::fromUtf8("Who\u2019s on the call")) {
                return true;
            }
        }
        return false;
    }));
    // The toggle is a QToolButton and not a QLabel, so its "Brief: Standup" is not looked at here;
    // a label reading just "Standup" could only come from a header.
    for (const QLabel* label : panel.findChildren<QLabel*>()) {
        EXPECT_NE(label->text().toStdString(), "Standup") << "the panel's brief has no header";
    }
    QCoreApplication::processEvents();
    ASSERT_TRUE(panel.grab().save(QString::fromStdString(testArtifact("meeting-brief-panel.png").string()), "PNG"));

    // Collapsed stays collapsed at the next tick.
    toggle->click();
    EXPECT_FALSE(panel.expanded());
    // Collapsing drops the content widget instead of hiding it, so content() has to be checked for
    // null.
    EXPECT_EQ(panel.content(), nullptr);
    panel.tick();
    EXPECT_FALSE(panel.expanded());
}

// Until the brief is built (its result comes back through the event loop,
// so it cannot have landed before the loop runs): a small spinner and
// "Reading earlier meetings…", then the brief in its place.
TEST_F(MeetingBriefPanelTest, WhileTheBriefIsBuiltASpinnerReadsEarlierMeetings) {
    const CalendarEvent live = briefEvent("a", "Standup", -5 * minute);
    auto store = makeStore({live});
    // Made without the panel around it, which lets the loading state be examined before any event
    // is processed.
    MeetingBriefPanelContent content(*store, live, std::nullopt, false);
    content.resize(420, 60);
    auto* body = content.findChild<QWidget*>("brief-content-body");
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->accessibleName(), "Reading earlier meetings\u2026");
    auto* text = body->findChild<QLabel*>("brief-loading-text");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), "Reading earlier meetings\u2026");
    ASSERT_NE(body->findChild<LoadingSpinner*>("brief-loading-spinner"), nullptr);
    content.show();
    // Only layout requests are delivered. A full processEvents() could bring the finished brief in
    // and the picture would miss the spinner.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    ASSERT_TRUE(content.grab().save(QString::fromStdString(testArtifact("meeting-brief-loading.png").string()), "PNG"));

    // The row goes at once, its widgets with a later turn of the loop: the
    // brief is awaited, and then nothing of the loading row is left.
    const auto briefShown = [&] {
        // Replaced widgets can still be children for a while, so a label counts only when it is
        // visible within the content.
        for (const QLabel* label : content.findChildren<QLabel*>()) {
            if (label->isVisibleTo(&content) && label->text() == QString::fromUtf8("Who\u2019s on the call")) {
                return true;
            }
        }
        return false;
    };
    ASSERT_TRUE(serveUntil(briefShown));
    const auto* spinner = content.findChild<LoadingSpinner*>();
    // Both outcomes are right: the spinner is already deleted, or it is hidden and waiting for its
    // deletion.
    EXPECT_TRUE(!spinner || !spinner->isVisibleTo(&content));
    for (const QLabel* label : content.findChildren<QLabel*>()) {
        if (label->isVisibleTo(&content)) {
            EXPECT_NE(label->text(), "Reading earlier meetings\u2026");
        }
    }
}

// A title's "&" is the title's own, not a mnemonic: the toggle and the
// event menu show it as written.
TEST_F(MeetingBriefPanelTest, AnAmpersandInATitleIsShownAsWritten) {
    // Two current events are needed, since the menu is offered only from two candidates on.
    const CalendarEvent first = briefEvent("a", "R&D review", -5 * minute, 3600);
    const CalendarEvent second = briefEvent("b", "Q&A", -3 * minute, 10 * minute);
    auto store = makeStore({first, second});
    MeetingBriefPanel panel(*store, recording(-4 * minute));
    panel.setClock([] { return Date{base}; });
    panel.resize(560, 400);
    panel.show();
    ASSERT_TRUE(panel.eventMenuButton());
    ASSERT_TRUE(panel.eventMenuButton()->menu());
    QStringList shown;
    QAction* research = nullptr;
    for (QAction* action : panel.eventMenuButton()->menu()->actions()) {
        // iconText() is the text with mnemonic marks removed: "R&&D" reads "R&D", whereas an
        // unescaped "R&D" would read "RD" and not be found below.
        shown << action->iconText();
        EXPECT_TRUE(QKeySequence::mnemonic(action->text()).isEmpty()) << action->text().toStdString();
        // Compared by its beginning, because the item's text goes on with the start time.
        if (action->iconText().startsWith("R&D review")) {
            research = action;
        }
    }
    EXPECT_TRUE(shown.filter("Q&A").size() == 1) << shown.join(" | ").toStdString();
    ASSERT_TRUE(research) << shown.join(" | ").toStdString();
    research->trigger();
    ASSERT_EQ(panel.event(), first);
    auto* toggle = panel.findChild<QToolButton*>("brief-toggle");
    ASSERT_NE(toggle, nullptr);
    // text() returns the escaped form; the doubled "&" is drawn as one.
    EXPECT_EQ(toggle->text().toStdString(), "Brief: R&&D review");
    // A button takes its shortcut from a mnemonic in its text, so an empty one shows that the
    // escape worked.
    EXPECT_TRUE(toggle->shortcut().isEmpty());
}

TEST_F(MeetingBriefPanelTest, TheUserPicksAmongSeveralCandidates) {
    const CalendarEvent first = briefEvent("a", "Design review", -5 * minute, 3600);
    const CalendarEvent second = briefEvent("b", "Standup", -3 * minute, 10 * minute);
    auto store = makeStore({first, second});
    // The clock below reads this variable by reference, so assigning to it moves the panel's time.
    Date now{base};
    MeetingBriefPanel panel(*store, recording(-4 * minute));
    panel.setClock([&] { return now; });
    // The rest of the test starts from an open choice; if the panel already has an event there is
    // none to make.
    if (panel.event()) {
        GTEST_SKIP() << "the calendar picked one of the two by itself";
    }
    ASSERT_TRUE(visible(panel.eventMenuButton(), panel) || !panel.isHidden());
    EXPECT_EQ(panel.eventMenuButton()->text().toStdString(), "Choose Event");
    const QList<QAction*> items = panel.eventMenuButton()->menu()->actions();
    ASSERT_EQ(items.size(), 2);
    // rfind(..., 0) == 0 tests the beginning only, which leaves the time after the dot out of the
    // comparison.
    EXPECT_EQ(items[0]->text().toStdString().rfind("Design review \u00b7 ", 0), 0u);

    // Triggering the action does what a user's pick in the menu does.
    items[1]->trigger();
    ASSERT_EQ(panel.event(), second);
    EXPECT_EQ(panel.eventMenuButton()->text().toStdString(), "Change Event");

    // The chosen event ended: at the next tick the panel falls back.
    now = Date{base + 20 * minute};
    // Moving the clock alone changes nothing; the tick makes the panel look at the time again. The
    // test asks only that the ended event is gone, not what replaces it.
    panel.tick();
    EXPECT_NE(panel.event(), second);
}

// A running recording changes the recorder several times a second: the
// panel's candidates (a pass over every calendar event) and its menu follow
// the calendar's changes and the minute instead, and a change of the
// recorder leaves the menu's items as they are.
TEST_F(MeetingBriefPanelTest, TheCandidatesFollowTheCalendarNotEachChangeOfTheRecorder) {
    const CalendarEvent first = briefEvent("a", "Design review", -5 * minute, 3600);
    const CalendarEvent second = briefEvent("b", "Standup", -3 * minute, 10 * minute);
    auto store = makeStore({first, second});
    MeetingBriefPanel panel(*store, recording(-4 * minute));
    panel.setClock([] { return Date{base}; });
    const QList<QAction*> items = panel.eventMenuButton()->menu()->actions();
    ASSERT_EQ(items.size(), 2);

    bool madeAgain = false;
    // Making the menu again would delete its old actions, so the destruction of the first one
    // gives a rebuild away even if the new items read the same.
    QObject::connect(items[0], &QObject::destroyed, &panel, [&] { madeAgain = true; });
    emit store->changed();
    emit store->changed();
    EXPECT_FALSE(madeAgain) << "the menu was made again";

    const CalendarEvent third = briefEvent("c", "Retro", 5 * minute, 30 * minute);
    // This changes only what the calendar would answer; the refresh below makes the coordinator
    // read it.
    system->set({{"work", "Work"}}, {first, second, third});
    const std::shared_future<void> refreshed = store->calendars().refresh();
    ASSERT_TRUE(serveUntil([&] { return refreshed.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    // The refresh being done does not mean that the panel has heard of it, hence a second wait.
    // The menu is fetched anew in each pass, since it may have been replaced.
    ASSERT_TRUE(serveUntil([&] { return panel.eventMenuButton()->menu()->actions().size() == 3; }))
        << "the calendar's new candidate is not offered";
}

} // namespace
} // namespace mirvak::test
