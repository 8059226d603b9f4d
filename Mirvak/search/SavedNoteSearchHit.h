#pragma once

#include "MirvakCore/artifacts/MomentMarker.h"

#include <filesystem>
#include <string>
#include <vector>

namespace mirvak {

// One saved note or marked moment that matched a search. Its identity is
// the meeting id with the marker's id.
struct SavedNoteSearchHit {
    std::string meetingID;
    std::string meetingTitle;
    std::filesystem::path directory;
    MomentMarker marker;
    std::string snippet;

    bool operator==(const SavedNoteSearchHit&) const = default;
    bool sameNote(const SavedNoteSearchHit& other) const {
        return meetingID == other.meetingID && marker.id == other.marker.id;
    }
};

// The answer to one saved-note search: hits, one problem text per meeting
// whose notes could not be read, and whether the limit cut the hits short.
struct SavedNoteSearchResults {
    std::vector<SavedNoteSearchHit> hits;
    std::vector<std::string> problems;
    bool isTruncated = false;

    bool operator==(const SavedNoteSearchResults&) const = default;
};

} // namespace mirvak
