/*
 * Converts typed times to seconds and seconds to display text. Parsing splits the trimmed text at
 * colons, checks the shape of each field, and only then reads its number and folds it into a
 * running total. Formatting works from whole seconds and picks its layout by whether an hour is
 * reached.
 */
#include "MirvakCore/search/ReviewTimestamp.h"

#include "MirvakCore/platform/Text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <vector>

#include <fmt/format.h>

namespace mirvak::ReviewTimestamp {
namespace {

// The pieces are views into the caller's characters, which must outlive them. An empty text gives
// one empty piece.
std::vector<std::string_view> splitKeepingEmpty(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    std::size_t begin = 0;
    while (true) {
        const std::size_t at = text.find(separator, begin);
        if (at == std::string_view::npos) {
            pieces.push_back(text.substr(begin));
            return pieces;
        }
        pieces.push_back(text.substr(begin, at - begin));
        begin = at + 1;
    }
}

bool isAsciiDigits(std::string_view piece) {
    return !piece.empty() && std::all_of(piece.begin(), piece.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The value of a field already checked to hold ASCII digits and at most
// one inner point. from_chars never reads the locale's decimal separator.
std::optional<double> fieldValue(std::string_view field) {
    double value = 0;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    if (error != std::errc() || end != field.data() + field.size()) {
        return std::nullopt;
    }
    return value;
}

} // namespace

std::optional<double> parse(std::string_view text) {
    const std::string trimmed = text::trimmed(text);
    const auto fields = splitKeepingEmpty(trimmed, ':');
    if (fields.empty() || fields.size() > 3) {
        return std::nullopt;
    }
    double total = 0;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const std::string_view field = fields[i];
        if (field.empty()) {
            return std::nullopt;
        }
        const auto pieces = splitKeepingEmpty(field, '.');
        // "1:02.5" passes and "1.5:02" does not; "5." and ".5" fail the digit check on their empty
        // piece.
        const std::size_t allowedPieces = i + 1 == fields.size() ? 2 : 1;
        if (pieces.size() > allowedPieces) {
            return std::nullopt;
        }
        for (std::string_view piece : pieces) {
            if (!isAsciiDigits(piece)) {
                return std::nullopt;
            }
        }
        const auto parsed = fieldValue(field);
        if (!parsed || !std::isfinite(*parsed)) {
            return std::nullopt;
        }
        const double value = *parsed;
        // The first field has no upper bound, so "90:00" gives 5400.
        if (i > 0 && value >= 60) {
            return std::nullopt;
        }
        // "1:02:03" runs through 1, 62 and 3723.
        total = total * 60 + value;
    }
    if (!std::isfinite(total)) {
        return std::nullopt;
    }
    return total;
}

std::string format(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0) {
        return "0:00";
    }
    // 99999 hours, 59 minutes and 59 seconds. Capping comes before the cast because converting a
    // double beyond the integer's range is undefined.
    constexpr double cap = 359'999'999;
    const auto t = static_cast<std::int64_t>(std::min(std::floor(seconds), cap));
    if (t < 3600) {
        return fmt::format("{}:{:02}", t / 60, t % 60);
    }
    return fmt::format("{}:{:02}:{:02}", t / 3600, (t / 60) % 60, t % 60);
}

} // namespace mirvak::ReviewTimestamp
