// The Series page in the real window: four transcribed "Weekly sync"
// meetings a week apart, the latest leaving two questions unanswered. The
// sidebar's Explore → Series row is clicked and the series reads "Weekly ·
// 4 meetings"; "Rename…" opens the dialog, "Team sync" is typed and Return
// pressed, the name lands in the settings and the list, and Ctrl+Z brings
// "Weekly sync" back; "Hide Series" is undone from Edit; "Copy as
// Checklist" is clicked and xclip reads the two lines. A screenshot of each
// state is kept.
#include "Mirvak/archive/ArchiveSidebarView.h"
#include "Mirvak/explore-views/ExploreSeriesRenameDialog.h"
#include "Mirvak/explore-views/ExploreSeriesView.h"
#include "Mirvak/explore-views/ExploreView.h"
#include "Mirvak/explore/ExploreModel.h"
#include "Mirvak/explore/ExploreSnapshot.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/settings/LoginItemController.h"
#include "Mirvak/shell/MainWindow.h"
#include "Mirvak/shell/MirvakApp.h"
#include "MirvakCore/archive/library/manifest/SessionState.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "MirvakCore/explore/ExploreUserStore.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "tests/support/CompletedSetup.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/app/ApplicationOnScreen.h"
#include "tests/support/app/TestArtifacts.h"

#include <QAction>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QProcess>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

namespace mirvak::test {
namespace {

namespace fs = std::filesystem;

class ExploreSeriesWindowTest : public testing::Test {
protected:
    void SetUp() override {
        seedCompletedSetup(folder.path() / "defaults.json");
        fs::create_directories(library);
        for (int week = 0; week < 4; ++week) {
            std::vector<std::pair<double, std::string>> said = {
                {30, "Good morning, let's go through the launch plan."},
                {60, "The beta build is ready for the design team."},
            };
            if (week == 3) {
                said.push_back({120, "Who will book the venue for the offsite?"});
                said.push_back({300, "Can we move the retro to Thursday afternoon?"});
            }
            addMeeting("Weekly sync", -7 * 86400.0 * (3 - week), said);
        }
        MirvakApp::Options options = libraryApplicationOptions(folder, library, defaults, loginItem);
        app = std::make_unique<MirvakApp>(std::move(options));
        window = launchOnScreen(*app);
        ASSERT_TRUE(window);
        store = app->startup().store();
        ASSERT_TRUE(serveUntil([&] { return store->entries().size() == 4; }));
    }

