#include "Mirvak/assistant/LiveAssistantAnswerView.h"
#include "Mirvak/assistant/LiveAssistantPanel.h"
#include "tests/Mirvak/assistant/views/ScriptedPanelModel.h"
#include "tests/support/app/KeyboardFocus.h"
#include "tests/support/app/TestArtifacts.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextFragment>
#include <QUrl>

#include <gtest/gtest.h>

namespace mirvak {
namespace {

using test::ScriptedPanelModel;

// Draws a widget as the user would see it and keeps the picture for a
// person to look at.
void saveArtifact(QWidget& widget, const std::string& name) {
    widget.show();
    // Answers take their height once laid out at their width, which asks
    // for one more layout pass.
    QApplication::processEvents();
    QApplication::processEvents();
    const QPixmap picture = widget.grab();
    ASSERT_FALSE(picture.isNull());
    ASSERT_TRUE(picture.save(QString::fromStdString(test::testArtifact(name).string()), "PNG"));
}

LiveAssistantExchange exchange(std::string id, LiveAssistantAction action, std::string question, std::string answer,
                               LiveAssistantExchange::Status status) {
    LiveAssistantExchange result;
    result.id = std::move(id);
    result.action = action;
    result.question = std::move(question);
    result.answer = std::move(answer);
    result.status = status;
    result.windowStart = 723;
    result.windowEnd = 843;
    result.provider = "OpenAI \u00b7 gpt-5-mini";
    return result;
}

// A recording with a loaded document holding one answer of each kind,
// newest (streaming) last.
void fillLive(ScriptedPanelModel& model) {
    using Status = LiveAssistantExchange::Status;
    LiveAssistantDocument document("M1");
    document.consent = LiveAssistantConsent{Date{0}, "OpenAI \u00b7 gpt-5-mini"};
    document.upsert(exchange("answered", LiveAssistantAction::question, "What did we decide about pricing?",
                             "The team agreed to **ship on Friday** [12:09].\n- Legal still has to *approve* it.\n"
                             "1. Not a list, just text",
                             Status::answered));
    document.upsert(exchange("failed", LiveAssistantAction::explain, "", "", Status::failed));
    LiveAssistantExchange stopped =
        exchange("stopped", LiveAssistantAction::summarize, "focus on dates", "So far the call covered", Status::cancelled);
    stopped.truncated = true;
    document.upsert(stopped);
    document.upsert(exchange("streaming", LiveAssistantAction::suggestReply, "", "1. \u201cFriday works", Status::pending));
    model.documentValue = document;
    model.streamingIDValue = "streaming";
    model.availabilityValue = TranscriptAvailability::live;
    model.canAskValue = false;
    model.activeDirectoryValue = "/meetings/M1";
}

TEST(LiveAssistantPanel, NotRecording) {
    ScriptedPanelModel model;
    LiveAssistantPanel panel(model, true);
    panel.resize(460, 640);
    saveArtifact(panel, "live-assistant-panel-not-recording.png");
    EXPECT_EQ(panel.findChild<QLabel*>("live-assistant-notice")->text(), "Ask is available while recording.");
    EXPECT_FALSE(panel.findChild<QWidget*>("live-assistant-quick-actions")->isEnabled());
    EXPECT_FALSE(panel.findChild<QPushButton*>("live-assistant-ask")->isEnabled());
    EXPECT_FALSE(panel.findChild<QCheckBox*>("live-assistant-live-translation")->isEnabled());
    EXPECT_FALSE(panel.findChild<QLabel*>("live-assistant-provider")->isVisible());
    // Shown once: bound once, and again only when the folder changes.
    QApplication::processEvents();
    EXPECT_EQ(model.calls, (std::vector<std::string>{"sync"}));
    model.notify();
    QApplication::processEvents();
    EXPECT_EQ(model.calls.size(), 1u);
    model.activeDirectoryValue = "/meetings/M2";
    model.notify();
    QApplication::processEvents();
    EXPECT_EQ(model.calls, (std::vector<std::string>{"sync", "sync"}));
}

TEST(LiveAssistantPanel, WaitingForWords) {
    ScriptedPanelModel model;
    model.documentValue = LiveAssistantDocument("M1");
    model.availabilityValue = TranscriptAvailability::waitingForWords;
    model.draftValue = "  \n ";
    LiveAssistantPanel panel(model, true);
    panel.resize(460, 560);
    saveArtifact(panel, "live-assistant-panel-waiting.png");
    EXPECT_EQ(panel.findChild<QLabel*>("live-assistant-notice")->text(), "Waiting for live transcript words\u2026");
    EXPECT_FALSE(panel.findChild<QWidget*>("live-assistant-quick-actions")->isEnabled());
    EXPECT_FALSE(panel.findChild<QPushButton*>("live-assistant-ask")->isEnabled());
    EXPECT_TRUE(panel.findChild<QCheckBox*>("live-assistant-live-translation")->isEnabled());
}

TEST(LiveAssistantPanel, LiveWithAnswers) {
    ScriptedPanelModel model;
    fillLive(model);
    model.providerProblemValue = "There is no live transcript in that range yet.";
    model.storageProblemValue = "Answers couldn\u2019t be saved to assistant.json: disk full";
    LiveAssistantPanel panel(model, true);
    panel.resize(480, 1100);
    saveArtifact(panel, "live-assistant-panel-live.png");

    EXPECT_FALSE(panel.findChild<QLabel*>("live-assistant-notice")->isVisible());
    EXPECT_EQ(panel.findChild<QLabel*>("live-assistant-provider")->text(), "OpenAI \u00b7 gpt-5-mini");
    // Stop replaces Ask while an answer streams.
    auto* stop = panel.findChild<QPushButton*>("live-assistant-stop");
    EXPECT_TRUE(stop->isVisible());
    EXPECT_FALSE(panel.findChild<QPushButton*>("live-assistant-ask")->isVisible());
    stop->click();
    EXPECT_EQ(model.calls.back(), "cancel");
    // Only the provider problem shows.
    auto* problem = panel.findChild<QWidget*>("live-assistant-problem");
    EXPECT_TRUE(problem->isVisible());
    EXPECT_EQ(problem->findChildren<QLabel*>().back()->text(), "There is no live transcript in that range yet.");

    const auto views = panel.findChildren<LiveAssistantAnswerView*>();
    ASSERT_EQ(views.size(), 4u);
    // Failed without a stored text, with Retry asking the same again.
    LiveAssistantAnswerView* failed = nullptr;
    for (LiveAssistantAnswerView* view : views) {
        if (view->exchangeID() == "failed") {
            failed = view;
        }
    }
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->findChild<QLabel*>("live-assistant-answer-failure")->text(), "The request failed.");
    failed->findChild<QPushButton*>("live-assistant-answer-retry")->click();
    EXPECT_EQ(model.calls.back(), "ask explain ");
}

TEST(LiveAssistantPanel, QuickActionsAndTheQuestionField) {
    ScriptedPanelModel model;
    model.documentValue = LiveAssistantDocument("M1");
    model.availabilityValue = TranscriptAvailability::paused;
    model.canAskValue = true;
    LiveAssistantPanel panel(model, false);
    panel.resize(440, 560);
    panel.show();
    QApplication::processEvents();
    EXPECT_EQ(panel.findChild<QLabel*>("live-assistant-notice")->text(),
              "Recording is paused. Answers use the live transcript so far.");
    EXPECT_EQ(panel.layout()->contentsMargins().left(), 14);
    EXPECT_EQ(panel.findChild<QLabel*>("live-assistant-title"), nullptr);

    panel.findChild<QPushButton*>("live-assistant-explain")->click();
    panel.findChild<QPushButton*>("live-assistant-suggest-reply")->click();
    EXPECT_EQ(model.calls.back(), "ask suggestReply -");

    auto* field = panel.findChild<QPlainTextEdit*>("live-assistant-question");
    field->setFocus();
    QTest::keyClicks(field, "Who owns pricing?");
    EXPECT_EQ(model.draftValue, "Who owns pricing?");
    model.notify();
    EXPECT_TRUE(panel.findChild<QPushButton*>("live-assistant-ask")->isEnabled());
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(model.calls.back(), "submit Who owns pricing?");
    // Without canAsk the field's submission does nothing.
    model.canAskValue = false;
    model.notify();
    const std::size_t before = model.calls.size();
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(model.calls.size(), before);

    // The switch asks the session and shows the session's value.
    auto* toggle = panel.findChild<QCheckBox*>("live-assistant-live-translation");
    toggle->click();
    EXPECT_EQ(model.calls.back(), "translation on");
    EXPECT_FALSE(toggle->isChecked());
}

// The question field shows where the keys go when Tab reaches it, not
// the text caret alone: a ring changes pixels round it by 3 : 1 or more.
TEST(LiveAssistantPanel, TheQuestionFieldShowsTheKeyboardFocus) {
    ScriptedPanelModel model;
    model.documentValue = LiveAssistantDocument("M1");
    model.availabilityValue = TranscriptAvailability::live;
    model.canAskValue = true;
    LiveAssistantPanel panel(model, false);
    panel.resize(440, 560);
    panel.show();
    QApplication::processEvents();
    auto* field = panel.findChild<QPlainTextEdit*>("live-assistant-question");
    ASSERT_NE(field, nullptr);
    const test::FocusChange change = test::focusChangeOf(field);
    EXPECT_TRUE(change.seen()) << test::describedControl(field) << "'s focus cannot be seen: " << change;
}

TEST(LiveAssistantPanel, TranslationProblemShowsAlone) {
    ScriptedPanelModel model;
    fillLive(model);
    model.documentValue->exchanges.clear();
    model.streamingIDValue.reset();
    model.canAskValue = true;
    model.liveTranslationEnabledValue = true;
    model.translationProblemValue = "The provider\u2019s translation couldn\u2019t be matched to transcript lines.";
    LiveAssistantPanel panel(model, true);
    panel.resize(460, 520);
    saveArtifact(panel, "live-assistant-panel-translation-problem.png");
    EXPECT_EQ(panel.findChild<QLabel*>("live-assistant-live-translation-note")->text(),
              "Live translation paused after an error: The provider\u2019s translation couldn\u2019t be matched to "
              "transcript lines.");
    EXPECT_TRUE(panel.findChild<QCheckBox*>("live-assistant-live-translation")->isChecked());
}

TEST(LiveAssistantPanel, ThirtyNewestExchanges) {
    ScriptedPanelModel model;
    fillLive(model);
    model.streamingIDValue.reset();
    LiveAssistantDocument document("M1");
    for (int index = 1; index <= 31; ++index) {
        document.upsert(exchange("E" + std::to_string(index), LiveAssistantAction::question,
                                 "Question " + std::to_string(index), "Answer " + std::to_string(index),
                                 LiveAssistantExchange::Status::answered));
    }
    model.documentValue = document;
    LiveAssistantPanel panel(model, false);
    panel.resize(440, 3000);
    saveArtifact(panel, "live-assistant-panel-30-exchanges.png");
    const auto views = panel.findChildren<LiveAssistantAnswerView*>();
    ASSERT_EQ(views.size(), 30u);
    int dividers = 0;
    for (QFrame* frame : panel.findChildren<QFrame*>()) {
        if (frame->frameShape() == QFrame::HLine && frame->isVisible()) {
            ++dividers;
        }
    }
    EXPECT_EQ(dividers, 29);
    // Newest first, from the top.
    LiveAssistantAnswerView* top = views.front();
    for (LiveAssistantAnswerView* view : views) {
        if (view->y() < top->y()) {
            top = view;
        }
    }
    EXPECT_EQ(top->exchangeID(), "E31");
}

TEST(LiveAssistantPanel, ConsentDialogApprovesTheRequestItPresented) {
    for (const bool send : {true, false}) {
        SCOPED_TRACE(send ? "send" : "cancel");
        ScriptedPanelModel model;
        fillLive(model);
        model.streamingIDValue.reset();
        LiveAssistantConsentRequest request;
        request.provider = "Anthropic \u00b7 claude";
        request.purpose = LiveAssistantConsentRequest::Purpose::liveTranslation;
        model.consentRequestValue = request;
        LiveAssistantPanel panel(model, true);
        panel.resize(460, 700);
        panel.show();
        QApplication::processEvents();
        QMessageBox* dialog = panel.consentDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->text(), "Send this meeting\u2019s live transcript to Anthropic \u00b7 claude?");
        EXPECT_TRUE(dialog->informativeText().startsWith(
            "Live transcript text from this meeting will be sent to Anthropic \u00b7 claude to answer"));
        if (send) {
            saveArtifact(*dialog, "live-assistant-consent.png");
        }
        dialog->findChild<QPushButton*>(send ? "live-assistant-consent-send" : "live-assistant-consent-cancel")->click();
        QApplication::processEvents();
        if (send) {
            // Any close declines too; the session ignores it once approved.
            ASSERT_GE(model.calls.size(), 2u);
            EXPECT_EQ(model.calls[model.calls.size() - 2], "approve Anthropic \u00b7 claude");
            EXPECT_EQ(model.calls.back(), "decline");
            ASSERT_TRUE(model.approved);
            EXPECT_EQ(model.approved->id, request.id);
        } else {
            EXPECT_EQ(model.calls.back(), "decline");
            EXPECT_FALSE(model.approved);
        }
        EXPECT_EQ(panel.consentDialog(), nullptr);
    }
}

