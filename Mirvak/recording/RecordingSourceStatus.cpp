/*
 * Turns an input's state into the fixed wording and symbol name its row shows. The switches have
 * no default, so a compiler can warn about a new state without a case; the empty string at the end
 * is reached only by a value outside the enum.
 */
#include "Mirvak/recording/RecordingSourceStatus.h"

namespace mirvak {

std::string RecordingSourceStatus::label(State state) {
    switch (state) {
    case State::off:
        return "Off";
    case State::paused:
        return "Paused";
    case State::waiting:
        return "Waiting";
    case State::interrupted:
        return "No recent signal";
    case State::problem:
        return "Needs attention";
    case State::capturing:
        return "Receiving signal";
    }
    return {};
}

std::string RecordingSourceStatus::symbol(State state) {
    switch (state) {
    case State::off:
        return "minus.circle";
    case State::paused:
        return "pause.circle";
    case State::waiting:
        return "clock";
    case State::interrupted:
    case State::problem:
        return "exclamationmark.triangle";
    case State::capturing:
        return "checkmark.circle";
    }
    return {};
}

// Repeats the words of label() except for off, which leaves the line empty, and capturing, where
// the input works but there is no figure to draw.
std::string RecordingSourceStatus::levelUnavailableText(State state) {
    switch (state) {
    case State::off:
        return {};
    case State::paused:
        return "Paused";
    case State::waiting:
        return "Waiting";
    case State::interrupted:
        return "No recent signal";
    case State::problem:
        return "Needs attention";
    case State::capturing:
        return "Level unavailable";
    }
    return {};
}

} // namespace mirvak
