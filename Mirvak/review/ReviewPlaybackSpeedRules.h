#pragma once

#include "MirvakCore/search/SilenceSkipPlan.h"

#include <optional>
#include <string>
#include <vector>

namespace mirvak {

// The decisions of the review's speed and silence row, as plain functions
// so they are tested without a display.
namespace ReviewPlaybackSpeedRules {

inline constexpr const char* speedKey = "playbackSpeed.rate";
inline constexpr const char* skipsSilenceKey = "playbackSpeed.skipsSilence";
inline constexpr const char* speedToolTip = "Playback speed. Faster: Ctrl+Alt+Period. Slower: Ctrl+Alt+Comma.";

// What the silence plan is computed from: equal keys need no new plan.
struct PlanKey {
    std::string meetingID;
    std::vector<std::string> transcriptIDs; // in the review's order
    std::string microphone;                 // empty for no microphone track
    friend bool operator==(const PlanKey&, const PlanKey&) = default;
};

// Seconds as "1h 2m 5s"-like text of the user's locale: rounded to whole
// seconds (halves away from zero, never below 0), hours, minutes and
// seconds in narrow units, zero units left out.
std::string durationText(double seconds);

// The "Skip silence" checkbox's tooltip.
std::string skipSilenceHelp(const SilenceSkipPlan& plan);

// Skipping works now: the plan has a transcript and no repeat range (nor
// speaker-only playback) is on.
bool canSkipSilence(const SilenceSkipPlan& plan, bool repeating);

// The line beside the controls: the time saved (with a tooltip comparing
// the listening time with the recording's), the note that skipping needs
// a transcript, or nothing.
struct TimeLine {
    std::string text;
    std::string toolTip;
    bool needsTranscript = false;
    friend bool operator==(const TimeLine&, const TimeLine&) = default;
};
std::optional<TimeLine> timeLine(const SilenceSkipPlan& plan, double speed, bool skipping, bool isPlanning);

} // namespace ReviewPlaybackSpeedRules

} // namespace mirvak
