/*
 * Converts between a time in seconds and its clock text, one way for display and the other for
 * typed input. Reading trims the blanks, cuts the text at its colons, checks the fields one by one
 * and adds them up from left to right. No state is kept between calls, and text that cannot be
 * read gives none.
 */
#include "MirvakCore/artifacts/ClipTimecode.h"

#include "MirvakCore/platform/Text.h"

#include <algorithm>
#include <cmath>
#include <charconv>
#include <vector>

#include <fmt/format.h>

namespace mirvak {

std::string ClipTimecode::format(double seconds) {
    // 3725.9 becomes 3725, which splits into 1 hour, 2 minutes and 5 seconds and so reads
    // "1:02:05".
    const double whole = std::isfinite(seconds) && seconds > 0 ? std::floor(seconds) : 0;
    // Kept in doubles: they hold every whole number a recording can reach
    // exactly, and a huge value cannot overflow an integer conversion.
    const double minutes = std::floor(std::fmod(whole, 3600) / 60);
    const double secondsOfMinute = std::fmod(whole, 60);
    if (whole < 3600) {
        return fmt::format("{:.0f}:{:02.0f}", minutes, secondsOfMinute);
    }
    return fmt::format("{:.0f}:{:02.0f}:{:02.0f}", std::floor(whole / 3600), minutes, secondsOfMinute);
}

namespace {

// A line break does not count as blank, so it stays in the trimmed text, where fieldValue refuses
// it.
bool isBlank(char32_t c) { return c == U'\t' || (text::isWhitespace(c) && !text::isLineBreak(c)); }

std::string trimmedBlanks(std::string_view value) {
    std::u32string points = text::codePoints(value);
    const auto first = std::find_if_not(points.begin(), points.end(), isBlank);
    // base() points just past the last character that is not blank. In a text of blanks alone that
    // is the beginning, so first is not before it and the result is empty.
    const auto last = std::find_if_not(points.rbegin(), points.rend(), isBlank).base();
    return first < last ? text::utf8(std::u32string(first, last)) : std::string();
}

// A field of ASCII digits, with at most one decimal point where allowed.
std::optional<double> fieldValue(const std::string& field, bool allowsPoint) {
    if (field.empty()) {
        return std::nullopt;
    }
    int points = 0;
    bool hasDigit = false;
    for (char c : field) {
        if (c == '.' && allowsPoint) {
            ++points;
        } else if (c >= '0' && c <= '9') {
            hasDigit = true;
        } else {
            return std::nullopt;
        }
    }
    // A lone "." is refused here for want of a digit.
    if (points > 1 || !hasDigit) {
        return std::nullopt;
    }
    // from_chars: the decimal point is "." whatever the process's locale.
    double value = 0;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    // A run of digits too long for a double ends in a range error and gives none.
    if (error != std::errc() || end != field.data() + field.size() || !std::isfinite(value) || value < 0) {
        return std::nullopt;
    }
    return value;
}

} // namespace

std::optional<double> ClipTimecode::parse(std::string_view text) {
    const std::string trimmed = trimmedBlanks(text);
    std::vector<std::string> fields;
    std::size_t begin = 0;
    while (true) {
        const std::size_t colon = trimmed.find(':', begin);
        fields.push_back(trimmed.substr(begin, colon == std::string::npos ? std::string::npos : colon - begin));
        if (colon == std::string::npos) {
            break;
        }
        begin = colon + 1;
    }
    if (fields.empty() || fields.size() > 3) {
        return std::nullopt;
    }
    double total = 0;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const bool last = i + 1 == fields.size();
        const auto value = fieldValue(fields[i], last);
        // Only the first field may reach 60: "90:00" passes, "1:60" does not.
        if (!value || (i > 0 && !(*value < 60)) || (!last && *value != std::floor(*value))) {
            return std::nullopt;
        }
        // "1:02:03" runs through 1, 62 and 3723.
        total = total * 60 + *value;
    }
    return total;
}

} // namespace mirvak
