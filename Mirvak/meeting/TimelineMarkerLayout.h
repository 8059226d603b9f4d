#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace mirvak {

// Groups markers placed on a 0…1 timeline into clickable groups for a strip
// of a given width, so that markers too close to tell apart share one
// 24-point marker. Pure; shared by the moment and chapter strips.
struct TimelineMarkerLayout {
    static constexpr double markerSize = 24;
    static constexpr double mergeDistance = 24;

    template <class Item>
    struct Positioned {
        Item item;
        double fraction = 0; // 0 = the meeting's start, 1 = its end
    };

    template <class Item>
    struct Group {
        std::vector<Item> items; // never empty, in timeline order
        double offset = 0;       // of the 24-point frame from the leading edge, 0…max(0, width − 24)
    };

    // One stable sort and one pass. Distances are measured from the first
    // item of the current group, not from the previous item, so a run of
    // evenly spaced markers splits into groups rather than one long chain.
    // A fraction that is not a number has no place and is left out.
    template <class Item>
    static std::vector<Group<Item>> groups(std::vector<Positioned<Item>> items, double width) {
        std::erase_if(items, [](const Positioned<Item>& positioned) { return std::isnan(positioned.fraction); });
        std::stable_sort(items.begin(), items.end(),
                         [](const Positioned<Item>& a, const Positioned<Item>& b) { return a.fraction < b.fraction; });
        std::vector<Group<Item>> result;
        double anchor = 0;
        for (Positioned<Item>& positioned : items) {
            const double x = width * positioned.fraction;
            if (result.empty() || x - anchor >= mergeDistance) {
                Group<Item> group;
                group.offset = std::max(0.0, std::min(x - markerSize / 2, width - markerSize));
                group.items.push_back(std::move(positioned.item));
                result.push_back(std::move(group));
                anchor = x;
            } else {
                result.back().items.push_back(std::move(positioned.item));
            }
        }
        return result;
    }

    // The accessible name of a group's marker: "Go to moment at 1:05", or
    // "Go to 2 moments starting at 1:02:05".
    static std::string accessibilityLabel(std::int64_t count, const std::string& firstTimestamp);
};

} // namespace mirvak
