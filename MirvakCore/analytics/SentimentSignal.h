#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace mirvak {

// The four signals the words of an utterance can carry, in their fixed
// order.
enum class SentimentSignal {
    concern,
    frustration,
    excitement,
    confusion,
};

inline constexpr std::array allSentimentSignals{SentimentSignal::concern, SentimentSignal::frustration,
                                                SentimentSignal::excitement, SentimentSignal::confusion};

std::string_view toString(SentimentSignal signal);
// Exactly the four lower-case raw values.
std::optional<SentimentSignal> parseSentimentSignal(std::string_view raw);

} // namespace mirvak