    void addMeeting(const std::string& title, double offset, const std::vector<std::pair<double, std::string>>& said) {
        Meeting meeting(title, 10, {{"microphone", "Microphone", "microphone"}}, "microphone");
        meeting.startedAt = Date{1'709'633'707 + offset};
        meeting.state = SessionState::finalized;
        const fs::path created = Archive(library).create(meeting);
        const Meeting saved = Archive::read(created);
        std::vector<TranscriptUtterance> utterances;
        for (std::size_t i = 0; i < said.size(); ++i) {
            utterances.push_back({"u" + std::to_string(i), said[i].first, said[i].first + 4, said[i].second,
                                  std::nullopt, std::nullopt});
        }
        TranscriptDocument document("T-" + saved.id(), saved.id(), "microphone", "whisper-small", "en", utterances);
        document.createdAt = Date{std::floor(document.createdAt.secondsSince1970)};
        TranscriptArtifacts::save(document, created);
    }

    // Clicks the sidebar's row of `section`.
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

    // The Explore names in the settings file as it is on disk.
    std::map<std::string, std::string> storedNames() const {
        const UserDefaults reread(folder.path() / "defaults.json");
        const auto data = reread.data(ExploreUserStore::defaultsKey);
        return data ? ExploreUserState::fromJSON(json::parse(*data)).seriesNames
                    : std::map<std::string, std::string>{};
    }

    // The first row's text as the list shows it.
    static QString firstRow(ExploreSeriesView& page) {
        return page.list()->model()->rowCount() > 0 ? page.list()->model()->index(0, 0).data().toString() : QString();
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

TEST_F(ExploreSeriesWindowTest, RenameWithReturnUndoWithCtrlZAndCopyTheChecklist) {
    window->resize(1400, 900);
    store->showArchive();
    ASSERT_TRUE(clickSidebar(ArchiveSection::explore(ExploreFeature::series)));
    ExploreSeriesView* page = nullptr;
    ASSERT_TRUE(serveUntil([&] {
        page = window->findChild<ExploreSeriesView*>();
        return page && page->isVisible() && page->split() && page->selection().has_value();
    })) << "the series of the four meetings";
    EXPECT_NE(window->windowTitle().toStdString().find("Series"), std::string::npos)
        << window->windowTitle().toStdString();
    ASSERT_EQ(page->visibleSeries().size(), 1u);
    const ExploreSeries series = *page->visibleSeries().front();
    EXPECT_EQ(series.name, "Weekly sync");
    EXPECT_EQ(page->list()->model()->index(0, 0).data(Qt::AccessibleTextRole).toString(),
              "Weekly sync, Weekly · 4 meetings");
    screenshot("real-explore-series.png");

    // Rename… with "Team sync" typed and Return.
    auto menu = page->menuFor(series.key);
    ASSERT_FALSE(menu->actions().isEmpty());
    ASSERT_EQ(menu->actions().front()->text(), "Rename…");
    menu->actions().front()->trigger();
    ExploreSeriesRenameDialog* dialog = nullptr;
    ASSERT_TRUE(serveUntil([&] {
        dialog = page->renameDialog();
        return dialog && dialog->isVisible() && dialog->nameField()->hasFocus();
    }));
    screenshot("real-explore-series-rename.png");
    ASSERT_TRUE(pressKeys("ctrl+a"));
    ASSERT_TRUE(runXdotool({"type", "--delay", "20", "Team sync"}));
    ASSERT_TRUE(serveUntil([&] { return page->newName() == "Team sync"; }));
    ASSERT_TRUE(pressKeys("Return"));
    ASSERT_TRUE(serveUntil([&] { return !page->renaming().has_value() && firstRow(*page) == "Team sync"; }));
    EXPECT_EQ(storedNames().at(series.key), "Team sync");
    auto* undo = window->findChild<QAction*>("undo");
    ASSERT_NE(undo, nullptr);
    EXPECT_EQ(undo->text(), "Undo Rename Series");
    screenshot("real-explore-series-renamed.png");

    // Ctrl+Z brings the series' own name back. The keys go to the main
    // window again once the dialog is gone (with no window manager to hand
    // the focus back, the window takes it itself).
    window->activateWindow();
    ASSERT_TRUE(serveUntil([&] { return QApplication::activeWindow() == window; }));
    page->list()->setFocus();
    ASSERT_TRUE(pressKeys("ctrl+z"));
    ASSERT_TRUE(serveUntil([&] { return firstRow(*page) == "Weekly sync"; }));
    EXPECT_FALSE(storedNames().contains(series.key));
    EXPECT_FALSE(store->explore().user().state().seriesNames.contains(series.key));

    // Hide Series leaves the list empty; Edit → Undo names the step.
    page->hideSeries(*page->visibleSeries().front());
    ASSERT_TRUE(serveUntil([&] { return page->visibleSeries().empty(); }));
    EXPECT_EQ(undo->text(), "Undo Hide Series");
    screenshot("real-explore-series-hidden.png");
    undo->trigger();
    ASSERT_TRUE(serveUntil([&] { return page->visibleSeries().size() == 1; }));

    // Copy as Checklist: the latest meeting's two open questions.
    ASSERT_NE(page->checklistButton(), nullptr);
    ASSERT_TRUE(serveUntil([&] { return page->checklistButton()->isVisible(); }));
    ASSERT_TRUE(clickOn(page->checklistButton()));
    // xclip asks this process for the text: the event loop must run while
    // it waits, so it runs beside it.
    std::string copied;
    ASSERT_TRUE(serveUntil([&] {
        QProcess xclip;
        xclip.start("xclip", {"-o", "-selection", "clipboard"});
        if (!serveUntil([&] { return xclip.state() == QProcess::NotRunning || xclip.waitForFinished(10); })) {
            return false;
        }
        copied = xclip.readAllStandardOutput().toStdString();
        return copied.find("- [ ] ") != std::string::npos;
    })) << copied;
    EXPECT_EQ(copied,
              "- [ ] Who will book the venue for the offsite? (Mar 5, 2024)\n"
              "- [ ] Can we move the retro to Thursday afternoon? (Mar 5, 2024)");
    screenshot("real-explore-series-copied.png");
}

} // namespace
} // namespace mirvak::test
