#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirvak {

// Opens one panel of the desktop's own settings application: GNOME's
// control center when it is on PATH, else Plasma's system settings.
//
// The program is started detached, without a shell, and outlives this
// process; "opened" means only that it started (neither program reports
// whether the panel exists). Nothing here blocks beyond the start itself.
class DesktopSettings {
public:
    enum class Panel { sound,
                       accessibility,
                       notifications };

    // The program and its one argument for `panel` on this PATH, or none
    // when neither settings application is installed.
    struct Command {
        std::filesystem::path program;
        std::string argument;

        bool operator==(const Command&) const = default;
    };
    static std::optional<Command> command(Panel panel);

    // The window class (WM_CLASS) of the settings application command()
    // starts, so that a guide can find its window; none without one.
    static std::optional<std::string> windowClass();

    // Starts the command; false when there is none or it could not start.
    static bool open(Panel panel);
};

} // namespace mirvak
