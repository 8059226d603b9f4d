#pragma once

#include "MirvakCore/llm/LiveAssistantTranscriptWindow.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace mirvak {

// What the user asks the live assistant for. The raw values are stored in
// assistant.json; any other text is a decode error.
enum class LiveAssistantAction {
    question,
    translate,
    explain,
    summarize,
    suggestReply,
};

inline constexpr std::array<LiveAssistantAction, 5> allLiveAssistantActions = {
    LiveAssistantAction::question, LiveAssistantAction::translate, LiveAssistantAction::explain,
    LiveAssistantAction::summarize, LiveAssistantAction::suggestReply};

std::string toString(LiveAssistantAction action);
std::optional<LiveAssistantAction> parseLiveAssistantAction(std::string_view raw);

// The part of the live transcript an action sends: everything for a
// question and a summary, the last max(minutes, 1) minutes for a
// translation, 2 minutes for an explanation, 5 for a suggested reply.
LiveAssistantScope scope(LiveAssistantAction action, std::int64_t minutes);
// 8000 for a translation, 4000 otherwise.
std::int64_t maxOutputTokens(LiveAssistantAction action);
// The task sentence of the instructions, with `language` (an English
// language name) put in its places.
std::string instructionSentence(LiveAssistantAction action, std::string_view language);

} // namespace mirvak
