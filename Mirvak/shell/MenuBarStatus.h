#pragma once

#include <string>

namespace mirvak {

class RecorderStore;

// The tray icon's status and what follows from it: its title and its
// freedesktop icon name.
enum class MenuBarStatus { idle, possibleCall, starting, recording, degraded, pausing, stopping, paused };

struct MenuBarStatusFacts {
    // The status of the recorder now; a recorder that is not recording
    // while detection suggests a call shows the possible call.
    static MenuBarStatus of(const RecorderStore& store);
    // An idle status becomes the possible call's when one is suggested.
    static MenuBarStatus withPossibleCall(MenuBarStatus status, bool possibleCall);
    static MenuBarStatus of(bool paused, bool recording, bool workerRunning, const std::string& phase,
                            bool stopRequested, bool workerError);
    // "Mirvak", "Mirvak · Recording", …
    static std::string title(MenuBarStatus status);
    static std::string iconName(MenuBarStatus status);
};

} // namespace mirvak
