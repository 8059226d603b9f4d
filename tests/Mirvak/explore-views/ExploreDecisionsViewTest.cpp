// The Decisions page over a real recorder and a hand-made snapshot: the
// empty page and the "No Decisions" overlay, month headings that cannot be
// selected, status changes and hides through the window's undo stack into
// defaults.json, the row's menu, Export on the clipboard, opening a
// decision, and pictures.

#include "Mirvak/explore-views/ExploreDecisionsView.h"
#include "Mirvak/explore-views/ExploreDetail.h"
#include "Mirvak/explore-views/ExploreEmptyState.h"
#include "Mirvak/explore-views/ExplorePages.h"
#include "Mirvak/explore-views/ExploreSplit.h"
#include "Mirvak/explore/ExploreModel.h"
#include "Mirvak/explore/ExploreSnapshot.h"
#include "MirvakCore/explore/ExploreUserStore.h"
#include "MirvakCore/platform/Json.h"
#include "tests/Mirvak/explore-views/ExploreViewsFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QUndoStack>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace mirvak::test {
namespace {

using Status = ExploreDecisionsView::Status;

// Adds decisions, a window and readers for the saved state and the list to the fixture's theme,
// store, defaults and folder. Tests press the page's own controls, then compare what it shows with
// what reached defaults.json.
class ExploreDecisionsViewTest : public ExploreViewsFixture {
protected:
    ExploreDecision decision(const std::string& thread, const std::string& meeting, const std::string& title,
                             double startedAt, double offset, const std::string& text,
                             ExploreDecision::Confidence confidence) {
        // The fixture's helper supplies a moment with its meeting, title, offset and speaker;
        // start and text are then replaced, because months and row titles depend on them.
        ExploreMoment moment = momentOf(meeting, title, offset, std::string("Ana"));
        moment.meetingStartedAt = Date{startedAt};
        moment.text = text;
        ExploreDecision made;
        made.moment = ExploreDecision::share(std::move(moment));
        // Origin follows from confidence, so a test cannot build a summary decision that claims to
        // come from the transcript. The owner below is likewise given to summary decisions alone.
        made.origin = confidence == ExploreDecision::Confidence::summary ? ExploreDecision::Origin::summary
                                                                         : ExploreDecision::Origin::transcript;
        made.confidence = confidence;
        if (made.origin == ExploreDecision::Origin::summary) {
            made.owner = "Ben";
        }
        made.threadID = ExploreDecision::shareID(thread);
        return made;
    }

    // The launch decision said in March and restated in February's
    // planning; a vendor decision in February; a possible one in March.
    std::shared_ptr<const ExploreSnapshot> sample() {
        // Each call builds a new snapshot with equal contents. Tests compare the page's selection
        // with the id of a decision from another call, which works because ids depend on contents
        // and not on addresses.
        auto snapshot = std::make_shared<ExploreSnapshot>();
        // Tests refer to these by position: 0 and 2 are thread T1, 1 is the possible decision T2
        // and 3 is T3. Changing the order changes what they check. The planning meeting starts on
        // February 1, 08:53 UTC.
        snapshot->decisions = {
            decision("T1", weeklyID, "Weekly sync", 1741080600, 42, "We decided to move the launch to May.",
                     ExploreDecision::Confidence::strong),
            decision("T2", weeklyID, "Weekly sync", 1741080600, 80, "I decided to take Friday off.",
                     ExploreDecision::Confidence::possible),
            decision("T1", planningID, "Planning", 1738400000, 0, "Move the launch to May",
                     ExploreDecision::Confidence::summary),
            decision("T3", planningID, "Planning", 1738400000, 0, "Adopt the new vendor for the café",
                     ExploreDecision::Confidence::summary),
        };
        return snapshot;
    }

    // A top-level window holding the page and an undo stack. The stack and the page are children
    // of top and are deleted with it; the store is held by reference and has to outlive the
    // window.
    struct Window {
        QWidget top;
        // Declared after top because its initialiser takes top's address, and members are
        // initialised in the order they are declared.
        QUndoStack* undo = new QUndoStack(&top);
        ExploreDecisionsView* page = nullptr;

