#pragma once

#include "MirvakCore/archive/catalog/ProcessingJob.h"
#include "MirvakCore/archive/library/manifest/Meeting.h"
#include "MirvakCore/archive/transcripts/TranscriptDocument.h"

#include <optional>
#include <string>
#include <vector>

namespace mirvak::test {

// Sources of a typical meeting: the window, its application's audio and two
// microphones.
inline Source videoSource() { return {"meeting_view", "Meeting window", "video"}; }
inline Source appAudio() { return {"application_audio", "Meeting audio", "audio"}; }
inline Source mic(const std::string& id) { return {id, "Microphone " + id, "microphone"}; }

// A committed segment of `sourceID` with a plausible file, size and digest.
inline Segment segmentOf(const std::string& sourceID, double start, double duration, std::string id = {}) {
    static int counter = 0;
    ++counter;
    Segment segment;
    segment.id = id.empty() ? "seg-" + std::to_string(counter) : std::move(id);
    segment.sourceID = sourceID;
    segment.file = segment.id + ".mov";
    segment.start = start;
    segment.duration = duration;
    segment.bytes = 1000;
    segment.sha256 = std::string(64, 'a');
    return segment;
}

// A finished meeting of the window, its audio and microphones "mic-a" and
// "mic-b", with one segment of the window and of the application's audio.
inline Meeting finishedMeeting(std::optional<RecordingOptions> options = std::nullopt) {
    Meeting meeting("Weekly sync", 0, {videoSource(), appAudio(), mic("mic-a"), mic("mic-b")});
    meeting.state = SessionState::finalized;
    meeting.recordingOptions = options;
    meeting.segments = {segmentOf("meeting_view", 0, 30), segmentOf("application_audio", 0, 30)};
    return meeting;
}

inline RecordingOptions optionsWithTranscription(bool transcription) {
    RecordingOptions options;
    options.video = true;
    options.applicationAudio = true;
    options.transcription = transcription;
    return options;
}

inline ProcessingJob jobOf(const std::string& meetingID, ProcessingKind kind, ProcessingJobState state,
                           const std::string& id) {
    ProcessingJob job;
    job.id = id;
    job.request.kind = kind;
    job.request.meetingID = meetingID;
    job.state = state;
    return job;
}

inline TranscriptDocument transcriptOf(const std::string& meetingID, bool withUtterance) {
    std::vector<TranscriptUtterance> utterances;
    if (withUtterance) {
        utterances.push_back(TranscriptUtterance{"u1", 0, 1, "Hello", std::nullopt, std::nullopt});
    }
    return TranscriptDocument("rev-" + meetingID, meetingID, "application_audio", "model", "en", utterances);
}

} // namespace mirvak::test
