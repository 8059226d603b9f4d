#pragma once

#include "MirvakCore/archive/library/manifest/Meeting.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace mirvak {

// One meeting as the archive lists it: its folder, its manifest as read,
// and figures derived from the manifest alone. A row is never edited; a
// changed manifest makes a new row. Its identity is the meeting's id.
struct ArchiveEntry {
    std::filesystem::path directory;
    Meeting meeting;
    // The latest segment end in seconds from the meeting's start (pauses
    // included), not a sum of durations.
    double durationSeconds = 0;
    // Bytes of all committed segments, saturating at the largest value.
    std::int64_t totalMediaBytes = 0;
    bool hasSavedVideo = false;
    bool hasSavedAudio = false;
    // The search keys of the title and of the linked calendar event's
    // searchable text, apart by a separator no key holds
    // (archiveSearchKey); built with the row, off the GUI thread when the
    // library is listed.
    std::string searchKey;

    // Computes the figures from the manifest; reads nothing from disk and
    // never fails. Segments with unusable times still count their bytes.
    ArchiveEntry(std::filesystem::path directory, Meeting meeting);

    const std::string& id() const { return meeting.id(); }

    // Rows are equal when their folders and manifests are: every figure
    // derives from the manifest. Comparing costs no copy, where taking a
    // row copies each of its segments.
    friend bool operator==(const ArchiveEntry& a, const ArchiveEntry& b) {
        return a.directory == b.directory && a.meeting == b.meeting;
    }

    // Whether the row's title or calendar event holds the text whose key
    // is `queryKey` (case, accents, compatibility forms and ignorable
    // characters disregarded). An empty key matches nothing.
    bool matchesSearchKey(const std::string& queryKey) const;

    // The short texts every presentation describes a meeting with. They
    // read only this row, keep nothing and never fail; the table names them
    // as its columns' values and sort keys.
    //
    // The title without outer white space, or "Untitled meeting".
    std::string displayTitle() const;
    Date startedAt() const { return meeting.startedAt; }
    double duration() const { return durationSeconds; }
    // "59 sec", "1 min 5 sec", "2 hr 30 min"; only the hour count follows
    // the user's locale (digit grouping), the other numbers are plain.
    std::string durationText() const;
    // Same with the locale named (empty: the user's).
    std::string durationText(const std::string& locale) const;
    // The same label for a duration in seconds.
    static std::string durationText(double seconds, const std::string& locale);
    // "Google Meet", "Zoom", "Microsoft Teams" or "Manual recording".
    std::string providerText() const;
    // "Recording", "Paused", "Completed" or "Incomplete".
    std::string statusText() const;
    // Every attendee's display name, joined by ", ".
    std::string attendeesText() const;
    // "Video · App audio · 2 microphones" in that order whatever the
    // sources' order, or "No sources".
    std::string sourcesText() const;
    // Whether some source is of the kind "video" (exact text): the poster
    // frame's placeholder and the recording views' media symbol.
    bool hasVideoSource() const;
};

} // namespace mirvak
