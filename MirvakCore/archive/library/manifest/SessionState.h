#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "MirvakCore/platform/JsonDecoder.h"

namespace mirvak {

// The recording state of a meeting, stored in its manifest as the raw text.
// The stopped states are finalized and incomplete; a stop that was asked to
// finalize a meeting with warnings ends incomplete instead.
enum class SessionState {
    recording,
    paused,
    finalized,
    incomplete,
};

inline constexpr std::array<SessionState, 4> allSessionStates{
    SessionState::recording, SessionState::paused, SessionState::finalized, SessionState::incomplete};

std::string_view toString(SessionState state);
// The state for one of the four raw texts (case-sensitive); nothing otherwise.
std::optional<SessionState> parseSessionState(std::string_view raw);

// True for finalized and incomplete.
bool isStopped(SessionState state);

// The end state a stop writes: finalized becomes incomplete when the
// meeting carries warnings. Every other requested state is kept.
SessionState stoppedState(SessionState requested, bool hasWarnings);

// JSON form: the raw text; any other value fails the decoding.
void to_json(nlohmann::json& json, SessionState state);

// Reading: the raw text; any other value fails the decoding.
template <>
struct json::Decoder<SessionState> {
    static SessionState decode(const nlohmann::json& value);
};

} // namespace mirvak
