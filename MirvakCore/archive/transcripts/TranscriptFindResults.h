#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace mirvak {

// The passages of one revision that match a find query, in passage order,
// with constant-time answers to "is this a match" and "which match is it".
struct TranscriptFindResults {
    std::string query;                 // the normalised query; empty for no search
    std::vector<std::string> passageIDs;
    std::unordered_map<std::string, std::int64_t> positions; // id → first index in passageIDs

    bool operator==(const TranscriptFindResults&) const = default;

    // No query, no matches.
    static const TranscriptFindResults& empty();

    // The results for these matching ids; a repeated id keeps its first index.
    static TranscriptFindResults make(std::string query, std::vector<std::string> passageIDs);

    bool contains(const std::string& id) const;
    // The 1-based match number of a matching id; no value otherwise.
    std::optional<std::int64_t> position(const std::optional<std::string>& id) const;
    // The match after (or before) `id`, wrapping around at either end; from
    // no id or a non-matching one, the first (or last) match. No value when
    // nothing matches.
    std::optional<std::string> next(const std::optional<std::string>& id, bool backwards) const;
};

} // namespace mirvak
