#pragma once

// A recorder over a temporary library whose setup coordinator asks a
// scripted permission checker instead of the desktop, so that each test
// sets what the desktop allows and watches the setup window follow.
#include "Mirvak/calendar/CalendarCoordinator.h"
#include "Mirvak/onboarding/OnboardingCoordinator.h"
#include "Mirvak/onboarding/SetupPermissionAccess.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/app/TestArtifacts.h"
#include "tests/support/qt/ProcessEvents.h"

#include <QMetaObject>
#include <QPixmap>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace mirvak::test {

// The desktop as a test scripts it. Completions are posted to the event
// loop, as the real checker's arrive.
class ScriptedPermissions : public SetupPermissionAccess {
public:
    bool screen = true;
    bool accessibility = false;
    bool grantAccessibilityOnRequest = true;
    int microphone = 3;
    std::vector<MicrophoneChoice> microphones = {{"testmic", "Test Microphone"}};
    std::optional<std::string> systemMicrophone = std::string("testmic");
    std::vector<WindowChoice> windows = {{0x400001, "Weekly sync", "Meetings App"}};
    // A listing that fails with this text instead of answering.
    std::optional<std::string> listingFailure;
    std::vector<SetupPermission> requests;

    std::optional<bool> observedScreenGrant() const override { return screen; }
    bool preflightScreenGrant() const override { return screen; }
    bool accessibilityTrusted() const override { return accessibility; }
    int microphoneStatus() const override { return microphone; }
    std::vector<MicrophoneChoice> availableMicrophones() const override { return microphones; }
    std::optional<std::string> systemMicrophoneID() const override { return systemMicrophone; }
    void refreshScreenAccess(std::function<void()> done) override { post(std::move(done)); }
    void request(SetupPermission permission, std::function<void()> done) override {
        requests.push_back(permission);
        if (permission == SetupPermission::accessibility && grantAccessibilityOnRequest) {
            accessibility = true;
        }
        post(std::move(done));
    }
    void probeScreenSources(ScreenSourceProbe::Completion completion) override {
        const std::vector<WindowChoice> listed = windows;
        const std::optional<std::string> failure = listingFailure;
        post([completion = std::move(completion), listed, failure] {
            if (failure) {
                completion(std::make_exception_ptr(std::runtime_error(*failure)));
            } else {
                completion(listed);
            }
        });
    }
    bool openSettings(SetupPermission) override { return true; }

private:
    static void post(std::function<void()> work) {
        QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
    }
};

// A system calendar whose state the test sets.
class ScriptedCalendars : public CalendarCoordinator {
public:
    bool enabled = false;
    bool isConnecting = false;
    int connects = 0;
    bool appleEnabled() const override { return enabled; }
    bool connecting() const override { return isConnecting; }
    void connectAppleCalendar() override { ++connects; }
};

class OnboardingViewsFixture : public testing::Test {
protected:
    OnboardingViewsFixture() : defaults(std::make_shared<UserDefaults>(folder.path() / "defaults.json")) {}

    static OnboardingConfiguration freshConfiguration() {
        OnboardingConfiguration configuration;
        configuration.transcription = false;
        return configuration;
    }

    RecorderStore& makeStore(OnboardingConfiguration configuration = freshConfiguration()) {
        auto coordinator = std::make_shared<OnboardingCoordinator>(
            permissions, std::move(configuration), false, [](const OnboardingConfiguration&) {},
            [this](const std::string&) { return browserConnection; });
        RecorderEnvironment environment;
        environment.defaults = defaults;
        environment.uptime = [] { return 1234.5; };
        environment.applicationSupportRoot = folder.path() / "support";
        environment.captureAccessCheck = [] { return true; };
        environment.microphoneAuthorized = [] { return true; };
        environment.makeCalendars = [this](const std::filesystem::path&) { return calendars; };
        const std::filesystem::path root = folder.path() / "Library";
        std::filesystem::create_directories(root);
        store = std::make_unique<RecorderStore>(Archive(root), environment, coordinator);
        return *store;
    }
    OnboardingCoordinator& onboarding() { return store->onboarding(); }

    // Measures the scripted desktop and verifies the screen sources.
    void verifyAccess() {
        bool done = false;
        onboarding().checkAccess(true, [&] { done = true; });
        ASSERT_TRUE(processEventsUntil([&] { return done; }));
    }
    void refreshAccess() {
        bool done = false;
        onboarding().refresh([&] { done = true; });
        ASSERT_TRUE(processEventsUntil([&] { return done; }));
    }

    static void savePicture(QWidget& widget, const std::string& name) {
        widget.ensurePolished();
        // Pending layouts first, as a shown window would have them.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        const QPixmap picture = widget.grab();
        ASSERT_FALSE(picture.isNull());
        ASSERT_TRUE(picture.save(QString::fromStdString(testArtifact(name).string()), "PNG"));
    }

    TemporaryFolder folder;
    std::shared_ptr<UserDefaults> defaults;
    std::shared_ptr<ScriptedPermissions> permissions = std::make_shared<ScriptedPermissions>();
    std::shared_ptr<ScriptedCalendars> calendars = std::make_shared<ScriptedCalendars>();
    std::optional<BrowserConnection> browserConnection;
    std::unique_ptr<RecorderStore> store;
};

} // namespace mirvak::test
