#pragma once

#include "Mirvak/onboarding/OnboardingConfiguration.h"

#include <optional>
#include <string>
#include <vector>

namespace mirvak {

class OnboardingCoordinator;

// What the permission walkthrough shows for the permission it calls
// current, as plain functions of the setup coordinator's values, so that
// every state is checked without a display. The walkthrough keeps no state:
// it reads these afresh at every change of the coordinator.
struct PermissionWalkthroughRules {
    // The values one render reads.
    struct Facts {
        SetupPermission permission = SetupPermission::screen; // the current one
        std::vector<SetupPermission> required;
        bool verified = false;
        bool granted = false;
        bool allVerified = false;
        bool busy = false;
        bool checking = false;
        bool requesting = false;
        bool recording = false;
        bool guideOpenedSettings = false;
        // 0 not determined, 1 restricted, 2 denied, 3 authorised.
        int microphoneStatus = 0;
        // The microphone texts speak of the desktop's input (the setup
        // includes the microphone and does not name a device).
        bool followsSystemInput = true;
        std::optional<std::string> problem;
        // The request button's title for the current permission.
        std::string actionTitle;
        // The microphones listed under an authorised microphone.
        std::vector<std::string> microphones;
        bool operator==(const Facts&) const = default;
    };
    static Facts of(const OnboardingCoordinator& coordinator, bool recording);

    // The guided permission; else the first required one not verified;
    // else the screen.
    static SetupPermission currentPermission(const OnboardingCoordinator& coordinator);

    enum class State {
        verified,           // S1
        screenGranted,      // S2: windows not verified yet
        microphoneGranted,  // S3: the chosen input is missing
        microphoneNotAsked, // S4
        notGranted,         // S5
    };
    static State state(const Facts& facts);

    enum class Action { continueGuide,
                        useApplicationAudioOnly,
                        checkAgain,
                        request };
    struct Button {
        std::string title;
        Action action = Action::request;
        bool prominent = true;
        bool enabled = true;
        bool operator==(const Button&) const = default;
    };
    static Button button(const Facts& facts);

    static bool needsMicrophoneRequest(const Facts& facts);
    // "Permission 2 of 3".
    static std::string positionText(const Facts& facts);
    // The input list of an authorised microphone.
    static bool showsInputList(const Facts& facts);
    // Absent: no waiting line.
    static std::optional<std::string> waitingText(const Facts& facts);
    static bool showsProblemLine(const Facts& facts);
    static bool showsRecovery(const Facts& facts);
    // The two disclosures about a missing or already enabled entry.
    static bool showsDisclosures(const Facts& facts);
    static bool relaunchEnabled(const Facts& facts);

    // --- Texts -----------------------------------------------------------------
    static std::string symbol(SetupPermission permission);
    static std::string paneTitle(SetupPermission permission);
    static std::string description(SetupPermission permission);
    // The state block's label (S1 to S3) and text (S1 to S3, S5).
    static std::string stateLabel(const Facts& facts);
    static std::string stateText(const Facts& facts);
    // Where the permission is switched on (S5).
    static std::string settingsPath(SetupPermission permission);
    // S5's closing line for the microphone: the restricted warning or the
    // note on why the list cannot take a dragged icon.
    static std::string microphoneTail(const Facts& facts);
    static std::string inputListNote(const Facts& facts);
    // S4's two numbered steps.
    struct Instruction {
        std::string title;
        std::string detail;
    };
    static std::vector<Instruction> microphoneInstructions(const Facts& facts);

    static constexpr const char* stepDescription =
        "Turn on Mirvak in the app list. This guide advances automatically when access is verified.";
    static constexpr const char* notListedTitle = "Mirvak isn\u2019t listed?";
    static constexpr const char* enabledTitle = "Mirvak is already enabled?";
    static constexpr const char* notListedText =
        "Drag this app icon into the permission list, then turn on Mirvak. You can also click + in the "
        "desktop\u2019s settings and select this app.";
    static constexpr const char* enabledText =
        "An enabled switch may belong to a different build of Mirvak. Check again first. If access still fails, "
        "use Show Mirvak in the File Manager to identify this copy, remove the old Mirvak entry from this "
        "permission list, and add this copy again. Your recordings and setup are kept.";
    static constexpr const char* recoveryNote = "Your setup progress is saved.";
};

} // namespace mirvak
