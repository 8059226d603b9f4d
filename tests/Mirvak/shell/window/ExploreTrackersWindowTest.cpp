// The Trackers page in the real window: three transcribed meetings that say
// "pricing" and "prices", and a stand-in for the desktop's notification
// service on a private bus, answered through a real notification centre
// as the shell fills the page's two notification functions. A tracker is
// made through the sheet as a user does (typed word, a proposal under
// "Also heard", "Notify me", Create), read back from the settings file and
// taken back with Ctrl+Z. A screenshot of the sheet and the board is kept.
#include "Mirvak/explore-views/ExploreTrackerDetail.h"
#include "Mirvak/explore-views/ExploreTrackerEditor.h"
#include "Mirvak/explore-views/ExploreTrackersRules.h"
#include "Mirvak/explore-views/ExploreTrackersView.h"
#include "Mirvak/explore/ExploreModel.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/platform/NotificationCenter.h"
#include "MirvakCore/explore/ExploreUserStore.h"
#include "tests/Mirvak/shell/window/LibraryWindowFixture.h"
#include "tests/support/app/ApplicationOnScreen.h"
#include "tests/support/app/FakeNotificationService.h"
#include "tests/support/qt/PrivateBus.h"
#include "tests/support/qt/ServingThread.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QThread>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>

namespace mirvak::test {
namespace {

class ExploreTrackersWindowTest : public LibraryWindowFixture {
protected:
    void SetUp() override {
        const std::vector<std::string> said = {"The pricing page goes live next week.",
                                               "Our prices went up in March.",
                                               "Pricing for the team plan comes later."};
        for (int index = 0; index < 3; ++index) {
            addTranscribedMeeting("Pricing sync " + std::to_string(index), Date{fixedStart - 86400.0 * index}, said);
        }
        ASSERT_NO_FATAL_FAILURE(launch(3));
    }
    void TearDown() override {
        if (service) {
            serviceConnection.unregisterObject("/org/freedesktop/Notifications");
            serviceConnection.unregisterService("org.freedesktop.Notifications");
            endServingThread(serviceThread, service);
        }
    }

    // The desktop's notification service on the private bus, served from a
    // thread of its own so that it answers while this thread waits.
    void serveNotifications() {
        serviceThread.start();
        service = new FakeNotificationService({"body", "actions"});
        service->moveToThread(&serviceThread);
        serviceConnection = bus.connect("notifications");
        ASSERT_TRUE(serviceConnection.registerService("org.freedesktop.Notifications"));
        ASSERT_TRUE(serviceConnection.registerObject("/org/freedesktop/Notifications", service,
                                                     QDBusConnection::ExportAllSlots));
    }

    // The page's two notification functions, as the shell fills them from
    // its centre (here one on the private bus); opening the settings is
    // counted instead of starting the desktop's settings program.
    ExploreTrackerEditor::Notifications notifications() {
        NotificationCenter* centre = &this->centre;
        return {[centre](std::function<void(bool)> answer) { centre->readAuthorization(std::move(answer)); },
                [this] { ++settingsOpened; }};
    }

    // The suggestion button whose text starts with `word` and a space.
    static QAbstractButton* proposal(const ExploreTrackerEditor& editor, const QString& word) {
        for (QAbstractButton* button : editor.suggestionButtons()) {
            if (button->text().startsWith(word + " (")) {
                return button;
            }
        }
        return nullptr;
    }

    // Whether the sheet stands at the height its content asks for. It grows
    // when chips or proposals come, and until the window manager has
    // answered that resize its rows are squeezed into the old height: a
    // control found then moves down once the answer comes, and a click aimed
    // at it lands on whatever took its place.
    static bool settled(const ExploreTrackerEditor& editor) {
        const QLayout* column = editor.layout();
        const int wanted = column->hasHeightForWidth() ? column->totalHeightForWidth(editor.width())
                                                       : column->totalSizeHint().height();
        return editor.height() == wanted;
    }

    // The trackers as the settings file holds them.
    std::vector<ExploreTracker> savedTrackers() const { return storedExploreState().trackers; }

