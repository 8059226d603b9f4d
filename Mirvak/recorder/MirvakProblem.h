#pragma once

#include "Mirvak/onboarding/OnboardingConfiguration.h"
#include "MirvakCore/platform/Uuid.h"

#include <optional>
#include <string>
#include <utility>

namespace mirvak {

// The application-wide problem shown as an alert. Every problem has a new
// id, so a problem made again is shown again; two problems are equal only
// when all four fields are.
struct MirvakProblem {
    // The one recovery action: open the desktop's settings for a
    // permission.
    struct Recovery {
        SetupPermission openSettings = SetupPermission::screen;
        bool operator==(const Recovery&) const = default;
    };

    Uuid id = Uuid::random();
    std::string title;
    std::string message;
    std::optional<Recovery> recovery;

    static MirvakProblem make(std::string title, std::string message, std::optional<Recovery> recovery = {}) {
        return {Uuid::random(), std::move(title), std::move(message), recovery};
    }

    bool operator==(const MirvakProblem&) const = default;
};

} // namespace mirvak
