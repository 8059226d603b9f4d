#pragma once

#include <string_view>

namespace mirvak {

// What the widget's buttons ask the application's recording automation to
// do. None takes parameters; the outcome reaches the widget only through
// the next snapshot the application publishes.
enum class RecorderWidgetIntent {
    startRecording,
    pauseRecording,
    resumeRecording,
    stopRecording,
};

// The method of the application's recording automation on the session bus
// ("StartRecording", "PauseRecording", "ResumeRecording", "StopRecording").
std::string_view automationMethod(RecorderWidgetIntent intent);

} // namespace mirvak
