#include "Mirvak/platform/DesktopSettings.h"

#include "MirvakCore/platform/ChildProcess.h"

#include <cstdlib>
#include <exception>
#include <system_error>

#include <unistd.h>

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

std::optional<std::filesystem::path> DesktopSettings::onPath(std::string_view name) {
    const char* variable = std::getenv("PATH");
    std::string_view path = variable != nullptr ? variable : "";
    while (!path.empty()) {
        const auto colon = path.find(':');
        const std::string_view entry = path.substr(0, colon);
        path = colon == std::string_view::npos ? std::string_view() : path.substr(colon + 1);
        // A relative entry would depend on whatever folder we run in.
        if (entry.empty() || entry.front() != '/') {
            continue;
        }
        const std::filesystem::path candidate = std::filesystem::path(entry) / name;
        std::error_code error;
        if (std::filesystem::is_regular_file(candidate, error) && ::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return std::nullopt;
}

std::optional<DesktopSettings::Command> DesktopSettings::command(Panel panel) {
    if (auto gnome = onPath("gnome-control-center")) {
        return Command{std::move(*gnome), std::string(gnomePanel(panel))};
    }
    if (auto plasma = onPath("systemsettings")) {
        return Command{std::move(*plasma), std::string(plasmaModule(panel))};
    }
    return std::nullopt;
}

std::optional<std::string> DesktopSettings::windowClass() {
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
