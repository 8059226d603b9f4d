#pragma once

#include "MirvakCore/analytics/SentimentSignal.h"

#include <optional>
#include <utility>

#include <nlohmann/json_fwd.hpp>

namespace mirvak {

// One number per signal: lexicon scores of an utterance, or, where a
// document counts flagged utterances, counts.
struct SentimentSignalScores {
    double concern = 0;
    double frustration = 0;
    double excitement = 0;
    double confusion = 0;

    bool operator==(const SentimentSignalScores&) const = default;

    double& operator[](SentimentSignal signal);
    double operator[](SentimentSignal signal) const;

    // The highest score in the fixed order, the first of equal scores
    // winning; none when every score is 0 or below.
    std::optional<std::pair<SentimentSignal, double>> dominant() const;

    // {concern, frustration, excitement, confusion}, all required numbers.
    static SentimentSignalScores fromJSON(const nlohmann::json& value);
    nlohmann::json toJSON() const;
};

} // namespace mirvak
