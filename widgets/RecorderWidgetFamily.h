#pragma once

#include <optional>
#include <string_view>

namespace mirvak {

// The three sizes the recorder widget comes in.
enum class RecorderWidgetFamily {
    small,
    medium,
    large,
};

// "small", "medium", "large".
std::string_view toString(RecorderWidgetFamily family);
std::optional<RecorderWidgetFamily> parseRecorderWidgetFamily(std::string_view text);

// The window size of a family in pixels, close to the sizes desktop widgets
// of this kind usually have.
struct RecorderWidgetSize {
    int width;
    int height;
};
RecorderWidgetSize windowSize(RecorderWidgetFamily family);

} // namespace mirvak
