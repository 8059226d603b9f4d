#pragma once

#include <functional>
#include <optional>
#include <string>

class QMimeData;

namespace mirvak {

// What a meeting review offers the rest of the interface for copying links
// to the meeting under review: its id and display title, how to read the
// review's current playback position, and where to report the outcome (the
// review's confirmation toast).
//
// Threading: GUI thread only.
struct ReviewDeepLinkAction {
    std::string meetingID;
    std::string meetingTitle; // never empty: see displayTitle
    std::function<std::optional<double>()> currentTime;
    std::function<void(const std::string& message)> report;
    // Puts the data on the clipboard (taking ownership) and answers whether
    // the clipboard holds it now; the system clipboard when empty.
    std::function<bool(QMimeData*)> writeClipboard;

    static constexpr const char* copyFailedMessage = "Could not copy the link. Try again.";

    // The title trimmed of white space and line breaks; "Untitled meeting"
    // when nothing is left.
    static std::string displayTitle(const std::string& title);

    // The position now, or none when the review cannot tell.
    std::optional<double> now() const { return currentTime ? currentTime() : std::nullopt; }

    // Copies the bare link (text/plain and text/uri-list) and reports
    // "Copied link to <label>", or the failure text when the clipboard did
    // not take it or the meeting's id cannot make a link (then nothing is
    // put on the clipboard).
    void copyLink(std::optional<double> offset) const;
    // Copies the Markdown link as text/plain with its HTML twin as
    // text/html; reports "Copied Markdown link to <label>" or the failure.
    void copyMarkdownLink(std::optional<double> offset) const;

    // The system clipboard's writer. X11 reports no error for a refused
    // write, so a copy counts as failed when this application does not own
    // the clipboard right after setting it.
    static bool writeSystemClipboard(QMimeData* data);

private:
    bool write(QMimeData* data) const;
    void say(const std::string& message) const;
};

} // namespace mirvak
