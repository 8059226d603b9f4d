/*
 * Builds a complete SentimentDocument from a short list of lines, filling in fixed values for
 * whatever a test does not choose. The result depends on the arguments alone, so two calls with
 * equal arguments give equal content.
 */
#pragma once

#include "MirvakCore/analytics/SentimentDocument.h"

#include <algorithm>
#include <string>
#include <vector>

namespace mirvak::test {

// A reading of `utterances` ("id", start, speaker key, flagged, concern
// score) for one revision, with one named speaker per key.
struct SentimentLine {
    std::string id;
    double start = 0;
    std::string speakerKey = "s1";
    bool flagged = false;
    double concern = 0;
};

inline SentimentDocument sentimentDocument(const std::string& transcriptID, const std::string& meetingID,
                                           const std::string& sourceID, const std::vector<SentimentLine>& lines) {
    SentimentDocument document;
    document.transcriptID = transcriptID;
    document.meetingID = meetingID;
    document.sourceID = sourceID;
    document.analyzerVersion = "mirvak-sentiment-1";
    document.lexiconVersion = "builtin-1";
    document.inputFingerprint = std::string(64, 'a');
    document.createdAt = Date{1'700'000'000};
    for (const SentimentLine& line : lines) {
        UtteranceSentiment utterance;
        utterance.utteranceID = line.id;
        utterance.start = line.start;
        // Each utterance lasts 2 from its start, whatever the next line's start is, so lines
        // placed closer together than that overlap.
        utterance.end = line.start + 2;
        utterance.speakerKey = line.speakerKey;
        // The valence follows the flag alone, while concern is taken over as given: a flagged line
        // with the default concern has valence -0.5 and concern 0.
        utterance.valence = line.flagged ? -0.5 : 0.5;
        utterance.flagged = line.flagged;
        utterance.scores.concern = line.concern;
        document.utterances.push_back(utterance);
        // Speakers are added at their first line, so the keys s2, s1, s2 give two speakers, s2
        // before s1.
        const bool known = std::any_of(document.speakers.begin(), document.speakers.end(),
                                       [&](const SpeakerSentiment& s) { return s.key == line.speakerKey; });
        if (!known) {
            SpeakerSentiment speaker;
            speaker.key = line.speakerKey;
            speaker.name = "Speaker " + line.speakerKey;
            document.speakers.push_back(speaker);
        }
    }
    return document;
}

} // namespace mirvak::test
