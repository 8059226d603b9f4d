/*
 * Holds the per-action rules of the live assistant as plain functions without state: the stored
 * name, the share of the transcript to send, the output limit and the task sentence. The name
 * functions are inverses for the listed actions, while the others each choose by action alone,
 * plus the minutes or the language.
 */
#include "MirvakCore/llm/LiveAssistantAction.h"

#include <algorithm>

namespace mirvak {

std::string toString(LiveAssistantAction action) {
    switch (action) {
    case LiveAssistantAction::question:
        return "question";
    case LiveAssistantAction::translate:
        return "translate";
    case LiveAssistantAction::explain:
        return "explain";
    case LiveAssistantAction::summarize:
        return "summarize";
    case LiveAssistantAction::suggestReply:
        return "suggestReply";
    }
    // Reached only when the value is none of the enumerators, for example after a cast from an
    // integer.
    return {};
}

std::optional<LiveAssistantAction> parseLiveAssistantAction(std::string_view raw) {
    // Comparing against toString keeps one spelling for both directions. The match is exact, so
    // "Translate" gives no action, and an action absent from the list could be written but not
    // read back.
    for (LiveAssistantAction action : allLiveAssistantActions) {
        if (toString(action) == raw) {
            return action;
        }
    }
    return std::nullopt;
}

LiveAssistantScope scope(LiveAssistantAction action, std::int64_t minutes) {
    switch (action) {
    case LiveAssistantAction::question:
    case LiveAssistantAction::summarize:
        return LiveAssistantScope::whole();
    case LiveAssistantAction::translate:
        // The lower bound applies before the conversion to seconds: 0 or -5 minutes give 60
        // seconds, 10 give 600. Multiplying as a double avoids integer overflow for huge values.
        return LiveAssistantScope::lastSecondsOf(static_cast<double>(std::max<std::int64_t>(minutes, 1)) * 60);
    case LiveAssistantAction::explain:
        return LiveAssistantScope::lastSecondsOf(120);
    case LiveAssistantAction::suggestReply:
        return LiveAssistantScope::lastSecondsOf(300);
    }
    return LiveAssistantScope::whole();
}

std::int64_t maxOutputTokens(LiveAssistantAction action) {
    return action == LiveAssistantAction::translate ? 8000 : 4000;
}

std::string instructionSentence(LiveAssistantAction action, std::string_view language) {
    // A string copy, because the sentences are joined with + on strings.
    const std::string l(language);
    switch (action) {
    case LiveAssistantAction::question:
        return "Answer the user's question below in " + l + ".";
    case LiveAssistantAction::translate:
        return "Translate every transcript line into " + l +
               ". Keep each line's timestamp and source label, one output line per transcript line. Translate "
               "faithfully and completely; do not summarize, explain or add commentary. Lines already in " +
               l + " stay as they are.";
    case LiveAssistantAction::explain:
        return "In " + l +
               ", explain what was just discussed at the end of the transcript, in plain words. Clarify jargon, "
               "acronyms, idioms or cultural references the user may not know.";
    case LiveAssistantAction::summarize:
        return "In " + l +
               ", summarize the meeting so far: the main topics, decisions, open questions, and anything that was "
               "asked of the user (\"Me (microphone)\").";
    case LiveAssistantAction::suggestReply:
        return "Suggest two or three short replies the user could say next, based on the most recent exchange. "
               "Write each reply in the language the other participants are speaking. If that is not " +
               l + ", add a " + l + " translation in parentheses after each reply.";
    }
    return {};
}

} // namespace mirvak
