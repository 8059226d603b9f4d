#pragma once

#include "MirvakCore/analytics/MeetingInsights.h"
#include "MirvakCore/analytics/SpeechLanguage.h"
#include "MirvakCore/archive/library/manifest/Meeting.h"
#include "MirvakCore/archive/transcripts/TranscriptDocument.h"

#include <optional>
#include <string>
#include <vector>

namespace mirvak {

// What the insights calculator reads of a meeting: one transcript per
// track with its role, and the recorded intervals of its audio sources.
struct MeetingInsightsInput {
    struct Track {
        std::string sourceID;
        MeetingInsights::Role role = MeetingInsights::Role::others;
        std::string transcriptID;
        std::optional<SpeechLanguage> language;
        std::vector<TranscriptUtterance> utterances;

        bool operator==(const Track&) const = default;
    };

    struct Interval {
        double start = 0;
        double end = 0;
        bool operator==(const Interval&) const = default;
    };

    std::vector<Track> tracks;
    std::vector<Interval> recorded;

    MeetingInsightsInput() = default;
    MeetingInsightsInput(std::vector<Track> tracks, std::vector<Interval> recorded)
        : tracks(std::move(tracks)), recorded(std::move(recorded)) {}

    // The input of one meeting. Of `transcripts` (in creation order, as
    // TranscriptArtifacts lists them) only those of this meeting count, the
    // last one met per source. The user ("you") is the transcript of the
    // primary microphone, else of the first microphone in manifest order
    // that has one; every source that is neither a microphone nor video
    // (the meeting application's audio) is a track of the others. Every
    // segment of a source that is not video, with a finite start of at
    // least 0 and a finite end after it, is recorded time. Never fails.
    static MeetingInsightsInput of(const Meeting& meeting, const std::vector<TranscriptDocument>& transcripts);

    // "<source>=<revision>" of every track in order, joined with ","; empty
    // without tracks. The recorded intervals are not part of it.
    std::string revisionKey() const;
    // The key of `of(meeting, transcripts)` without copying any utterance.
    static std::string revisionKey(const Meeting& meeting, const std::vector<TranscriptDocument>& transcripts);

    bool operator==(const MeetingInsightsInput&) const = default;
};

} // namespace mirvak
