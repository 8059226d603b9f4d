#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mirvak {

// A typed query prepared for fuzzy matching: the folded units of every
// character that is not white space, so "wk sync" matches like "wksync".
struct FuzzyQuery {
    std::string text;
    std::vector<std::uint32_t> units;

    explicit FuzzyQuery(std::string query);

    bool isEmpty() const { return units.empty(); }
    std::int64_t count() const { return static_cast<std::int64_t>(units.size()); }

    friend bool operator==(const FuzzyQuery&, const FuzzyQuery&) = default;
};

} // namespace mirvak
