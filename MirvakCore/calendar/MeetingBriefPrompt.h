#pragma once

#include "MirvakCore/calendar/MeetingBrief.h"
#include "MirvakCore/calendar/MeetingBriefEnhancementRequest.h"
#include "MirvakCore/platform/ZonedCalendar.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mirvak {

// The request that asks a language model to turn a brief into a few
// bullet points, and the check of its answer. Pure functions; any thread
// may call them.
struct MeetingBriefPrompt {
    static constexpr std::string_view version = "meeting-brief-1";
    static constexpr std::int64_t maximumInputCharacters = 24000;
    static constexpr std::int64_t maximumOutputCharacters = 6000;
    static constexpr std::string_view instructions =
        "You prepare someone for a meeting that starts soon. Use only the facts below, which come from their own "
        "notes of earlier meetings. Write at most eight short bullet points: who they are meeting and their history "
        "together, what is still open, and what to follow up on or ask. Do not invent facts, names, dates or "
        "commitments. If the history is empty, say so briefly and suggest what to learn in this first meeting. "
        "Answer in the language of the meeting notes.";

    // What a request sends, as the consent asks about it; built once.
    static const std::vector<std::string>& disclosure();

    // The brief's facts as lines: the event, its attendees (names without
    // addresses, organisations, how often and when last met, open items
    // with the meeting each comes from) and the related meetings with their
    // points. Dates are written in the user's current locale (read at each
    // call) and the calendar's time zone: the full date with the short time
    // for the event, the medium date for the rest. An input over 24,000
    // characters is cut there and marked "\n[truncated]". The fingerprint
    // is the SHA-256 of version, "\n", instructions, "\n", input.
    static MeetingBriefEnhancementRequest request(const MeetingBrief& brief, const ZonedCalendar& calendar);

    // The answer trimmed, cut at 6,000 characters with "…"; an answer with
    // nothing but white space fails with CatalogError::invalid "The AI
    // service returned an empty brief.".
    static std::string validatedOutput(std::string_view answer);
};

} // namespace mirvak
