#pragma once

#include "Mirvak/assistant/LiveAssistantRecording.h"

#include <QPointer>

namespace mirvak {

class RecorderStore;

// The live assistant's view of the recorder store. Holds the store weakly:
// once it is gone, nothing records.
class RecorderLiveAssistantRecording : public LiveAssistantRecording {
public:
    explicit RecorderLiveAssistantRecording(RecorderStore& store);

    std::optional<Meeting> activeMeeting() const override;
    std::optional<std::filesystem::path> activeDirectory() const override;
    bool isRecording() const override;
    bool isPaused() const override;
    std::optional<bool> transcribesLive() const override;
    std::vector<LiveTranscriptUpdate> liveTranscript() const override;
    std::string liveTranscriptStatus() const override;

private:
    QPointer<RecorderStore> store_;
};

} // namespace mirvak