    PrivateBus bus;
    NotificationCenter centre{bus.connect("application")};
    QThread serviceThread;
    FakeNotificationService* service = nullptr;
    QDBusConnection serviceConnection{QString()};
    int settingsOpened = 0;
};

TEST_F(ExploreTrackersWindowTest, NewTrackerFromTheSheetIsStoredNotifiesAndIsUndone) {
    serveNotifications();
    // Filled before the page is made, as the shell fills them at launch.
    const auto filled = notifications();
    store->readNotificationAuthorization = filled.readAuthorization;
    store->openNotificationSettings = filled.openSettings;

    window->resize(1400, 900);
    store->showArchive();
    ASSERT_TRUE(clickSidebar(ArchiveSection::explore(ExploreFeature::trackers)));
    ExploreTrackersView* page = nullptr;
    ASSERT_TRUE(serveUntil([&] {
        page = window->findChild<ExploreTrackersView*>();
        return page && page->isVisible() && page->newButton() && page->newButton()->isVisible();
    }));
    EXPECT_NE(window->windowTitle().toStdString().find("Trackers"), std::string::npos)
        << window->windowTitle().toStdString();
    EXPECT_NE(page->emptyState(), nullptr);
    screenshot("real-explore-trackers-empty.png");

    // "New Tracker" opens the sheet over the main window.
    ASSERT_TRUE(clickOn(page->newButton()));
    ExploreTrackerEditor* editor = nullptr;
    ASSERT_TRUE(serveUntil([&] {
        editor = page->editor();
        if (editor && editor->isVisible() && !editor->isActiveWindow()) {
            editor->activateWindow();
        }
        return editor && editor->isVisible() && editor->isActiveWindow();
    }));
    EXPECT_EQ(editor->windowTitle(), "New Tracker");
    EXPECT_EQ(editor->windowModality(), Qt::WindowModal);
    EXPECT_EQ(editor->parentWidget(), window);

    // "price" and Return: the word is a chip, and the library's other forms
    // of it are proposed.
    ASSERT_TRUE(clickOn(editor->wordField()));
    ASSERT_TRUE(runXdotool({"type", "--delay", "20", "price"}));
    ASSERT_TRUE(serveUntil([&] { return editor->wordField()->text() == "price"; }));
    ASSERT_TRUE(pressKeys("Return"));
    ASSERT_TRUE(serveUntil([&] { return editor->tracker().terms == std::vector<std::string>{"price"}; }));
    EXPECT_TRUE(editor->isVisible()) << "Return in the word field adds the word and keeps the sheet";
    EXPECT_EQ(editor->nameField()->text(), "Price");
    ASSERT_TRUE(serveUntil(
        [&] { return proposal(*editor, "pricing") && proposal(*editor, "prices") && settled(*editor); }));
    screenshot("real-explore-tracker-sheet-proposals.png");
    ASSERT_TRUE(clickOn(proposal(*editor, "pricing")));
    ASSERT_TRUE(serveUntil([&] { return editor->tracker().terms == std::vector<std::string>{"price", "pricing"}; }))
        << testing::PrintToString(editor->tracker().terms);

    // "Notify me": the service answers, so it turns on from now.
    const Date beforeSwitch = store->explore().now();
    ASSERT_TRUE(serveUntil([&] { return settled(*editor); }));
    ASSERT_TRUE(clickOn(editor->notifySwitch()));
    ASSERT_TRUE(serveUntil([&] { return editor->notifySwitch()->isChecked(); }));
    ASSERT_TRUE(editor->tracker().notifySince.has_value());
    EXPECT_GE(editor->tracker().notifySince->secondsSince1970, std::floor(beforeSwitch.secondsSince1970));
    EXPECT_TRUE(editor->deniedRow()->isHidden());
    screenshot("real-explore-tracker-sheet.png");

    // Create stores it in the settings file and the board counts it.
    ASSERT_TRUE(serveUntil([&] { return settled(*editor); }));
    ASSERT_TRUE(clickOn(editor->confirmButton()));
    ASSERT_TRUE(serveUntil([&] { return page->editor() == nullptr; }));
    ASSERT_TRUE(serveUntil([&] { return savedTrackers().size() == 1; }));
    const ExploreTracker saved = savedTrackers().front();
    EXPECT_EQ(saved.name, "Price");
    EXPECT_EQ(saved.terms, (std::vector<std::string>{"price", "pricing"}));
    EXPECT_TRUE(saved.notifySince.has_value());
    EXPECT_EQ(page->selection(), saved.id);

    const QRegularExpression mentions("^[0-9,]+ mentions?$");
    QLabel* count = nullptr;
    ASSERT_TRUE(serveUntil([&] {
        for (QLabel* label : page->sidebar()->findChildren<QLabel*>()) {
            if (label->isVisible() && mentions.match(label->text()).hasMatch()) {
                count = label;
                return true;
            }
        }
        return false;
    })) << "a count of mentions in the tracker's row";
    EXPECT_NE(count->text(), "0 mentions");
    ASSERT_TRUE(serveUntil([&] { return page->trackerDetail() != nullptr && page->trackerDetail()->isVisible(); }));
    screenshot("real-explore-trackers-board.png");

    // Ctrl+Z takes the new tracker back, in the file too.
    page->sidebar()->setFocus();
    ASSERT_TRUE(pressKeys("ctrl+z"));
    ASSERT_TRUE(serveUntil([&] { return store->explore().user().state().trackers.empty(); }));
    ASSERT_TRUE(serveUntil([&] { return savedTrackers().empty(); }));
    ASSERT_TRUE(serveUntil([&] { return page->emptyState() != nullptr && page->emptyState()->isVisible(); }));
    screenshot("real-explore-trackers-undone.png");
    EXPECT_EQ(settingsOpened, 0);
}

// "Notify me" asks the desktop's notification service through a real
// notification centre: on when the service answers, off with the notice and
// its settings button when there is none.
TEST_F(ExploreTrackersWindowTest, NotifyMeFollowsTheNotificationService) {
    struct Case {
        const char* name;
        bool serviceRuns;
    };
    for (const Case& c : {Case{"no service", false}, Case{"service on the bus", true}}) {
        SCOPED_TRACE(c.name);
        if (c.serviceRuns && !service) {
            serveNotifications();
        }
        // A centre of its own each time: a centre keeps the first answer.
        NotificationCenter asked(bus.connect(c.serviceRuns ? "asked-with" : "asked-without"));
        ExploreTrackerEditor::Notifications functions{
            [&asked](std::function<void(bool)> answer) { asked.readAuthorization(std::move(answer)); },
            [this] { ++settingsOpened; }};
        ExploreTracker tracker("T", "Budget", {"budget"}, 0, store->explore().now(), std::nullopt, std::nullopt);
        ExploreTrackerEditor editor(Theme{}, *store, tracker, false, {}, functions, window);
        editor.show();
        ASSERT_TRUE(serveUntil([&] { return editor.isVisible(); }));

        const Date before = store->explore().now();
        editor.notifySwitch()->click();
        ASSERT_TRUE(serveUntil([&] { return !editor.requestingPermission(); }));
        EXPECT_EQ(editor.notifySwitch()->isChecked(), c.serviceRuns);
        EXPECT_EQ(editor.tracker().notifySince.has_value(), c.serviceRuns);
        EXPECT_EQ(editor.deniedRow()->isHidden(), c.serviceRuns);
        if (c.serviceRuns) {
            EXPECT_GE(editor.tracker().notifySince->secondsSince1970, std::floor(before.secondsSince1970));
            EXPECT_LE(editor.tracker().notifySince->secondsSince1970, store->explore().now().secondsSince1970);
            // Switched off again: no notifications from any time.
            editor.notifySwitch()->click();
            EXPECT_FALSE(editor.notifySwitch()->isChecked());
            EXPECT_FALSE(editor.tracker().notifySince.has_value());
        } else {
            const auto labels = editor.deniedRow()->findChildren<QLabel*>();
            EXPECT_TRUE(std::any_of(labels.begin(), labels.end(),
                                    [](QLabel* l) { return l->text() == "Notifications are off for Mirvak."; }));
            auto* open = editor.deniedRow()->findChild<QPushButton*>();
            ASSERT_NE(open, nullptr);
            EXPECT_EQ(open->text(), "Open Notification Settings");
            screenshot("real-explore-tracker-sheet-notifications-off.png");
            open->click();
            EXPECT_EQ(settingsOpened, 1);
        }
        editor.reject();
    }
}

} // namespace
} // namespace mirvak::test
