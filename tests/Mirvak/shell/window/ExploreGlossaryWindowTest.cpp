// The Explore screen in the real window: six transcribed meetings that say
// "Acme" and "KPI stands for key performance indicator". The sidebar's
// Explore → Glossary row is clicked, "kpi" typed into the search, its kind
// set to Place and taken back with Ctrl+Z and Ctrl+Shift+Z, the vocabulary
// copied to the clipboard, and Explore → People keeps the same screen with
// no new build. A screenshot of each state is kept.
#include "Mirvak/archive/ArchiveSidebarView.h"
#include "Mirvak/explore-views/ExploreDecisionsView.h"
#include "Mirvak/explore-views/ExploreGlossaryView.h"
#include "Mirvak/explore-views/ExploreListColumn.h"
#include "Mirvak/explore-views/ExplorePeopleView.h"
#include "Mirvak/explore-views/ExploreQuestionsView.h"
#include "Mirvak/explore-views/ExploreSearchField.h"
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
#include "MirvakCore/platform/UserDefaults.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/app/ApplicationOnScreen.h"
#include "tests/support/app/TestArtifacts.h"

#include <QListView>
#include <QProcess>
#include <QTreeView>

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

class ExploreGlossaryWindowTest : public testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(library);
        for (int index = 0; index < 6; ++index) {
            std::vector<std::string> said = {"We met the Acme team about the launch.",
                                             "KPI stands for key performance indicator.",
                                             "The KPI for Acme is churn this quarter."};
            if (index == 0) {
                said.push_back("Can we move the launch review to next week?");
            }
            addMeeting("Acme sync " + std::to_string(index), -86400.0 * index, said);
        }
        MirvakApp::Options options = libraryApplicationOptions(folder, library, defaults, loginItem);
        app = std::make_unique<MirvakApp>(std::move(options));
        window = launchOnScreen(*app);
        ASSERT_TRUE(window);
        store = app->startup().store();
        ASSERT_TRUE(serveUntil([&] { return store->entries().size() == 6; }));
    }

    void addMeeting(const std::string& title, double offset, const std::vector<std::string>& said) {
        Meeting meeting(title, 10, {{"microphone", "Microphone", "microphone"}}, "microphone");
        meeting.startedAt = Date{1'709'633'707 + offset};
        meeting.state = SessionState::finalized;
        const fs::path created = Archive(library).create(meeting);
        const Meeting saved = Archive::read(created);
        std::vector<TranscriptUtterance> utterances;
        for (std::size_t i = 0; i < said.size(); ++i) {
            utterances.push_back({"u" + std::to_string(i), 30.0 * double(i + 1), 30.0 * double(i + 1) + 4, said[i],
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

TEST_F(ExploreGlossaryWindowTest, SearchReclassifyUndoCopyAndSwitchPages) {
    window->resize(1400, 900);
    store->showArchive();
    ASSERT_TRUE(clickSidebar(ArchiveSection::explore(ExploreFeature::glossary)));
    ExploreGlossaryView* page = nullptr;
    ASSERT_TRUE(serveUntil([&] {
        page = window->findChild<ExploreGlossaryView*>();
        return page && page->isVisible() && page->split() && page->selection().has_value();
    })) << "the glossary of the six meetings";
    auto* screen = window->findChild<ExploreView*>();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(window->windowTitle().toStdString().find("Glossary") != std::string::npos, true)
        << window->windowTitle().toStdString();
    screenshot("real-explore-glossary.png");

    // Type "kpi": one row, with the heard definition.
    ASSERT_TRUE(clickOn(page->listColumn()->searchField()));
    ASSERT_TRUE(runXdotool({"type", "--delay", "20", "kpi"}));
    ASSERT_TRUE(serveUntil([&] { return page->search() == "kpi"; }));
    const auto visible = page->visibleTerms();
    ASSERT_EQ(visible.size(), 1u);
    const ExploreGlossaryTerm kpi = *visible.front();
    ASSERT_TRUE(kpi.definition.has_value());
    EXPECT_NE(kpi.definition->text.find("key performance indicator"), std::string::npos);
    page->select(kpi.key);
    screenshot("real-explore-glossary-kpi.png");

    // Its kind becomes Place; Ctrl+Z takes it back, Ctrl+Shift+Z again.
    page->changeKind(ExploreEntityKind::place, kpi);
    const ExploreUserStore& user = store->explore().user();
    ASSERT_EQ(user.state().kindOverrides.at(kpi.key), ExploreEntityKind::place);
    page->list()->setFocus();
    ASSERT_TRUE(pressKeys("ctrl+z"));
    ASSERT_TRUE(serveUntil([&] { return !user.state().kindOverrides.contains(kpi.key); }));
    ASSERT_TRUE(pressKeys("ctrl+shift+z"));
    ASSERT_TRUE(serveUntil([&] { return user.state().kindOverrides.contains(kpi.key); }));
    EXPECT_NE(fileText(folder.path() / "defaults.json").find("kindOverrides"), std::string::npos);
    EXPECT_NE(fileText(folder.path() / "defaults.json").find("place"), std::string::npos);
    screenshot("real-explore-glossary-place.png");

    // Copy Vocabulary List puts the visible lines on the clipboard.
    page->copyVocabulary();
    QApplication::processEvents();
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
        return copied == kpi.term;
    })) << copied;

    // Explore → People: the same screen, and no new build.
    ASSERT_TRUE(clickSidebar(ArchiveSection::explore(ExploreFeature::people)));
    ASSERT_TRUE(serveUntil([&] { return screen->feature() == ExploreFeature::people; }));
    EXPECT_EQ(window->findChild<ExploreView*>(), screen);
    EXPECT_FALSE(store->explore().isLoading());
    ASSERT_TRUE(serveUntil([&] {
        auto* people = screen->findChild<ExplorePeopleView*>();
        return people && people->isVisible();
    }));
    screenshot("real-explore-people.png");

    // Questions and Decisions open as their pages on the same screen.
    ASSERT_TRUE(clickSidebar(ArchiveSection::explore(ExploreFeature::questions)));
    ASSERT_TRUE(serveUntil([&] {
        auto* questions = screen->findChild<ExploreQuestionsView*>();
        return questions && questions->isVisible() && !questions->visible().empty();
    }));
    screenshot("real-explore-questions.png");
    ASSERT_TRUE(clickSidebar(ArchiveSection::explore(ExploreFeature::decisions)));
    ASSERT_TRUE(serveUntil([&] {
        auto* decisions = screen->findChild<ExploreDecisionsView*>();
        return decisions && decisions->isVisible();
    }));
    EXPECT_EQ(window->findChild<ExploreView*>(), screen);
    screenshot("real-explore-decisions.png");
}

} // namespace
} // namespace mirvak::test
