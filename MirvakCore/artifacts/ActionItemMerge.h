#pragma once

#include "MirvakCore/artifacts/ActionItem.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace mirvak {

// Folding a fresh extraction into the saved items without losing anything
// the user did, and the one order a document keeps its items in. Pure
// functions on values; any thread.
struct ActionItemMerge {
    ActionItemMerge() = delete;

    // Manual items stay as they are. Each new item continues its saved
    // counterpart (same id, the user's state kept; text and due date taken
    // from the new item only when the user has not edited them) or is
    // fresh. Saved extracted items nobody claimed stay only when the user
    // touched them. A fresh item whose id is already taken gets "x-" and a
    // new UUID. The result is in document order.
    static std::vector<ActionItem> merge(const std::vector<ActionItem>& existing,
                                         const std::vector<ActionItem>& extracted);

    // Stable sort: items with an offset first, by offset; then by creation
    // time; then by id.
    static std::vector<ActionItem> ordered(std::vector<ActionItem> items);
    static bool comesBefore(const ActionItem& a, const ActionItem& b);

    // The saved extracted item a new one continues: same source; an equal
    // match key at the nearest offset, else the most similar key (word
    // sets, at least 0.5) within 3 seconds, the nearer one on a tie.
    static std::optional<std::size_t> bestMatch(const ActionItem& item, const std::vector<ActionItem>& saved,
                                                const std::set<std::string>& usedIDs);

    // Shared words over all words of the two keys split at spaces; 0 when
    // both are empty.
    static double wordSimilarity(const std::string& a, const std::string& b);

    static constexpr double maximumSimilarDistance = 3.0;
    static constexpr double minimumSimilarity = 0.5;
};

} // namespace mirvak
