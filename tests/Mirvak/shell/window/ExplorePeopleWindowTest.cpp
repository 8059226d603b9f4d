// The People page in the real window: four meetings whose calendar events
// invite "Ana Souza" (all four) and "Bruno" (one), and in which Bruno is
// heard saying "Bruno will send it". The sidebar's Explore → People row is
// clicked, "bru" typed into the search, Bruno hidden from his row's menu
// and brought back with Ctrl+Z, and a meeting link of the detail opens
// that meeting's review. A screenshot of each state is kept.
#include "Mirvak/archive/ArchiveSidebarView.h"
#include "Mirvak/explore-views/ExploreListColumn.h"
#include "Mirvak/explore-views/ExploreMeetingLink.h"
#include "Mirvak/explore-views/ExplorePeopleView.h"
#include "Mirvak/explore-views/ExploreSearchField.h"
#include "Mirvak/explore/ExploreModel.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/settings/LoginItemController.h"
#include "Mirvak/shell/MainWindow.h"
#include "Mirvak/shell/MirvakApp.h"
#include "MirvakCore/archive/library/manifest/CalendarEvent.h"
#include "MirvakCore/archive/library/manifest/SessionState.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "MirvakCore/explore/ExploreUserStore.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/app/ApplicationOnScreen.h"
#include "tests/support/app/TestArtifacts.h"

#include <QListView>
#include <QMenu>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

namespace mirvak::test {
namespace {

namespace fs = std::filesystem;

std::string fileText(const fs::path& file) {
    std::ifstream stream(file);
    return std::string((std::istreambuf_iterator<char>(stream)), {});
}

class ExplorePeopleWindowTest : public testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(library);
        for (int index = 0; index < 4; ++index) {
            addMeeting("Roadmap " + std::to_string(index), -86400.0 * 7 * index, index == 0);
        }
        MirvakApp::Options options = libraryApplicationOptions(folder, library, defaults, loginItem);
        app = std::make_unique<MirvakApp>(std::move(options));
        window = launchOnScreen(*app);
        ASSERT_TRUE(window);
        store = app->startup().store();
        ASSERT_TRUE(serveUntil([&] { return store->entries().size() == 4; }));
    }

