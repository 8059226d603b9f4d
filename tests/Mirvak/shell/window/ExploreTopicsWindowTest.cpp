// The Topics page in the real window: three transcribed meetings that
// keep coming back to pricing. The sidebar's Explore → Topics row is clicked,
// "pricing" typed into the search and its row clicked, and the row's menu
// → "Track as Keyword" chosen: the settings file then holds a
// tracker named "Pricing" that does not notify, and Ctrl+Z ("Undo Track
// Keyword") takes it away again. A screenshot of each state is kept.
#include "Mirvak/explore-views/ExploreListColumn.h"
#include "Mirvak/explore-views/ExploreSearchField.h"
#include "Mirvak/explore-views/ExploreTopicsView.h"
#include "Mirvak/explore-views/ExploreView.h"
#include "Mirvak/explore/ExploreModel.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "MirvakCore/explore/ExploreUserStore.h"
#include "tests/Mirvak/shell/window/LibraryWindowFixture.h"
#include "tests/support/app/ApplicationOnScreen.h"
#include "tests/support/app/TestArtifacts.h"

#include <QListView>
#include <QMenu>
#include <QToolButton>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>

namespace mirvak::test {
namespace {

// The trackers of the Explore state as the settings file holds them.
nlohmann::json storedTrackers(const std::string& text) {
    const nlohmann::json settings = nlohmann::json::parse(text, nullptr, false);
    if (!settings.is_object() || !settings.contains("explore.userState")) {
        return nlohmann::json::array();
    }
    return settings["explore.userState"].value("trackers", nlohmann::json::array());
}

class ExploreTopicsWindowTest : public LibraryWindowFixture {
protected:
    void SetUp() override {
        const double hourAgo = std::floor(Date::now().secondsSince1970) - 3600;
        const std::vector<std::vector<std::string>> meetings{
            {"The pricing for the new plan is too high.", "Pricing should follow what the customers use.",
             "Let us look at pricing again next week."},
            {"We changed the pricing page yesterday.", "The pricing tiers confuse people.",
             "Pricing is the first question in every call."},
            {"Sales asked about pricing for schools.", "A discount changes the pricing for a year.",
             "We agreed on the pricing of the starter plan."},
        };
        for (std::size_t index = 0; index < meetings.size(); ++index) {
            addTranscribedMeeting("Customer call " + std::to_string(index + 1),
                                  Date{hourAgo - 86400.0 * static_cast<double>(index)}, meetings[index]);
        }
        ASSERT_NO_FATAL_FAILURE(launch(3));
    }
};

TEST_F(ExploreTopicsWindowTest, SearchSelectTrackAsKeywordAndUndo) {
    window->resize(1400, 900);
    store->showArchive();
    ASSERT_TRUE(clickSidebar(ArchiveSection::explore(ExploreFeature::topics)));
    ExploreTopicsView* page = nullptr;
    ASSERT_TRUE(serveUntil([&] {
        page = window->findChild<ExploreTopicsView*>();
        return page && page->isVisible() && page->split() && page->selection().has_value();
    })) << "the topics of the three meetings";
    EXPECT_NE(window->windowTitle().toStdString().find("Topics"), std::string::npos)
        << window->windowTitle().toStdString();
    screenshot("real-explore-topics.png");

    // Type "pricing" and click its row.
    ASSERT_TRUE(clickOn(page->listColumn()->searchField()));
    ASSERT_TRUE(runXdotool({"type", "--delay", "20", "pricing"}));
    ASSERT_TRUE(serveUntil([&] { return page->search() == "pricing"; }));
    const auto visible = page->visibleTopics();
    ASSERT_FALSE(visible.empty());
    const ExploreTopic* pricing = nullptr;
    int row = 0;
    for (std::size_t index = 0; index < visible.size(); ++index) {
        if (visible[index]->title == "pricing") {
            pricing = visible[index];
            row = static_cast<int>(index);
        }
    }
    ASSERT_NE(pricing, nullptr) << visible.front()->title;
    const std::string term = pricing->term;
    QListView* list = page->list();
    const QModelIndex index = list->model()->index(row, 0);
    ASSERT_TRUE(clickAt(list->viewport(), list->visualRect(index).center()));
    ASSERT_TRUE(serveUntil([&] { return page->selection() == std::optional<std::string>(term); }));
    screenshot("real-explore-topics-pricing.png");

    // The row's menu → "Track as Keyword". (A right click: the row's menu
    // pops up without a nested event loop, where the Actions button's
    // would hold this test's loop until it closes.)
    ASSERT_TRUE(clickAt(list->viewport(), list->visualRect(index).center(), 3));
    QMenu* menu = nullptr;
    ASSERT_TRUE(serveUntil([&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() == "exploreTopicMenu" && widget->isVisible()) {
                menu = qobject_cast<QMenu*>(widget);
            }
        }
        return menu != nullptr;
    }));
    QAction* track = nullptr;
    for (QAction* action : menu->actions()) {
        if (action->text() == "Track as Keyword") {
            track = action;
        }
    }
    ASSERT_NE(track, nullptr);
    ASSERT_TRUE(track->isEnabled());
    QApplication::processEvents();
    screenshot("real-explore-topics-menu.png");
    ASSERT_TRUE(clickOnAction(menu, track));

    const ExploreUserStore& user = store->explore().user();
    ASSERT_TRUE(serveUntil([&] { return user.state().trackers.size() == 1; }));
    {
        const nlohmann::json trackers = storedTrackers(settingsText());
        ASSERT_EQ(trackers.size(), 1u) << trackers.dump();
        EXPECT_EQ(trackers[0]["name"], "Pricing");
        EXPECT_EQ(trackers[0]["terms"], nlohmann::json::array({"pricing"}));
        EXPECT_EQ(trackers[0]["colorIndex"], 0);
        EXPECT_FALSE(trackers[0].contains("notifySince"));
    }
    // The user stays on the page, and the item is now disabled there.
    EXPECT_EQ(page->selection(), std::optional<std::string>(term));
    EXPECT_TRUE(page->isVisible());
    QMenu check;
    page->fillTopicMenu(check, term);
    for (QAction* action : check.actions()) {
        if (action->text() == "Track as Keyword") {
            EXPECT_FALSE(action->isEnabled());
        }
    }
    screenshot("real-explore-topics-tracked.png");

    // Edit → Undo reads "Undo Track Keyword"; Ctrl+Z takes the tracker
    // away, Ctrl+Shift+Z puts it back.
    auto* history = window->findChild<QUndoStack*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_NE(history, nullptr);
    EXPECT_EQ(history->undoText(), "Track Keyword");
    list->setFocus();
    ASSERT_TRUE(pressKeys("ctrl+z"));
    ASSERT_TRUE(serveUntil([&] { return user.state().trackers.empty(); }));
    EXPECT_TRUE(storedTrackers(settingsText()).empty());
    ASSERT_TRUE(pressKeys("ctrl+shift+z"));
    ASSERT_TRUE(serveUntil([&] { return user.state().trackers.size() == 1; }));
    EXPECT_EQ(storedTrackers(settingsText())[0]["name"], "Pricing");
    screenshot("real-explore-topics-redone.png");
}

} // namespace
} // namespace mirvak::test
