#pragma once

#include "Mirvak/recording/automation/AutomationCancellation.h"
#include "Mirvak/recording/automation/RecorderAutomationSnapshot.h"
#include "Mirvak/recording/automation/RecordingMicrophoneEntity.h"
#include "Mirvak/recording/automation/RecordingWindowEntity.h"

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace mirvak {

// What everything outside the recording screens may ask of the recorder.
// The application's `RecordingAutomation` answers in its own process; a
// script's process reaches it over the session bus through
// `RecordingAutomationProxy`. Every call answers later, once, on the GUI
// thread: with a failure (its description is the sentence to show) or
// with the result.
class RecordingAutomationActions {
public:
    using Done = std::function<void(std::exception_ptr)>;
    template <class T>
    using Answer = std::function<void(T, std::exception_ptr)>;

    virtual ~RecordingAutomationActions() = default;

    virtual void status(AutomationCancellation cancellation, Answer<RecorderAutomationSnapshot> answer) = 0;
    virtual void start(std::optional<std::string> title, std::optional<std::string> microphone,
                       std::optional<std::string> window, AutomationCancellation cancellation, Done done) = 0;
    virtual void pause(AutomationCancellation cancellation, Done done) = 0;
    virtual void resume(AutomationCancellation cancellation, Done done) = 0;
    virtual void stop(AutomationCancellation cancellation, Done done) = 0;
    virtual void markMoment(AutomationCancellation cancellation, Done done) = 0;
    virtual void microphones(AutomationCancellation cancellation,
                             Answer<std::vector<RecordingMicrophoneEntity>> answer) = 0;
    virtual void windows(AutomationCancellation cancellation, Answer<std::vector<RecordingWindowEntity>> answer) = 0;
};

} // namespace mirvak
