/*
 * Link text becomes a checked value and a value becomes link text again. Reading splits the URL
 * with libcurl while it is still percent-encoded, picks the form by the host, and only then
 * decodes and checks the single pieces, so an escaped separator cannot change the structure. The
 * first failing step ends the reading with an empty optional. Writing encodes the payload byte by
 * byte and formats the offset so that the reading side accepts it. The helpers share no mutable
 * state.
 */
#include "MirvakCore/surfaces/MirvakDeepLink.h"

#include "MirvakCore/platform/Text.h"
#include "MirvakCore/platform/HexDigit.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

#include <curl/curl.h>
#include <fmt/format.h>

namespace mirvak {

namespace {

// Counted in characters after trimming, so surrounding spaces do not use up the allowance.
constexpr std::size_t maximumOffsetTextLength = 32;
// Nine digits give at most 999999999, which neither overflows the int64 sum nor loses precision as
// a double, even when multiplied by 3600.
constexpr std::size_t maximumWholeNumberDigits = 9;

// --- URL components ------------------------------------------------------

struct UrlHandleDeleter {
    // Ties the handle's release to scope, so that every way out of `splitUrl`, exceptions
    // included, frees it.
    void operator()(CURLU* handle) const { curl_url_cleanup(handle); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlHandleDeleter>;

// Copies one component out of the handle. libcurl allocates the text and the caller must release
// it with curl_free; the flags are 0, so nothing is decoded. A component the URL does not have is
// reported as an error code and becomes none.
std::optional<std::string> urlPart(CURLU* handle, CURLUPart which) {
    char* value = nullptr;
    if (curl_url_get(handle, which, &value, 0) != CURLUE_OK || value == nullptr) {
        return std::nullopt;
    }
    std::string text(value);
    curl_free(value);
    return text;
}

// The components of a URL as the parser found them, the path and the query
// still percent-encoded.
struct UrlComponents {
    std::string scheme;
    std::optional<std::string> host;
    std::string path;
    std::optional<std::string> query;
    bool hasUser = false;
    bool hasPassword = false;
    bool hasPort = false;
};

std::optional<UrlComponents> splitUrl(std::string_view text) {
    UrlHandle handle(curl_url());
    if (!handle) {
        // Failing to get a handle says nothing about the link, so it is thrown and not reported as
        // an unreadable URL.
        throw std::bad_alloc();
    }
    // libcurl expects a null-terminated string, which a string_view does not promise.
    const std::string owned(text);
    // Any scheme is split; dot segments stay as written, since a link is
    // never resolved against a base.
    if (curl_url_set(handle.get(), CURLUPART_URL, owned.c_str(), CURLU_NON_SUPPORT_SCHEME | CURLU_PATH_AS_IS) !=
        CURLUE_OK) {
        return std::nullopt;
    }
    UrlComponents components;
    components.scheme = urlPart(handle.get(), CURLUPART_SCHEME).value_or("");
    components.host = urlPart(handle.get(), CURLUPART_HOST);
    components.path = urlPart(handle.get(), CURLUPART_PATH).value_or("");
    components.query = urlPart(handle.get(), CURLUPART_QUERY);
    // Only the presence of these three matters, since `fromURL` refuses a link that has any of
    // them.
    components.hasUser = urlPart(handle.get(), CURLUPART_USER).has_value();
    components.hasPassword = urlPart(handle.get(), CURLUPART_PASSWORD).has_value();
    components.hasPort = urlPart(handle.get(), CURLUPART_PORT).has_value();
    return components;
}

// Changes the bytes of A to Z alone, so the result does not depend on the locale and multi-byte
// UTF-8 characters stay intact.
std::string asciiLowercased(std::string_view text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
    return result;
}

// Percent escapes decoded; a broken escape, or bytes that do not form UTF-8
// text, give none.
std::optional<std::string> percentDecoded(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            result += text[i];
            continue;
        }
        // Both digits must lie inside the text: "%41" passes with i + 2 = 2 and size 3, while "%4"
        // has size 2 and is refused.
        if (i + 2 >= text.size()) {
            return std::nullopt;
        }
        const int high = hexDigitValue(text[i + 1]);
        const int low = hexDigitValue(text[i + 2]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        result += static_cast<char>(high * 16 + low);
        i += 2;
    }
    // Checked on the whole result, because one escape may be just part of a character: "%C3%A9"
    // becomes two bytes that only together form "é".
    if (!text::isValidUtf8(result)) {
        return std::nullopt;
    }
    return result;
}

// Keeps empty pieces: "a//b" gives "a", "" and "b", and empty text gives one empty piece. The
// offset parsers rely on this to notice a missing number, as in "1:". The views point into `text`,
// which must outlive them.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    std::size_t begin = 0;
    while (true) {
        const std::size_t end = text.find(separator, begin);
        if (end == std::string_view::npos) {
            pieces.push_back(text.substr(begin));
            return pieces;
        }
        pieces.push_back(text.substr(begin, end - begin));
        begin = end + 1;
    }
}

// A query item as found: `found` when an item has the name, and then its
// decoded value, or none when the value has a broken escape.
struct QueryItem {
    bool found = false;
    std::optional<std::string> value;
};

// The first item of the still percent-encoded query named `key` (names
// compared lower-cased, not decoded); in its value "+" stands for a space.
QueryItem queryItem(std::string_view key, const std::optional<std::string>& query) {
    if (!query || query->empty()) {
        return {};
    }
    for (std::string_view item : split(*query, '&')) {
        if (item.empty()) {
            continue;
        }
        const std::size_t equals = item.find('=');
        // Without "=" the position is npos, so substr takes the whole item as the name and the
        // value below is empty. `key` must be given in lower case.
        if (asciiLowercased(item.substr(0, equals)) != key) {
            continue;
        }
        std::string value(equals == std::string_view::npos ? std::string_view{} : item.substr(equals + 1));
        // Plus signs are replaced before decoding, so that an escaped plus survives: "a+b%2Bc"
        // reads as "a b+c".
        std::replace(value.begin(), value.end(), '+', ' ');
        // The first item with the name decides, even when its value is broken; a later duplicate
        // is not tried.
        return {true, percentDecoded(value)};
    }
    return {};
}

bool containsControlCharacter(std::string_view text) {
    for (char32_t c : text::codePoints(text)) {
        if (text::isControl(c)) {
            return true;
        }
    }
    return false;
}

// --- Offsets -------------------------------------------------------------

bool isAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}

// True for empty text, so the callers test for that themselves.
bool allDigits(std::string_view text) {
    return std::all_of(text.begin(), text.end(), isAsciiDigit);
}

// One or two pieces around a ".", each non-empty and made of ASCII digits.
std::optional<double> parseDecimalSeconds(std::string_view text) {
    const auto pieces = split(text, '.');
    if (pieces.size() > 2) {
        return std::nullopt;
    }
    // The digits are checked first because from_chars alone would also take forms such as "1e5",
    // "inf" or "-1". A piece on each side of the point is required, so ".5" and "5." are refused.
    for (std::string_view piece : pieces) {
        if (piece.empty() || !allDigits(piece)) {
            return std::nullopt;
        }
    }
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// 1 to 9 ASCII digits.
std::optional<double> parseWholeNumber(std::string_view text) {
    // The length is tested before the loop, which therefore cannot overflow. Leading zeros count
    // towards the limit.
    if (text.empty() || text.size() > maximumWholeNumberDigits || !allDigits(text)) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    for (char c : text) {
        value = value * 10 + (c - '0');
    }
    return static_cast<double>(value);
}

// "m:s" or "h:m:s"; the seconds below 60, the minutes of the three-piece
// form at most 59.
std::optional<double> parseClockOffset(std::string_view text) {
    const auto pieces = split(text, ':');
    if (pieces.size() != 2 && pieces.size() != 3) {
        return std::nullopt;
    }
    // Only the last piece may have a fraction; the pieces before it go through `parseWholeNumber`.
    const auto seconds = parseDecimalSeconds(pieces.back());
    if (!seconds || !(*seconds < 60)) {
        return std::nullopt;
    }
    std::vector<double> leading;
    for (std::size_t i = 0; i + 1 < pieces.size(); ++i) {
        const auto number = parseWholeNumber(pieces[i]);
        if (!number) {
            return std::nullopt;
        }
        leading.push_back(*number);
    }
    // In the two-piece form the minutes may pass 59: "90:00" gives 90 * 60 + 0 = 5400.
    if (leading.size() == 1) {
        return leading[0] * 60 + *seconds;
    }
    if (leading[1] > 59) {
        return std::nullopt;
    }
    // "1:02:03.5" arrives here with leading 1 and 2 and gives 3600 + 120 + 3.5 = 3723.5.
    return leading[0] * 3600 + leading[1] * 60 + *seconds;
}

// Components "<number>h", "<number>m", "<number>s" in this order, each at
// most once, every one after the first below 60.
std::optional<double> parseUnitOffset(std::string_view text) {
    // Collects the digits of the current component until its unit letter arrives. "1h30m" adds 1 *
    // 3600 at 'h' and 30 * 60 at 'm', 5400 in all. The letters must already be lower case, which
    // `parseOffset` sees to.
    std::string buffer;
    double total = 0;
    bool sawMinutes = false;
    bool sawSeconds = false;
    bool sawAny = false;
    for (char c : text) {
        if (isAsciiDigit(c) || c == '.') {
            buffer += c;
            continue;
        }
        std::optional<double> value;
        double weight = 0;
        switch (c) {
        case 'h':
            // Hours can only come first. The checks for the other units keep the order but allow
            // gaps, so "1h5s" is read as 3605.
            if (sawAny) {
                return std::nullopt;
            }
            value = parseWholeNumber(buffer);
            weight = 3600;
            break;
        case 'm':
            if (sawMinutes || sawSeconds) {
                return std::nullopt;
            }
            // The buffer may hold a point, but hours and minutes are parsed as whole numbers, so
            // "1.5h" is refused.
            value = parseWholeNumber(buffer);
            weight = 60;
            sawMinutes = true;
            break;
        case 's':
            if (sawSeconds) {
                return std::nullopt;
            }
            value = parseDecimalSeconds(buffer);
            weight = 1;
            sawSeconds = true;
            break;
        default:
            return std::nullopt;
        }
        // The first component may be large, since nothing above it could take the excess: "90m" is
        // 5400, while "1h90m" is refused.
        if (!value || (sawAny && !(*value < 60))) {
            return std::nullopt;
        }
        total += weight * *value;
        sawAny = true;
        buffer.clear();
    }
    // Digits left without a unit, as in "1h30", refuse the text instead of being guessed at or
    // dropped.
    if (!buffer.empty() || !sawAny) {
        return std::nullopt;
    }
    return total;
}

// Spaces of any width and tabs, not line breaks.
bool isTrimmableOffsetSpace(char32_t c) {
    return text::isWhitespace(c) && !text::isLineBreak(c);
}

std::string trimmedOffsetText(std::string_view text) {
    // Trimming works on code points, so that a space taking several bytes in UTF-8 is removed as a
    // whole.
    std::u32string points = text::codePoints(text);
    std::size_t begin = 0;
    std::size_t end = points.size();
    while (begin < end && isTrimmableOffsetSpace(points[begin])) {
        ++begin;
    }
    while (end > begin && isTrimmableOffsetSpace(points[end - 1])) {
        --end;
    }
    return text::utf8(std::u32string_view(points).substr(begin, end - begin));
}

// Covers each character that `isValidMeetingID` allows, so a valid identifier appears in a link
// without escapes.
bool isUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

std::optional<MirvakDeepLink> meetingLink(const std::vector<std::string_view>& pieces,
                                          const std::optional<std::string>& query) {
    if (pieces.size() != 1) {
        return std::nullopt;
    }
    // Decoded only after the path was split, and validated after decoding: "a%2Fb" stays one
    // piece, becomes "a/b" and is then refused for its slash.
    const auto id = percentDecoded(pieces[0]);
    if (!id || !MirvakDeepLink::isValidMeetingID(*id)) {
        return std::nullopt;
    }
    const QueryItem offsetItem = queryItem("t", query);
    if (!offsetItem.found) {
        return MirvakDeepLink::meeting(*id);
    }
    // An offset that is there but unreadable (empty, broken escape, not a
    // time) refuses the link rather than being dropped.
    const auto offset = offsetItem.value ? MirvakDeepLink::parseOffset(*offsetItem.value) : std::nullopt;
    if (!offset) {
        return std::nullopt;
    }
    return MirvakDeepLink::meeting(*id, *offset);
}

std::optional<MirvakDeepLink> searchLink(const std::vector<std::string_view>& pieces,
                                         const std::optional<std::string>& query) {
    if (!pieces.empty()) {
        return std::nullopt;
    }
    // A missing "q" and one with a broken escape both leave the value empty and are refused alike.
    const auto value = queryItem("q", query).value;
    if (!value) {
        return std::nullopt;
    }
    std::string trimmed = text::trimmed(*value);
    // The tests look at decoded and trimmed text, so "q=+" counts as empty and an escaped line
    // break inside the words is found.
    if (trimmed.empty() || text::characterCount(trimmed) > MirvakDeepLink::maximumQueryLength ||
        containsControlCharacter(trimmed)) {
        return std::nullopt;
    }
    return MirvakDeepLink::search(std::move(trimmed));
}

} // namespace

// Private, so values come from the four factories, which leave the fields their kind does not use
// empty. Comparison and hashing can therefore cover all fields without looking at the kind.
MirvakDeepLink::MirvakDeepLink(Kind kind, std::string id, std::optional<double> offset, std::string query)
    : kind_(kind), id_(std::move(id)), offset_(offset), query_(std::move(query)) {}

MirvakDeepLink MirvakDeepLink::meeting(std::string id, std::optional<double> offset) {
    return MirvakDeepLink(Kind::meeting, std::move(id), offset, {});
}

MirvakDeepLink MirvakDeepLink::search(std::string query) {
    return MirvakDeepLink(Kind::search, {}, std::nullopt, std::move(query));
}

MirvakDeepLink MirvakDeepLink::newRecording() {
    return MirvakDeepLink(Kind::newRecording, {}, std::nullopt, {});
}

MirvakDeepLink MirvakDeepLink::browse() {
    return MirvakDeepLink(Kind::browse, {}, std::nullopt, {});
}

std::optional<MirvakDeepLink> MirvakDeepLink::fromURL(std::string_view url) {
    const auto components = splitUrl(url);
    if (!components || asciiLowercased(components->scheme) != scheme) {
        return std::nullopt;
    }
    if (components->hasUser || components->hasPassword || components->hasPort) {
        return std::nullopt;
    }
    if (!components->host || components->host->empty()) {
        return std::nullopt;
    }
    const std::string host = asciiLowercased(*components->host);
    std::vector<std::string_view> pieces;
    for (std::string_view piece : split(components->path, '/')) {
        if (!piece.empty()) {
            pieces.push_back(piece);
        }
    }
    if (host == "meeting") {
        return meetingLink(pieces, components->query);
    }
    if (host == "search") {
        return searchLink(pieces, components->query);
    }
    if (host == "new" || host == "browse") {
        if (!pieces.empty()) {
            return std::nullopt;
        }
        return host == "new" ? newRecording() : browse();
    }
    return std::nullopt;
}

std::optional<MirvakDeepLink> MirvakDeepLink::fromString(std::string_view text) {
    // The parameter does not hide the namespace of the same name, because a name before "::" is
    // looked up only among namespaces and types.
    const std::string trimmed = text::trimmed(text);
    if (trimmed.empty()) {
        return std::nullopt;
    }
    return fromURL(trimmed);
}

std::string MirvakDeepLink::string() const {
    switch (kind_) {
    case Kind::meeting: {
        std::string text = fmt::format("{}://meeting/{}", scheme, percentEncodedComponent(id_));
        if (offset_) {
            // Because the offset is written in tenths, reading the text back can give a slightly
            // different value: 90.25 is written as "90.3".
            if (const auto offsetText = formatOffset(*offset_)) {
                text += "?t=" + *offsetText;
            }
        }
        return text;
    }
    case Kind::search:
        return fmt::format("{}://search?q={}", scheme, percentEncodedComponent(query_));
    case Kind::newRecording:
        return fmt::format("{}://new", scheme);
    case Kind::browse:
        return fmt::format("{}://browse", scheme);
    }
    return {};
}

bool MirvakDeepLink::isValidMeetingID(std::string_view id) {
    // "." and ".." would mean steps in a path to software that resolves URLs, so they are refused
    // although their characters are allowed.
    if (id.empty() || id.size() > static_cast<std::size_t>(maximumIdentifierLength) || id == "." || id == "..") {
        return false;
    }
    // Only ASCII is allowed, so bytes and characters coincide.
    return std::all_of(id.begin(), id.end(), [](unsigned char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
               c == '_';
    });
}

std::optional<double> MirvakDeepLink::parseOffset(std::string_view text) {
    // Lower-casing here lets "1H30M" match the unit letters below.
    const std::string trimmed = asciiLowercased(trimmedOffsetText(text));
    if (trimmed.empty() || text::characterCount(trimmed) > static_cast<std::int64_t>(maximumOffsetTextLength)) {
        return std::nullopt;
    }
    std::optional<double> value;
    // The colon is tested first, so mixed text such as "1:30s" goes to the clock parser and fails
    // there, because "30s" is not a number.
    if (trimmed.find(':') != std::string::npos) {
        value = parseClockOffset(trimmed);
    } else if (trimmed.find_first_of("hms") != std::string::npos) {
        value = parseUnitOffset(trimmed);
    } else {
        value = parseDecimalSeconds(trimmed);
    }
    // One range check serves all three forms: "168h" is exactly 604800 and passes, "169h" is
    // 608400 and does not.
    if (!value || !std::isfinite(*value) || *value < 0 || *value > maximumOffset) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::string> MirvakDeepLink::formatOffset(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0) {
        return std::nullopt;
    }
    // Capping at a whole number before rounding keeps the written value within what `parseOffset`
    // accepts.
    const double capped = std::min(seconds, maximumOffset);
    const double tenths = std::round(capped * 10);
    // Decided after rounding: 89.96 becomes 900 tenths and is written "90", not "90.0". The
    // integer cast also turns negative zero into "0".
    if (std::fmod(tenths, 10) == 0) {
        return fmt::format("{}", static_cast<std::int64_t>(tenths / 10));
    }
    return fmt::format("{:.1f}", tenths / 10);
}

std::string MirvakDeepLink::percentEncodedComponent(std::string_view text) {
    if (!text::isValidUtf8(text)) {
        return {};
    }
    std::string result;
    result.reserve(text.size());
    // Bytes are taken as unsigned so that those above 0x7F give two digits: "é" becomes "%C3%A9".
    // A space becomes "%20" and a plus "%2B", so the plus handling in `queryItem` leaves encoded
    // text unchanged.
    for (unsigned char c : text) {
        if (isUnreserved(c)) {
            result += static_cast<char>(c);
        } else {
            result += fmt::format("%{:02X}", c);
        }
    }
    return result;
}

} // namespace mirvak

std::size_t std::hash<mirvak::MirvakDeepLink>::operator()(const mirvak::MirvakDeepLink& link) const noexcept {
    std::size_t seed = static_cast<std::size_t>(link.kind());
    // Each step mixes in the shifted seed, so the order of the calls affects the result and the
    // same text as identifier or as query is combined differently.
    const auto combine = [&seed](std::size_t value) {
        seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    };
    combine(std::hash<std::string>{}(link.id()));
    combine(std::hash<std::string>{}(link.query()));
    // Whether there is an offset is mixed in separately, in line with equality, which tells a
    // meeting without offset from one at 0.
    combine(link.offset().has_value());
    if (link.offset()) {
        // 0 and -0 are equal, so they must hash alike.
        combine(std::hash<double>{}(*link.offset() == 0 ? 0.0 : *link.offset()));
    }
    return seed;
}
