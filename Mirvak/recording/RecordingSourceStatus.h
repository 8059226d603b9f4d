#pragma once

#include <optional>
#include <string>

namespace mirvak {

// What one input row of the recording control panel shows: its state, its
// audio level (only while capturing, in 0…1) and the failure text of its
// track (only while the input is enabled).
struct RecordingSourceStatus {
    enum class State { off,
                       paused,
                       waiting,
                       interrupted,
                       problem,
                       capturing };

    State state = State::off;
    std::optional<double> level;
    std::optional<std::string> problem;

    bool operator==(const RecordingSourceStatus&) const = default;

    // The header's status word and its symbol.
    static std::string label(State state);
    static std::string symbol(State state);
    // The level area's line when there is no level to show.
    static std::string levelUnavailableText(State state);
};

} // namespace mirvak
