#pragma once

#include "Mirvak/onboarding/OnboardingConfiguration.h"
#include "MirvakCore/archive/library/setup/SetupAccess.h"
#include "MirvakCore/archive/library/setup/SetupReadiness.h"
#include "MirvakCore/archive/library/capture/TrackHealth.h"
#include "MirvakCore/detection/DetectionPreferences.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mirvak {

// The decisions of the setup window's steps, as plain functions of the
// coordinator's and the recorder's values, so that they are checked without
// a display: titles and buttons of the host, the preferences' bindings, the
// permission cards' texts, the review's summary and readiness, the test
// recording panel and the browser panel.
struct OnboardingStepRules {
    // --- The host ----------------------------------------------------------------
    static const std::vector<OnboardingStep>& steps();
    static int position(OnboardingStep step);
    static std::optional<OnboardingStep> previous(OnboardingStep step);
    static std::string title(OnboardingStep step);
    // "Get started" / "Finish for now" on review, by whether setup can finish.
    static std::string primaryTitle(OnboardingStep step, bool canFinish);
    static bool showsBack(OnboardingStep step);
    static bool showsNotNow(OnboardingStep step);
    // Every footer button, and the close button, wait while a recording
    // runs or the coordinator or the browser setup is busy.
    static bool footerEnabled(bool recording, bool busy, bool browserBusy);

    // --- Preferences -----------------------------------------------------------
    enum class MeetingPlace { native,
                              browser };
    // The configuration after a meeting-place switch: with both places off
    // the mode becomes `off` (and stays so when one is turned back on).
    static OnboardingConfiguration withMeetingPlace(OnboardingConfiguration configuration, MeetingPlace place,
                                                    bool on);
    // The configuration after a pick in "Start recording": the pick only
    // while a meeting place is on, `off` otherwise.
    static OnboardingConfiguration withMode(OnboardingConfiguration configuration, DetectionMode mode);
    // The picker's options in order: "Automatically", "Detect meetings only"
    // while a meeting place is on, then "Manually".
    static std::vector<std::pair<DetectionMode, std::string>> modeOptions(const SetupRequirements& requirements);
    static std::string modeDescription(const SetupRequirements& requirements, DetectionMode mode);
    static std::string microphoneExplanation(bool includeMicrophone);
    // "Connect System Calendar" before it is used, "Retry calendar access"
    // while a problem stands, "Refresh calendars" once connected.
    static std::string calendarButtonTitle(bool appleEnabled, bool problem);
    // The system calendar's state as Settings → Calendars shows it: none
    // while it is not used or a problem is shown instead; otherwise
    // "Connected", followed by the calendars ticked there.
    static std::optional<std::string> calendarState(bool appleEnabled, bool problem,
                                                    const std::vector<std::string>& chosenCalendars);

    // --- Permissions ---------------------------------------------------------------
    // The desktop's answer about the microphone, in the order the sound
    // server's states map to: never asked, restricted, denied, authorised.
    enum class MicrophoneStatus { notDetermined = 0,
                                  restricted = 1,
                                  denied = 2,
                                  authorized = 3 };
    struct PermissionFacts {
        SetupPermission permission = SetupPermission::screen;
        bool verified = false;
        bool authorized = false;
        bool restoring = false; // the re-check after a relaunch runs
        bool checking = false;  // a verifying access check runs
        MicrophoneStatus microphoneStatus = MicrophoneStatus::notDetermined;
    };
    // The permissions the requirements need: microphone, accessibility,
    // then screen (always last).
    static std::vector<SetupPermission> requiredPermissions(const SetupRequirements& requirements);
    static bool isVerified(SetupPermission permission, const SetupAccess& access);
    static bool isAuthorized(SetupPermission permission, const SetupAccess& access);
    static std::string cardTitle(SetupPermission permission);
    static std::string cardDetail(SetupPermission permission);
    static std::string pendingSymbol(SetupPermission permission);
    static std::string bannerName(SetupPermission permission);
    static std::string statusText(const PermissionFacts& facts);
    static std::string actionTitle(const PermissionFacts& facts);
    static std::string actionAccessibleName(const PermissionFacts& facts);
    static std::string reopenedText(SetupPermission permission);

