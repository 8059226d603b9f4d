#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace mirvak {

// What the recording indicator says about the recording in progress.
enum class RecordingIndicatorStatus { recording, degraded, pausing, stopping, paused, stopped, savedWithWarnings, failed };

std::string_view toString(RecordingIndicatorStatus status);
// "Recording", "Recording with an issue", "Pausing…", …
std::string_view title(RecordingIndicatorStatus status);
// Recording or recording with an issue.
bool isLive(RecordingIndicatorStatus status);
// Stopped, saved with warnings or failed.
bool isFinal(RecordingIndicatorStatus status);

// One notice of the recording indicator.
struct RecordingIndicatorNotice {
    RecordingIndicatorStatus status = RecordingIndicatorStatus::recording;
    std::string meetingTitle;
    std::optional<std::string> message;

    bool operator==(const RecordingIndicatorNotice&) const = default;
};

} // namespace mirvak
