#include "MirvakCore/analytics/MeetingInsightsInput.h"

#include <cmath>
#include <map>
#include <set>

namespace mirvak {

namespace {

constexpr const char* microphoneKind = "microphone";
constexpr const char* videoKind = "video";

MeetingInsightsInput::Track trackOf(const Source& source, MeetingInsights::Role role,
                                    const TranscriptDocument& transcript) {
    return {source.id, role, transcript.id, speechLanguageOfCode(transcript.language), transcript.utterances};
}

} // namespace

MeetingInsightsInput MeetingInsightsInput::of(const Meeting& meeting,
                                              const std::vector<TranscriptDocument>& transcripts) {
    std::map<std::string, const TranscriptDocument*> latest;
    for (const TranscriptDocument& transcript : transcripts) {
        if (transcript.meetingID == meeting.id()) {
            latest[transcript.sourceID] = &transcript;
        }
    }

    MeetingInsightsInput input;
    std::vector<std::string> candidates;
    if (meeting.primaryMic) {
        candidates.push_back(*meeting.primaryMic);
    }
    for (const Source& source : meeting.sources) {
        if (source.kind == microphoneKind) {
            candidates.push_back(source.id);
        }
    }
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
            input.tracks.push_back(trackOf(*microphone, MeetingInsights::Role::you, *transcript->second));
            break;
        }
    }
    for (const Source& source : meeting.sources) {
        if (source.kind == microphoneKind || source.kind == videoKind) {
            continue;
        }
        if (const auto transcript = latest.find(source.id); transcript != latest.end()) {
            input.tracks.push_back(trackOf(source, MeetingInsights::Role::others, *transcript->second));
        }
    }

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
        const double end = segment.start + segment.duration;
        if (std::isfinite(segment.start) && segment.start >= 0 && std::isfinite(end) && end > segment.start) {
            input.recorded.push_back({segment.start, end});
        }
    }
    return input;
}

std::string MeetingInsightsInput::revisionKey() const {
    std::string key;
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        if (i > 0) {
            key += ",";
        }
        key += tracks[i].sourceID + "=" + tracks[i].transcriptID;
    }
    return key;
}

} // namespace mirvak
