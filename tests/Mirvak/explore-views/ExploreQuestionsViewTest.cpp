// The Questions page over a real recorder and a hand-made snapshot: the
// empty page, the selection that filters and searches never move, resolve
// and reopen through the window's undo stack into defaults.json, the row's
// menu, Copy List on the clipboard, opening a question, and pictures.

#include "Mirvak/explore-views/ExploreDetail.h"
#include "Mirvak/explore-views/ExploreEmptyState.h"
#include "Mirvak/explore-views/ExploreListColumn.h"
#include "Mirvak/explore-views/ExplorePages.h"
#include "Mirvak/explore-views/ExploreQuestionsView.h"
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

// Drives the Questions page through clicks, keys and direct calls, and checks what it shows, what
// it stores and what it puts on the window's undo stack. question() and sample() build a fixed
// snapshot, Window sets a page beside an undo stack under one top-level widget, and
// storedResolved() reads back from disk what a toggle saved. Tests take expected ids from a
// separate sample() call, which works because equal content gives equal ids. Pages made in the
// same test share the fixture's store, so a question resolved for one is resolved for the next.
class ExploreQuestionsViewTest : public ExploreViewsFixture {
protected:
    // An answered question gets a reply by Ana 3 s after it, so one asked at 40 is answered at 43.
    // An open one gets no reply here, and its form alone tells the page that it is open.
    ExploreQuestion question(const std::string& meeting, const std::string& title, double offset,
                             const std::string& text, std::optional<std::string> speaker, bool answered) {
        ExploreQuestion made;
        ExploreMoment asked = momentOf(meeting, title, offset, std::move(speaker));
        asked.text = text;
        made.moment = ExploreQuestion::share(std::move(asked));
        made.form = answered ? ExploreQuestion::Form::closed : ExploreQuestion::Form::open;
        if (answered) {
            ExploreMoment reply = momentOf(meeting, title, offset + 3, std::string("Ana"));
            reply.text = "Yes, the release notes are ready and design signed off yesterday.";
            made.reply = ExploreQuestion::share(std::move(reply));
        }
        return made;
    }

    // Two open questions and one answered, in an order the tests index into: 0 is the user's own,
    // 1 is the answered one, 2 is Ben's open one. Changing the order or a speaker shifts the
    // counts, the row numbers and the copied text expected below.
    std::shared_ptr<const ExploreSnapshot> sample() {
        auto snapshot = std::make_shared<ExploreSnapshot>();
        snapshot->questions = {
            question(planningID, "Planning", 12, "Can we ship on Friday?", std::string("You"), false),
            question(weeklyID, "Weekly sync", 40, "Who owns the onboarding checklist now that Mia moved teams?",
                     std::string("Ben"), true),
            question(weeklyID, "Weekly sync", 95, "Can we ship on Friday after all?", std::string("Ben"), false),
        };
        // The numbers are indexes into questions: 2 and 0 ask the same thing in two meetings and
        // form one group. This is the "1 recurring" of the counts label and the reason the first
        // question's detail has a group.
        snapshot->recurringQuestions = {{2, 0}};
        ExploreMeeting meeting;
        meeting.id = planningID;
        meeting.title = "Planning";
        meeting.startedAt = Date{1740994200};
        // u2 is the first question itself, with the same start and text, and u1 and u3 are the
        // lines on either side of it. The weekly meeting is left out of the corpus, so the other
        // two questions have no transcript lines here.
        meeting.utterances = {
            {"u1", "microphone", 5, 11, "Let's look at the release.", "Ana", false},
            {"u2", "microphone", 12, 14, "Can we ship on Friday?", "You", true},
            {"u3", "microphone", 15, 20, "Probably, if QA finishes.", "Ana", false},
        };
        snapshot->corpus = ExploreCorpus::of({meeting}, {});
        return snapshot;
    }

    // The page inside a window that owns an undo stack, as the main window
    // does.
    struct Window {
        // Must stay the first member: the initializer of undo takes its address. As a plain member
        // it also owns the stack and the page as Qt children, so both go when the Window does.
        QWidget top;
        QUndoStack* undo = new QUndoStack(&top);
        ExploreQuestionsView* page = nullptr;

        Window(const Theme& theme, RecorderStore& store, std::shared_ptr<const ExploreSnapshot> snapshot) {
            auto* layout = new QVBoxLayout(&top);
            layout->setContentsMargins(0, 0, 0, 0);
            page = new ExploreQuestionsView(theme, store, std::move(snapshot), &top);
            layout->addWidget(page);
            top.resize(1100, 720);
            // A real (offscreen) window that is active: the shortcut map
            // serves only the active window.
            top.show();
            top.activateWindow();
            // EXPECT and not ASSERT, because a fatal assertion returns from its function and
            // cannot be used in a constructor. A test therefore runs on after a failure here.
            EXPECT_TRUE(QTest::qWaitForWindowActive(&top));
        }
    };

