#pragma once

#include <optional>
#include <string_view>

namespace mirvak {

// The recorder's state as the widget sees it, stored as its raw text.
enum class WidgetRecorderState {
    idle,
    recording,
    paused,
    unavailable, // no usable snapshot, or one too old to trust
};

// "idle", "recording", "paused", "unavailable".
std::string_view toString(WidgetRecorderState state);
// The state of one of the four raw texts (case-sensitive); nothing otherwise.
std::optional<WidgetRecorderState> parseWidgetRecorderState(std::string_view raw);

} // namespace mirvak
