#pragma once

#include <string>
#include <vector>

namespace mirvak {

struct SummaryDocument;

// The parts of a meeting's summary that its Spotlight entry shows.
struct SpotlightSummaryText {
    std::string title;
    std::string overview;
    // The texts of the summary's topics, then decisions, then actions, then
    // questions, in document order.
    std::vector<std::string> points;

    bool operator==(const SpotlightSummaryText&) const = default;

    // Title and overview as written, and the claims' texts in the order
    // above.
    static SpotlightSummaryText make(const SummaryDocument& document);
};

} // namespace mirvak
