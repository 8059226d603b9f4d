/*
 * Converts recorder states to raw names and display titles, and raw names back to states by
 * searching the list of all states.
 */
#include "Mirvak/recording/automation/RecorderAutomationState.h"

namespace mirvak {

std::string_view rawValue(RecorderAutomationState state) {
    switch (state) {
    case RecorderAutomationState::idle:
        return "idle";
    case RecorderAutomationState::recording:
        return "recording";
    case RecorderAutomationState::paused:
        return "paused";
    }
    // Reached only for a value outside the enumerators, such as one cast from an integer; it reads
    // as idle.
    return "idle";
}

std::string_view displayTitle(RecorderAutomationState state) {
    switch (state) {
    case RecorderAutomationState::idle:
        return "Idle";
    case RecorderAutomationState::recording:
        return "Recording";
    case RecorderAutomationState::paused:
        return "Paused";
    }
    return "Idle";
}

// The match is exact: "paused" gives the paused state, while "Paused" or an empty text gives
// nothing.
std::optional<RecorderAutomationState> recorderAutomationState(std::string_view raw) {
    for (const RecorderAutomationState state : allRecorderAutomationStates()) {
        if (rawValue(state) == raw) {
            return state;
        }
    }
    return std::nullopt;
}

const std::vector<RecorderAutomationState>& allRecorderAutomationStates() {
    // A state left out of this list could not be parsed back from its raw name.
    static const std::vector<RecorderAutomationState> all{RecorderAutomationState::idle,
                                                          RecorderAutomationState::recording,
                                                          RecorderAutomationState::paused};
    return all;
}

} // namespace mirvak
