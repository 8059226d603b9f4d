/*
 * Finds a settings application on PATH and starts it with the name of one panel. `command` makes
 * the choice afresh at each call, and both `windowClass` and `open` go through it, so they agree
 * on the program as long as PATH and what is installed stay the same.
 */
#include "Mirvak/platform/DesktopSettings.h"

#include "MirvakCore/platform/ChildProcess.h"
#include "MirvakCore/platform/ExecutableOnPath.h"

#include <exception>

namespace mirvak {
namespace {

std::string_view gnomePanel(DesktopSettings::Panel panel) {
    switch (panel) {
    case DesktopSettings::Panel::sound:
        return "sound";
    case DesktopSettings::Panel::accessibility:
        return "universal-access";
    case DesktopSettings::Panel::notifications:
        return "notifications";
    }
    // Only a value outside the enumerators gets here. The switch has no default, so a compiler can
    // warn when a new panel is left out.
    return "sound";
}

std::string_view plasmaModule(DesktopSettings::Panel panel) {
    switch (panel) {
    case DesktopSettings::Panel::sound:
        return "kcm_pulseaudio";
    case DesktopSettings::Panel::accessibility:
        return "kcm_access";
    case DesktopSettings::Panel::notifications:
        return "kcm_notifications";
    }
    return "kcm_pulseaudio";
}

} // namespace

std::optional<DesktopSettings::Command> DesktopSettings::command(Panel panel) {
    // With both programs on PATH this one wins, whichever desktop is running.
    if (auto gnome = executableOnPath("gnome-control-center")) {
        return Command{std::move(*gnome), std::string(gnomePanel(panel))};
    }
    if (auto plasma = executableOnPath("systemsettings")) {
        return Command{std::move(*plasma), std::string(plasmaModule(panel))};
    }
    return std::nullopt;
}

std::optional<std::string> DesktopSettings::windowClass() {
    // Any panel would do: the choice of program does not depend on it.
    const std::optional<Command> found = command(Panel::sound);
    if (!found) {
        return std::nullopt;
    }
    return found->program.filename() == "gnome-control-center" ? "Gnome-control-center" : "systemsettings";
}

bool DesktopSettings::open(Panel panel) {
    const std::optional<Command> found = command(panel);
    if (!found) {
        return false;
    }
    ChildProcess::Options options;
    options.executable = found->program;
    options.arguments = {found->argument};
    try {
        ChildProcess::startDetached(std::move(options));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace mirvak
