#pragma once

namespace mirvak {

// Which sections of a meeting's notes the user wants. Chapters have no
// flag: every document that has chapters lists them.
struct MeetingNotesExportSelection {
    bool includeNotes = false;
    bool includeSummary = false;
    bool includeTranscripts = false;
    bool includeActionItems = false;

    bool operator==(const MeetingNotesExportSelection&) const = default;
};

} // namespace mirvak