    // Opens defaults.json through a second UserDefaults, so the answer is what reached the disk
    // and not what the store holds in memory. A key that was never written reads as an empty set.
    std::set<std::string> storedResolved() const {
        const UserDefaults reread(folder.path() / "defaults.json");
        const auto data = reread.data(ExploreUserStore::defaultsKey);
        if (!data) {
            return {};
        }
        return ExploreUserState::fromJSON(json::parse(*data)).resolvedQuestions;
    }
};

TEST_F(ExploreQuestionsViewTest, WithoutQuestionsThePageIsOnlyItsEmptyState) {
    ExploreQuestionsView page(theme, *store, std::make_shared<ExploreSnapshot>());
    ASSERT_NE(page.emptyState(), nullptr);
    EXPECT_EQ(page.split(), nullptr);
    EXPECT_EQ(page.list(), nullptr);
    EXPECT_EQ(page.emptyState()->title()->text(), "No Questions Yet");
    EXPECT_EQ(page.emptyState()->description()->text(),
              "Questions appear from transcripts and summaries once meetings are processed.");
    page.resize(900, 600);
    savePicture(page, "explore-questions-empty.png");

    // A newer snapshot with questions brings the split.
    page.setSnapshot(sample());
    // The empty state and the split exclude each other: setSnapshot() replaces one with the other
    // on the same page, so pointers taken from the page before it must not be used after.
    EXPECT_EQ(page.emptyState(), nullptr);
    ASSERT_NE(page.split(), nullptr);
    // Two of the three sample questions, because a new page starts under the Open filter and the
    // second question is answered.
    EXPECT_EQ(page.visible().size(), 2u);
}

TEST_F(ExploreQuestionsViewTest, TheFirstRowIsSelectedAndFiltersAndSearchesNeverMoveTheSelection) {
    Window window(theme, *store, sample());
    ExploreQuestionsView& page = *window.page;
    // The page has its own snapshot from another sample() call. Comparing ids across the two holds
    // only while an id depends on the question's content and not on the object.
    const auto snapshot = sample();
    const std::string first = snapshot->questions[0].id();
    ASSERT_EQ(page.selection(), first);
    EXPECT_EQ(page.countsLabel()->text(), "2 open · 1 answered · 1 recurring");
    EXPECT_EQ(page.filterButtons()->checkedButton()->text(), "Open");
    ASSERT_FALSE(page.detail()->isEmpty());
    EXPECT_EQ(page.detail()->findChild<QLabel*>("exploreQuestionTitle")->text(), "Can we ship on Friday?");
    EXPECT_EQ(page.detail()->findChild<QLabel*>("exploreQuestionMeta")->text(),
              "You · Planning · Mar 4, 2025");
    EXPECT_NE(page.detail()->findChild<QWidget*>("exploreQuestionGroup"), nullptr) << "asked twice";

    // "Answered" hides the selected question; the detail keeps it.
    page.filterButtons()->button(1)->click();
    EXPECT_EQ(page.filter(), ExploreQuestionsView::Filter::answered);
    // Read through the fixture's defaults by its literal key, so renaming the key or the raw value
    // fails here. Both are what users already have in their settings.
    EXPECT_EQ(defaults->string("explore.questions.filter"), "answered");
    ASSERT_EQ(page.visible().size(), 1u);
    EXPECT_EQ(page.selection(), first);
    EXPECT_EQ(page.detail()->findChild<QLabel*>("exploreQuestionTitle")->text(), "Can we ship on Friday?");
    // The selection belongs to the page and not to the list view. The list has no row for the
    // hidden question, so nothing is highlighted although selection() still names it.
    EXPECT_TRUE(page.list()->selectionModel()->selectedIndexes().isEmpty());

    // Back to "Open", a search that keeps only the second meeting's row.
    page.filterButtons()->button(0)->click();
    // "after all" occurs only in the third question, so the selected first one is filtered out a
    // second time, now by typing instead of by a filter button.
    QTest::keyClicks(page.column()->searchField(), "after all");
    EXPECT_EQ(page.search(), "after all");
    ASSERT_EQ(page.visible().size(), 1u);
    EXPECT_EQ(page.selection(), first);
    // Replaces the typed text instead of adding to it. With no row left there is nothing to copy,
    // and the placeholder's title follows the filter: "No Open Questions" here, "No Questions"
    // once the filter is all.
    page.setSearch("zebra");
    EXPECT_TRUE(page.visible().empty());
    EXPECT_FALSE(page.copyButton()->isEnabled());
    EXPECT_EQ(page.listPlaceholder()->title()->text(), "No Open Questions");
    page.setFilter(ExploreQuestionsView::Filter::all);
    EXPECT_EQ(page.listPlaceholder()->title()->text(), "No Questions");
    EXPECT_EQ(page.countsLabel()->text(), "2 open · 1 answered · 1 recurring") << "the search plays no part";

    // "Asked by me" is a setting too.
    page.setSearch("");
    page.mineBox()->click();
    EXPECT_EQ(defaults->boolean("explore.questions.mine"), true);
    ASSERT_EQ(page.visible().size(), 1u);
    EXPECT_EQ(page.visible().front()->moment->speaker, "You");
}

