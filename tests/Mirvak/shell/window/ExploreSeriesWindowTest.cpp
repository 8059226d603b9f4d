// The Series page in the real window: four transcribed "Weekly sync"
// meetings a week apart, the latest leaving two questions unanswered. The
// sidebar's Explore → Series row is clicked and the series reads "Weekly ·
// 4 meetings"; "Rename…" opens the dialog, "Team sync" is typed and Return
// pressed, the name lands in the settings and the list, and Ctrl+Z brings
// "Weekly sync" back; "Hide Series" is undone from Edit; "Copy as
// Checklist" is clicked and xclip reads the two lines. A screenshot of each
// state is kept.
#include "Mirvak/explore-views/ExploreSeriesRenameDialog.h"
#include "Mirvak/explore-views/ExploreSeriesRules.h"
#include "Mirvak/explore-views/ExploreSeriesView.h"
#include "Mirvak/explore-views/ExploreView.h"
#include "Mirvak/explore/ExploreModel.h"
#include "Mirvak/explore/ExploreSnapshot.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "MirvakCore/explore/ExploreUserStore.h"
#include "tests/Mirvak/shell/window/LibraryWindowFixture.h"
#include "tests/support/app/ApplicationOnScreen.h"
#include "tests/support/app/TestArtifacts.h"

#include <QAction>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>

#include <gtest/gtest.h>

namespace mirvak::test {
namespace {

class ExploreSeriesWindowTest : public LibraryWindowFixture {
protected:
    void SetUp() override {
        for (int week = 0; week < 4; ++week) {
            std::vector<Said> said = {
                {"Good morning, let's go through the launch plan.", std::nullopt, 30},
                {"The beta build is ready for the design team.", std::nullopt, 60},
            };
            if (week == 3) {
                said.push_back({"Who will book the venue for the offsite?", std::nullopt, 120});
                said.push_back({"Can we move the retro to Thursday afternoon?", std::nullopt, 300});
            }
            addTranscribedMeeting("Weekly sync", Date{fixedStart - 7 * 86400.0 * (3 - week)}, said);
        }
        ASSERT_NO_FATAL_FAILURE(launch(4));
    }

    // The Explore names in the settings file as it is on disk.
    std::map<std::string, std::string> storedNames() const { return storedExploreState().seriesNames; }

    // The first row's text as the list shows it.
    static QString firstRow(ExploreSeriesView& page) {
        return page.list()->model()->rowCount() > 0 ? page.list()->model()->index(0, 0).data().toString() : QString();
    }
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
    const std::string copied =
        readClipboard([](const QByteArray& read) { return read.contains("- [ ] "); }).toStdString();
    EXPECT_EQ(copied,
              "- [ ] Who will book the venue for the offsite? (Mar 5, 2024)\n"
              "- [ ] Can we move the retro to Thursday afternoon? (Mar 5, 2024)");
    screenshot("real-explore-series-copied.png");
}

// Three "Catch-up" meetings 3 and then 20 days apart: an irregular series,
// whose capsule reads "Irregular" and whose row and header do not say it
// again beside it; a screen reader, which hears no capsule, still hears it.
class ExploreIrregularSeriesWindowTest : public LibraryWindowFixture {
protected:
    void SetUp() override {
        for (const double daysBefore : {23.0, 20.0, 0.0}) {
            addTranscribedMeeting("Catch-up", Date{fixedStart - 86400.0 * daysBefore},
                                  std::vector<Said>{{"Let's catch up on the launch plan.", std::nullopt, 30}});
        }
        ASSERT_NO_FATAL_FAILURE(launch(3));
    }
};

TEST_F(ExploreIrregularSeriesWindowTest, IrregularIsSaidOnce) {
    window->resize(1400, 900);
    store->showArchive();
    ASSERT_TRUE(clickSidebar(ArchiveSection::explore(ExploreFeature::series)));
    ExploreSeriesView* page = nullptr;
    ASSERT_TRUE(serveUntil([&] {
        page = window->findChild<ExploreSeriesView*>();
        return page && page->isVisible() && page->split() && page->selection().has_value() &&
               page->findChild<QWidget*>("exploreSeriesTitle");
    })) << "the series of the three meetings";
    ASSERT_EQ(page->visibleSeries().size(), 1u);
    const ExploreSeries series = *page->visibleSeries().front();
    ASSERT_EQ(series.cadence, ExploreSeries::Cadence::irregular);
    EXPECT_EQ(ExploreSeriesRules::statusBadge(series.status).text, "Irregular");
    EXPECT_EQ(ExploreSeriesRules::rowCaption(series), "3 meetings") << "the row beside its capsule";
    EXPECT_EQ(page->findChild<QWidget*>("exploreSeriesCadence"), nullptr) << "the header beside its capsule";
    EXPECT_EQ(page->list()->model()->index(0, 0).data(Qt::AccessibleTextRole).toString(),
              "Catch-up, Irregular \u00B7 3 meetings");
    screenshot("real-explore-series-irregular.png");
}

} // namespace
} // namespace mirvak::test
