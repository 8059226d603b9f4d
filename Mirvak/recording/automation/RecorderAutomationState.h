#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirvak {

// What the recorder is doing, as scripts and the widget see it.
enum class RecorderAutomationState { idle,
                                     recording,
                                     paused };

// "idle", "recording", "paused".
std::string_view rawValue(RecorderAutomationState state);
// "Idle", "Recording", "Paused".
std::string_view displayTitle(RecorderAutomationState state);
// Exact, case-sensitive; any other text gives nothing.
std::optional<RecorderAutomationState> recorderAutomationState(std::string_view raw);
// Every case, in declaration order.
const std::vector<RecorderAutomationState>& allRecorderAutomationStates();

// The type's display name, "Recorder State".
inline constexpr std::string_view recorderAutomationStateTypeName = "Recorder State";

} // namespace mirvak
