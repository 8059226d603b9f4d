#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace mirvak {

// The overall tone of a text in −1…1 from the AFINN word-valence lists
// (English and Portuguese) and their negators, embedded at build time.
// Entries are matched on folded tokens, the longest phrase first, without
// overlap; an entry with a negator among the 3 tokens before it counts with
// the opposite sign. With s the sum of the valences, tone = s / √(s² + 15).
class ToneScorer {
public:
    // The Portuguese lists for a language code starting with "pt", the
    // English ones for any other.
    static const ToneScorer& forLanguage(std::string_view language);

    double tone(std::string_view text) const;
    // The sum of the matched valences, signs of negated entries flipped.
    double valence(std::string_view text) const;

    // Lists as the build embeds them: a JSON object from phrase to valence
    // and a JSON array of negators.
    ToneScorer(std::string_view valences, std::string_view negators);

private:
    // By token count: the entries of that many tokens, keyed by their
    // tokens joined with a space.
    std::vector<std::unordered_map<std::string, double>> byLength_;
    std::vector<std::vector<std::string>> negators_;
};

} // namespace mirvak
