#pragma once

#include <filesystem>
#include <string>

namespace mirvak {

// One utterance that matched the catalog's full-text search, with enough of
// its meeting to show and open it.
struct TranscriptSearchHit {
    std::string meetingID;
    std::string title;                 // the meeting's title
    std::filesystem::path directory;   // the meeting folder
    std::string transcriptID;          // revision id
    std::string sourceID;
    std::string utteranceID;
    double start = 0; // seconds
    double end = 0;   // seconds
    std::string text;

    bool operator==(const TranscriptSearchHit&) const = default;

    // "<revision id>:<utterance id>", unique across the catalog.
    std::string id() const { return transcriptID + ":" + utteranceID; }
};

} // namespace mirvak
