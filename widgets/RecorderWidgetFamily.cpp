/*
 * Maps the three widget sizes to their names and back, and to fixed window sizes in pixels.
 */
#include "widgets/RecorderWidgetFamily.h"

namespace mirvak {

std::string_view toString(RecorderWidgetFamily family) {
    switch (family) {
    case RecorderWidgetFamily::small:
        return "small";
    case RecorderWidgetFamily::medium:
        return "medium";
    case RecorderWidgetFamily::large:
        return "large";
    }
    return {};
}

// Tries each family against toString, so the two directions cannot drift apart. The match is exact
// and case-sensitive: "large" gives large, while "Large" or an empty text gives none.
std::optional<RecorderWidgetFamily> parseRecorderWidgetFamily(std::string_view text) {
    for (RecorderWidgetFamily family :
         {RecorderWidgetFamily::small, RecorderWidgetFamily::medium, RecorderWidgetFamily::large}) {
        if (toString(family) == text) {
            return family;
        }
    }
    return std::nullopt;
}

RecorderWidgetSize windowSize(RecorderWidgetFamily family) {
    switch (family) {
    case RecorderWidgetFamily::small:
        return {170, 170};
    case RecorderWidgetFamily::medium:
        return {364, 170};
    case RecorderWidgetFamily::large:
        return {364, 382};
    }
    return {170, 170};
}

} // namespace mirvak
