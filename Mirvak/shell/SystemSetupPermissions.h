#pragma once

#include "Mirvak/onboarding/MicrophoneChoice.h"
#include "Mirvak/onboarding/OnboardingConfiguration.h"
#include "Mirvak/onboarding/ScreenPermissionCheck.h"
#include "Mirvak/onboarding/ScreenSourceProbe.h"
#include "Mirvak/platform/DesktopAccess.h"

#include <QDBusConnection>
#include <QObject>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirvak {

// The desktop-facing side of the setup's permissions: whether windows can
// be captured (asked of a fresh child of the application), whether the
// accessibility bus is on, the microphones the sound server offers, the
// switches a "Grant" button can flip, and the proof that windows can be
// listed (ScreenSourceProbe).
//
// Nothing here shows a system prompt: this desktop has none. Screen and
// microphone requests only measure again; the accessibility request turns
// the desktop's accessibility switch on (`org.a11y.Status.IsEnabled`), the
// same switch the desktop's settings flip.
//
// Lives on the GUI thread. Completions run there, queued, and only while
// this object exists. The child check runs on a thread of its own, so the
// GUI keeps serving events while it waits (at most two seconds).
class SystemSetupPermissions : public QObject {
    Q_OBJECT

public:
    struct Options {
        // The application's own executable; empty: check in this process.
        std::filesystem::path executable;
        // Bound of the child check.
        std::chrono::milliseconds childBound = std::chrono::seconds(2);
        // The in-process screen check; DesktopAccess::screenCaptureAvailable
        // by default.
        std::function<bool()> inProcessScreenCheck;
        // Lists the windows for screenSources(); the X server's client
        // windows by default.
        ScreenSourceProbe::Lister lister;
        std::chrono::milliseconds sourcesTimeout = std::chrono::seconds(8);
        // Measures the sound server; DesktopAccess::probe by default.
        std::function<DesktopAccess()> soundServer;
    };

    // `sessionBus` carries the accessibility bus's launcher (`org.a11y.Bus`).
    SystemSetupPermissions(QDBusConnection sessionBus, Options options, QObject* parent = nullptr);
    ~SystemSetupPermissions() override;

    // The raw value a permission is stored under, and back; any other text
    // (another letter case included) is no permission.
    static std::string_view rawValue(SetupPermission permission);
    static std::optional<SetupPermission> fromRawValue(std::string_view raw);

    // The grant found by the last refreshScreenGrant(); none before.
    const std::optional<bool>& observedScreenGrant() const { return observedScreenGrant_; }
    // Asks the child (when the executable is known) and stores the answer:
    // granted and denied stand, unknown falls back to the in-process check.
    // `done` runs on the GUI thread afterwards.
    void refreshScreenGrant(std::function<void()> done = {});
    // The in-process check alone.
    bool inProcessScreenGrant() const;

    // The windows offered for recording; fails with the probe's messages.
    void screenSources(ScreenSourceProbe::Completion completion);
    bool sourcesPending() const { return probe_.pendingSystemRequest(); }

    // The accessibility bus answers (`org.a11y.Bus.GetAddress`) and
    // `org.a11y.Status.IsEnabled` is true. Blocks for at most one second
    // per call on a bus that does not answer.
    bool accessibilityTrusted() const;
    // The sound server answers.
    bool microphoneAuthorized() const;
    // One entry per microphone the sound server offers, in its order.
    std::vector<MicrophoneChoice> microphones() const;
    // The server's default source when it is a microphone (not a monitor).
    std::optional<std::string> systemMicrophoneID() const;

    // Screen: measures the grant again. Microphone: nothing to ask; the
    // caller reads the state again. Accessibility: sets IsEnabled to true
    // (a bus that refuses or is absent leaves it off). `done` runs on the
    // GUI thread when the request has ended.
    void request(SetupPermission permission, std::function<void()> done = {});

private:
    void later(std::function<void()> work);

    QDBusConnection bus_;
    Options options_;
    ScreenSourceProbe probe_;
    std::optional<bool> observedScreenGrant_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace mirvak
