/*
 * Drives the live insights panel and its floating window through a scripted source and checks what
 * a user would read, click or copy. A test fills the source's state and builds a panel on it;
 * clicks in the panel come back through the source, which edits its own board and calls the stored
 * handler so that the panel redraws. The panels get a clock fixed at the same instant the sample
 * insights use, which keeps the relative times in the texts stable. The window test works on one
 * shared window, so its steps depend on their order.
 */
#include "Mirvak/assistant/LiveInsightRow.h"
#include "Mirvak/assistant/LiveInsightsPanel.h"
#include "Mirvak/assistant/LiveInsightsWindow.h"

#include "Mirvak/assistant/LiveInsightsEngine.h"
#include "tests/support/app/TestArtifacts.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QToolButton>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mirvak {
namespace {

// Both the sample data and the panel's clock start from this instant; with the real time, "Updated
// 2 minutes ago" would change from run to run.
const Date now{1'700'000'000};

// A session stand-in: holds the panel's state and applies status changes
// to its board the way the session does.
class FakeSource : public LiveInsightsSource {
public:
    // Tests write to this directly, which the panel doesn't notice by itself: after a change to a
    // living panel, call changed().
    LiveInsightsPanelState state;
    int syncs = 0;
    int refreshes = 0;

    LiveInsightsPanelState panelState() const override { return state; }
    void sync() override { ++syncs; }
    // Counts a refresh and also checks its arguments, so a refresh button that asked for anything
    // but a flushing, manual refresh would fail here.
    void refresh(bool flush, bool manual) override {
        EXPECT_TRUE(flush);
        EXPECT_TRUE(manual);
        ++refreshes;
    }
    // Edits the board first and notifies second, since the handler reads the state again. Without
    // a document nothing changes and nobody is notified.
    void setStatus(LiveInsight::Status status, const LiveInsight& insight) override {
        if (state.document) {
            state.document->board.setStatus(status, insight.id, now);
            changed();
        }
    }
    // Holds a single handler; a second call replaces the first.
    void setChangeHandler(std::function<void()> handler) override { handler_ = std::move(handler); }
    void changed() {
        if (handler_) {
            handler_();
        }
    }

private:
    std::function<void()> handler_;
};

// Fills in what the samples share: no detail, the model as origin and the fixed time. Detail and
// status are set on the result where a sample needs them.
LiveInsight insight(LiveInsightKind kind, std::string text, std::optional<std::string> owner = std::nullopt,
                    std::vector<double> timestamps = {}) {
    return LiveInsight::make(kind, std::move(text), std::nullopt, std::move(owner), std::move(timestamps),
                             LiveInsight::Origin::model, now);
}

// One document with all three sections filled. The order of the items matters to the tests: the
// two questions are 0 and 1, the inconsistency 2, the open follow-up 3 and the done one 4.
LiveInsightsDocument fullDocument() {
    LiveInsightsDocument document = LiveInsightsDocument::make("M");
    LiveInsight inconsistency =
        insight(LiveInsightKind::inconsistency, "Launch date: March 10 against March 24", std::nullopt, {723, 760});
    inconsistency.detail = "One line says March 10, a later one March 24.";
    LiveInsight done = insight(LiveInsightKind::followUp, "Book the room for Monday", "Ops team", {75, 3700});
    done.status = LiveInsight::Status::done;
    document.board.items = {insight(LiveInsightKind::question, "Who signs off on the launch plan?"),
                            insight(LiveInsightKind::question, "What is the budget for the pilot?"),
                            inconsistency,
                            insight(LiveInsightKind::followUp, "I'll send the deck by Friday.", "Me", {95}),
                            done};
    // 120 seconds before the panel's clock, which is what the panel shows as "Updated 2 minutes
    // ago".
    document.refreshedAt = Date{now.secondsSince1970 - 120};
    document.engine = "Scripted test model";
    return document;
}

// Renders the widget without showing it, at a fixed width and the height it asks for, and writes a
// PNG for a person to look at. The assertions leave only this helper when they fail; the calling
// test carries on.
void savePicture(QWidget& widget, const std::string& name) {
    widget.resize(380, widget.sizeHint().height());
    widget.ensurePolished();
    const QPixmap picture = widget.grab();
    ASSERT_FALSE(picture.isNull());
    ASSERT_TRUE(picture.save(QString::fromStdString(test::testArtifact(name).string()), "PNG"));
}

std::string text(const QLabel* label) {
    return label->text().toStdString();
}

TEST(LiveInsightsPanelTest, StatesRenderedForAPerson) {
    // Columns: file name, state, header shown, expected state text.
    struct Case {
        const char* file;
        LiveInsightsPanelState state;
        bool header;
        std::string stateText;
    };
    const std::string unavailable(LiveInsightsEngine::unavailableMessage);
    LiveInsightsDocument empty = LiveInsightsDocument::make("M");
    // Two problems at once on top of a full document. The expected state text is still the time of
    // the last refresh, so problems must not replace it.
    LiveInsightsPanelState problem{.document = fullDocument(), .refreshProblem = "The model stopped answering.", .storageProblem = "Insights couldn\u2019t be saved to live-insights.json: "
                                                                                                                                   "No space left on device",
                                   .isRecording = true,
                                   .hasTranscript = true};
    // The states go from nothing to a full board: not recording, recording without a transcript, a
    // transcript without insights, then insights. The two cases with an engine problem expect the
    // ordinary waiting texts in the state label.
    const std::vector<Case> cases{
        {"live-insights-not-recording.png", {}, true, "Live insights appear while recording with the live transcript on."},
        {"live-insights-waiting.png", {.document = empty, .engineProblem = unavailable, .isRecording = true}, true, "Waiting for live transcript words\u2026"},
        {"live-insights-first-pending.png",
         {.document = empty, .engineProblem = unavailable, .isRecording = true, .hasTranscript = true},
         false,
         "The first insights appear after a few sentences."},
        {"live-insights-refreshed.png",
         {.document = fullDocument(), .isRecording = true, .hasTranscript = true},
         false,
         "Updated 2 minutes ago"},
        {"live-insights-problem.png", problem, true, "Updated 2 minutes ago"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        FakeSource source;
        source.state = c.state;
        LiveInsightsPanel panel(source, c.header, nullptr, [] { return now; });
        EXPECT_EQ(panel.objectName(), "live-insights");
        EXPECT_EQ(text(panel.stateLabel()), c.stateText);
        savePicture(panel, c.file);
    }
}

TEST(LiveInsightsPanelTest, RowsActionsAndSections) {
    FakeSource source;
    source.state = {.document = fullDocument(), .isRecording = true, .hasTranscript = true};
    LiveInsightsPanel panel(source, false, nullptr, [] { return now; });

    EXPECT_EQ(text(panel.engineLabel()), "Scripted test model");
    EXPECT_TRUE(panel.refreshButton()->isEnabled());
    panel.refreshButton()->click();
    EXPECT_EQ(source.refreshes, 1);

    // Questions newest first, with Copy and Dismiss and no checkbox.
    const auto questions = panel.rows(0);
    // Fatal because the lines below index into the rows; the same goes for the other size checks
    // in this test.
    ASSERT_EQ(questions.size(), 2u);
    // The budget question is the second one on the board, so finding it in row 0 shows that this
    // section reverses the board's order.
    EXPECT_EQ(text(questions[0]->textLabel()), "What is the budget for the pilot?");
    EXPECT_NE(questions[0]->copyButton(), nullptr);
    EXPECT_EQ(questions[0]->checkbox(), nullptr);
    // Puts other text on the clipboard first, so that the check below can't pass on what was there
    // before the click.
    QApplication::clipboard()->setText("something else");
    questions[0]->copyButton()->click();
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "What is the budget for the pilot?");

    // An inconsistency has only Dismiss; its title is orange.
    const auto inconsistencies = panel.rows(1);
    ASSERT_EQ(inconsistencies.size(), 1u);
    EXPECT_EQ(inconsistencies[0]->copyButton(), nullptr);
    EXPECT_EQ(inconsistencies[0]->checkbox(), nullptr);
    // Timestamps are seconds into the recording: 723 = 12 × 60 + 3 gives 12:03, and 760 gives
    // 12:40.
    EXPECT_EQ(text(inconsistencies[0]->captionLabel()), "12:03, 12:40");
    EXPECT_NE(panel.sectionTitle(1)->palette().color(QPalette::WindowText),
              panel.sectionTitle(0)->palette().color(QPalette::WindowText));

    // Follow-ups in board order, with checkbox and caption.
    auto followUps = panel.rows(2);
    ASSERT_EQ(followUps.size(), 2u);
    EXPECT_EQ(text(followUps[0]->captionLabel()), "Me \u00B7 1:35");
    // From one hour on the caption gains an hours part: 3700 = 3600 + 60 + 40 gives 1:01:40, while
    // 75 stays 1:15.
    EXPECT_EQ(text(followUps[1]->captionLabel()), "Ops team \u00B7 1:15, 1:01:40");
    EXPECT_TRUE(followUps[1]->checkbox()->isChecked());
    EXPECT_TRUE(followUps[1]->textLabel()->font().strikeOut());
    EXPECT_EQ(followUps[1]->checkbox()->accessibleName().toStdString(), "Mark as not done");
    EXPECT_EQ(followUps[0]->checkbox()->accessibleName().toStdString(), "Mark as done");

    panel.copyAllButton()->click();
    // The copied list keeps the board's order and carries the owner and the done mark, but not the
    // timestamps.
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(),
              "- [ ] I'll send the deck by Friday. (Me)\n- [x] Book the room for Monday (Ops team)");

    // The click travels through setStatus to the board and back through the change handler, so the
    // rows are fetched again before they are checked; the pointers from before the click may be
    // out of date.
    followUps[0]->checkbox()->click();
    EXPECT_EQ(source.state.document->board.items[3].status, LiveInsight::Status::done);
    followUps = panel.rows(2);
    EXPECT_TRUE(followUps[0]->textLabel()->font().strikeOut());

    // Dismissing every follow-up brings back the empty text and hides
    // Copy All.
    panel.rows(2)[0]->dismissButton()->click();
    // Row 0 again, because the first dismissal took its row out and the remaining follow-up moved
    // up.
    panel.rows(2)[0]->dismissButton()->click();
    EXPECT_TRUE(panel.rows(2).empty());
    // The panel is not shown in this test, so isVisible() would be false for every child.
    // isHidden() tells whether the label itself was hidden.
    EXPECT_FALSE(panel.sectionEmptyText(2)->isHidden());
    EXPECT_EQ(text(panel.sectionEmptyText(2)), "Tasks and commitments mentioned in the call appear here.");
    EXPECT_TRUE(panel.copyAllButton()->isHidden());
    savePicture(panel, "live-insights-dismissed-out.png");
}

TEST(LiveInsightsPanelTest, RefreshDisabledWithoutDocumentOrWhileRefreshing) {
    FakeSource source;
    // A transcript alone is not enough to enable the button: there is no document yet.
    source.state = {.hasTranscript = true};
    LiveInsightsPanel panel(source, false, nullptr, [] { return now; });
    EXPECT_FALSE(panel.refreshButton()->isEnabled());
    EXPECT_TRUE(panel.problemLabel()->isHidden());
    // Now a document exists, so the button can only be disabled because of the running refresh.
    source.state = {.document = LiveInsightsDocument::make("M"), .isRefreshing = true, .hasTranscript = true};
    source.changed();
    EXPECT_FALSE(panel.refreshButton()->isEnabled());
    EXPECT_EQ(text(panel.stateLabel()), "Updating\u2026");
}

TEST(LiveInsightsWindowTest, OpensAtTheTopRightWithoutMovingAVisibleWindow) {
    // The window lives for the rest of the run, bound to this source.
    static FakeSource source;
    LiveInsightsWindow& window = LiveInsightsWindow::shared();
    window.show(source);
    QWidget* widget = window.window();
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->windowTitle().toStdString(), "Live Insights");
    EXPECT_TRUE(widget->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(widget->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(widget->minimumSize(), QSize(300, 260));
    EXPECT_EQ(widget->size(), QSize(380, 520));
    // A lower bound, so the test asks for a sync on showing without fixing how many there are.
    EXPECT_GE(source.syncs, 1);
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // QRect::right() is the last pixel inside the rectangle on both sides of the comparison, so no
    // correction by one is needed: with an available area ending at pixel 1279, the frame ends at
    // 1263.
    EXPECT_EQ(widget->frameGeometry().right(), available.right() - 16);
    EXPECT_EQ(widget->frameGeometry().top(), available.top() + 108);

    // Away from the default corner, so that a second show() which placed the window again would be
    // noticed.
    widget->move(10, 10);
    window.show(source);
    EXPECT_EQ(widget->pos(), QPoint(10, 10));

    widget->close();
    EXPECT_FALSE(widget->isVisible());
    // Showing after a close reuses the same widget but puts it back at the default height on the
    // screen, unlike showing it while visible.
    window.show(source);
    EXPECT_EQ(window.window(), widget);
    EXPECT_EQ(widget->frameGeometry().top(), available.top() + 108);
    // The shared window outlives this test, so it is left hidden.
    widget->hide();
}

} // namespace
} // namespace mirvak
