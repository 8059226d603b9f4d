#pragma once

#include "MirvakCore/search/SemanticLanguage.h"

#include <map>
#include <optional>
#include <string_view>
#include <vector>

namespace mirvak::SemanticLanguageDetector {

// The probability of each candidate language for the text, by character
// n-gram profiles. One candidate gets 1.0 without looking at the text; no
// candidate gives an empty map. With two or more, the first 4,000 characters
// are profiled and compared with each candidate's profile; the distances
// turn into probabilities through a fixed logistic of their log-ratios
// (a softmax of −slope·ln distance), which are then weighed by the hint
// (0.6 for the hint, 0.4 shared by the others) and normalised to sum 1.
// A text with no usable n-gram, or missing profile files, gives an empty
// map.
std::map<SemanticLanguage, double> hypotheses(std::string_view text, const std::vector<SemanticLanguage>& languages,
                                              std::optional<SemanticLanguage> hint);

// The language to treat the text as: the only candidate when there is one;
// otherwise the most probable candidate when its probability reaches
// `minimumConfidence`, else the fallback (the first candidate when the
// fallback is absent or not a candidate). No candidate gives no value.
std::optional<SemanticLanguage> dominant(std::string_view text, const std::vector<SemanticLanguage>& languages,
                                         std::optional<SemanticLanguage> fallback, double minimumConfidence);

// The slope of the logistic; exposed for the tests that pin it.
inline constexpr double slope = 24.0;

} // namespace mirvak::SemanticLanguageDetector
