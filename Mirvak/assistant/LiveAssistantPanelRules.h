#pragma once

#include "Mirvak/assistant/TranscriptAvailability.h"
#include "MirvakCore/llm/LiveAssistantDocument.h"

#include <optional>
#include <string>
#include <vector>

namespace mirvak {

// What the "Ask about this call" panel and its answer views decide, as
// plain functions of the session's values, so they are tested without a
// display. The widgets only lay out what these return.
namespace liveAssistantPanel {

// The notice above the quick actions; none while live.
std::optional<std::string> availabilityNotice(TranscriptAvailability availability);
// Ask needs `canAsk` and a draft with something besides white space.
bool askEnabled(bool canAsk, const std::string& draft);
// The live translation row needs a document and a recording with
// transcription (waiting for words, paused or live).
bool liveTranslationRowEnabled(bool hasDocument, TranscriptAvailability availability);
// The provider problem, else the storage problem.
std::optional<std::string> problemLine(const std::optional<std::string>& providerProblem,
                                       const std::optional<std::string>& storageProblem);
// The line under the translation switch: the problem when there is one,
// else the explanation while the switch is on.
struct TranslationNote {
    std::string text;
    bool isProblem = false;
    bool operator==(const TranslationNote&) const = default;
};
std::optional<TranslationNote> translationNote(const std::optional<std::string>& translationProblem,
                                               bool liveTranslationEnabled);

// The most exchanges the list shows.
inline constexpr std::size_t shownExchangeLimit = 30;
// The last `shownExchangeLimit` exchanges, newest first.
std::vector<LiveAssistantExchange> shownExchanges(const std::vector<LiveAssistantExchange>& exchanges);

// The consent dialog's texts for the provider of the request; without a
// request the title names "your AI provider".
std::string consentTitle(const std::optional<std::string>& provider);
std::string consentMessage(const std::string& provider);
std::string consentApproveLabel(const std::string& provider);

// How the four quick actions are laid out: the first arrangement that fits
// `available` width, given each item's ideal width and a spacing of 8.
enum class QuickActionArrangement { oneRow,
                                    twoRows,
                                    column };
QuickActionArrangement quickActionArrangement(const std::vector<int>& itemWidths, int available);

// "1 min", "5 min": the minutes picker's rows.
std::vector<int> translateMinuteChoices();
std::string minutesLabel(int minutes);

// The answer view.
std::string answerTitle(const LiveAssistantExchange& exchange);
// "12:03–14:03".
std::string answerWindowText(const LiveAssistantExchange& exchange);
std::string answerWindowToolTip(const LiveAssistantExchange& exchange);
// The user's context of a quick action, when there is one.
std::optional<std::string> answerContextLine(const LiveAssistantExchange& exchange);
// Whether to show the small progress indicator instead of the text.
bool answerShowsProgress(const LiveAssistantExchange& exchange, bool streaming);
struct AnswerOutcome {
    std::string text;
    bool failed = false; // orange with Retry, else "Stopped" in grey
    bool operator==(const AnswerOutcome&) const = default;
};
std::optional<AnswerOutcome> answerOutcome(const LiveAssistantExchange& exchange);

} // namespace liveAssistantPanel

} // namespace mirvak
