#pragma once

#include "MirvakCore/search/SemanticLanguage.h"

#include <cstdint>
#include <string>
#include <vector>

namespace mirvak {

// One calibrated query vector: the query's embedding in one language, the
// similarity that counts as no match at all for it, and the score a perfect
// match receives.
struct SemanticQueryVector {
    std::vector<float> vector;
    float baseline = 0;
    float weight = 1;

    bool operator==(const SemanticQueryVector&) const = default;

    // weight × (r − b) ÷ (1 − b) in single precision, with the baseline b
    // clamped to [−0.5, 0.95]: the baseline scores 0 and a similarity of 1
    // scores `weight`.
    float score(float similarity) const;
};

// What a meaning search asks for. Every caller gives all four values.
struct SemanticSearchOptions {
    std::int64_t limit;             // results in all, at least 1
    float minimumScore;             // results below this are dropped
    std::int64_t maximumPerMeeting; // at least 1
    double overlapTolerance;        // seconds; results of one meeting closer than this overlap

    // A limit or per-meeting maximum below 1 becomes 1; a tolerance below 0
    // or not a number becomes 0.
    SemanticSearchOptions(std::int64_t limit, float minimumScore, std::int64_t maximumPerMeeting,
                          double overlapTolerance);

    bool operator==(const SemanticSearchOptions&) const = default;
};

// One passage a meaning search returns.
struct SemanticSearchResult {
    std::string meetingID;
    std::string sourceID;
    std::string transcriptID;
    double start = 0;
    double end = 0;
    std::string snippet; // the passage's whole text
    float score = 0;
    SemanticLanguage language = SemanticLanguage::english;

    bool operator==(const SemanticSearchResult&) const = default;

    // meetingID|sourceID|start, the start in the shortest form that reads
    // back to the same double and whole numbers with ".0": "m|s|12.0".
    std::string id() const;
};

} // namespace mirvak
