#pragma once

#include "MirvakCore/surfaces/MirvakDeepLink.h"

#include <optional>
#include <string>
#include <string_view>

namespace mirvak {

// A meeting link as the copy commands put it on the clipboard: the link and
// a readable label (the meeting's title, with " @ <clock>" for a moment),
// rendered as plain link text, as a Markdown link and as an HTML anchor.
//
// Pure value; usable from any thread.
struct MirvakDeepLinkClipping {
    MirvakDeepLink link; // always a meeting link
    std::string label;

    // The clipping of a meeting at an optional offset. The link carries the
    // offset as given (its URL text leaves out a negative or non-finite one);
    // the label is the trimmed title, "Untitled meeting" when nothing is
    // left, followed by " @ " and `timestamp(offset)` for a finite,
    // non-negative offset.
    //
    // None when `meetingID` is not a valid meeting identifier
    // (`MirvakDeepLink::isValidMeetingID`): a link the application cannot
    // open must never reach the clipboard.
    static std::optional<MirvakDeepLinkClipping> make(std::string_view meetingID, std::string_view meetingTitle,
                                                      std::optional<double> offset = std::nullopt);

    // The clock text of an offset ("1:15", "1:00:00"): `ClipTimecode`.
    static std::string timestamp(double seconds);

    // The link's URL text alone.
    std::string plain() const;
    // "[label](url)": line feeds in the label become spaces, and "\", "[" and
    // "]" get a backslash before them.
    std::string markdown() const;
    // <a href="url">label</a>, with "&", "<" and ">" of the label written as
    // entities; line breaks stay.
    std::string html() const;

    bool operator==(const MirvakDeepLinkClipping&) const = default;
};

} // namespace mirvak