TEST(LiveAssistantAnswerView, InlineMarkdownKeepsLinesAndShowsBold) {
    LiveAssistantExchange shown = exchange("A", LiveAssistantAction::question, "Q", "plain **bold**\n# not a heading",
                                           LiveAssistantExchange::Status::answered);
    LiveAssistantAnswerView view(shown, false, {});
    auto* text = view.findChild<QTextBrowser*>("live-assistant-answer-text");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->toPlainText(), QString("plain bold\n# not a heading"));
    bool sawBold = false;
    for (auto fragment = text->document()->begin().begin(); !fragment.atEnd(); ++fragment) {
        if (fragment.fragment().text() == "bold") {
            sawBold = fragment.fragment().charFormat().fontWeight() == QFont::Bold;
        }
    }
    EXPECT_TRUE(sawBold);

    // An answer that grows piece by piece looks exactly like the same
    // answer shown at once, also when a piece closes a span or a line.
    const std::string whole = "First **bold** line\n\n- not a list *but em*\nlast `code` and **spl";
    LiveAssistantExchange growing = shown;
    growing.answer.clear();
    LiveAssistantAnswerView grown(growing, true, {});
    for (std::size_t end = 1; end <= whole.size(); end += 3) {
        growing.answer = whole.substr(0, end);
        grown.present(growing, true);
    }
    growing.answer = whole + "it**";
    grown.present(growing, true);
    LiveAssistantAnswerView atOnce(growing, false, {});
    EXPECT_EQ(grown.findChild<QTextBrowser*>()->document()->toHtml(),
              atOnce.findChild<QTextBrowser*>()->document()->toHtml());

    // Links in a provider's answer: only web links open, and the view never
    // navigates away from the answer.
    EXPECT_FALSE(text->openLinks());
    for (const char* link : {"https://example.com/a", "http://example.com"}) {
        EXPECT_TRUE(isWebLink(QUrl(link))) << link;
    }
    for (const char* link : {"file:///etc/passwd", "javascript:alert(1)", "mirvak://meeting/1", "relative/page"}) {
        EXPECT_FALSE(isWebLink(QUrl(link))) << link;
    }

    // Streaming without text shows progress; once not streaming, empty text.
    LiveAssistantExchange waiting = exchange("W", LiveAssistantAction::question, "Q", "", LiveAssistantExchange::Status::pending);
    LiveAssistantAnswerView pending(waiting, true, {});
    pending.show();
    EXPECT_TRUE(pending.findChild<QProgressBar*>()->isVisible());
    pending.present(waiting, false);
    EXPECT_FALSE(pending.findChild<QProgressBar*>()->isVisible());
    EXPECT_FALSE(pending.findChild<QLabel*>("live-assistant-answer-stopped")->isVisible());
    EXPECT_FALSE(pending.findChild<QLabel*>("live-assistant-answer-context")->isVisible());
}

} // namespace
} // namespace mirvak
