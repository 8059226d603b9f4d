#pragma once

#include <string>

namespace mirvak {

class RecorderStore;

// The tray icon's status and what follows from it: its title and its
// freedesktop icon name.
enum class MenuBarStatus { idle, possibleCall, starting, recording, degraded, pausing, stopping, paused };

struct MenuBarStatusFacts {
    // The status of the recorder now (no possible-call source yet: a
    // recorder that is not recording is idle).
    static MenuBarStatus of(const RecorderStore& store);
    static MenuBarStatus of(bool paused, bool recording, bool workerRunning, const std::string& phase,
                            bool stopRequested, bool workerError);
    // "Mirvak", "Mirvak · Recording", …
    static std::string title(MenuBarStatus status);
    static std::string iconName(MenuBarStatus status);
};

} // namespace mirvak
