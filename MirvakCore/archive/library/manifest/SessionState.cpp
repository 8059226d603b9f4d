/*
 * Converts session states to and from their stored text and decides which state a stop ends in.
 * `toString` serves both the writer and the parser, so a renamed text changes both directions at
 * once.
 */
#include "MirvakCore/archive/library/manifest/SessionState.h"

#include "MirvakCore/platform/Json.h"

#include <nlohmann/json.hpp>

namespace mirvak {

std::string_view toString(SessionState state) {
    switch (state) {
    case SessionState::recording: return "recording";
    case SessionState::paused: return "paused";
    case SessionState::finalized: return "finalized";
    case SessionState::incomplete: return "incomplete";
    }
    return "recording";
}

std::optional<SessionState> parseSessionState(std::string_view raw) {
    for (SessionState state : allSessionStates) {
        if (toString(state) == raw) {
            return state;
        }
    }
    return std::nullopt;
}

bool isStopped(SessionState state) {
    return state == SessionState::finalized || state == SessionState::incomplete;
}

SessionState stoppedState(SessionState requested, bool hasWarnings) {
    // Warnings only ever downgrade finalized. Requested finalized with warnings gives incomplete;
    // requested incomplete without warnings stays incomplete, and recording or paused pass through
    // unchanged, so the result is stopped only if the request was.
    if (requested == SessionState::finalized && hasWarnings) {
        return SessionState::incomplete;
    }
    return requested;
}

void to_json(nlohmann::json& json, SessionState state) {
    json = std::string(toString(state));
}

SessionState json::Decoder<SessionState>::decode(const nlohmann::json& value) {
    auto parsed = parseSessionState(json::decode<std::string>(value));
    if (!parsed) {
        throw json::DecodingError("Unknown session state \"" + value.get<std::string>() + "\".");
    }
    return *parsed;
}

} // namespace mirvak
