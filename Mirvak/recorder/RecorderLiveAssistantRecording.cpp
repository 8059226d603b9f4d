/*
 * Answers the live assistant's questions by forwarding each one to the recorder store at the
 * moment of the call and keeping no copy of its own, so that a store already destroyed reads as no
 * meeting, no recording and an empty transcript.
 */
#include "Mirvak/recorder/RecorderLiveAssistantRecording.h"

#include "Mirvak/recorder/RecorderStore.h"

namespace mirvak {

RecorderLiveAssistantRecording::RecorderLiveAssistantRecording(RecorderStore& store) : store_(&store) {}

std::optional<LiveAssistantRecording::Meeting> RecorderLiveAssistantRecording::activeMeeting() const {
    if (!store_) {
        return std::nullopt;
    }
    const std::optional<ArchiveEntry> entry = store_->activeEntry();
    if (!entry) {
        return std::nullopt;
    }
    // Id and directory come from one entry, so the pair cannot describe two different meetings.
    return Meeting{entry->meeting.id(), entry->directory};
}

std::optional<std::filesystem::path> RecorderLiveAssistantRecording::activeDirectory() const {
    return store_ ? store_->activeDirectory() : std::nullopt;
}

bool RecorderLiveAssistantRecording::isRecording() const {
    return store_ && store_->isRecording();
}

bool RecorderLiveAssistantRecording::isPaused() const {
    return store_ && store_->isPaused();
}

// Tells nullopt, where no options are known, from false, where the options leave transcription
// off.
std::optional<bool> RecorderLiveAssistantRecording::transcribesLive() const {
    if (!store_ || !store_->activeRecordingOptions()) {
        return std::nullopt;
    }
    return store_->activeRecordingOptions()->transcription;
}

std::vector<LiveTranscriptUpdate> RecorderLiveAssistantRecording::liveTranscript() const {
    return store_ ? store_->liveTranscript().rows : std::vector<LiveTranscriptUpdate>();
}

std::string RecorderLiveAssistantRecording::liveTranscriptStatus() const {
    return store_ ? store_->liveTranscriptStatus() : std::string();
}

} // namespace mirvak
