#pragma once

#include <chrono>
#include <filesystem>

namespace mirvak {

enum class ScreenPermissionAnswer { denied, granted, unknown };

// Asks a fresh child of the application (`<executable>
// --check-screen-permission`) whether windows can be captured: exit 0 is
// granted, 1 denied; anything else, a launch failure, a signal or no
// answer within `bound` (the child is then killed and reaped) is unknown.
// A fresh process sees the display as a new recording would, unaffected by
// anything this process holds open. Blocks the caller for at most `bound`.
ScreenPermissionAnswer checkScreenPermissionInChild(const std::filesystem::path& executable,
                                                    std::chrono::milliseconds bound = std::chrono::seconds(2));

} // namespace mirvak
