/*
 * Turns a topic's trend into raw text or a display title, and parses raw text by comparing it with
 * toString of each value in allExploreTopicTrends.
 */
#include "MirvakCore/explore/ExploreTopic.h"

namespace mirvak {

std::string_view toString(ExploreTopic::Trend trend) {
    switch (trend) {
    case ExploreTopic::Trend::newTopic:
        return "new";
    case ExploreTopic::Trend::rising:
        return "rising";
    case ExploreTopic::Trend::steady:
        return "steady";
    case ExploreTopic::Trend::fading:
        return "fading";
    }
    return "steady";
}

std::optional<ExploreTopic::Trend> parseExploreTopicTrend(std::string_view raw) {
    for (const ExploreTopic::Trend trend : allExploreTopicTrends) {
        // newTopic is matched by "new", not by its enumerator name, and the title "New" is not
        // accepted.
        if (toString(trend) == raw) {
            return trend;
        }
    }
    return std::nullopt;
}

std::string_view title(ExploreTopic::Trend trend) {
    switch (trend) {
    case ExploreTopic::Trend::newTopic:
        return "New";
    case ExploreTopic::Trend::rising:
        return "Rising";
    case ExploreTopic::Trend::steady:
        return "Steady";
    case ExploreTopic::Trend::fading:
        return "Fading";
    }
    // Like toString, falls back to steady for a value outside the enumerators.
    return "Steady";
}

} // namespace mirvak