TEST_F(ExploreQuestionsViewTest, CtrlRResolvesIntoTheSettingsAndTheWindowsUndoTakesItBack) {
    Window window(theme, *store, sample());
    ExploreQuestionsView& page = *window.page;
    // The id is copied out because the snapshot made by sample() is gone at the end of this
    // statement.
    const std::string first = sample()->questions[0].id();
    ASSERT_EQ(page.resolveButton()->text(), "Mark Resolved");

    // Pressed on the window, as the desktop delivers keys: the shortcut map
    // sees it before any widget.
    // A button's shortcut presses it visibly: the click lands a moment later.
    QTest::keySequence(window.top.windowHandle(), QKeySequence(Qt::CTRL | Qt::Key_R));
    // The shortcut's click arrives from a timer, so the test waits for the step to appear on the
    // stack. Reading the stored state right after the key press would find it unchanged.
    ASSERT_TRUE(serveUntil([&] { return window.undo->count() == 1; }));
    EXPECT_EQ(storedResolved(), std::set<std::string>{first});
    ASSERT_EQ(window.undo->count(), 1);
    EXPECT_EQ(window.undo->undoText(), "Resolve Question");
    EXPECT_EQ(page.resolveButton()->text(), "Reopen") << "the detail stays on the resolved question";
    EXPECT_EQ(page.selection(), first);
    EXPECT_EQ(page.visible().size(), 1u) << "Open no longer lists it";
    // A resolved question leaves the open count, 2 to 1, without joining the answered one. The
    // recurring group still counts although one of its two questions is resolved.
    EXPECT_EQ(page.countsLabel()->text(), "1 open · 1 answered · 1 recurring");

    window.undo->undo();
    // The page may redraw itself through the event loop after an undo, so events are served before
    // its rows and button are read.
    QApplication::processEvents();
    EXPECT_TRUE(storedResolved().empty());
    EXPECT_EQ(page.visible().size(), 2u) << "the page follows the window's undo";
    EXPECT_EQ(page.resolveButton()->text(), "Mark Resolved");
    window.undo->redo();
    QApplication::processEvents();
    EXPECT_EQ(storedResolved(), std::set<std::string>{first});
    EXPECT_EQ(page.resolveButton()->text(), "Reopen");

    // Reopening is a second step with its own name.
    page.resolveButton()->click();
    QApplication::processEvents();
    EXPECT_TRUE(storedResolved().empty());
    EXPECT_EQ(window.undo->count(), 2);
    EXPECT_EQ(window.undo->undoText(), "Reopen Question");
}

TEST_F(ExploreQuestionsViewTest, UndoPutsBackTheWholeStateCopiedBeforeTheToggle) {
    Window window(theme, *store, sample());
    ExploreQuestionsView& page = *window.page;
    // A copy, since the snapshot it comes from dies with the statement. This is the answered
    // question: toggling works on it just as on an open one.
    const ExploreQuestion resolvedOne = sample()->questions[1];
    page.toggleResolved(resolvedOne);
    // Another part of the state changes afterwards, without a step.
    store->explore().user().update([](ExploreUserState& state) { state.hiddenQuotes.insert("quote"); });
    window.undo->undo();
    EXPECT_TRUE(store->explore().user().state().hiddenQuotes.empty());
    EXPECT_TRUE(store->explore().user().state().resolvedQuestions.empty());

    // Without an undo stack in the window the toggle still saves.
    ExploreQuestionsView alone(theme, *store, sample());
    alone.toggleResolved(resolvedOne);
    EXPECT_EQ(storedResolved(), std::set<std::string>{resolvedOne.id()});
    EXPECT_EQ(window.undo->count(), 1) << "another window's stack is not this page's";
}