    // --- Review ------------------------------------------------------------------------
    static std::string browserName(const std::string& key);
    static std::string sourcesText(const SetupRequirements& requirements, const std::string& browser);
    static std::string microphoneLine(bool includeMicrophone);
    static std::string modeLine(DetectionMode mode);
    // Where the recording controls are: the tray icon's menu while the
    // desktop shows it, else the window and the launcher icon's menu.
    static std::string controlsLine(bool trayIconShown);
    // The review's picture of where the controls are, beside that line:
    // with a tray, the tray icon's menu open below the top bar; without
    // one, the Mirvak window beside the launcher, its icon's menu open
    // above it. The menu's lines (symbol, text, whether it is the heading)
    // are what that menu offers; the summary line's symbol follows too.
    struct ControlsPicture {
        struct Line {
            std::string symbol;
            std::string text;
            bool heading = false;
            bool operator==(const Line&) const = default;
        };
        bool trayMenu = false;
        std::string lineSymbol;
        std::vector<Line> menu;
    };
    static ControlsPicture controlsPicture(bool trayIconShown);
    static std::string readinessTitle(bool ready);
    // What "Get started" does, or what keeps setup from finishing. Where
    // only the access meeting detection needs is missing (recording's own
    // is granted, and the test records), it names that and the choices
    // that finish setup: allow it, or turn off the meeting places that
    // need it.
    static std::string readinessMessage(const SetupReadiness& readiness, DetectionMode mode);
    // "Review Permissions": the step to go to after access was read again,
    // or nothing when every required permission now holds.
    static std::optional<OnboardingStep> reviewPermissionsTarget(const SetupRequirements& requirements,
                                                                 const SetupAccess& access);

    // --- The test recording ------------------------------------------------------
    static std::string testInstruction(bool includeMicrophone);
    struct LevelRow {
        std::string id;
        std::string name;
        // Absent: "Waiting for audio samples".
        std::optional<double> fraction;
        bool operator==(const LevelRow&) const = default;
    };
    // One row per audio track of the running recording, in its order.
    static std::vector<LevelRow> levelRows(const std::vector<TrackHealth>& health);
    // Five times the level, capped at 1.
    static double levelFraction(double audioLevel);
    static std::string windowButtonAccessibleName(const std::optional<std::string>& app,
                                                  const std::optional<std::string>& title);
    // After a test start returned: whether the chosen window went away, so
    // that the choice is cleared and the problem shown.
    struct StartOutcome {
        bool recording = false;
        bool sourcesVerified = false;
        bool coordinatorProblem = false;
        bool windowListed = false;    // the started id is among the windows
        bool choiceUnchanged = false; // the same window is still chosen
    };
    static bool windowWentAway(const StartOutcome& outcome);
    static constexpr const char* windowGoneMessage =
        "That window is no longer available. Choose another window to try again.";
    // The problem shown under the window row: the chosen window's own, else
    // why the worker refused the latest test, unless the coordinator's
    // problem says the same (the review step shows that one below).
    static std::optional<std::string> testProblem(const std::optional<std::string>& windowProblem,
                                                  const std::optional<std::string>& refusal,
                                                  const std::optional<std::string>& coordinatorProblem);

    // --- The browser connection ----------------------------------------------------
    enum class BrowserState { connected,
                              preparing,
                              waiting,
                              notConnected };
    enum class BrowserPhase { idle,
                              installing,
                              waiting,
                              connected,
                              failed };
    static BrowserState browserState(bool connected, bool busy, BrowserPhase phase);
    static std::vector<std::pair<std::string, std::string>> browserOptions(); // key, name
    static std::string connectTitle(const std::string& browser);
    static std::string preparingTitle(const std::string& browser);
    static std::string connectedDetail(const std::string& browser);
    static std::string notConnectedDetail(const std::string& browser);
    static std::string firstInstructionDetail(const std::string& browser);
    // The problem shows only while not connected.
    static bool showsProblem(BrowserState state, const std::optional<std::string>& problem);
};

} // namespace mirvak
