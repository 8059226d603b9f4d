/*
 * Text is normalised, folded and cut here, and numbers are rounded and clamped, by free functions
 * that keep no state between calls. Sorting builds on the normalised key, and text that cannot be
 * normalised serves as its own key, so it still takes part in the sort. The Unicode work goes to
 * ICU and to the platform text helpers.
 */
#include "MirvakCore/surfaces/MCPText.h"

#include "MirvakCore/platform/Text.h"
#include "MirvakCore/surfaces/SurfaceText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

namespace mirvak::mcp {

std::string canonicalKey(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status) || !text::isValidUtf8(text)) {
        return std::string(text);
    }
    const icu::UnicodeString source = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(),
                                                                                    static_cast<int32_t>(text.size())));
    const icu::UnicodeString normal = nfc->normalize(source, status);
    if (U_FAILURE(status)) {
        return std::string(text);
    }
    std::string result;
    normal.toUTF8String(result);
    return result;
}

void sortCanonically(std::vector<std::string>& texts) {
    std::vector<std::pair<std::string, std::string>> keyed;
    keyed.reserve(texts.size());
    for (std::string& text : texts) {
        // The key is computed while the text is still whole: std::move is only a cast, and the
        // string is emptied inside emplace_back, after both arguments have been evaluated.
        keyed.emplace_back(canonicalKey(text), std::move(text));
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t index = 0; index < keyed.size(); ++index) {
        texts[index] = std::move(keyed[index].second);
    }
}

std::string folded(std::string_view text) {
    return text::folded(text::widthFolded(text));
}

std::string clipped(std::string_view text, std::int64_t limit) {
    // Each character takes at least one byte, so a byte count within the limit settles the matter
    // without counting characters.
    if (static_cast<std::int64_t>(text.size()) <= limit || text::characterCount(text) <= limit) {
        return std::string(text);
    }
    return surfaces::prefixCharacters(text, limit - 1) + "…";
}

std::optional<double> rounded(double value, int decimals) {
    if (!std::isfinite(value)) {
        return std::nullopt;
    }
    // Through the decimal text, so that 0.12345 gives 0.123 and 2.25 gives
    // 2.3 the way a person rounds the written number, not its binary
    // neighbour.
    char buffer[64];
    // Three digits beyond the wanted places are printed, and the first of them decides. 2.25 to
    // one place is written "2.2500"; `keep` is 3 and digits[3] is '5', so "2.2" is raised by 0.1
    // and printed again as "2.3", which drops the error of the binary addition.
    const int length = std::snprintf(buffer, sizeof buffer, "%.*f", decimals + 3, std::fabs(value));
    if (length <= 0 || length >= static_cast<int>(sizeof buffer)) {
        const double scale = std::pow(10.0, decimals);
        return std::round(value * scale) / scale;
    }
    std::string digits(buffer, static_cast<std::size_t>(length));
    const std::size_t point = digits.find('.');
    const std::size_t keep = point + 1 + static_cast<std::size_t>(decimals);
    const bool up = digits[keep] >= '5';
    digits.resize(decimals == 0 ? point : keep);
    double result = std::strtod(digits.c_str(), nullptr);
    if (up) {
        result = std::strtod(digits.c_str(), nullptr) + std::pow(10.0, -decimals);
        char again[64];
        std::snprintf(again, sizeof again, "%.*f", decimals, result);
        result = std::strtod(again, nullptr);
    }
    return value < 0 ? -result : result;
}

std::int64_t wholeNumber(std::optional<double> value, std::int64_t fallback, std::int64_t minimum,
                         std::int64_t maximum) {
    if (!value) {
        return fallback;
    }
    // Clamping comes before the cast because converting a double outside the int64 range is
    // undefined: 1e30 with a maximum of 100 gives 100.
    return static_cast<std::int64_t>(
        std::clamp(std::trunc(*value), static_cast<double>(minimum), static_cast<double>(maximum)));
}

} // namespace mirvak::mcp
