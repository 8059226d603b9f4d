#include "MirvakCore/search/SilenceSkipPlanner.h"

#include "MirvakCore/archive/library/manifest/Meeting.h"
#include "MirvakCore/archive/transcripts/TranscriptDocument.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace mirvak::SilenceSkipPlanner {
namespace {

// The newest transcript of each source of the meeting; between equal
// creation times the later one in the list wins.
std::map<std::string, const TranscriptDocument*> newestPerSource(const Meeting& meeting,
                                                                 const std::vector<TranscriptDocument>& transcripts) {
    std::map<std::string, const TranscriptDocument*> kept;
    for (const auto& transcript : transcripts) {
        if (transcript.meetingID != meeting.id()) {
            continue;
        }
        auto [it, inserted] = kept.try_emplace(transcript.sourceID, &transcript);
        if (!inserted && !(it->second->createdAt > transcript.createdAt)) {
            it->second = &transcript;
        }
    }
    return kept;
}

bool countsAsAudio(const Source& source, const std::optional<std::string>& microphoneID) {
    if (source.kind == "video") {
        return false;
    }
    if (source.kind == "microphone") {
        return microphoneID && *microphoneID == source.id;
    }
    return true;
}

double usableDuration(double duration) {
    return std::isfinite(duration) && duration > 0 ? duration : 0;
}

} // namespace

SilenceSkipPlan plan(const Meeting& meeting, const std::vector<TranscriptDocument>& transcripts,
                     const std::optional<std::string>& microphoneID, const Configuration& configuration) {
    const auto kept = newestPerSource(meeting, transcripts);

    std::vector<SilenceSkipInterval> speech;
    for (const auto& [sourceID, transcript] : kept) {
        for (const auto& utterance : transcript->utterances) {
            if (std::isfinite(utterance.start) && std::isfinite(utterance.end) && utterance.start < utterance.end) {
                speech.push_back({utterance.start, utterance.end});
            }
        }
    }

    std::vector<std::string> untranscribed;
    for (const auto& source : meeting.sources) {
        if (!countsAsAudio(source, microphoneID) || kept.count(source.id) != 0) {
            continue;
        }
        bool listed = false;
        for (const auto& segment : meeting.segments) {
            if (segment.sourceID != source.id || !std::isfinite(segment.start) || !std::isfinite(segment.duration) ||
                !(segment.duration > 0)) {
                continue;
            }
            if (!listed) {
                untranscribed.push_back(source.id);
                listed = true;
            }
            speech.push_back({segment.start, segment.start + segment.duration});
        }
    }

    const double duration = usableDuration(meeting.duration());
    if (kept.empty()) {
        return SilenceSkipPlan{{}, duration, std::move(untranscribed), false};
    }
    SilenceSkipPlan result = plan(speech, meeting.duration(), configuration);
    result.untranscribedSourceIDs = std::move(untranscribed);
    result.hasTranscript = true;
    return result;
}

SilenceSkipPlan plan(const std::vector<SilenceSkipInterval>& speech, double duration, const Configuration& configuration) {
    if (!std::isfinite(duration) || !(duration > 0)) {
        return SilenceSkipPlan{{}, 0, {}, true};
    }
    // NaN fails every comparison below, so each test is written to send it
    // to the fallback.
    const double padding = configuration.padding >= 0 ? configuration.padding : 0;
    const double minimumSkip = configuration.minimumSkip > 0.001 ? configuration.minimumSkip : 0.001;
    const double minimumSilence = configuration.minimumSilence > 0 ? configuration.minimumSilence : 0;

    std::vector<SilenceSkipInterval> cleaned;
    cleaned.reserve(speech.size());
    for (const auto& interval : speech) {
        if (!std::isfinite(interval.start) || !std::isfinite(interval.end)) {
            continue;
        }
        const double start = std::max(interval.start, 0.0);
        const double end = std::min(interval.end, duration);
        if (start < end) {
            cleaned.push_back({start, end});
        }
    }
    const auto merged = SilenceSkipInterval::merged(std::move(cleaned));

    std::vector<SilenceSkipInterval> silent;
    if (merged.empty()) {
        if (minimumSilence <= duration && minimumSkip <= duration) {
            silent.push_back({0, duration});
        }
        return SilenceSkipPlan{std::move(silent), duration, {}, true};
    }

    double cursor = 0;
    for (const auto& interval : merged) {
        if (interval.start - cursor >= minimumSilence) {
            const double a = cursor > 0 ? cursor + padding : 0;
            const double b = interval.start < duration ? interval.start - padding : duration;
            if (b - a >= minimumSkip) {
                silent.push_back({a, b});
            }
        }
        cursor = std::max(cursor, interval.end);
    }
    if (duration - cursor >= minimumSilence) {
        const double a = cursor > 0 ? cursor + padding : 0;
        if (duration - a >= minimumSkip) {
            silent.push_back({a, duration});
        }
    }
    return SilenceSkipPlan{std::move(silent), duration, {}, true};
}

} // namespace mirvak::SilenceSkipPlanner
