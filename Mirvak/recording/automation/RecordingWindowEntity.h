#pragma once

#include "Mirvak/onboarding/WindowChoice.h"

#include <string>
#include <string_view>

namespace mirvak {

// A window a script may name to record: its X window number in decimal
// and "application — title".
struct RecordingWindowEntity {
    static constexpr std::string_view typeDisplayName = "Recording Window";
    static constexpr std::string_view image = "macwindow";

    std::string id;
    std::string name;

    static RecordingWindowEntity make(const WindowChoice& window) {
        return {std::to_string(window.id), window.app + " \u2014 " + window.title};
    }

    bool operator==(const RecordingWindowEntity&) const = default;
};

} // namespace mirvak
