// The review's Action items section over a scripted service: what each
// model state shows (a table, with a picture of each in light and dark),
// the open count, and the composer.
#include "Mirvak/meeting/ActionItemRow.h"
#include "Mirvak/meeting/ActionItemsReviewView.h"
#include "Mirvak/ui/ProblemLabel.h"
#include "tests/Mirvak/meeting/ActionItemFixture.h"
#include "tests/Mirvak/meeting/MeetingFixture.h"
#include "tests/support/qt/ProcessEvents.h"

#include "MirvakCore/platform/Error.h"

#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <deque>

namespace mirvak::test {
namespace {

namespace fs = std::filesystem;

// The view gets a service whose loads are answered at once from a stored answer, or kept open when
// the hold flag is set, while each save is recorded and kept open until the test answers it. A
// test picks the first answer through make, which also shows the view, then waits for loading to
// end and reads the visible parts. The flag has to be set before make, because the first load is
// sent from there. The table test runs once in each colour scheme and builds a fresh view for each
// row.
ArchiveEntry planningEntry() {
    Meeting meeting("Planning", 0, {{"mic", "Microphone", "microphone"}}, std::string("mic"));
    meeting.state = SessionState::finalized;
    return ArchiveEntry(fs::path("/library/Planning"), meeting);
}

// What the first load answers: a value or a failure.
struct Answer {
    // Has to hold a value whenever failure is empty, because the service then reads it without
    // checking. When both are set, the failure wins.
    std::optional<MeetingActionItems> items;
    std::optional<std::string> failure;
};

// No items means no document, a meeting never scanned; an empty list means a document in which the
// scan found nothing. The view offers a first scan for the former and another scan for the latter.
MeetingActionItems stateOf(std::optional<std::vector<ActionItem>> items, bool hasTranscripts,
                           std::optional<Date> extractedAt = Date{1'710'000'000}) {
    MeetingActionItems state;
    if (items) {
        state.document = ActionItemsDocument("M", 1, extractedAt, {"T1"}, *items);
    }
    state.hasTranscripts = hasTranscripts;
    return state;
}

class ActionItemsReviewViewTest : public testing::Test {
protected:
    // The lambdas read the fixture's members at the time of each call, so the view must be gone
    // before the fixture is. The tests ensure this by keeping the view in a local pointer.
    std::unique_ptr<ActionItemsReviewView> make(Answer first) {
        answer = std::move(first);
        ActionItemsReviewModel::Service service;
        service.actionItems = [this](ArchiveEntry, std::stop_token) {
            std::promise<MeetingActionItems> promise;
            // The promise is moved into the deque before its future is taken, so it outlives this
            // call and the load stays open.
            if (hold) {
                held.push_back(std::move(promise));
                return held.back().get_future();
            }
            if (answer.failure) {
                // The failure is put in the future and not thrown from the call, so it takes the
                // same path as an answer.
                promise.set_exception(std::make_exception_ptr(Error(*answer.failure)));
            } else {
                promise.set_value(*answer.items);
            }
            return promise.get_future();
        };
        service.applyChange = [this](ActionItemChange change, ArchiveEntry) {
            changes.push_back(change);
            std::promise<ActionItemsDocument> promise;
            // Left unanswered so a test can look at the view in the middle of a save. Entry n here
            // belongs to entry n of changes.
            applied.push_back(std::move(promise));
            return applied.back().get_future();
        };
        auto view = std::make_unique<ActionItemsReviewView>(
            planningEntry(), service, "1:T1",
            [](const ActionItem&) {}, context);
        view->resize(620, 300);
        // Qt reports a child as visible only when its window is shown, so the visibility checks
        // depend on this call.
        view->show();
        return view;
    }
    // Returns void because the ASSERT macros can only be used in functions that do.
    static void settled(ActionItemsReviewView& view) {
        ASSERT_TRUE(processEventsUntil([&] { return !view.model().isLoading(); }));
    }

    std::shared_ptr<ActionItemRowContext> context = std::make_shared<ActionItemRowContext>();
    Answer answer;
    bool hold = false;
    std::deque<std::promise<MeetingActionItems>> held;
    std::vector<ActionItemChange> changes;
    std::deque<std::promise<ActionItemsDocument>> applied;
};

struct StateCase {
    const char* name;
    Answer answer;
    bool loading; // "Loading action items…"
    bool problem; // problem and "Reload Action Items"
    bool add;     // "Add Item"
    // No value means the label must be hidden, not that its text is empty.
    std::optional<std::string> empty;
    bool find;
    bool scanAgain;
    int rows;
    // Dividers stand between rows, so three rows have two and an empty list has none.
    int dividers;
};

// Its id is among those the table test looks up, so a row wrongly shown for it would raise the row
// count above the expected 0.
ActionItem dismissed() {
    ActionItem item = extractedItem("D", "Gone");
    item.isDismissed = true;
    return item;
}

class StatesTest : public ActionItemsReviewViewTest, public testing::WithParamInterface<Theme::Scheme> {};

TEST_P(StatesTest, EachStateShowsItsParts) {
    useScheme(GetParam());
    ActionItem done = extractedItem("B", "Book the room", "Dana", 90);
    // A done item still counts as a row: the three-item case expects all three.
    done.isDone = true;
    // Columns: name, first load's answer, loading, problem, "Add Item",
    // empty text, "Find Action Items", "Scan Transcript Again", rows,
    // dividers.
    const StateCase cases[] = {
        {"failed", {std::nullopt, "Finish recording before reviewing action items."}, false, true, false, std::nullopt, false, false, 0, 0},
        {"no-transcript", {stateOf(std::nullopt, false), {}}, false, false, true, ActionItemsReviewView::noTranscriptText, false, false, 0, 0},
        {"scan-offer", {stateOf(std::nullopt, true), {}}, false, false, true, ActionItemsReviewView::scanOfferText, true, false, 0, 0},
        {"nothing-found", {stateOf(std::vector<ActionItem>{}, true), {}}, false, false, true, ActionItemsReviewView::nothingFoundText, false, true, 0, 0},
        {"all-dismissed", {stateOf(std::vector<ActionItem>{dismissed()}, true), {}}, false, false, true, ActionItemsReviewView::nothingFoundText, false, true, 0, 0},
        {"three-items",
         {stateOf(std::vector<ActionItem>{extractedItem("A", "Send the budget report", "You", 65), done,
                                          extractedItem("C", "Update the roadmap", "Robin", 3725)},
                  true),
          {}},
         false,
         false,
         true,
         std::nullopt,
         false,
         true,
         3,
         2},
    };
    for (const StateCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto view = make(c.answer);
        settled(*view);
        EXPECT_EQ(view->loadingLabel()->isVisible(), c.loading);
        EXPECT_EQ(view->problemLabel()->isVisible(), c.problem);
        EXPECT_EQ(view->reloadButton()->isVisible(), c.problem);
        EXPECT_EQ(view->addButton()->isVisible(), c.add);
        EXPECT_EQ(view->emptyLabel()->isVisible(), c.empty.has_value());
        if (c.empty) {
            EXPECT_EQ(view->emptyLabel()->text().toStdString(), *c.empty);
        }
        EXPECT_EQ(view->findButton()->isVisible(), c.find);
        EXPECT_EQ(view->scanAgainButton()->isVisible(), c.scanAgain);
        EXPECT_EQ(view->dividerCount(), c.dividers);
        int rows = 0;
        for (const char* id : {"A", "B", "C", "D"}) {
            // A lookup gives null for an id without a row, so each row found adds 1. With A, B and
            // C listed and D absent the sum is 3.
            rows += view->row(id) != nullptr;
        }
        EXPECT_EQ(rows, c.rows);
        // Fits the height to the content, so the picture neither cuts off the longer states nor
        // pads the short ones.
        view->resize(620, view->sizeHint().height());
        saveArtifact(*view, std::string("review-action-items-") + c.name + "-" +
                                (GetParam() == Theme::Scheme::light ? "light" : "dark") + ".png");
    }
    // Puts the light scheme back for the tests that run after this one.
    useScheme(Theme::Scheme::light);
}

INSTANTIATE_TEST_SUITE_P(Schemes, StatesTest, testing::Values(Theme::Scheme::light, Theme::Scheme::dark),
                         [](const testing::TestParamInfo<Theme::Scheme>& info) {
                             // This becomes part of the test's name, where only letters, digits
                             // and underscores are allowed.
                             return std::string(info.param == Theme::Scheme::light ? "Light" : "Dark");
                         });

TEST_F(ActionItemsReviewViewTest, FirstLoadShowsOnlyLoading) {
    // With the load held, the service returns before it looks at the answer given below, so that
    // answer plays no part.
    hold = true;
    auto view = make({stateOf(std::nullopt, false), {}});
    EXPECT_TRUE(view->loadingLabel()->isVisible());
    EXPECT_EQ(view->loadingLabel()->text(), "Loading action items\u2026");
    EXPECT_FALSE(view->addButton()->isVisible());
    EXPECT_FALSE(view->problemLabel()->isVisible());
}

TEST(ActionItemsReviewViewRulesTest, OpenCount) {
    EXPECT_EQ(ActionItemsReviewView::openCountText(0), "0 open");
    EXPECT_EQ(ActionItemsReviewView::openCountText(1), "1 open");
    // The digit grouping follows the system's locale, so the expected text is computed: US English
    // gives "1,234 open", while other locales may use another separator or none.
    EXPECT_EQ(ActionItemsReviewView::openCountText(1234), QLocale::system().toString(1234).toStdString() + " open");
}

TEST_F(ActionItemsReviewViewTest, Composer) {
    auto view = make({stateOf(std::vector<ActionItem>{extractedItem("A", "Send the report")}, true), {}});
    settled(*view);
    QTest::mouseClick(view->addButton(), Qt::LeftButton);
    ASSERT_TRUE(view->draft().has_value());
    EXPECT_FALSE(view->addButton()->isEnabled());
    // The field takes the focus by itself, so the user can type straight after the click.
    EXPECT_EQ(view->focusWidget(), view->composerField());

    // Spaces only: Save is off and Return does nothing.
    QTest::keyClicks(view->composerField(), "   ");
    EXPECT_FALSE(view->composerSave()->isEnabled());
    QTest::keyClick(view->composerField(), Qt::Key_Return);
    EXPECT_TRUE(changes.empty());

    // A failure keeps the text and shows the model's problem; Escape during
    // a save keeps the composer.
    view->composerField()->clear();
    QTest::keyClicks(view->composerField(), "Book the room");
    QTest::keyClick(view->composerField(), Qt::Key_Return);
    // No events have run since Return, so the change was sent from within the key press.
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0], ActionItemChange::add("Book the room", std::nullopt, std::nullopt));
    // The first save is still unanswered at this point, which is what makes Escape keep the draft.
    QTest::keyClick(view->composerField(), Qt::Key_Escape);
    EXPECT_TRUE(view->draft().has_value());
    applied[0].set_exception(std::make_exception_ptr(Error("Action items can have up to 1000 characters.")));
    ASSERT_TRUE(processEventsUntil([&] { return !view->isSavingDraft(); }));
    EXPECT_EQ(view->draft(), std::string("Book the room"));
    EXPECT_TRUE(view->problemLabel()->isVisible());

    // A success closes it and lists the item.
    QTest::keyClick(view->composerField(), Qt::Key_Return);
    // Return alone sends the second change: the failed save left the text in the field, so nothing
    // is typed again.
    ASSERT_EQ(changes.size(), 2u);
    ActionItem added;
    added.id = "N";
    added.text = "Book the room";
    added.owner = "You";
    // The answer is the whole document and not just the new item, so it carries the existing item
    // along with the added one.
    applied[1].set_value(ActionItemsDocument("M", 1, Date{1'710'000'000}, {},
                                             {extractedItem("A", "Send the report"), added}));
    ASSERT_TRUE(processEventsUntil([&] { return !view->draft().has_value(); }));
    EXPECT_NE(view->row("N"), nullptr);
    // The problem from the failed save goes away with the successful one.
    EXPECT_FALSE(view->problemLabel()->isVisible());
}

} // namespace
} // namespace mirvak::test
