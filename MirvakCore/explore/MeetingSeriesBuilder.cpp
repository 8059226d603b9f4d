#include "MirvakCore/explore/MeetingSeriesBuilder.h"

#include "MirvakCore/explore/KeywordTrackers.h"
#include "MirvakCore/platform/Text.h"

#include <algorithm>
#include <array>
#include <vector>

#include <unicode/uchar.h>

namespace mirvak::MeetingSeriesBuilder {
namespace {

constexpr std::array<std::string_view, 10> browserNames{
    "google chrome", "chrome", "safari", "microsoft edge", "edge", "firefox", "arc", "brave", "opera", "vivaldi"};

constexpr std::array<std::string_view, 13> applicationNames{
    "microphone recording", "camera recording", "camera and microphone recording",
    "screen sharing", "microsoft teams", "teams",
    "zoom", "zoom meeting", "zoom workplace",
    "google meet", "meet", "slack",
    "huddle"};

// Tried in this order on the unfolded title.
constexpr std::array<std::string_view, 3> platformPrefixes{"Meet: ", "Zoom: ", "Teams: "};

constexpr std::array<std::string_view, 42> monthNames{
    "jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep",
    "sept", "oct", "nov", "dec", "january", "february", "march", "april", "june",
    "july", "august", "september", "october", "november", "december", "fev", "abr", "mai",
    "ago", "set", "out", "dez", "janeiro", "fevereiro", "marco", "maio", "junho",
    "julho", "agosto", "setembro", "outubro", "novembro", "dezembro"};

constexpr std::array<std::string_view, 11> genericWords{"meeting", "meet", "zoom", "teams",
                                                        "call", "recording", "untitled", "reuniao",
                                                        "chamada", "google", "microsoft"};

constexpr std::string_view meetCallTitle = "Google Meet call";

template <std::size_t N>
bool isIn(const std::array<std::string_view, N>& list, std::string_view word) {
    return std::find(list.begin(), list.end(), word) != list.end();
}

// Titles are trimmed of space separators and tabs only: a line break is
// kept, as the title's own text.
bool isTitleSpace(char32_t c) {
    return c == U'\t' || u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR;
}

std::string trimmedTitle(std::string_view text) {
    std::u32string points = text::codePoints(text);
    std::size_t begin = 0;
    std::size_t end = points.size();
    while (begin < end && isTitleSpace(points[begin])) {
        ++begin;
    }
    while (end > begin && isTitleSpace(points[end - 1])) {
        --end;
    }
    if (begin == 0 && end == points.size()) {
        return text::sanitizedUtf8(text);
    }
    return text::utf8(std::u32string_view(points).substr(begin, end - begin));
}

std::vector<std::string> splitAt(std::string_view text, std::string_view separator) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (true) {
        const std::size_t found = text.find(separator, start);
        if (found == std::string_view::npos) {
            pieces.emplace_back(text.substr(start));
            return pieces;
        }
        pieces.emplace_back(text.substr(start, found - start));
        start = found + separator.size();
    }
}

// Splits at "|", "–" and "—" (adjacent separators give empty pieces), then
// every piece at " - ".
std::vector<std::string> segments(std::string_view title) {
    std::vector<std::string> first{std::string()};
    const std::u32string points = text::codePoints(title);
    for (char32_t c : points) {
        if (c == U'|' || c == U'\u2013' || c == U'\u2014') {
            first.emplace_back();
        } else {
            first.back() += text::utf8(std::u32string_view(&c, 1));
        }
    }
    std::vector<std::string> result;
    for (const std::string& piece : first) {
        for (std::string& segment : splitAt(piece, " - ")) {
            result.push_back(std::move(segment));
        }
    }
    return result;
}

bool isLetter(UChar32 c) {
    return (U_GET_GC_MASK(c) & U_GC_L_MASK) != 0;
}

bool isNumber(UChar32 c) {
    return (U_GET_GC_MASK(c) & U_GC_N_MASK) != 0;
}

bool isMark(UChar32 c) {
    return (U_GET_GC_MASK(c) & U_GC_M_MASK) != 0;
}

// The tokens of a folded text: runs of letters, numbers and "-". A mark
// stays with the character before it, as part of one user-perceived
// character.
std::vector<std::u32string> keyTokens(const std::u32string& folded) {
    std::vector<std::u32string> tokens;
    std::u32string current;
    bool inToken = false;
    for (char32_t c : folded) {
        const auto point = static_cast<UChar32>(c);
        if (isMark(point) && inToken) {
            current.push_back(c);
            continue;
        }
        if (isLetter(point) || isNumber(point) || c == U'-') {
            current.push_back(c);
            inToken = true;
        } else {
            if (!current.empty()) {
                tokens.push_back(std::move(current));
                current.clear();
            }
            inToken = false;
        }
    }
    if (!current.empty()) {
        tokens.push_back(std::move(current));
    }
    return tokens;
}

bool holdsLetter(const std::u32string& token) {
    return std::any_of(token.begin(), token.end(), [](char32_t c) { return isLetter(static_cast<UChar32>(c)); });
}

bool holdsNumber(const std::u32string& token) {
    return std::any_of(token.begin(), token.end(), [](char32_t c) { return isNumber(static_cast<UChar32>(c)); });
}

} // namespace

bool isMeetCode(std::string_view text) {
    std::vector<std::string> pieces;
    for (std::string& piece : splitAt(text, "-")) {
        if (!piece.empty()) {
            pieces.push_back(std::move(piece));
        }
    }
    return pieces.size() == 3 && text::characterCount(pieces[0]) == 3 && text::characterCount(pieces[1]) == 4 &&
           text::characterCount(pieces[2]) == 3;
}

std::string cleanTitle(std::string_view title) {
    std::string joined;
    bool any = false;
    for (const std::string& segment : segments(title)) {
        std::string trimmed = trimmedTitle(segment);
        const std::string folded = KeywordTrackers::fold(trimmed);
        if (isIn(browserNames, folded)) {
            break;
        }
        if (trimmed.empty() || isIn(applicationNames, folded) || folded.starts_with("microphone") ||
            folded.starts_with("camera")) {
            continue;
        }
        if (any) {
            joined += " - ";
        }
        joined += trimmed;
        any = true;
    }
    std::string_view rest = joined;
    for (std::string_view prefix : platformPrefixes) {
        if (rest.starts_with(prefix)) {
            rest.remove_prefix(prefix.size());
        }
    }
    std::string result = trimmedTitle(rest);
    if (result.empty()) {
        result = trimmedTitle(title);
    }
    if (isMeetCode(KeywordTrackers::fold(result))) {
        return std::string(meetCallTitle);
    }
    return result;
}

std::string seriesKey(std::string_view title) {
    const std::u32string folded = text::codePoints(KeywordTrackers::fold(cleanTitle(title)));
    std::vector<std::string> kept;
    bool allGeneric = true;
    for (const std::u32string& token : keyTokens(folded)) {
        if (!holdsLetter(token) || holdsNumber(token)) {
            continue;
        }
        std::string word = text::utf8(token);
        if (isIn(monthNames, word) || isMeetCode(word)) {
            continue;
        }
        allGeneric = allGeneric && isIn(genericWords, word);
        kept.push_back(std::move(word));
    }
    if (kept.empty() || allGeneric) {
        return {};
    }
    std::string key;
    for (const std::string& word : kept) {
        if (!key.empty()) {
            key += ' ';
        }
        key += word;
    }
    return key;
}

} // namespace mirvak::MeetingSeriesBuilder
