#pragma once

#include <string>

namespace mirvak {

// The transcript utterance that best explains a marked moment, turned into
// a suggested title (its first sentence, at most 90 characters) and a quote
// (at most 400 characters), with where it was said.
struct MomentSuggestion {
    std::string title;
    std::string quote;
    std::string transcriptID; // the revision the utterance comes from
    std::string sourceID;     // the source its words were spoken on
    double start = 0;         // the utterance's start on the meeting's timeline

    bool operator==(const MomentSuggestion&) const = default;
};

} // namespace mirvak