    // A finished meeting with a calendar event inviting Ana (and Bruno when
    // `withBruno`), and a transcript in which Bruno speaks.
    void addMeeting(const std::string& title, double offset, bool withBruno) {
        Meeting meeting(title, 10, {{"microphone", "Microphone", "microphone"}}, "microphone");
        meeting.startedAt = Date{1'709'633'707 + offset};
        meeting.state = SessionState::finalized;
        std::vector<CalendarAttendee> attendees{{"Ana Souza", "ana@example.com", false}};
        if (withBruno) {
            attendees.push_back({"Bruno", std::nullopt, false});
        }
        meeting.calendarEvent = CalendarEvent::make("event-" + title, CalendarProvider::google, "primary", title,
                                                    meeting.startedAt, Date{meeting.startedAt.secondsSince1970 + 1800},
                                                    attendees, std::nullopt, std::nullopt, std::nullopt, true, false,
                                                    false);
        const fs::path created = Archive(library).create(meeting);
        const Meeting saved = Archive::read(created);
        std::vector<TranscriptUtterance> utterances{
            {"u0", 30, 34, "We went through the roadmap for the quarter.", std::nullopt, std::nullopt}};
        if (withBruno) {
            utterances.push_back({"u1", 60, 64, "Bruno will send it.", std::nullopt, std::nullopt});
        }
        TranscriptDocument document("T-" + saved.id(), saved.id(), "microphone", "whisper-small", "en", utterances);
        document.createdAt = Date{std::floor(document.createdAt.secondsSince1970)};
        TranscriptArtifacts::save(document, created);
    }

    bool clickSidebar(const ArchiveSection& section) {
        auto* sidebar = window->findChild<ArchiveSidebarView*>();
        if (!sidebar) {
            return false;
        }
        const int row = sidebar->rowOf(section);
        QListView* list = sidebar->list();
        const QModelIndex index = list->model()->index(row, 0);
        list->scrollTo(index);
        QApplication::processEvents();
        return clickAt(list->viewport()->mapToGlobal(list->visualRect(index).center()));
    }

    TemporaryFolder folder;
    fs::path library = folder.path() / "Library";
    std::shared_ptr<UserDefaults> defaults = std::make_shared<UserDefaults>(folder.path() / "defaults.json");
    std::shared_ptr<LoginItemController> loginItem = [this] {
        const fs::path executable = folder.path() / "bin" / "Mirvak";
        fs::create_directories(executable.parent_path());
        std::ofstream(executable) << "#!/bin/sh\n";
        fs::permissions(executable, fs::perms::owner_all);
        return std::make_shared<LoginItemController>(
            LoginItemController::Options{folder.path() / "config" / "autostart", executable});
    }();
    std::unique_ptr<MirvakApp> app;
    RecorderStore* store = nullptr;
    MainWindow* window = nullptr;
};

TEST_F(ExplorePeopleWindowTest, SearchHideUndoAndOpenAMeeting) {
    window->resize(1400, 900);
    store->showArchive();
    ASSERT_TRUE(clickSidebar(ArchiveSection::explore(ExploreFeature::people)));
    ExplorePeopleView* page = nullptr;
    ASSERT_TRUE(serveUntil([&] {
        page = window->findChild<ExplorePeopleView*>();
        return page && page->isVisible() && page->split() && page->rowCount() >= 2;
    })) << "the people of the four meetings";
    EXPECT_NE(window->windowTitle().toStdString().find("People"), std::string::npos)
        << window->windowTitle().toStdString();
    EXPECT_EQ(page->rowData(0, Qt::DisplayRole).toString().toStdString(), "Ana Souza") << "most meetings first";
    screenshot("real-explore-people-list.png");

    // Type "bru": Bruno's row only.
    ASSERT_TRUE(clickOn(page->listColumn()->searchField()));
    ASSERT_TRUE(runXdotool({"type", "--delay", "20", "bru"}));
    ASSERT_TRUE(serveUntil([&] { return page->search() == "bru"; }));
    ASSERT_EQ(page->rowCount(), 1);
    EXPECT_EQ(page->rowData(0, Qt::DisplayRole).toString().toStdString(), "Bruno");
    const std::string bruno = page->rowData(0, ExplorePeopleView::keyRole).toString().toStdString();
    screenshot("real-explore-people-bru.png");

    // Right-click → "Hide Person": the key is stored under hiddenPeople;
    // Ctrl+Z takes it out again.
    QListView* list = page->list();
    const QPoint row = list->viewport()->mapToGlobal(list->visualRect(list->model()->index(0, 0)).center());
    ASSERT_TRUE(runXdotool({"mousemove", "--sync", std::to_string(row.x()), std::to_string(row.y()), "click", "3"}));
    QMenu* menu = nullptr;
    ASSERT_TRUE(serveUntil([&] {
        menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        return menu && menu->isVisible();
    }));
    QAction* hide = nullptr;
    for (QAction* action : menu->actions()) {
        if (action->text() == "Hide Person") {
            hide = action;
        }
    }
    ASSERT_NE(hide, nullptr);
    ASSERT_TRUE(clickAt(menu->mapToGlobal(menu->actionGeometry(hide).center())));
    const ExploreUserStore& user = store->explore().user();
    ASSERT_TRUE(serveUntil([&] { return user.state().hiddenPeople.contains(bruno); }));
    EXPECT_NE(fileText(folder.path() / "defaults.json").find("hiddenPeople"), std::string::npos);
    EXPECT_NE(fileText(folder.path() / "defaults.json").find(bruno), std::string::npos);
    list->setFocus();
    ASSERT_TRUE(pressKeys("ctrl+z"));
    ASSERT_TRUE(serveUntil([&] { return !user.state().hiddenPeople.contains(bruno); }));
    EXPECT_EQ(fileText(folder.path() / "defaults.json").find(bruno), std::string::npos);

    // A meeting link of Bruno's detail opens that meeting's review.
    page->setSelection(bruno);
    ASSERT_TRUE(serveUntil([&] { return !page->meetingLinks().empty() && page->meetingLinks().front()->isVisible(); }));
    screenshot("real-explore-people-detail.png");
    ASSERT_TRUE(clickOn(page->meetingLinks().front()));
    ASSERT_TRUE(serveUntil([&] {
        return window->windowTitle().toStdString().find("Roadmap 0") != std::string::npos;
    })) << window->windowTitle().toStdString();
    screenshot("real-explore-people-opened.png");
}

} // namespace
} // namespace mirvak::test
