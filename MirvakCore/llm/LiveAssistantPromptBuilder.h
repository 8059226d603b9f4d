#pragma once

#include "MirvakCore/archive/library/capture/LiveTranscriptUpdate.h"
#include "MirvakCore/llm/LiveAssistantLanguage.h"
#include "MirvakCore/llm/LiveAssistantPrompt.h"
#include "MirvakCore/llm/LiveAssistantQuery.h"
#include "MirvakCore/llm/LiveAssistantTranscriptWindow.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace mirvak {

// The texts of live requests: a question or quick action about a transcript
// window, a batch of lines to translate, and the reading of a numbered
// translation reply. None of these fails.
class LiveAssistantPromptBuilder {
public:
    LiveAssistantPromptBuilder() = delete;

    // The most characters of one translated line that are kept.
    static constexpr std::int64_t maxTranslationLength = 8000;

    // Five fixed instruction lines, an empty line and "Task: " with the
    // action's sentence (plus a note when the window was truncated); the
    // input is the window's range and text, then the user's words under
    // "QUESTION FROM THE USER:" (always for a question) or "ADDITIONAL
    // REQUEST FROM THE USER:" (other actions, only when there are words).
    static LiveAssistantPrompt prompt(const LiveAssistantQuery& query, const LiveAssistantTranscriptWindow& window);
    // The lines as "L<n>: text", one per line, numbered from 1; no times or
    // labels are sent.
    static LiveAssistantPrompt translationPrompt(const std::vector<LiveTranscriptUpdate>& lines,
                                                 const LiveAssistantLanguage& language);
    // Line id → translation for each reply line of the form "L<n>: text"
    // (after trimming white space and the marks ` * - • at both ends) whose
    // n names one of `lines` (1-based) and whose text is not empty; the
    // first answer for a line wins, cut to `maxTranslationLength`
    // characters.
    static std::map<std::string, std::string> parseTranslations(std::string_view reply,
                                                                const std::vector<LiveTranscriptUpdate>& lines);
};

} // namespace mirvak
