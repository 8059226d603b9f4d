#include "Mirvak/calendar-views/CalendarConnectionView.h"
#include "Mirvak/calendar-views/CalendarSettingsRules.h"
#include "Mirvak/calendar-views/CalendarSettingsView.h"
#include "MirvakCore/calendar/CalendarServiceError.h"
#include "tests/Mirvak/calendar-views/CalendarViewsFixture.h"
#include "tests/support/app/TestArtifacts.h"
#include "tests/support/app/InertCalendarAccounts.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace mirvak {
namespace {

using Rules = CalendarSettingsRules;
using test::calendarEvent;
using test::processEventsUntil;

// A form drawn again while shown shows its new rows on the next turn of
// the event loop, so each lookup serves it first.
QPushButton* button(const QWidget& root, const QString& text) {
    QApplication::processEvents();
    for (QPushButton* found : root.findChildren<QPushButton*>()) {
        if ((found->text() == text || found->accessibleName() == text) && found->isVisibleTo(&root)) {
            return found;
        }
    }
    return nullptr;
}

QCheckBox* toggle(const QWidget& root, const QString& text) {
    QApplication::processEvents();
    for (QCheckBox* found : root.findChildren<QCheckBox*>()) {
        if (found->text() == text && found->isVisibleTo(&root)) {
            return found;
        }
    }
    return nullptr;
}

bool shows(const QWidget& root, const QString& text) {
    QApplication::processEvents();
    for (QLabel* label : root.findChildren<QLabel*>()) {
        if (label->text() == text && label->isVisibleTo(&root)) {
            return true;
        }
    }
    return false;
}

void picture(QWidget& widget, const std::string& name) {
    widget.show();
    if (qobject_cast<QDialog*>(&widget)) {
        widget.adjustSize();
    } else {
        widget.resize(620, 900);
    }
    QApplication::processEvents();
    ASSERT_TRUE(widget.grab().save(QString::fromStdString(test::testArtifact(name).string()), "PNG"));
}

TEST(CalendarSettingsRulesTest, TheLockAndTheNextMeeting) {
    // busy | connecting | locked
    for (const auto& [busy, connecting, locked] : std::vector<std::tuple<bool, bool, bool>>{
             {false, false, false}, {true, false, true}, {false, true, true}, {true, true, true}}) {
        EXPECT_EQ(Rules::locked(busy, connecting), locked) << busy << connecting;
    }
    const Date now{1'800'000'000};
    CalendarEvent declined = calendarEvent("d", "Declined", Date{now.secondsSince1970 + 60}, Date{now.secondsSince1970 + 120});
    declined.declined = true;
    CalendarEvent allDay = calendarEvent("a", "Holiday", Date{now.secondsSince1970 + 60}, Date{now.secondsSince1970 + 90'000});
    allDay.allDay = true;
    const CalendarEvent started = calendarEvent("s", "Started", Date{now.secondsSince1970 - 60}, Date{now.secondsSince1970 + 600});
    const CalendarEvent exactlyNow = calendarEvent("n", "Now", now, Date{now.secondsSince1970 + 600});
    const CalendarEvent later = calendarEvent("l", "Later", Date{now.secondsSince1970 + 300}, Date{now.secondsSince1970 + 900});
    // name | events | the next meeting's title
    struct Row {
        const char* name;
        std::vector<CalendarEvent> events;
        std::optional<std::string> next;
    };
    const std::vector<Row> rows = {
        {"none", {}, std::nullopt},
        {"declined, all-day, started or starting now", {started, exactlyNow, declined, allDay}, std::nullopt},
        {"the first later one", {started, exactlyNow, declined, allDay, later}, "Later"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<CalendarEvent> next = Rules::nextMeeting(row.events, now);
        EXPECT_EQ(next ? std::optional<std::string>(next->title) : std::nullopt, row.next);
    }
}

TEST(CalendarSettingsRulesTest, ConnectNeedsALabelAndAClientID) {
    // name | label | client id | connecting | enabled
    struct Row {
        const char* name;
        const char* label;
        const char* clientID;
        bool connecting;
        bool enabled;
    };
    const std::vector<Row> rows = {
        {"both", "Work", "client", false, true},
        {"client id with spaces around", "Work", "  client  ", false, true},
        {"label of spaces", "   ", "client", false, false},
        {"client id of line breaks", "Work", "\n\t", false, false},
        {"while connecting", "Work", "client", true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Rules::connectEnabled(row.label, row.clientID, row.connecting), row.enabled);
    }
}

class CalendarSettingsViewTest : public ::testing::Test, public test::CalendarCoordinatorFixture {};

TEST_F(CalendarSettingsViewTest, TheSystemCalendarIsSwitchedOnAndItsCalendarsChosen) {
    system->set({{"work", "Work"}, {"home", "Home"}}, {});
    CalendarSettingsView pane(*coordinator, nullptr, [this] { return now; });
    EXPECT_TRUE(shows(pane, Rules::systemRowTitle));
    EXPECT_FALSE(shows(pane, Rules::systemCaption));
    picture(pane, "calendar-settings-empty.png");

    button(pane, Rules::connectSystemTitle)->click();
    ASSERT_TRUE(processEventsUntil([&] {
        return coordinator->appleEnabled() && !coordinator->busy() && !coordinator->connecting() &&
               coordinator->availableCalendars().count("apple");
    }));
    ASSERT_TRUE(processEventsUntil([&] { return toggle(pane, "Home") != nullptr; }));
    QCheckBox* work = toggle(pane, "Work");
    ASSERT_NE(work, nullptr);
    EXPECT_TRUE(work->isChecked());
    EXPECT_TRUE(toggle(pane, "Home")->isChecked());
    EXPECT_TRUE(shows(pane, Rules::systemCaption));
    // Connected, the button beside Disconnect refreshes, in setup's words;
    // only a problem makes it retry access, as the problem text says.
    QPushButton* again = button(pane, Rules::refreshSystemName);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->text(), Rules::refreshTitle);
    EXPECT_EQ(button(pane, Rules::retryAccessTitle), nullptr);
    coordinator->setProblem(std::string(CalendarCoordinator::accessRemovedText));
    ASSERT_TRUE(processEventsUntil([&] { return button(pane, Rules::retryAccessTitle) != nullptr; }));
    EXPECT_EQ(button(pane, Rules::refreshSystemName), nullptr);
    // Pressed, it asks for access again and reads the calendars.
    button(pane, Rules::retryAccessTitle)->click();
    ASSERT_TRUE(processEventsUntil([&] { return !coordinator->connecting() && !coordinator->busy(); }));
    EXPECT_TRUE(coordinator->appleEnabled());
    EXPECT_EQ(coordinator->authorizations().at(CalendarCoordinator::appleKey), CalendarAuthorization::authorized);

    work->click();
    EXPECT_EQ(coordinator->appleCalendarIDs(), (std::set<std::string>{"home"}));
    EXPECT_EQ(defaults->stringArray(CalendarCoordinator::selectionKey), (std::vector<std::string>{"home"}));
    // The refresh the change scheduled runs to its end first.
    const std::shared_future<void> refreshed = coordinator->refresh();
    ASSERT_TRUE(processEventsUntil(
        [&] { return refreshed.wait_for(std::chrono::seconds(0)) == std::future_status::ready && !coordinator->busy(); }));
    button(pane, Rules::disconnectTitle)->click();
    EXPECT_FALSE(coordinator->appleEnabled());
    EXPECT_NE(button(pane, Rules::connectSystemTitle), nullptr);
}

TEST_F(CalendarSettingsViewTest, TheLockDisablesWhatStartsWorkButNeverTheTitlesSwitch) {
    system->set({{"work", "Work"}}, {});
    showEvents({});
    CalendarEvent next = calendarEvent("n", "Design review", Date{now.secondsSince1970 + 3600}, Date{now.secondsSince1970 + 7200});
    next.joinURL = "https://meet.example.com/abc";
    showEvents({next});
    CalendarSettingsView pane(*coordinator, nullptr, [this] { return now; });
    EXPECT_TRUE(shows(pane, "Design review"));
    EXPECT_NE(button(pane, Rules::joinMeetingTitle), nullptr);
    // name | busy | connecting
    for (const auto& [name, busy, connecting] :
         std::vector<std::tuple<const char*, bool, bool>>{{"idle", false, false}, {"busy", true, false}, {"connecting", false, true}}) {
        SCOPED_TRACE(name);
        coordinator->setBusy(busy);
        coordinator->setConnecting(connecting);
        const bool locked = busy || connecting;
        EXPECT_EQ(button(pane, Rules::refreshTitle)->isEnabled(), !locked);
        EXPECT_EQ(button(pane, Rules::refreshSystemName)->isEnabledTo(&pane), !locked);
        EXPECT_EQ(toggle(pane, "Work")->isEnabled(), !locked);
        EXPECT_EQ(button(pane, QString(Rules::connectAnotherTitle) + " Google")->isEnabled(), !locked);
        EXPECT_TRUE(toggle(pane, Rules::useTitlesTitle)->isEnabled());
        EXPECT_TRUE(button(pane, Rules::joinMeetingTitle)->isEnabled());
        if (locked) {
            picture(pane, std::string("calendar-settings-") + name + ".png");
        }
    }
    coordinator->setBusy(false);
    coordinator->setConnecting(false);
    toggle(pane, Rules::useTitlesTitle)->click();
    EXPECT_FALSE(coordinator->useEventTitles());
}

TEST_F(CalendarSettingsViewTest, AccountsAreListedWithTheirReconnectNotice) {
    const std::string first = "0E3B6C1A-1111-4F6B-9C1D-2A3B4C5D6E7F";
    const std::string second = "0E3B6C1A-2222-4F6B-9C1D-2A3B4C5D6E7F";
    defaults->setData(CalendarCoordinator::accountsKey,
                      R"([{"id":")" + first + R"(","provider":"google","label":"Work","calendarIDs":[]},)" +
                          R"({"id":")" + second + R"(","provider":"google","label":"Home","calendarIDs":[]}])");
    CalendarCoordinator::Options options = test::withInertAccounts();
    options.keyring = std::make_shared<CalendarKeyringStore>(CalendarKeyringStore::defaultService, secrets);
    CalendarCoordinator withAccounts(folder.path() / "support", defaults, system, std::move(options));
    // Without their stored configurations the accounts' refresh fails: both
    // need reconnecting.
    const std::shared_future<void> done = withAccounts.refresh();
    ASSERT_TRUE(processEventsUntil([&] { return done.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    CalendarSettingsView pane(withAccounts, nullptr, [this] { return now; });
    EXPECT_TRUE(shows(pane, "Work"));
    EXPECT_TRUE(shows(pane, "Home"));
    EXPECT_NE(button(pane, "Disconnect Work"), nullptr);
    EXPECT_NE(button(pane, "Disconnect Home"), nullptr);
    int notices = 0;
    for (QLabel* label : pane.findChildren<QLabel*>()) {
        notices += label->text() == Rules::reconnectText && label->isVisibleTo(&pane);
    }
    EXPECT_EQ(notices, 2);
    picture(pane, "calendar-settings-accounts.png");
}

TEST_F(CalendarSettingsViewTest, TheConnectionSheetFillsTheStoredClientAndAbandonsOnEscape) {
    coordinator->keyring().saveConfiguration(
        CalendarOAuthConfiguration{CalendarProvider::google, "stored-client", "stored-secret"}, std::nullopt);
    CalendarSettingsView pane(*coordinator, nullptr, [this] { return now; });
    button(pane, QString(Rules::connectAnotherTitle) + " Google")->click();
    CalendarConnectionView* sheet = pane.connectionSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(pane.connectingProvider(), CalendarProvider::google);
    ASSERT_TRUE(processEventsUntil([&] { return sheet->configurationLoaded(); }));
    EXPECT_EQ(sheet->clientIDField()->text(), "stored-client");
    EXPECT_EQ(sheet->secretField()->text(), "stored-secret");
    EXPECT_EQ(sheet->secretField()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(sheet->labelField()->text(), "");
    EXPECT_FALSE(sheet->connectButton()->isEnabled());
    sheet->labelField()->setText("Work");
    EXPECT_TRUE(sheet->connectButton()->isEnabled());
    EXPECT_TRUE(sheet->connectButton()->isDefault());
    picture(*sheet, "calendar-connection-google.png");
    EXPECT_EQ(sheet->width(), CalendarConnectionView::sheetWidth);

    coordinator->setConnectionID(Uuid::random());
    QTest::keyClick(sheet, Qt::Key_Escape);
    EXPECT_EQ(coordinator->connectionID(), std::nullopt);
    EXPECT_EQ(pane.connectionSheet(), nullptr);
    EXPECT_EQ(pane.connectingProvider(), std::nullopt);
    EXPECT_TRUE(coordinator->accounts().empty());

    // Outlook shows its redirect address instead of a secret field.
    button(pane, QString(Rules::connectAnotherTitle) + " Outlook")->click();
    ASSERT_NE(pane.connectionSheet(), nullptr);
    EXPECT_EQ(pane.connectionSheet()->secretField(), nullptr);
    EXPECT_TRUE(shows(*pane.connectionSheet(), CalendarConnectionView::outlookHint));
    coordinator->setProblem("Work: Calendar connection failed.");
    picture(*pane.connectionSheet(), "calendar-connection-outlook.png");
    pane.connectionSheet()->cancelButton()->click();
    EXPECT_EQ(pane.connectionSheet(), nullptr);
}

} // namespace
} // namespace mirvak
