#pragma once

#include <string>
#include <vector>

namespace mirvak {

struct SummaryDocument;

// The parts of a meeting's summary that its desktop search entry shows.
struct DesktopSearchSummaryText {
    std::string title;
    std::string overview;
    // The texts of the summary's topics, then decisions, then actions, then
    // questions, in document order.
    std::vector<std::string> points;

    bool operator==(const DesktopSearchSummaryText&) const = default;

    // Title and overview as written, and the claims' texts in the order
    // above.
    static DesktopSearchSummaryText make(const SummaryDocument& document);
};

} // namespace mirvak
