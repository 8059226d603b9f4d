#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace mirvak {

// A link to one place in the application, in the application's own URL
// scheme: a meeting (optionally at an offset in seconds), an archive search,
// a new recording or the archive browser.
//
//   meeting   mirvak://meeting/<percent-encoded id>[?t=<offset text>]
//   search    mirvak://search?q=<percent-encoded query>
//   new       mirvak://new
//   browse    mirvak://browse
//
// Reading is strict and total: text that does not match one of the four
// forms exactly, or that breaks one of the limits below, gives no link at
// all (never a partial one, never an error); the caller decides what to
// tell the user. Building never fails and never validates: callers that
// hand out meeting links check the identifier with `isValidMeetingID`
// first.
//
// Immutable value; every function is pure and may be called on any thread.
class MirvakDeepLink {
public:
    enum class Kind {
        meeting,
        search,
        newRecording,
        browse,
    };

    static constexpr std::string_view scheme = "mirvak";
    // Longest meeting identifier, in characters.
    static constexpr std::int64_t maximumIdentifierLength = 128;
    // Longest search text, in characters, after trimming.
    static constexpr std::int64_t maximumQueryLength = 500;
    // Largest offset in seconds (seven days): offsets are written no larger
    // and read only up to this value.
    static constexpr double maximumOffset = 604800;

    static MirvakDeepLink meeting(std::string id, std::optional<double> offset = std::nullopt);
    static MirvakDeepLink search(std::string query);
    static MirvakDeepLink newRecording();
    static MirvakDeepLink browse();

    // Reads URL text as it stands (no trimming). The text is split into its
    // components by libcurl's URL parser without decoding, so the path and
    // the query are examined still percent-encoded; text the parser refuses
    // gives no link.
    static std::optional<MirvakDeepLink> fromURL(std::string_view url);
    // Outside input: white space and line breaks at both ends are trimmed
    // first; empty text gives no link; otherwise as `fromURL`.
    static std::optional<MirvakDeepLink> fromString(std::string_view text);

    Kind kind() const noexcept { return kind_; }
    // The meeting's identifier (meeting links only; empty otherwise).
    const std::string& id() const noexcept { return id_; }
    // The offset as given (meeting links only).
    const std::optional<double>& offset() const noexcept { return offset_; }
    // The search text (search links only; empty otherwise).
    const std::string& query() const noexcept { return query_; }

    // The absolute URL text. The offset appears as "t=" only when
    // `formatOffset` gives a text for it (not for a negative or non-finite
    // offset).
    std::string string() const;

    // Not empty, at most 128 characters, neither "." nor "..", and only ASCII
    // letters, ASCII digits, "-", "." and "_". Case is significant.
    static bool isValidMeetingID(std::string_view id);

    // Reads an offset in seconds in one of three forms: plain ("90", "90.5"),
    // clock ("1:30", "1:02:03.5") or units ("1h30m", "2m5.5s", any case).
    // Spaces and tabs at both ends are ignored, line breaks are not; more
    // than 32 characters, a negative value or one above `maximumOffset`
    // gives none.
    static std::optional<double> parseOffset(std::string_view text);
    // The offset rounded to tenths (halves away from zero) and capped at
    // `maximumOffset`: "90" for a whole number, else one decimal ("90.5")
    // whatever the locale. None for a negative or non-finite value
    // (negative zero counts as zero).
    static std::optional<std::string> formatOffset(double seconds);

    // The RFC 3986 unreserved characters stay; every other byte of the UTF-8
    // text becomes "%" and two upper-case hexadecimal digits. Text that is
    // not valid UTF-8 cannot be encoded and gives the empty text.
    static std::string percentEncodedComponent(std::string_view text);

    // Same kind and equal payloads; a meeting without offset differs from
    // the same meeting at offset 0.
    bool operator==(const MirvakDeepLink&) const = default;

private:
    MirvakDeepLink(Kind kind, std::string id, std::optional<double> offset, std::string query);

    Kind kind_;
    std::string id_;
    std::optional<double> offset_;
    std::string query_;
};

} // namespace mirvak

template <>
struct std::hash<mirvak::MirvakDeepLink> {
    std::size_t operator()(const mirvak::MirvakDeepLink& link) const noexcept;
};
