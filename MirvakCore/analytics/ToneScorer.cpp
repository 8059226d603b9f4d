#include "MirvakCore/analytics/ToneScorer.h"

#include "MirvakCore/analytics/SentimentLexicon.h"
#include "MirvakCore/analytics/ToneLists.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace mirvak {

namespace {

constexpr std::size_t negationWindow = 3;

std::string joined(const std::vector<std::string>& tokens, std::size_t from, std::size_t count) {
    std::string key;
    for (std::size_t i = from; i < from + count; ++i) {
        key += (i == from ? "" : " ") + tokens[i];
    }
    return key;
}

} // namespace

ToneScorer::ToneScorer(std::string_view valences, std::string_view negators) {
    const nlohmann::json list = nlohmann::json::parse(valences);
    for (const auto& [phrase, value] : list.items()) {
        const std::vector<std::string> tokens = SentimentLexicon::tokens(phrase);
        if (tokens.empty() || !value.is_number()) {
            continue;
        }
        if (byLength_.size() < tokens.size() + 1) {
            byLength_.resize(tokens.size() + 1);
        }
        // Two spellings that fold alike ("abdução", "abducao") keep the first.
        byLength_[tokens.size()].try_emplace(joined(tokens, 0, tokens.size()), value.get<double>());
    }
    for (const auto& negator : nlohmann::json::parse(negators)) {
        std::vector<std::string> tokens = SentimentLexicon::tokens(negator.get<std::string>());
        if (!tokens.empty() && tokens.size() <= negationWindow) {
            negators_.push_back(std::move(tokens));
        }
    }
}

const ToneScorer& ToneScorer::forLanguage(std::string_view language) {
    static const ToneScorer english(toneLists::englishValences, toneLists::englishNegators);
    static const ToneScorer portuguese(toneLists::portugueseValences, toneLists::portugueseNegators);
    return language.starts_with("pt") ? portuguese : english;
}

double ToneScorer::valence(std::string_view text) const {
    const std::vector<std::string> tokens = SentimentLexicon::tokens(text);
    const std::size_t n = tokens.size();
    if (byLength_.empty()) {
        return 0;
    }
    std::vector<bool> used(n, false);
    const auto negatedBefore = [&](std::size_t start) {
        const std::size_t from = start > negationWindow ? start - negationWindow : 0;
        for (const auto& negator : negators_) {
            for (std::size_t i = from; i + negator.size() <= start; ++i) {
                if (std::equal(negator.begin(), negator.end(), tokens.begin() + static_cast<std::ptrdiff_t>(i))) {
                    return true;
                }
            }
        }
        return false;
    };
    double sum = 0;
    for (std::size_t k = std::min(byLength_.size() - 1, n); k >= 1; --k) {
        const auto& entries = byLength_[k];
        if (entries.empty()) {
            continue;
        }
        for (std::size_t i = 0; i + k <= n;) {
            const auto occupied = std::find(used.begin() + static_cast<std::ptrdiff_t>(i),
                                            used.begin() + static_cast<std::ptrdiff_t>(i + k), true);
            if (occupied != used.begin() + static_cast<std::ptrdiff_t>(i + k)) {
                ++i;
                continue;
            }
            const auto found = entries.find(joined(tokens, i, k));
            if (found == entries.end()) {
                ++i;
                continue;
            }
            std::fill(used.begin() + static_cast<std::ptrdiff_t>(i), used.begin() + static_cast<std::ptrdiff_t>(i + k),
                      true);
            sum += negatedBefore(i) ? -found->second : found->second;
            i += k;
        }
    }
    return sum;
}

double ToneScorer::tone(std::string_view text) const {
    const double s = valence(text);
    const double tone = s / std::sqrt(s * s + 15);
    return std::isfinite(tone) ? std::clamp(tone, -1.0, 1.0) : 0;
}

} // namespace mirvak