TEST_F(ExploreQuestionsViewTest, TheRowMenuCopyListAndThePrimaryAction) {
    Window window(theme, *store, sample());
    ExploreQuestionsView& page = *window.page;
    const auto snapshot = sample();
    EXPECT_EQ(page.menuFor("missing"), nullptr);
    auto menu = page.menuFor(snapshot->questions[0].id());
    ASSERT_NE(menu, nullptr);
    const QList<QAction*> actions = menu->actions();
    // Fatal, because the lines below index into the actions. The menu may hold more entries than
    // the ones checked.
    ASSERT_GE(actions.size(), 4);
    EXPECT_EQ(actions[0]->text(), "Mark Resolved");
    EXPECT_TRUE(actions[1]->isSeparator());
    EXPECT_EQ(actions[2]->text(), "Play");
    actions[0]->trigger();
    EXPECT_EQ(storedResolved(), std::set<std::string>{snapshot->questions[0].id()});
    // Asks for a new menu, since the text of the resolve entry depends on the state at the time
    // the menu is built.
    EXPECT_EQ(page.menuFor(snapshot->questions[0].id())->actions().front()->text(), "Reopen");

    // Under Open only the third question would be copied, as the first has just been resolved. The
    // copied lines follow the list's order, and resolved and answered questions carry the same
    // empty box as open ones.
    page.setFilter(ExploreQuestionsView::Filter::all);
    page.copyButton()->click();
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(),
              "- [ ] Can we ship on Friday? — You, Planning\n"
              "- [ ] Who owns the onboarding checklist now that Mia moved teams? — Ben, Weekly sync\n"
              "- [ ] Can we ship on Friday after all? — Ben, Weekly sync");

    // Return on the selected row opens its meeting 2 s before the moment.
    page.list()->setFocus();
    // Row 1 is the second question only under the all filter, where rows follow the snapshot. It
    // was asked at 40, so playback is expected to start at 38.
    page.list()->setCurrentIndex(page.list()->model()->index(1, 0));
    EXPECT_EQ(page.selection(), snapshot->questions[1].id());
    QTest::keyClick(page.list(), Qt::Key_Return);
    ASSERT_TRUE(store->playbackRequest());
    EXPECT_EQ(store->playbackRequest()->meetingID, weeklyID);
    EXPECT_DOUBLE_EQ(store->playbackRequest()->start, 38);
}

TEST_F(ExploreQuestionsViewTest, PicturesOfThePageWithASelection) {
    for (const Theme::Scheme scheme : {Theme::Scheme::light, Theme::Scheme::dark}) {
        // Declared before the Window, so it outlives the page that is given a reference to it.
        Theme shown = theme;
        shown.scheme = scheme;
        QApplication::setPalette(shown.windowPalette());
        auto snapshot = sample();
        Window window(shown, *store, snapshot);
        window.page->setFilter(ExploreQuestionsView::Filter::all);
        window.page->select(snapshot->questions[1].id());
        // Changes the store directly and so leaves no undo step, and refresh() then brings the
        // page up to date for the picture. The second pass inserts the same id again, which a set
        // ignores.
        store->explore().user().update(
            [&](ExploreUserState& state) { state.resolvedQuestions.insert(snapshot->questions[2].id()); });
        window.page->refresh();
        const std::string name =
            std::string("explore-questions-") + (scheme == Theme::Scheme::dark ? "dark" : "light") + ".png";
        savePicture(window.top, name);
    }
    // The palette belongs to the whole application and would otherwise colour the tests that run
    // after this one.
    QApplication::setPalette(theme.windowPalette());
}

// The desktop turning dark with the page on screen: the rows' symbols and
// count badges and the detail's badges, answer and context are drawn in
// the dark theme, as on a page made dark.
TEST_F(ExploreQuestionsViewTest, ASwitchOfTheSchemeDrawsThePageAsOneMadeInIt) {
    Theme dark = theme;
    dark.scheme = Theme::Scheme::dark;
    auto snapshot = sample();
    // Both windows must go through the same steps, or the pictures would differ for reasons other
    // than the theme. The second question is chosen because its detail has an answer to draw.
    const auto choose = [&](Window& window) {
        window.page->setFilter(ExploreQuestionsView::Filter::all);
        window.page->select(snapshot->questions[1].id());
        serveLayout();
    };
    Window switched(theme, *store, snapshot);
    choose(switched);
    // The palette changes first and the page is given its theme afterwards, with the layout served
    // after each, so the picture is taken once both have had their effect.
    QApplication::setPalette(dark.windowPalette());
    serveLayout();
    setExplorePageTheme(ExploreFeature::questions, switched.page, dark);
    serveLayout();
    // Taken before the second window exists. That window activates itself, and a window that has
    // lost activation can draw its selection in other colours.
    const QImage picture = switched.top.grab().toImage();
    Window made(dark, *store, snapshot);
    choose(made);
    expectSamePicture(picture, made.top.grab().toImage(), "explore-questions-scheme-switch");
    QApplication::setPalette(theme.windowPalette());
}

} // namespace
} // namespace mirvak::test
