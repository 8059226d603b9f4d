#pragma once

#include "MirvakCore/explore/ExploreMoment.h"
#include "MirvakCore/platform/Date.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirvak {

// One subject the meetings keep coming back to: how often and where it was
// mentioned, its weekly counts, where it is heading, a few moments that
// mention it and the topics met in the same meetings.
struct ExploreTopic {
    enum class Trend {
        newTopic, // raw value "new": `new` is a keyword here
        rising,
        steady,
        fading,
    };

    // The key: a feature term's key, or up to three folded content words of
    // a summary topic joined by spaces. A key holding a space is a phrase.
    std::string term;
    // The surface said most often for the key.
    std::string title;
    // Newest meeting first.
    std::vector<std::string> meetingIDs;
    // Over all those meetings; a summary topic adds 3.
    std::int64_t mentions = 0;
    // Mentions per calendar week, oldest first, the current week last.
    std::vector<std::int64_t> weekly;
    // At most 8 transcript moments, in corpus order.
    std::vector<ExploreMoment> samples;
    double score = 0;
    Trend trend = Trend::steady;
    Date firstSeen;
    Date lastSeen;
    // Whether some meeting's summary listed the topic.
    bool fromSummary = false;
    // Titles of up to 6 topics of the same meetings, most alike first.
    std::vector<std::string> related;

    const std::string& id() const { return term; }
    std::int64_t meetingCount() const { return static_cast<std::int64_t>(meetingIDs.size()); }

    bool operator==(const ExploreTopic&) const = default;
};

inline constexpr std::array<ExploreTopic::Trend, 4> allExploreTopicTrends{
    ExploreTopic::Trend::newTopic, ExploreTopic::Trend::rising, ExploreTopic::Trend::steady, ExploreTopic::Trend::fading};

// "new", "rising", "steady", "fading".
std::string_view toString(ExploreTopic::Trend trend);
// Exactly the raw values; none for any other text.
std::optional<ExploreTopic::Trend> parseExploreTopicTrend(std::string_view raw);
// "New", "Rising", "Steady", "Fading".
std::string_view title(ExploreTopic::Trend trend);

} // namespace mirvak
