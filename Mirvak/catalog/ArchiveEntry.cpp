/*
 * Derives what an archive list shows and searches for one meeting. The constructor walks the
 * segments once and stores the totals, the saved-media flags and the search key; these do not
 * follow later changes to the meeting. The text methods instead format from the meeting at each
 * call. Searching is a plain substring test on the stored key, so a query has to be folded by
 * archiveSearchKey as well to match reliably.
 */
#include "Mirvak/catalog/ArchiveEntry.h"

#include "Mirvak/catalog/ArchiveSearchKey.h"
#include "Mirvak/catalog/LocalizedNumber.h"
#include "MirvakCore/platform/Text.h"

#include <cmath>
#include <limits>
#include <map>

namespace mirvak {

ArchiveEntry::ArchiveEntry(std::filesystem::path directory_, Meeting meeting_)
    : directory(std::move(directory_)), meeting(std::move(meeting_)) {
    std::map<std::string, std::string> kinds;
    for (const Source& source : meeting.sources) {
        kinds.emplace(source.id, source.kind); // the first source of an id wins
    }
    for (const Segment& segment : meeting.segments) {
        if (segment.bytes >= 0) {
            std::int64_t sum = 0;
            // The total stays at the largest value instead of overflowing, which would be
            // undefined for signed integers.
            totalMediaBytes = __builtin_add_overflow(totalMediaBytes, segment.bytes, &sum)
                                  ? std::numeric_limits<std::int64_t>::max()
                                  : sum;
        }
        // Bad times exclude a segment from the duration and the flags, but its bytes are already
        // counted above.
        if (!std::isfinite(segment.start) || !std::isfinite(segment.duration) || segment.start < 0 ||
            segment.duration < 0) {
            continue;
        }
        double end = segment.start + segment.duration;
        // Two finite numbers can still add up to infinity, hence the second test. The duration is
        // the latest end, not a sum: segments 0–60 and 30–100 give 100.
        if (std::isfinite(end) && end >= durationSeconds) {
            durationSeconds = end;
        }
        if (segment.bytes >= 1 && segment.duration > 0 && std::isfinite(end)) {
            auto kind = kinds.find(segment.sourceID);
            if (kind == kinds.end()) {
                continue;
            }
            if (kind->second == "video") {
                hasSavedVideo = true;
            } else if (kind->second == "audio" || kind->second == "microphone") {
                hasSavedAudio = true;
            }
        }
    }
    searchKey = archiveSearchKey(meeting.title());
    if (meeting.calendarEvent) {
        // The separator keeps a match from running across the two texts: a title ending in "plan"
        // before event text starting with "ning" is not found by "planning".
        searchKey += '\x1f';
        searchKey += archiveSearchKey(meeting.calendarEvent->searchableText());
    }
}

// A title of nothing but whitespace also gets the fallback, which is not part of searchKey and so
// cannot be searched for.
std::string ArchiveEntry::displayTitle() const {
    std::string title = text::trimmed(meeting.title());
    return title.empty() ? std::string("Untitled meeting") : title;
}

std::string ArchiveEntry::durationText() const { return durationText({}); }


std::string ArchiveEntry::durationText(const std::string& locale) const {
    return durationText(durationSeconds, locale);
}

// Shows the two largest units at most and leaves out a zero second one: 125 gives "2 min 5 sec",
// 3600 gives "1 hr", and 3725 gives "1 hr 2 min" with its 5 seconds dropped.
std::string ArchiveEntry::durationText(double durationSeconds, const std::string& locale) {
    // Rows are built from finite times; anything else reads as nothing.
    const double floored = std::isfinite(durationSeconds) && durationSeconds > 0 ? std::floor(durationSeconds) : 0;
    // Converting a double beyond the range of int64 is undefined, so the limit sits just below
    // 2^63, about 9.22e18.
    const auto seconds = floored >= 9.2e18 ? std::numeric_limits<std::int64_t>::max()
                                           : static_cast<std::int64_t>(floored);
    if (seconds < 60) {
        return std::to_string(seconds) + " sec";
    }
    if (seconds < 3600) {
        std::string text = std::to_string(seconds / 60) + " min";
        if (seconds % 60 != 0) {
            text += " " + std::to_string(seconds % 60) + " sec";
        }
        return text;
    }
    // Only hours can grow past two digits, so only they go through the locale's number formatting.
    std::string text = localizedWholeNumber(seconds / 3600, locale) + " hr";
    if (const std::int64_t minutes = (seconds % 3600) / 60; minutes != 0) {
        text += " " + std::to_string(minutes) + " min";
    }
    return text;
}

std::string ArchiveEntry::providerText() const {
    if (!meeting.detection) {
        return "Manual recording";
    }
    switch (meeting.detection->evidence.provider) {
    case MeetingProvider::meet:
        return "Google Meet";
    case MeetingProvider::zoom:
        return "Zoom";
    case MeetingProvider::teams:
        return "Microsoft Teams";
    }
    return "Manual recording";
}

std::string ArchiveEntry::statusText() const {
    switch (meeting.state) {
    case SessionState::recording:
        return "Recording";
    case SessionState::paused:
        return "Paused";
    case SessionState::finalized:
        return "Completed";
    case SessionState::incomplete:
        return "Incomplete";
    }
    return {};
}

std::string ArchiveEntry::attendeesText() const {
    if (!meeting.calendarEvent) {
        return {};
    }
    std::string text;
    // A flag rather than a test for empty text, so that an attendee with an empty display name
    // still gets a separator.
    bool first = true;
    for (const CalendarAttendee& attendee : meeting.calendarEvent->attendees) {
        if (!first) {
            text += ", ";
        }
        first = false;
        text += attendee.displayName();
    }
    return text;
}

namespace {

bool hasSourceKind(const Meeting& meeting, std::string_view kind) {
    for (const Source& source : meeting.sources) {
        if (source.kind == kind) {
            return true;
        }
    }
    return false;
}

} // namespace

// Tells whether a video source is listed, not whether any was saved; hasSavedVideo also needs a
// segment with bytes and a positive duration.
bool ArchiveEntry::hasVideoSource() const {
    return hasSourceKind(meeting, "video");
}

// Video and audio are named once however many sources there are, while microphones are counted:
// one video and two microphones give "Video · 2 microphones". Sources of other kinds are left out,
// so a meeting with only those reads "No sources".
std::string ArchiveEntry::sourcesText() const {
    const auto hasKind = [this](std::string_view kind) { return hasSourceKind(meeting, kind); };
    std::string text;
    const auto add = [&text](const std::string& part) { text += (text.empty() ? "" : " · ") + part; };
    if (hasKind("video")) {
        add("Video");
    }
    if (hasKind("audio")) {
        add("App audio");
    }
    std::int64_t microphones = 0;
    for (const Source& source : meeting.sources) {
        microphones += source.kind == "microphone" ? 1 : 0;
    }
    if (microphones > 0) {
        add(std::to_string(microphones) + (microphones == 1 ? " microphone" : " microphones"));
    }
    return text.empty() ? std::string("No sources") : text;
}

// An empty query matches nothing; without that test find would succeed at position 0 for every
// entry. A query holding the separator is refused, as it could match across title and event text.
bool ArchiveEntry::matchesSearchKey(const std::string& queryKey) const {
    return !queryKey.empty() && queryKey.find('\x1f') == std::string::npos &&
           searchKey.find(queryKey) != std::string::npos;
}

} // namespace mirvak
