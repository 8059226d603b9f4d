#pragma once

// A recorder over a temporary library whose setup coordinator asks a
// scripted permission checker instead of the desktop, so that each test
// sets what the desktop allows and watches the setup window follow.
#include "Mirvak/calendar/EvolutionCalendarSource.h"
#include "Mirvak/calendar/CalendarCoordinator.h"
#include "Mirvak/onboarding/OnboardingCoordinator.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "tests/support/FakeBrowsers.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/app/ScriptedSetupPermissions.h"
#include "tests/support/app/TestArtifacts.h"
#include "tests/support/qt/ProcessEvents.h"
#include "tests/support/app/InertCalendarAccounts.h"

#include <QPixmap>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace mirvak::test {

// A system calendar whose state the test sets.
class ScriptedCalendars : public CalendarCoordinator {
public:
    explicit ScriptedCalendars(const std::filesystem::path& defaultsFile)
        : CalendarCoordinator({}, std::make_shared<UserDefaults>(defaultsFile),
                              std::make_shared<EvolutionCalendarSource>(), test::withInertAccounts()) {}
    bool enabled = false;
    bool isConnecting = false;
    int connects = 0;
    bool appleEnabled() const override { return enabled; }
    bool connecting() const override { return isConnecting; }
    void enableAppleCalendar() override { ++connects; }
};

class OnboardingViewsFixture : public testing::Test {
protected:
    // Every supported browser is installed, whatever this machine has.
    FakeBrowsers browsers{FakeBrowsers::all()};
    // A desktop that offers the screen, a test microphone as its default
    // input and one meeting window; accessibility is off until the user's
    // request turns it on.
    OnboardingViewsFixture() : defaults(std::make_shared<UserDefaults>(folder.path() / "defaults.json")) {
        permissions->accessibility = false;
        permissions->windows = {{0x400001, "Weekly sync", "Meetings App"}};
        permissions->desktop = [this] {
            DesktopAccess desktop;
            desktop.screenCapture = screen;
            desktop.soundServer = true;
            desktop.microphones = microphones;
            desktop.defaultMicrophoneID = defaultMicrophone;
            return desktop;
        };
        permissions->onRequest = [this](SetupPermission permission) {
            if (permission == SetupPermission::accessibility) {
                permissions->accessibility = true;
            }
        };
    }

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
        if (adjustEnvironment) {
            adjustEnvironment(environment);
        }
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
    std::shared_ptr<ScriptedSetupPermissions> permissions = std::make_shared<ScriptedSetupPermissions>();
    bool screen = true;
    std::vector<MicrophoneDevice> microphones = {{"testmic", "Test Microphone"}};
    std::optional<std::string> defaultMicrophone = std::string("testmic");
    std::shared_ptr<ScriptedCalendars> calendars =
        std::make_shared<ScriptedCalendars>(folder.path() / "calendar-defaults.json");
    std::optional<BrowserConnection> browserConnection;
    // Changes the recorder's surroundings before it is made.
    std::function<void(RecorderEnvironment&)> adjustEnvironment;
    std::unique_ptr<RecorderStore> store;
};

} // namespace mirvak::test
