/*
 * Turns session values and exchanges into the wording, enabled states, list contents and layout
 * choice of the panel. The functions share no state and change none of their arguments, so they
 * can be called in any order and again on each refresh. Where a result is optional, an empty one
 * means there is no line to show. The exchange functions split one record between them: title,
 * context line, time window, progress and outcome are each derived separately from its action,
 * question, answer and status.
 */
#include "Mirvak/assistant/LiveAssistantPanelRules.h"

#include "MirvakCore/llm/LiveAssistantTranscriptWindow.h"
#include "MirvakCore/platform/Text.h"

#include <algorithm>

namespace mirvak::liveAssistantPanel {

namespace {

constexpr int quickActionSpacing = 8;

// Sums the half-open range [from, to) and puts the spacing before each item but the first. The
// range is cut at the end of the vector, so a short or empty list gives a smaller sum or 0 instead
// of reading out of bounds.
int rowWidth(const std::vector<int>& widths, std::size_t from, std::size_t to) {
    int total = 0;
    for (std::size_t index = from; index < to && index < widths.size(); ++index) {
        total += widths[index] + (index > from ? quickActionSpacing : 0);
    }
    return total;
}

} // namespace

std::optional<std::string> availabilityNotice(TranscriptAvailability availability) {
    switch (availability) {
    case TranscriptAvailability::notRecording:
        return "Ask is available while recording.";
    case TranscriptAvailability::transcriptionOff:
        return "Ask needs the live transcript. Turn on \u201cShow live transcript while recording\u201d in Settings "
               "\u2192 Processing; it applies to the next recording or resume.";
    case TranscriptAvailability::waitingForWords:
        return "Waiting for live transcript words\u2026";
    case TranscriptAvailability::paused:
        return "Recording is paused. Answers use the live transcript so far.";
    case TranscriptAvailability::live:
        return std::nullopt;
    }
    // Reached only by a value outside the enumerators; the switch has no default, so compilers can
    // warn when a new state is not handled.
    return std::nullopt;
}

bool askEnabled(bool canAsk, const std::string& draft) {
    // Trimming serves the test only; the draft itself keeps its white space.
    return canAsk && !text::trimmed(draft).empty();
}

bool liveTranslationRowEnabled(bool hasDocument, TranscriptAvailability availability) {
    switch (availability) {
    case TranscriptAvailability::notRecording:
    case TranscriptAvailability::transcriptionOff:
        return false;
    case TranscriptAvailability::waitingForWords:
    case TranscriptAvailability::paused:
    case TranscriptAvailability::live:
        // A paused recording still counts here, although availabilityNotice has a notice for it.
        return hasDocument;
    }
    return false;
}

std::optional<std::string> problemLine(const std::optional<std::string>& providerProblem,
                                       const std::optional<std::string>& storageProblem) {
    // Presence decides, not content: a provider problem holding an empty string still hides the
    // storage problem.
    return providerProblem ? providerProblem : storageProblem;
}

std::optional<TranslationNote> translationNote(const std::optional<std::string>& translationProblem,
                                               bool liveTranslationEnabled) {
    // Tested before the switch state, so an error stays visible even when live translation is off.
    if (translationProblem) {
        return TranslationNote{"Live translation paused after an error: " + *translationProblem, true};
    }
    if (liveTranslationEnabled) {
        return TranslationNote{"Finished lines are translated in small batches and shown under the live transcript.",
                               false};
    }
    return std::nullopt;
}

std::vector<LiveAssistantExchange> shownExchanges(const std::vector<LiveAssistantExchange>& exchanges) {
    // The cap keeps rbegin() + count from running past rend() when there are fewer exchanges than
    // the limit. With 45 exchanges the result is indices 44 down to 15.
    const std::size_t count = std::min(exchanges.size(), shownExchangeLimit);
    return {exchanges.rbegin(), exchanges.rbegin() + static_cast<std::ptrdiff_t>(count)};
}

std::string consentTitle(const std::optional<std::string>& provider) {
    return "Send this meeting\u2019s live transcript to " + provider.value_or("your AI provider") + "?";
}

std::string consentMessage(const std::string& provider) {
    return "Live transcript text from this meeting will be sent to " + provider +
           " to answer questions and translate. Original audio and video stay on this computer, and each request "
           "may incur a charge with your provider. Mirvak asks once per meeting.";
}

std::string consentApproveLabel(const std::string& provider) {
    return "Send to " + provider;
}

// Widths 100, 80, 90 and 70 need 340 + 3 * 8 = 364 for one row. In pairs they need 188 and 168,
// and the wider pair decides: 188 to 363 gives two rows, less gives the column.
QuickActionArrangement quickActionArrangement(const std::vector<int>& itemWidths, int available) {
    if (rowWidth(itemWidths, 0, itemWidths.size()) <= available) {
        return QuickActionArrangement::oneRow;
    }
    if (std::max(rowWidth(itemWidths, 0, 2), rowWidth(itemWidths, 2, 4)) <= available) {
        return QuickActionArrangement::twoRows;
    }
    return QuickActionArrangement::column;
}

std::vector<int> translateMinuteChoices() {
    return {1, 2, 5, 10};
}

std::string minutesLabel(int minutes) {
    return std::to_string(minutes) + " min";
}

std::string answerTitle(const LiveAssistantExchange& exchange) {
    switch (exchange.action) {
    case LiveAssistantAction::question:
        // For a question the user's own text is the title, which is why answerContextLine returns
        // nothing for that action.
        return exchange.question;
    case LiveAssistantAction::translate:
        return "Translation";
    case LiveAssistantAction::explain:
        return "Explanation";
    case LiveAssistantAction::summarize:
        return "Summary so far";
    case LiveAssistantAction::suggestReply:
        return "Suggested replies";
    }
    return {};
}

std::string answerWindowText(const LiveAssistantExchange& exchange) {
    return LiveAssistantTranscriptWindow::timestamp(exchange.windowStart) + "\u2013" +
           LiveAssistantTranscriptWindow::timestamp(exchange.windowEnd);
}

std::string answerWindowToolTip(const LiveAssistantExchange& exchange) {
    // The std::string comes first because two C string pointers cannot be added.
    return std::string("Live transcript lines this answer is grounded on") +
           (exchange.truncated ? " (older lines left out)" : "");
}

std::optional<std::string> answerContextLine(const LiveAssistantExchange& exchange) {
    if (exchange.action == LiveAssistantAction::question || exchange.question.empty()) {
        return std::nullopt;
    }
    return exchange.question;
}

bool answerShowsProgress(const LiveAssistantExchange& exchange, bool streaming) {
    // Ends with the first piece of answer text, even while streaming goes on.
    return streaming && exchange.answer.empty();
}

std::optional<AnswerOutcome> answerOutcome(const LiveAssistantExchange& exchange) {
    switch (exchange.status) {
    case LiveAssistantExchange::Status::pending:
    case LiveAssistantExchange::Status::answered:
        return std::nullopt;
    case LiveAssistantExchange::Status::failed:
        // The fallback covers a failed exchange that carries no failure text, so the outcome line
        // still says something.
        return AnswerOutcome{exchange.failure.value_or("The request failed."), true};
    case LiveAssistantExchange::Status::cancelled:
        return AnswerOutcome{"Stopped", false};
    }
    return std::nullopt;
}

} // namespace mirvak::liveAssistantPanel