        Window(const Theme& theme, RecorderStore& store, std::shared_ptr<const ExploreSnapshot> snapshot) {
            auto* layout = new QVBoxLayout(&top);
            layout->setContentsMargins(0, 0, 0, 0);
            // The page is not handed the undo stack; the two are connected only by belonging to
            // the same window.
            page = new ExploreDecisionsView(theme, store, std::move(snapshot), &top);
            layout->addWidget(page);
            top.resize(1100, 720);
            top.show();
            top.activateWindow();
            // Key presses and focus need an active window, and activation arrives through events,
            // hence the wait. EXPECT is used because gtest's ASSERT macros return from the
            // function, which a constructor does not allow.
            EXPECT_TRUE(QTest::qWaitForWindowActive(&top));
        }
    };

    // Opens the file again through a new UserDefaults, so the checks see what was written to disk
    // and not what the store holds in memory. With nothing saved under the key it gives the
    // default state.
    ExploreUserState stored() const {
        const UserDefaults reread(folder.path() / "defaults.json");
        const auto data = reread.data(ExploreUserStore::defaultsKey);
        return data ? ExploreUserState::fromJSON(json::parse(*data)) : ExploreUserState();
    }

    // Reads the display text of every model row, so month headings appear among the decisions and
    // row numbers count them.
    QStringList listTexts(const ExploreDecisionsView& page) const {
        QStringList texts;
        for (int row = 0; row < page.list()->model()->rowCount(); ++row) {
            texts << page.list()->model()->index(row, 0).data().toString();
        }
        return texts;
    }
};

// Separates two kinds of nothing to show. A snapshot without decisions replaces the whole page
// with its empty state and makes no split; decisions that are merely filtered out keep the split,
// with a placeholder over the list.
TEST_F(ExploreDecisionsViewTest, WithoutDecisionsThePageIsItsEmptyStateAndWithOnlyPossibleOnesTheOverlay) {
    ExploreDecisionsView empty(theme, *store, std::make_shared<ExploreSnapshot>());
    ASSERT_NE(empty.emptyState(), nullptr);
    EXPECT_EQ(empty.split(), nullptr);
    EXPECT_EQ(empty.emptyState()->title()->text(), "No Decisions Yet");
    EXPECT_EQ(empty.emptyState()->description()->text(),
              "Decisions come from meeting summaries and from phrases like “we decided” or “ficou combinado”.");
    empty.resize(900, 600);
    savePicture(empty, "explore-decisions-empty.png");

    auto possibleOnly = std::make_shared<ExploreSnapshot>();
    // T2 is possible and that toggle starts off, so the ledger has one decision and the list has
    // none.
    possibleOnly->decisions = {sample()->decisions[1]};
    Window window(theme, *store, possibleOnly);
    ASSERT_NE(window.page->split(), nullptr);
    EXPECT_TRUE(window.page->rows().empty());
    EXPECT_TRUE(window.page->listPlaceholder()->isVisible());
    EXPECT_EQ(window.page->listPlaceholder()->title()->text(), "No Decisions");
    EXPECT_FALSE(window.page->exportButton()->isEnabled());
    EXPECT_FALSE(window.page->selection()) << "nothing to select";
    EXPECT_TRUE(window.page->detail()->isEmpty());
    savePicture(window.top, "explore-decisions-only-possible.png");

    // The click has three effects: the choice is stored, the row appears, and Export becomes
    // available because there is something to export.
    window.page->possibleBox()->click();
    EXPECT_EQ(defaults->boolean("explore.decisions.possible"), true);
    EXPECT_EQ(window.page->rows().size(), 1u);
    EXPECT_TRUE(window.page->exportButton()->isEnabled());
}

// The folded search fields are made on a thread of the page's own: a search
// right after a snapshot is replaced finds the new snapshot's decisions,
// accents folded, and none of the old one's.
TEST_F(ExploreDecisionsViewTest, ASearchRightAfterANewSnapshotSearchesTheNewOne) {
    Window window(theme, *store, sample());
    ExploreDecisionsView& page = *window.page;
    auto replaced = std::make_shared<ExploreSnapshot>();
    // The upper-case accented word is searched for as plain "cafe", so both case and accent have
    // to be folded on the decision's side.
    replaced->decisions = {decision("T9", weeklyID, "Weekly sync", 1741080600, 12, "Order coffee for the CAFÉ corner",
                                    ExploreDecision::Confidence::summary)};
    page.setSnapshot(replaced);
    // No events run between the two calls, so a correct answer cannot depend on the page's thread
    // reporting back through the event loop first.
    page.setSearch("cafe");
    ASSERT_EQ(page.rows().size(), 1u);
    EXPECT_EQ(page.rows().front().decision->moment->text, "Order coffee for the CAFÉ corner");
    page.setSnapshot(sample());
    // Two searches in a row: the rows must belong to the second. The previous snapshot's coffee
    // decision matches "cafe" too, so leftover search fields would show up as a wrong or
    // additional row.
    page.setSearch("café");
    page.setSearch("cafe");
    ASSERT_EQ(page.rows().size(), 1u);
    EXPECT_EQ(page.rows().front().decision->moment->text, "Adopt the new vendor for the café");
    page.select(page.rows().front().decision->id());
    EXPECT_EQ(page.detail()->findChild<QLabel*>("exploreDecisionTitle")->text(), "Adopt the new vendor for the café")
        << "the decisions by id are the new snapshot's";
}

// Four list rows stand for two decisions. The possible one is off, and February's restatement of
// T1 is counted in its March row, so February lists the vendor alone.
TEST_F(ExploreDecisionsViewTest, MonthHeadingsAreRowsThatCannotBeSelected) {
    Window window(theme, *store, sample());
    ExploreDecisionsView& page = *window.page;
    EXPECT_EQ(listTexts(page), (QStringList{"March 2025", "We decided to move the launch to May.", "February 2025",
                                            "Adopt the new vendor for the café"}));
    const QAbstractItemModel& model = *page.list()->model();
    // Row 0 is the March heading and row 1 the first decision; without the flag, keyboard movement
    // could land on a row that has no decision to open.
    EXPECT_FALSE(model.flags(model.index(0, 0)).testFlag(Qt::ItemIsSelectable));
    EXPECT_TRUE(model.flags(model.index(1, 0)).testFlag(Qt::ItemIsSelectable));
    EXPECT_EQ(page.selection(), sample()->decisions[0].id()) << "the newest row";
    EXPECT_EQ(page.rows().front().count, 2);
    EXPECT_EQ(page.detail()->findChild<QLabel*>("exploreDecisionMeta")->text(), "Ana · Weekly sync · Mar 4, 2025");
    auto* thread = page.detail()->findChild<QWidget*>("exploreDecisionThread");
    ASSERT_NE(thread, nullptr);
    // The thread card writes its count out in words, while the rows use the badge form. It covers
    // T1's two statements, in March and February.
    EXPECT_EQ(thread->findChild<QLabel*>()->text(), "Restated 2 times");

    // Button ids follow the sources; 1 is the one stored as "summary".
    page.sourceButtons()->button(1)->click();
    EXPECT_EQ(defaults->string("explore.decisions.source"), "summary");
    EXPECT_EQ(page.rows().size(), 2u);
    // Under summaries, T1's row is represented by its February statement, whose id differs from
    // the selected March one. The selection stays on a statement the list no longer shows, and the
    // detail stays filled.
    EXPECT_EQ(page.selection(), sample()->decisions[0].id()) << "a source switch never moves the selection";
    EXPECT_FALSE(page.detail()->isEmpty());
}

// A status belongs to the thread and is saved at once. The test follows it from the button to the
// file, the undo stack and back to the buttons.
TEST_F(ExploreDecisionsViewTest, StatusChangesAreUndoableAndTheCurrentStatusRegistersNothing) {
    Window window(theme, *store, sample());
    ExploreDecisionsView& page = *window.page;
    ASSERT_EQ(page.statusButtons()->checkedId(), 0);

    // Id 1 is Revisit and 0 is Active. Events are run after the click so that whatever the page
    // has queued is finished before the checks.
    page.statusButtons()->button(1)->click();
    QApplication::processEvents();
    EXPECT_EQ(stored().decisionStatus, (std::map<std::string, Status>{{"T1", Status::revisit}}));
    const nlohmann::json raw = json::parse(*UserDefaults(folder.path() / "defaults.json").data("explore.userState"));
    // Looks at the raw JSON because these words are the file format: renaming "revisit" would
    // leave saved choices unreadable even if writing and reading still agreed.
    EXPECT_EQ(raw.at("decisionStatus").at("T1"), "revisit");
    ASSERT_EQ(window.undo->count(), 1);
    EXPECT_EQ(window.undo->undoText(), "Change Decision Status");
    EXPECT_EQ(page.statusButtons()->checkedId(), 1);

    // Choosing the status it has saves nothing and registers nothing.
    page.setStatus(Status::revisit, sample()->decisions[2]);
    EXPECT_EQ(window.undo->count(), 1);

    // Active is the default and is stored as the absence of an entry, so going back to it empties
    // the map. It is still a change and adds a second undo step.
    page.statusButtons()->button(0)->click();
    QApplication::processEvents();
    EXPECT_TRUE(stored().decisionStatus.empty()) << "Active removes the entry";
    EXPECT_EQ(window.undo->count(), 2);

    window.undo->undo();
    QApplication::processEvents();
    EXPECT_EQ(stored().decisionStatus, (std::map<std::string, Status>{{"T1", Status::revisit}}));
    EXPECT_EQ(page.statusButtons()->checkedId(), 1) << "the page follows the window's undo";
}

// Hiding works on the whole thread of the selected decision and toggles. The detail has to stay
// open afterwards, because its button is what brings the thread back.
TEST_F(ExploreDecisionsViewTest, NotADecisionHidesTheThreadKeepsTheDetailAndPressedAgainShowsIt) {
    Window window(theme, *store, sample());
    ExploreDecisionsView& page = *window.page;
    const std::string selected = sample()->decisions[0].id();
    page.hideButton()->click();
    QApplication::processEvents();
    EXPECT_EQ(stored().hiddenDecisions, std::set<std::string>{"T1"});
    EXPECT_EQ(window.undo->undoText(), "Hide Decision");
    ASSERT_EQ(page.rows().size(), 1u) << "every statement of the thread leaves";
    EXPECT_EQ(*page.rows().front().decision->threadID, "T3");
    // The selected id is no longer in the list, yet the page holds on to it; moving to T3 would
    // make a second press hide the vendor decision instead.
    EXPECT_EQ(page.selection(), selected);
    ASSERT_FALSE(page.detail()->isEmpty());
    EXPECT_EQ(page.detail()->findChild<QLabel*>("exploreDecisionTitle")->text(),
              "We decided to move the launch to May.");

    // Something else changes after the hide; undo puts back the whole state.
    store->explore().user().update([](ExploreUserState& state) { state.hiddenQuotes.insert("quote"); });
    window.undo->undo();
    QApplication::processEvents();
    EXPECT_TRUE(stored().hiddenDecisions.empty());
    // The quote was hidden after the state that undo restores had been taken, so it is lost as
    // well. Undo here is not a merge of separate changes.
    EXPECT_TRUE(stored().hiddenQuotes.empty());
    EXPECT_EQ(page.rows().size(), 2u);
    window.undo->redo();
    QApplication::processEvents();
    EXPECT_EQ(stored().hiddenDecisions, std::set<std::string>{"T1"});

    // The same button now shows the thread again, since the redo left T1 hidden and still
    // selected.
    page.hideButton()->click();
    QApplication::processEvents();
    EXPECT_TRUE(stored().hiddenDecisions.empty()) << "the only way back from a hide";
    EXPECT_EQ(page.rows().size(), 2u);
}

TEST_F(ExploreDecisionsViewTest, TheRowMenuExportAndThePrimaryAction) {
    Window window(theme, *store, sample());
    ExploreDecisionsView& page = *window.page;
    EXPECT_EQ(page.menuFor("missing"), nullptr);
    // T3 is not the selected decision, so the menu has to act on the id it was asked for and not
    // on the page's selection.
    auto menu = page.menuFor(sample()->decisions[3].id());
    ASSERT_NE(menu, nullptr);
    const QList<QAction*> actions = menu->actions();
    // The lower bound protects the indexing below while leaving room for more entries after Play.
    ASSERT_GE(actions.size(), 5);
    ASSERT_NE(actions[0]->menu(), nullptr);
    EXPECT_EQ(actions[0]->text(), "Status");
    const QList<QAction*> choices = actions[0]->menu()->actions();
    ASSERT_EQ(choices.size(), 3);
    EXPECT_EQ(choices[0]->text(), "Active");
    EXPECT_TRUE(choices[0]->isChecked());
    EXPECT_EQ(actions[1]->text(), "Not a Decision");
    EXPECT_TRUE(actions[2]->isSeparator());
    EXPECT_EQ(actions[3]->text(), "Play");
    choices[2]->trigger();
    // Read without running events first: the choice is written to the file while the action is
    // being triggered.
    EXPECT_EQ(stored().decisionStatus, (std::map<std::string, Status>{{"T3", Status::reversed}}));

    // Export covers the listed rows and so gives T1 one block, with the text of its March
    // statement, followed by T3 with the status just chosen.
    page.exportButton()->click();
    const std::string log = QApplication::clipboard()->text().toStdString();
    // Searching backwards from position 0 can match only at the start, so this checks how the log
    // begins.
    EXPECT_EQ(log.rfind("# Decision log\n\n## We decided to move the launch to May.\n", 0), 0u) << log;
    EXPECT_NE(log.find("## Adopt the new vendor for the café"), std::string::npos);
    EXPECT_NE(log.find("- Status: Reversed"), std::string::npos);
    // Capital M and no full stop single out February's wording; March's heading contains neither
    // form, so it cannot match by accident.
    EXPECT_EQ(log.find("Move the launch to May\n"), std::string::npos) << "one block per thread";

    // Return on a row opens its meeting 2 s before the decision.
    page.list()->setFocus();
    // Row 0 is the month heading, so the first decision is at row 1.
    page.list()->setCurrentIndex(page.list()->model()->index(1, 0));
    QTest::keyClick(page.list(), Qt::Key_Return);
    ASSERT_TRUE(store->playbackRequest());
    EXPECT_EQ(store->playbackRequest()->meetingID, weeklyID);
    // The decision was made at 42 s and playback starts 2 s earlier, at 40.
    EXPECT_DOUBLE_EQ(store->playbackRequest()->start, 40);
}

TEST_F(ExploreDecisionsViewTest, PicturesOfThePageWithASelection) {
    for (const Theme::Scheme scheme : {Theme::Scheme::light, Theme::Scheme::dark}) {
        // A copy, so that the fixture's theme remains as it was for restoring the palette at the
        // end.
        Theme shown = theme;
        shown.scheme = scheme;
        // The palette belongs to the application and not to the window, so it is set before the
        // window is built and put back after the loop; otherwise it would carry over into later
        // tests.
        QApplication::setPalette(shown.windowPalette());
        Window window(shown, *store, sample());
        window.page->setShowsPossible(true);
        // Written straight to the store rather than through the page, so refresh() follows to
        // bring the rows up to date before the picture is taken.
        store->explore().user().update(
            [](ExploreUserState& state) { state.decisionStatus["T3"] = ExploreUserState::DecisionStatus::revisit; });
        window.page->refresh();
        const std::string name =
            std::string("explore-decisions-") + (scheme == Theme::Scheme::dark ? "dark" : "light") + ".png";
        savePicture(window.top, name);
    }
    QApplication::setPalette(theme.windowPalette());
}

// The desktop turning dark with the page on screen: the rows' status
// symbols and confidence badges and the detail are drawn in the dark
// theme, as on a page made dark.
TEST_F(ExploreDecisionsViewTest, ASwitchOfTheSchemeDrawsThePageAsOneMadeInIt) {
    Theme dark = theme;
    dark.scheme = Theme::Scheme::dark;
    Window switched(theme, *store, sample());
    // Brings in the possible decision T2, so that its row is part of the comparison; the second
    // window is set the same way.
    switched.page->setShowsPossible(true);
    // Lets the page settle in the first theme, so the switch has finished drawing to replace and
    // not a page still being laid out.
    serveLayout();
    QApplication::setPalette(dark.windowPalette());
    serveLayout();
    // The palette has changed by now, but the page holds a theme of its own and has to be given
    // the dark one separately.
    setExplorePageTheme(ExploreFeature::decisions, switched.page, dark);
    serveLayout();
    // Taken before the second window exists, because that one activates itself when built and the
    // first would then be drawn as inactive.
    const QImage picture = switched.top.grab().toImage();
    Window made(dark, *store, sample());
    made.page->setShowsPossible(true);
    serveLayout();
    expectSamePicture(picture, made.top.grab().toImage(), "explore-decisions-scheme-switch");
    QApplication::setPalette(theme.windowPalette());
}

} // namespace
} // namespace mirvak::test
