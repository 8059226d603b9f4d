/*
 * Converts a widget recorder state to its raw text and back; parsing compares against the text the
 * switch gives, so the spellings live in one place.
 */
#include "MirvakCore/surfaces/WidgetRecorderState.h"

#include <array>

namespace mirvak {

std::string_view toString(WidgetRecorderState state) {
    switch (state) {
    case WidgetRecorderState::idle:
        return "idle";
    case WidgetRecorderState::recording:
        return "recording";
    case WidgetRecorderState::paused:
        return "paused";
    case WidgetRecorderState::unavailable:
        return "unavailable";
    }
    return {};
}

std::optional<WidgetRecorderState> parseWidgetRecorderState(std::string_view raw) {
    // A new enumerator belongs here as well as in the switch: left out of this list, it would
    // print but never parse.
    constexpr std::array states{WidgetRecorderState::idle, WidgetRecorderState::recording,
                                WidgetRecorderState::paused, WidgetRecorderState::unavailable};
    for (WidgetRecorderState state : states) {
        if (toString(state) == raw) {
            return state;
        }
    }
    return std::nullopt;
}

} // namespace mirvak
