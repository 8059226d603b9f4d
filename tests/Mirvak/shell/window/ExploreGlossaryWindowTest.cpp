// The Explore screen in the real window: six transcribed meetings that say
// "Acme" and "KPI stands for key performance indicator". The sidebar's
// Explore → Glossary row is clicked, "kpi" typed into the search, its kind
// set to Place and taken back with Ctrl+Z and Ctrl+Shift+Z, the vocabulary
// copied to the clipboard, and Explore → People keeps the same screen with
// no new build. A screenshot of each state is kept.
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
#include "MirvakCore/explore/ExploreUserStore.h"
#include "tests/Mirvak/shell/window/LibraryWindowFixture.h"
#include "tests/support/app/ApplicationOnScreen.h"
#include "tests/support/app/TestArtifacts.h"

#include <QListView>
#include <QTreeView>

#include <gtest/gtest.h>

namespace mirvak::test {
namespace {

class ExploreGlossaryWindowTest : public LibraryWindowFixture {
protected:
    void SetUp() override {
        for (int index = 0; index < 6; ++index) {
            std::vector<std::string> said = {"We met the Acme team about the launch.",
                                             "KPI stands for key performance indicator.",
                                             "The KPI for Acme is churn this quarter."};
            if (index == 0) {
                said.push_back("Can we move the launch review to next week?");
            }
            addTranscribedMeeting("Acme sync " + std::to_string(index), Date{fixedStart - 86400.0 * index}, said);
        }
        ASSERT_NO_FATAL_FAILURE(launch(6));
    }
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
    EXPECT_NE(settingsText().find("kindOverrides"), std::string::npos);
    EXPECT_NE(settingsText().find("place"), std::string::npos);
    screenshot("real-explore-glossary-place.png");

    // Copy Vocabulary List puts the visible lines on the clipboard.
    page->copyVocabulary();
    QApplication::processEvents();
    const std::string copied =
        readClipboard([&](const QByteArray& read) { return read.toStdString() == kpi.term; }).toStdString();
    ASSERT_EQ(copied, kpi.term);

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
