#pragma once

#include <filesystem>

namespace mirvak {

// How hot the machine runs, in the four steps background work throttles
// by. Read from the kernel's thermal zones: a zone at or above its
// "critical" trip point makes the machine critical, at or above "hot"
// serious, at or above "passive" (where the kernel starts to throttle)
// fair. A machine without thermal zones is nominal.
enum class ThermalState { nominal, fair, serious, critical };

ThermalState currentThermalState(const std::filesystem::path& zones = "/sys/class/thermal");

// Serious or critical: heavy optional work should wait.
inline bool isHot(ThermalState state) {
    return state == ThermalState::serious || state == ThermalState::critical;
}

} // namespace mirvak
