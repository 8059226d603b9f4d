#pragma once

#include <optional>
#include <string>
#include <vector>

namespace mirvak {

struct MomentMarker;
struct TranscriptDocument;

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

    // The suggestion for `marker` from the meeting's transcripts, or none.
    // Only transcripts of `meetingID` count, and of each source only the
    // one listed last (the newest revision). Sources are visited in text
    // order, utterances in stored order. An utterance is a candidate when
    // it starts at most 5 s after the moment and ends at most 20 s before
    // it; one around or before the moment scores its distance from it (0
    // inside), one after it 25 plus its delay, so an utterance that began
    // by the moment always wins. The lowest score wins and ties keep the
    // first visited. Utterances without words are no candidates, so a blank
    // utterance never hides the next best one. Pure; never fails.
    static std::optional<MomentSuggestion> make(const MomentMarker& marker, const std::string& meetingID,
                                                const std::vector<TranscriptDocument>& transcripts);

    // The title made of a text whose white space is already collapsed: its
    // first sentence (ICU's sentence rules), trimmed; from 91 characters on
    // cut to its first 89, back to the last space within them, plus "…".
    static std::string titleOf(const std::string& collapsedText);
};

} // namespace mirvak
