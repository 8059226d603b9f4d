#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace mirvak {

// How often one meeting mentions one topic key (TopicTrends::mentions): its
// feature terms and the keys of its summary's topics merged, worked out
// once per loaded meeting.
struct ExploreTopicMention {
    std::string key;
    // The feature term's surface, else the first summary topic's text
    // lower-cased.
    std::string surface;
    // The term's count, plus 3 for every summary topic of the key.
    std::int64_t count = 0;
    // Whether a summary topic gave the key.
    bool fromSummary = false;
    // The first utterance of the feature term, when it is one of the
    // meeting's utterances: the meeting's sample moment of the topic.
    std::optional<std::size_t> sample;

    bool operator==(const ExploreTopicMention&) const = default;
};

} // namespace mirvak
