/*
 * Builds the outcome of a find once and answers later lookups from it. The list of ids and the map
 * from id to list index are filled together in make(), and next() goes from an id through the map
 * back to the list, so the two must stay in step. Indexes are 0-based inside the map and become
 * 1-based only in position().
 */
#include "MirvakCore/archive/transcripts/TranscriptFindResults.h"

#include <utility>

namespace mirvak {

const TranscriptFindResults& TranscriptFindResults::empty() {
    static const TranscriptFindResults results;
    return results;
}

TranscriptFindResults TranscriptFindResults::make(std::string query, std::vector<std::string> passageIDs) {
    TranscriptFindResults results;
    results.query = std::move(query);
    results.passageIDs = std::move(passageIDs);
    results.positions.reserve(results.passageIDs.size());
    for (std::size_t i = 0; i < results.passageIDs.size(); ++i) {
        results.positions.try_emplace(results.passageIDs[i], static_cast<std::int64_t>(i));
    }
    return results;
}

bool TranscriptFindResults::contains(const std::string& id) const {
    return positions.contains(id);
}

std::optional<std::int64_t> TranscriptFindResults::position(const std::optional<std::string>& id) const {
    if (!id || passageIDs.empty()) {
        return std::nullopt;
    }
    if (auto found = positions.find(*id); found != positions.end()) {
        return found->second + 1;
    }
    return std::nullopt;
}

std::optional<std::string> TranscriptFindResults::next(const std::optional<std::string>& id, bool backwards) const {
    const auto count = static_cast<std::int64_t>(passageIDs.size());
    if (count == 0) {
        return std::nullopt;
    }
    if (id) {
        if (auto found = positions.find(*id); found != positions.end()) {
            const std::int64_t index = found->second;
            // Adding count before the remainder keeps the index from going below zero: with 3
            // matches, backwards from index 0 gives (0 + 3 - 1) % 3 = 2, the last one.
            return passageIDs[static_cast<std::size_t>(backwards ? (index + count - 1) % count : (index + 1) % count)];
        }
    }
    return backwards ? passageIDs.back() : passageIDs.front();
}

} // namespace mirvak
