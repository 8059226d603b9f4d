/*
 * Reduces a meeting and its transcripts to the tracks and recorded intervals that the calculation
 * needs. The selection lives in `choices` alone, and both `of` and the static `revisionKey` go
 * through it, so the key names the same tracks in the same order as the input. A Choice only
 * points at its source and transcript, which lets the key be built without copying utterances.
 */
#include "MirvakCore/analytics/MeetingInsightsInput.h"

#include <cmath>
#include <map>
#include <set>

namespace mirvak {

namespace {

constexpr const char* microphoneKind = "microphone";
constexpr const char* videoKind = "video";

// A transcript chosen as a track.
struct Choice {
    // Both pointers borrow from the arguments of `choices`, so the meeting and the transcript
    // vector must outlive the Choice.
    const Source* source = nullptr;
    MeetingInsights::Role role = MeetingInsights::Role::others;
    const TranscriptDocument* transcript = nullptr;
};

// The tracks of the meeting in order: the user's microphone, then the
// sources of the others.
std::vector<Choice> choices(const Meeting& meeting, const std::vector<TranscriptDocument>& transcripts) {
    std::map<std::string, const TranscriptDocument*> latest;
    for (const TranscriptDocument& transcript : transcripts) {
        if (transcript.meetingID == meeting.id()) {
            latest[transcript.sourceID] = &transcript;
        }
    }
    std::vector<Choice> chosen;
    std::vector<std::string> candidates;
    // The primary microphone is tried first and normally appears again in the loop below. The
    // repeat is harmless, because the search stops at the first match and a failed candidate just
    // fails again.
    if (meeting.primaryMic) {
        candidates.push_back(*meeting.primaryMic);
    }
    for (const Source& source : meeting.sources) {
        if (source.kind == microphoneKind) {
            candidates.push_back(source.id);
        }
    }
    // A candidate needs both a source of the microphone kind and a transcript. If the primary has
    // no transcript, the next microphone with one becomes "you". At most one is taken; transcripts
    // of further microphones give no track.
    for (const std::string& candidate : candidates) {
        const Source* microphone = nullptr;
        for (const Source& source : meeting.sources) {
            if (source.id == candidate && source.kind == microphoneKind) {
                microphone = &source;
                break;
            }
        }
        const auto transcript = latest.find(candidate);
        if (microphone && transcript != latest.end()) {
            chosen.push_back({microphone, MeetingInsights::Role::you, transcript->second});
            break;
        }
    }
    for (const Source& source : meeting.sources) {
        if (source.kind == microphoneKind || source.kind == videoKind) {
            continue;
        }
        if (const auto transcript = latest.find(source.id); transcript != latest.end()) {
            chosen.push_back({&source, MeetingInsights::Role::others, transcript->second});
        }
    }
    return chosen;
}

// Two tracks give for example "a=r1,b=r2". The order of the tracks is part of the key.
std::string keyOf(const std::vector<std::pair<std::string, std::string>>& tracks) {
    std::string key;
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        key += (i > 0 ? "," : "") + tracks[i].first + "=" + tracks[i].second;
    }
    return key;
}

} // namespace

MeetingInsightsInput MeetingInsightsInput::of(const Meeting& meeting,
                                              const std::vector<TranscriptDocument>& transcripts) {
    MeetingInsightsInput input;
    for (const Choice& choice : choices(meeting, transcripts)) {
        // The utterances are copied, so the input stays usable after the transcripts are gone.
        input.tracks.push_back({choice.source->id, choice.role, choice.transcript->id,
                                speechLanguageOfCode(choice.transcript->language), choice.transcript->utterances});
    }

    // Holds every source that is not video, including microphones without a track, so their
    // segments also count as recorded time.
    std::set<std::string> audio;
    for (const Source& source : meeting.sources) {
        if (source.kind != videoKind) {
            audio.insert(source.id);
        }
    }
    for (const Segment& segment : meeting.segments) {
        if (!audio.contains(segment.sourceID)) {
            continue;
        }
        // The sum is tested as well as the start: a NaN duration or an overflow shows up in `end`,
        // and a zero or negative duration fails the last comparison.
        const double end = segment.start + segment.duration;
        if (std::isfinite(segment.start) && segment.start >= 0 && std::isfinite(end) && end > segment.start) {
            input.recorded.push_back({segment.start, end});
        }
    }
    return input;
}

std::string MeetingInsightsInput::revisionKey() const {
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const Track& track : tracks) {
        pairs.emplace_back(track.sourceID, track.transcriptID);
    }
    return keyOf(pairs);
}

std::string MeetingInsightsInput::revisionKey(const Meeting& meeting,
                                              const std::vector<TranscriptDocument>& transcripts) {
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const Choice& choice : choices(meeting, transcripts)) {
        pairs.emplace_back(choice.source->id, choice.transcript->id);
    }
    return keyOf(pairs);
}

} // namespace mirvak
