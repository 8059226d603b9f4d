#pragma once

#include "Mirvak/onboarding/SetupPermissionAccess.h"
#include "Mirvak/onboarding/ScreenPermissionCheck.h"
#include "Mirvak/platform/DesktopAccess.h"
#include "Mirvak/platform/DesktopSettings.h"

#include <QDBusConnection>
#include <QObject>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirvak {

// The desktop's answers to the setup's permission questions:
// - screen: an X display (or XWayland) with Composite, asked of a fresh
//   child of the application (`--check-screen-permission`, two seconds at
//   most) and in this process when the child gives no answer;
// - accessibility: AccessibilityBusStatus (the accessibility bus's
//   launcher answers and `org.a11y.Status.IsEnabled` is true), measured on
//   a thread of its own;
// - microphone: authorised (3) when the sound server answers, denied (2)
//   otherwise; the server's non-monitor sources are the microphones;
// - the proof that windows can be listed (ScreenSourceProbe).
//
// Nothing here shows a system prompt: this desktop has none. The screen
// and microphone requests only measure again; the accessibility request
// turns the desktop's accessibility switch on, the same switch its
// settings flip. The screen has no settings panel.
//
// Lives on the GUI thread and never blocks it: the child check, the
// in-process display check and the sound server run on threads of their
// own, the bus calls are asynchronous with a one-second bound. Completions
// run on the GUI thread, queued, and only while this object exists.
class SystemSetupPermissions : public QObject, public SetupPermissionAccess {
    Q_OBJECT

public:
    struct Options {
        // The application's own executable; empty: check in this process.
        std::filesystem::path executable;
        // Bound of the child check.
        std::chrono::milliseconds childBound = std::chrono::seconds(2);
        // The in-process screen check; DesktopAccess::screenCaptureAvailable
        // by default. Runs off the GUI thread.
        std::function<bool()> inProcessScreenCheck;
        // Lists the windows for the screen-source probe; the X server's
        // client windows by default.
        ScreenSourceProbe::Lister lister;
        std::chrono::milliseconds sourcesTimeout = std::chrono::seconds(8);
        // Measures the sound server; DesktopAccess::probeSoundServer by
        // default. Runs off the GUI thread.
        std::function<DesktopAccess()> soundServer;
        // Opens a settings panel; DesktopSettings::open by default.
        std::function<bool(DesktopSettings::Panel)> openPanel;
        // Measures the accessibility switch; AccessibilityBusStatus over
        // this process's session bus by default (a checker on another bus
        // names it here). Runs off the GUI thread.
        std::function<bool()> accessibility;
    };

    // `sessionBus` carries the accessibility bus's launcher (`org.a11y.Bus`).
    SystemSetupPermissions(QDBusConnection sessionBus, Options options, QObject* parent = nullptr);
    // The application's standard checker: the session bus and this
    // process's own executable for the child check.
    static std::shared_ptr<SystemSetupPermissions> standard();
    ~SystemSetupPermissions() override;

    // The raw value a permission is stored under, and back; any other text
    // (another letter case included) is no permission.
    static std::string_view rawValue(SetupPermission permission);
    static std::optional<SetupPermission> fromRawValue(std::string_view raw);

    std::optional<bool> observedScreenGrant() const override { return observedScreenGrant_; }
    bool preflightScreenGrant() const override { return inProcessScreenGrant_; }
    bool accessibilityTrusted() const override { return accessibilityTrusted_; }
    int microphoneStatus() const override { return sound_.soundServer ? 3 : 2; }
    std::vector<MicrophoneChoice> availableMicrophones() const override;
    std::optional<std::string> systemMicrophoneID() const override { return sound_.defaultMicrophoneID; }
    std::optional<std::string> startFailure() const override;

    // Measures the screen grant, the accessibility switch and the sound
    // server at once; `done` runs when all three have answered.
    void refreshScreenAccess(std::function<void()> done) override;
    // Screen: measures again. Microphone: reads the sound server again.
    // Accessibility: sets IsEnabled to true (a bus that refuses or is
    // absent leaves it off), then reads it again.
    void request(SetupPermission permission, std::function<void()> done) override;
    void probeScreenSources(ScreenSourceProbe::Completion completion) override;
    bool sourcesPending() const { return probe_.pendingSystemRequest(); }
    // The desktop's settings panel of a permission: the sound panel for the
    // microphone, the accessibility panel for accessibility; none for the
    // screen, whose capture depends on the kind of session.
    static std::optional<DesktopSettings::Panel> settingsPanel(SetupPermission permission);
    // Opens settingsPanel(); false for the screen.
    bool openSettings(SetupPermission permission) override;

private:
    struct Join;
    // Runs `work` on a thread of its own, then on the GUI thread and while
    // this object exists `then` with its result and `done`. Where no
    // thread can be made, `failure` takes the reason and only `done` runs
    // (later, on the GUI thread); a measurement made clears it.
    template <class T>
    void offThread(std::optional<std::string> SystemSetupPermissions::*failure, std::function<T()> work,
                   std::function<void(T)> then, std::function<void()> done);
    void refreshScreenGrant(std::function<void()> done);
    void refreshAccessibility(std::function<void()> done);
    void refreshSoundServer(std::function<void()> done);

    QDBusConnection bus_;
    Options options_;
    ScreenSourceProbe probe_;
    std::optional<bool> observedScreenGrant_;
    bool inProcessScreenGrant_ = false;
    bool accessibilityTrusted_ = false;
    DesktopAccess sound_;
    // Per measurement, why its last run could not be made.
    std::optional<std::string> screenGrantFailure_;
    std::optional<std::string> accessibilityFailure_;
    std::optional<std::string> soundServerFailure_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace mirvak
