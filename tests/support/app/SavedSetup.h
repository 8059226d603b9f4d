#pragma once

// Puts a recorder's setup into a given state for tests above the setup:
// header only, like the scripted permission checker beside it.
#include "Mirvak/onboarding/OnboardingCoordinator.h"
#include "tests/support/qt/ProcessEvents.h"

namespace mirvak::test {

// Stands for `configuration` saved and verified at a launch: stores it in
// the coordinator, shows or hides the setup as a launch would, runs the verifying check a launch's first refresh would
// (screen sources listed when the screen is granted) and lets the
// coordinator's owner apply it. False when the check never ended.
inline bool useSavedSetup(OnboardingCoordinator& coordinator, const OnboardingConfiguration& configuration) {
    coordinator.setConfiguration(configuration);
    // On screen at launch only while setup is neither finished nor put off.
    coordinator.setIsPresented(!configuration.completed && !configuration.introductionDismissed.value_or(false));
    bool checked = false;
    coordinator.checkAccess(true, [&checked] { checked = true; });
    const bool ended = processEventsUntil([&checked] { return checked; });
    if (coordinator.changed) {
        coordinator.changed();
    }
    return ended;
}

} // namespace mirvak::test
