/*
 * Assembles a label and a link for one meeting, then renders that pair as plain text, Markdown or
 * HTML. `make` is the gate: it turns down a bad identifier before anything is built, and it feeds
 * the same offset to the link and to the label. The renderers only read the finished pair. The two
 * marked-up forms escape the label by their own format's rules and insert the URL text as it is.
 */
#include "MirvakCore/surfaces/MirvakDeepLinkClipping.h"

#include "MirvakCore/artifacts/ClipTimecode.h"
#include "MirvakCore/platform/Text.h"

#include <cmath>

namespace mirvak {

namespace {

constexpr std::string_view untitledLabel = "Untitled meeting";

std::string labelFor(std::string_view title, std::optional<double> offset) {
    std::string result = text::trimmed(title);
    if (result.empty()) {
        result = untitledLabel;
    }
    // Presence is tested first because the later tests dereference the offset. An offset of 0 is
    // still a moment and gets a suffix, while -1, NaN or infinity leaves the bare title.
    if (offset && std::isfinite(*offset) && *offset >= 0) {
        result += " @ " + MirvakDeepLinkClipping::timestamp(*offset);
    }
    return result;
}

} // namespace

std::optional<MirvakDeepLinkClipping> MirvakDeepLinkClipping::make(std::string_view meetingID,
                                                                   std::string_view meetingTitle,
                                                                   std::optional<double> offset) {
    if (!MirvakDeepLink::isValidMeetingID(meetingID)) {
        return std::nullopt;
    }
    return MirvakDeepLinkClipping{MirvakDeepLink::meeting(std::string(meetingID), offset),
                                  labelFor(meetingTitle, offset)};
}

std::string MirvakDeepLinkClipping::timestamp(double seconds) {
    return ClipTimecode::format(seconds);
}

std::string MirvakDeepLinkClipping::plain() const {
    return link.string();
}

std::string MirvakDeepLinkClipping::markdown() const {
    std::string escaped;
    escaped.reserve(label.size());
    for (char c : label) {
        if (c == '\n') {
            escaped += ' ';
            continue;
        }
        // A label `Q1 [draft]` comes out as `Q1 \[draft\]`, so its brackets do not end the link
        // text early.
        if (c == '\\' || c == '[' || c == ']') {
            escaped += '\\';
        }
        escaped += c;
    }
    return "[" + escaped + "](" + link.string() + ")";
}

std::string MirvakDeepLinkClipping::html() const {
    std::string escaped;
    escaped.reserve(label.size());
    for (char c : label) {
        switch (c) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        default:
            escaped += c;
        }
    }
    return "<a href=\"" + link.string() + "\">" + escaped + "</a>";
}

} // namespace mirvak
