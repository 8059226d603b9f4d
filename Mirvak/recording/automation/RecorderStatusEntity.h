#pragma once

#include "Mirvak/recording/automation/RecorderAutomationSnapshot.h"

#include <string>
#include <string_view>

namespace mirvak {

// The recorder as scripts see it: one entity, "recorder", taken as a
// snapshot when asked for and never updated afterwards.
struct RecorderStatusEntity {
    static constexpr std::string_view identifier = "recorder";
    static constexpr std::string_view typeDisplayName = "Recorder Status";
    static constexpr std::string_view image = "record.circle";

    RecorderAutomationState state = RecorderAutomationState::idle;
    double elapsedSeconds = 0;
    std::string title;

    static RecorderStatusEntity make(const RecorderAutomationSnapshot& snapshot) {
        return {snapshot.state, snapshot.elapsedSeconds, snapshot.title};
    }

    // "Idle", "Recording" or "Paused".
    std::string displayTitle() const;
    // The elapsed seconds truncated toward zero, then " seconds".
    std::string displaySubtitle() const;
    // The elapsed seconds, clamped as the automation reports them, as a
    // whole number truncated toward zero.
    long long wholeSeconds() const;

    bool operator==(const RecorderStatusEntity&) const = default;
};

} // namespace mirvak
