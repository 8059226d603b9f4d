/*
 * Estimates which of the given languages a text is in by comparing its character n-grams with one
 * stored profile per language, using the textcat library. `hypotheses` turns the distances into
 * probabilities and `dominant` picks from them, with a fallback for thin evidence. The profiles
 * are read at first use and then shared by the whole process; a lone candidate is answered without
 * them. The order of the language list matters, since it settles ties and supplies the default
 * fallback.
 */
#include "MirvakCore/search/SemanticLanguageDetector.h"

#include "MirvakCore/search/SemanticText.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <memory>
#include <string>

extern "C" {
#include <fingerprint.h>
#include <textcat_properties.h>
}

namespace mirvak::SemanticLanguageDetector {
namespace {

constexpr std::int32_t maximumCharacters = 4000;
// Limits both the stored profiles and the fingerprint of a text, so the two are compared at the
// same depth.
constexpr int maximumNgrams = 400;

struct FingerprintDeleter {
    void operator()(void* handle) const noexcept { fp_Done(handle); }
};
using Fingerprint = std::unique_ptr<void, FingerprintDeleter>;

// The profiles of the known languages, read once per process. A profile
// that cannot be read stays empty, and texts are then not recognised.
class Profiles {
public:
    Profiles() {
        for (SemanticLanguage language : allSemanticLanguages) {
            const std::string name(toString(language));
            Fingerprint profile(fp_Init(name.c_str()));
            const std::string path = std::string(MIRVAK_LANGUAGE_PROFILES_DIR) + "/" + name + ".lm";
            // fp_Read gives 0 on failure. The handle is then released at the end of the loop body
            // and the slot stays null, which distance() reports as no value.
            if (profile && fp_Read(profile.get(), path.c_str(), maximumNgrams) != 0) {
                profiles_[static_cast<std::size_t>(language)] = std::move(profile);
            }
        }
    }

    // Read-only after construction: fp_Compare only reads the profile.
    void* profile(SemanticLanguage language) const { return profiles_[static_cast<std::size_t>(language)].get(); }

private:
    // Indexed by the enum's value, so the enumerators must stay numbered from 0 without gaps.
    std::array<Fingerprint, allSemanticLanguages.size()> profiles_;
};

const Profiles& profiles() {
    static const Profiles shared;
    return shared;
}

std::optional<double> distance(SemanticLanguage language, void* unknown) {
    void* profile = profiles().profile(language);
    if (profile == nullptr) {
        return std::nullopt;
    }
    const sint4 value = fp_Compare(profile, unknown, INT_MAX);
    // Zero or less counts as no distance, because the caller divides by the smallest one and takes
    // logarithms.
    return value > 0 ? std::optional<double>(static_cast<double>(value)) : std::nullopt;
}

} // namespace

std::map<SemanticLanguage, double> hypotheses(std::string_view text, const std::vector<SemanticLanguage>& languages,
                                              std::optional<SemanticLanguage> hint) {
    // Repeats are dropped, so {en, en} counts as one candidate and `otherPrior` is shared among
    // distinct languages.
    std::vector<SemanticLanguage> candidates;
    for (SemanticLanguage language : languages) {
        if (std::find(candidates.begin(), candidates.end(), language) == candidates.end()) {
            candidates.push_back(language);
        }
    }
    if (candidates.empty()) {
        return {};
    }
    if (candidates.size() == 1) {
        return {{candidates.front(), 1.0}};
    }
    const std::string sample = semantic::leadingCharacters(text, maximumCharacters);
    Fingerprint unknown(fp_Init(nullptr));
    if (!unknown) {
        return {};
    }
    // Both properties must be set before fp_Create uses them. A minimum size of 1 lets short
    // search queries be profiled instead of refused.
    fp_SetProperty(unknown.get(), TCPROP_UTF8AWARE, TC_TRUE);
    fp_SetProperty(unknown.get(), TCPROP_MINIMUM_DOCUMENT_SIZE, 1);
    if (fp_Create(unknown.get(), sample.data(), static_cast<uint4>(sample.size()), maximumNgrams) == 0) {
        return {};
    }
    std::vector<std::pair<SemanticLanguage, double>> distances;
    for (SemanticLanguage language : candidates) {
        if (const auto value = distance(language, unknown.get())) {
            distances.emplace_back(language, *value);
        }
    }
    if (distances.empty()) {
        return {};
    }
    // exp(−slope·ln d) relative to the smallest distance, so that nothing
    // overflows: with two languages this is the logistic of slope times the
    // log-ratio of their distances.
    const double smallest =
        std::min_element(distances.begin(), distances.end(), [](auto& a, auto& b) { return a.second < b.second; })
            ->second;
    const bool hinted = hint && std::find(candidates.begin(), candidates.end(), *hint) != candidates.end();
    const double otherPrior = 0.4 / static_cast<double>(candidates.size() - 1);
    double total = 0;
    std::map<SemanticLanguage, double> result;
    for (const auto& [language, value] : distances) {
        // The closest language gets weight 1. One that is 5% farther gets 1.05^-24, about 0.31,
        // which makes 0.76 against 0.24 without a hint. A hint for the farther one changes the
        // weights to 0.4 and 0.19, or 0.68 against 0.32.
        double weight = std::exp(-slope * std::log(value / smallest));
        if (hinted) {
            weight *= language == *hint ? 0.6 : otherPrior;
        }
        result[language] = weight;
        total += weight;
    }
    for (auto& entry : result) {
        entry.second /= total;
    }
    return result;
}

std::optional<SemanticLanguage> dominant(std::string_view text, const std::vector<SemanticLanguage>& languages,
                                         std::optional<SemanticLanguage> fallback, double minimumConfidence) {
    if (languages.empty()) {
        return std::nullopt;
    }
    const SemanticLanguage effectiveFallback =
        fallback && std::find(languages.begin(), languages.end(), *fallback) != languages.end() ? *fallback
                                                                                                : languages.front();
    if (languages.size() == 1) {
        return languages.front();
    }
    // The fallback is also the hint, so the first candidate gets the 0.6 prior when the caller
    // names no usable fallback.
    const auto probabilities = hypotheses(text, languages, effectiveFallback);
    if (probabilities.empty()) {
        return effectiveFallback;
    }
    // On a tie the language listed first among the candidates wins.
    std::optional<std::pair<SemanticLanguage, double>> best;
    for (SemanticLanguage language : languages) {
        const auto found = probabilities.find(language);
        if (found != probabilities.end() && (!best || found->second > best->second)) {
            best = *found;
        }
    }
    // With distances 5% apart and the fallback the farther one, the other language's 0.68 misses a
    // minimum of 0.75 and the fallback stays.
    if (best && best->second >= minimumConfidence) {
        return best->first;
    }
    return effectiveFallback;
}

} // namespace mirvak::SemanticLanguageDetector
