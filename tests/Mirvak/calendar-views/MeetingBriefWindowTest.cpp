// The "Meeting Brief" window over a real recorder whose calendars list
// scripted events, and its notification switch.
#include "Mirvak/calendar-views/MeetingBriefNotificationSettings.h"
#include "Mirvak/calendar-views/MeetingBriefPanelContent.h"
#include "Mirvak/calendar-views/MeetingBriefWindow.h"
#include "Mirvak/calendar-views/MeetingBriefWindowRules.h"
#include "Mirvak/calendar/CalendarCoordinator.h"
#include "Mirvak/calendar/MeetingBriefModel.h"
#include "tests/Mirvak/calendar-views/BriefStoreFixture.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/app/TestArtifacts.h"
#include "tests/support/qt/ModelChanges.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace mirvak::test {
namespace {

constexpr double hour = 3600;
constexpr double day = 86'400;

MeetingBriefWindow::Services services() {
    MeetingBriefWindow::Services result;
    result.now = [] { return Date{BriefStoreFixture::base}; };
    return result;
}

bool showsLabel(const QWidget& widget, const std::string& text) {
    for (const QLabel* label : widget.findChildren<QLabel*>()) {
        if (label->isVisibleTo(&widget) && label->text().toStdString() == text) {
            return true;
        }
    }
    return false;
}

int rowCount(const MeetingBriefWindow& window) { return window.list()->model()->rowCount(); }

std::string rowText(const MeetingBriefWindow& window, int row, int role = Qt::DisplayRole) {
    return window.list()->model()->index(row, 0).data(role).toString().toStdString();
}

bool choosing(const MeetingBriefWindow& window) {
    const auto* empty = window.findChild<QWidget*>("brief-choose");
    return empty != nullptr && empty->isVisibleTo(&window);
}

void savePicture(QWidget& widget, const std::string& name) {
    QCoreApplication::processEvents();
    ASSERT_TRUE(widget.grab().save(QString::fromStdString(testArtifact(name).string()), "PNG"));
}

using MeetingBriefWindowTest = BriefStoreFixture;

TEST(MeetingBriefWindowRulesTest, TheSelectionAndItsFallbacks) {
    const CalendarEvent first = briefEvent("a", "First", hour);
    const CalendarEvent second = briefEvent("b", "Second", 2 * hour);
    const CalendarEvent past = briefEvent("p", "Past", -day);
    const std::vector<CalendarEvent> upcoming{first, second};
    const std::vector<CalendarEvent> all{past, first, second};
    EXPECT_EQ(MeetingBriefWindowRules::selectedEvent(upcoming, all, second.identity()), second);
    EXPECT_EQ(MeetingBriefWindowRules::selectedEvent(upcoming, all, past.identity()), past)
        << "a selection outside the list still shows its brief";
    EXPECT_EQ(MeetingBriefWindowRules::selectedEvent(upcoming, all, "unknown"), std::nullopt);
    EXPECT_EQ(MeetingBriefWindowRules::selectedEvent(upcoming, all, std::nullopt), std::nullopt);

    EXPECT_EQ(MeetingBriefWindowRules::initialSelection(upcoming, std::nullopt), first.identity());
    EXPECT_EQ(MeetingBriefWindowRules::initialSelection(upcoming, "unknown"), "unknown");
    EXPECT_EQ(MeetingBriefWindowRules::initialSelection({}, std::nullopt), std::nullopt);
}

// Where the selection goes as the list changes. Columns: the case, the
// identities listed before, those upcoming now, the selection, where it
// goes.
TEST(MeetingBriefWindowRulesTest, TheSelectionOnceTheListChanges) {
    struct Case {
        const char* name;
        std::vector<std::string> listed;
        std::vector<std::string> upcoming;
        std::optional<std::string> selected;
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases{
        {"still listed", {"a", "b"}, {"b", "a"}, "a", "a"},
        {"the first ended: the next", {"a", "b", "c"}, {"b", "c"}, "a", "b"},
        {"one in the middle left", {"a", "b", "c"}, {"a", "c"}, "b", "c"},
        {"the one after left too", {"a", "b", "c", "d"}, {"a", "d"}, "b", "d"},
        {"new rows are passed over", {"a", "b", "c"}, {"a", "n", "c"}, "b", "c"},
        {"the last left: the one before", {"a", "b", "c"}, {"a", "b"}, "c", "b"},
        {"every listed one left", {"a", "b"}, {"n", "m"}, "a", "n"},
        {"no row left: it stays", {"a"}, {}, "a", "a"},
        {"never listed: it stays", {"a", "b"}, {"b"}, "x", "x"},
        {"nothing selected", {"a"}, {"b"}, std::nullopt, std::nullopt},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        std::vector<CalendarEvent> upcoming;
        for (const std::string& id : test.upcoming) {
            upcoming.push_back(briefEvent(id, id, hour));
        }
        const auto identity = [](const std::optional<std::string>& id) -> std::optional<std::string> {
            return id ? std::optional<std::string>(briefEvent(*id, *id, hour).identity()) : std::nullopt;
        };
        std::vector<std::string> listed;
        for (const std::string& id : test.listed) {
            listed.push_back(*identity(id));
        }
        EXPECT_EQ(MeetingBriefWindowRules::selectionAfterChange(listed, upcoming, identity(test.selected)),
                  identity(test.expected));
    }
}

TEST(MeetingBriefWindowRulesTest, ThePermissionButton) {
    using Permission = MeetingBriefWindowRules::Permission;
    using Button = MeetingBriefWindowRules::PermissionButton;
    struct Case {
        bool enabled;
        std::optional<Permission> status;
        Button expected;
    };
    const std::vector<Case> cases{
        {false, Permission::denied, Button::none},
        {true, Permission::authorized, Button::none},
        {true, Permission::denied, Button::openSettings},
        {true, std::nullopt, Button::none}, // not read yet, or a test run
    };
    for (const Case& test : cases) {
        EXPECT_EQ(MeetingBriefWindowRules::permissionButton(test.enabled, test.status), test.expected);
    }
}

TEST_F(MeetingBriefWindowTest, WithoutACalendarItAsksForOne) {
    auto store = makeStore({}, false);
    MeetingBriefWindow window(*store, services());
    window.show();
    ASSERT_EQ(rowCount(window), 1);
    EXPECT_EQ(rowText(window, 0),
              "Connect a calendar in Settings \u2192 Calendars to see briefs for upcoming meetings.");
    EXPECT_TRUE(choosing(window));
    EXPECT_TRUE(showsLabel(window, "Choose a Meeting"));
    EXPECT_EQ(window.windowTitle().toStdString(), "Meeting Brief");
    EXPECT_EQ(window.minimumSize(), QSize(760, 520));
    savePicture(window, "meeting-brief-window-empty.png");
}

TEST_F(MeetingBriefWindowTest, IneligibleEventsAreNotListed) {
    CalendarEvent alone = CalendarEvent::make("alone", CalendarProvider::apple, "work", "Focus", Date{base + hour},
                                              Date{base + 2 * hour}, {{"Me", "me@acme.com", true}}, std::nullopt,
                                              std::nullopt, std::nullopt, true, false, false);
    CalendarEvent declined = briefEvent("declined", "Declined", hour);
    declined.declined = true;
    CalendarEvent allDay = briefEvent("allday", "Offsite", hour);
    allDay.allDay = true;
    auto store = makeStore({alone, declined, allDay});
    MeetingBriefWindow window(*store, services());
    window.show();
    ASSERT_EQ(rowCount(window), 1);
    EXPECT_EQ(rowText(window, 0),
              "No upcoming meetings with other attendees in the next 7 days.");
    EXPECT_FALSE(store->briefs().selectedEventIdentity());
}

TEST_F(MeetingBriefWindowTest, TheFirstMeetingIsSelectedAndItsBriefShown) {
    const std::vector<CalendarEvent> events{briefEvent("a", "Standup", hour), briefEvent("b", "Review", 3 * hour),
                                            briefEvent("c", "Retro", 2 * day)};
    auto store = makeStore(events);
    MeetingBriefWindow window(*store, services());
    window.show();
    ASSERT_EQ(rowCount(window), 3);
    EXPECT_EQ(store->briefs().selectedEventIdentity(), events[0].identity());
    EXPECT_EQ(window.list()->currentIndex().row(), 0);
    ASSERT_NE(window.content(), nullptr);
    ASSERT_TRUE(serveUntil([&] { return showsLabel(window, "Who\u2019s on the call"); }));
    EXPECT_TRUE(showsLabel(window, "Ana Lima"));
    EXPECT_TRUE(showsLabel(window, "First meeting in your archive"));
    EXPECT_TRUE(showsLabel(
        window, "No earlier meetings with these people in your archive. Built on this computer; nothing was sent."));
    EXPECT_TRUE(showsLabel(window, "Standup")) << "the window's brief has its header";
    savePicture(window, "meeting-brief-window.png");

    // Choosing another row selects it in the model.
    window.list()->setCurrentIndex(window.list()->model()->index(2, 0));
    EXPECT_EQ(store->briefs().selectedEventIdentity(), events[2].identity());
    EXPECT_EQ(window.content()->event(), events[2]);

    // The rows stay when the minute passes and nothing changed.
    const ModelChanges changes(*window.list()->model());
    window.tick();
    EXPECT_EQ(changes.told(), "");
}

// The minute that ends the first meeting and brings a meeting into the
// seven days changes those two rows only: the chosen meeting stays chosen
// and its brief stays up, and each row reads as it is drawn.
TEST_F(MeetingBriefWindowTest, AMinuteChangesTheRowsThatLeftAndCame) {
    const std::vector<CalendarEvent> events{briefEvent("a", "Standup", hour), briefEvent("b", "Review", 3 * hour),
                                            briefEvent("c", "Retro", 7 * day + hour)};
    auto store = makeStore(events);
    double now = base;
    MeetingBriefWindow::Services timed;
    timed.now = [&now] { return Date{now}; };
    store->briefs().setSelectedEventIdentity(events[1].identity());
    MeetingBriefWindow window(*store, timed);
    window.show();
    ASSERT_EQ(rowCount(window), 2);
    EXPECT_EQ(window.list()->currentIndex().row(), 1);
    ASSERT_NE(window.content(), nullptr);
    MeetingBriefPanelContent* shown = window.content();
    const std::string review = rowText(window, 1, Qt::AccessibleTextRole);
    EXPECT_TRUE(review.starts_with("Review, ")) << review;

    const ModelChanges changes(*window.list()->model());
    now = base + 2 * hour;
    window.tick();
    EXPECT_EQ(changes.told(), "-0..0 +1..1");
    ASSERT_EQ(rowCount(window), 2);
    EXPECT_EQ(rowText(window, 0), "Review");
    EXPECT_EQ(rowText(window, 1), "Retro");
    EXPECT_EQ(rowText(window, 0, Qt::AccessibleTextRole), review);
    EXPECT_EQ(window.list()->currentIndex().row(), 0) << "the chosen meeting stays chosen";
    EXPECT_EQ(store->briefs().selectedEventIdentity(), events[1].identity());
    EXPECT_EQ(window.content(), shown) << "its brief is not built again";
}

// The chosen meeting ends while the window shows it, the list holding the
// keyboard's focus: the minute after, the selection, the list's current
// row and the brief are the next meeting's. Once no meeting is left, the
// last brief stays up and the focus leaves the list's note.
TEST_F(MeetingBriefWindowTest, AChosenMeetingThatEndsGivesWayToTheNext) {
    const std::vector<CalendarEvent> events{briefEvent("a", "Standup", hour), briefEvent("b", "Review", 3 * hour),
                                            briefEvent("c", "Retro", 2 * day)};
    auto store = makeStore(events);
    double now = base;
    MeetingBriefWindow::Services timed;
    timed.now = [&now] { return Date{now}; };
    MeetingBriefWindow window(*store, timed);
    window.show();
    window.activateWindow();
    window.list()->setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    ASSERT_TRUE(window.list()->hasFocus());
    ASSERT_EQ(store->briefs().selectedEventIdentity(), events[0].identity());

    now = base + hour + 1800; // the stand-up's end
    window.tick();
    ASSERT_EQ(rowCount(window), 2);
    EXPECT_EQ(store->briefs().selectedEventIdentity(), events[1].identity());
    EXPECT_EQ(window.list()->currentIndex().row(), 0) << "the focused list has a current row";
    EXPECT_TRUE(window.list()->selectionModel()->isSelected(window.list()->currentIndex()));
    EXPECT_TRUE(window.list()->hasFocus());
    ASSERT_NE(window.content(), nullptr);
    EXPECT_EQ(window.content()->event(), events[1]);
    ASSERT_TRUE(serveUntil([&] { return showsLabel(window, "Who\u2019s on the call"); }));
    EXPECT_TRUE(showsLabel(window, "Review"));
    savePicture(window, "meeting-brief-window-next-after-the-end.png");

    now = base + 3 * hour + 1800; // the review's end
    window.tick();
    EXPECT_EQ(store->briefs().selectedEventIdentity(), events[2].identity());
    EXPECT_EQ(window.list()->currentIndex().row(), 0);

    now = base + 3 * day;
    window.tick();
    ASSERT_EQ(rowCount(window), 1);
    EXPECT_EQ(rowText(window, 0), "No upcoming meetings with other attendees in the next 7 days.");
    EXPECT_EQ(store->briefs().selectedEventIdentity(), events[2].identity());
    ASSERT_NE(window.content(), nullptr);
    EXPECT_EQ(window.content()->event(), events[2]);
    EXPECT_FALSE(window.list()->hasFocus()) << "the focus stays on the list's note";
}

TEST_F(MeetingBriefWindowTest, ASelectionOutsideTheListStillShowsItsBrief) {
    const CalendarEvent past = briefEvent("p", "Yesterday's sync", -day);
    auto store = makeStore({past, briefEvent("a", "Standup", hour)});
    store->briefs().setSelectedEventIdentity(past.identity());
    MeetingBriefWindow window(*store, services());
    window.show();
    EXPECT_EQ(rowCount(window), 1);
    EXPECT_FALSE(window.list()->currentIndex().isValid()) << "no row is highlighted";
    ASSERT_NE(window.content(), nullptr);
    EXPECT_EQ(window.content()->event(), past);
    EXPECT_FALSE(choosing(window));
}

TEST_F(MeetingBriefWindowTest, AnUnknownSelectionAsksToChoose) {
    auto store = makeStore({briefEvent("a", "Standup", hour)});
    store->briefs().setSelectedEventIdentity("gone");
    MeetingBriefWindow window(*store, services());
    window.show();
    EXPECT_EQ(store->briefs().selectedEventIdentity(), "gone") << "not replaced by the first meeting";
    EXPECT_TRUE(choosing(window));
}

TEST_F(MeetingBriefWindowTest, TheNotificationSwitchAndItsButton) {
    auto store = makeStore({});
    int opened = 0;
    int reads = 0;
    MeetingBriefNotificationSettings::Services notifications;
    notifications.openNotificationSettings = [&] { ++opened; };
    notifications.readAuthorization = [&](std::function<void(bool)> answer) {
        ++reads;
        answer(false);
    };
    ScopedEnvironment environment;
    {
        // A test run reads no status, so no button shows.
        environment.set("MIRVAK_RUNNING_TESTS", "1");
        MeetingBriefNotificationSettings inTestRun(store->briefs(), notifications);
        inTestRun.show();
        EXPECT_EQ(reads, 0);
        EXPECT_FALSE(inTestRun.status());
        auto* allow = inTestRun.findChild<QPushButton*>("brief-allow-notifications");
        ASSERT_NE(allow, nullptr);
        EXPECT_FALSE(allow->isVisibleTo(&inTestRun));
    }
    environment.unset("MIRVAK_RUNNING_TESTS");
    MeetingBriefNotificationSettings settings(store->briefs(), notifications);
    auto* toggle = settings.findChild<QCheckBox*>("brief-notify");
    auto* allow = settings.findChild<QPushButton*>("brief-allow-notifications");
    ASSERT_NE(toggle, nullptr);
    ASSERT_NE(allow, nullptr);
    EXPECT_EQ(toggle->text().toStdString(), "Notify 10 minutes before");
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_FALSE(allow->isVisibleTo(&settings)) << "nothing before the status is read";

    // Shown, it reads the status once: no answer from the notification
    // service reads as denied.
    settings.show();
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(settings.status(), MeetingBriefWindowRules::Permission::denied);
    EXPECT_TRUE(allow->isVisibleTo(&settings));
    EXPECT_EQ(allow->text().toStdString(), "Allow in Desktop Settings\u2026");
    allow->click();
    EXPECT_EQ(opened, 1);

    toggle->click();
    EXPECT_FALSE(store->briefs().notificationsEnabled());
    EXPECT_FALSE(allow->isVisibleTo(&settings));
    toggle->click();
    EXPECT_TRUE(allow->isVisibleTo(&settings)) << "the remembered status comes back without a new read";

    settings.setStatus(MeetingBriefWindowRules::Permission::authorized);
    EXPECT_FALSE(allow->isVisibleTo(&settings));
}

} // namespace
} // namespace mirvak::test
