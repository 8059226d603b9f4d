// The permission rules every permission screen reads from the setup
// coordinator: which permissions the setup needs and in which order, when
// one counts as granted and when as verified, the title of its request
// button and the desktop settings panel that switches it on.
#include "Mirvak/onboarding/OnboardingCoordinator.h"
#include "Mirvak/onboarding/SystemSetupPermissions.h"
#include "tests/support/app/ScriptedSetupPermissions.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace mirvak {
namespace {

using Permissions = std::vector<SetupPermission>;

class PermissionRules : public testing::Test {
protected:
    std::unique_ptr<OnboardingCoordinator> make(OnboardingConfiguration configuration) {
        configuration.transcription = false;
        auto coordinator = std::make_unique<OnboardingCoordinator>(
            permissions, std::move(configuration), false, [](const OnboardingConfiguration&) {},
            [](const std::string&) -> std::optional<BrowserConnection> { return std::nullopt; });
        coordinator->updateAccess();
        return coordinator;
    }

    DesktopAccess desktop;
    std::shared_ptr<test::ScriptedSetupPermissions> permissions = [this] {
        auto scripted = std::make_shared<test::ScriptedSetupPermissions>();
        scripted->desktop = [this] { return desktop; };
        return scripted;
    }();
};

TEST_F(PermissionRules, TheRequiredPermissionsFollowTheSetupWithTheScreenLast) {
    struct Case {
        std::string name;
        bool microphone;
        bool native;
        bool browser;
        std::optional<bool> screen;
        Permissions expected;
    };
    const std::vector<Case> cases{
        {"everything", true, true, false, true, {SetupPermission::microphone, SetupPermission::accessibility, SetupPermission::screen}},
        {"the screen by default", false, false, false, std::nullopt, {SetupPermission::screen}},
        {"microphone without detection", true, false, false, std::nullopt, {SetupPermission::microphone, SetupPermission::screen}},
        {"browser meetings need accessibility", false, false, true, true, {SetupPermission::accessibility, SetupPermission::screen}},
        {"the screen left out explicitly", true, true, true, false, {SetupPermission::microphone, SetupPermission::accessibility}},
        {"nothing at all", false, false, false, false, {}},
    };
    for (const Case& c : cases) {
        OnboardingConfiguration configuration;
        configuration.requirements.includeMicrophone = c.microphone;
        configuration.requirements.nativeMeetings = c.native;
        configuration.requirements.browserMeetings = c.browser;
        configuration.requirements.includeScreenCapture = c.screen;
        EXPECT_EQ(make(configuration)->requiredPermissions(), c.expected) << c.name;
    }
}

TEST_F(PermissionRules, GrantedIsTheDesktopsAnswerAndVerifiedAlsoNeedsWindowsAndTheChosenInput) {
    struct Case {
        std::string name;
        bool screen;
        bool windowsListed;
        bool soundServer;
        bool inputConnected;
        bool accessibility;
        // granted, verified: screen, microphone, accessibility
        std::vector<bool> granted;
        std::vector<bool> verified;
    };
    const std::vector<Case> cases{
        {"nothing allowed", false, false, false, false, false, {false, false, false}, {false, false, false}},
        {"screen granted, windows not verified", true, false, true, true, true, {true, true, true}, {false, true, true}},
        {"microphone granted, its input unplugged", true, true, true, false, false, {true, true, false}, {true, false, false}},
        {"everything", true, true, true, true, true, {true, true, true}, {true, true, true}},
    };
    const Permissions all{SetupPermission::screen, SetupPermission::microphone, SetupPermission::accessibility};
    for (const Case& c : cases) {
        desktop = DesktopAccess{};
        desktop.screenCapture = c.screen;
        desktop.soundServer = c.soundServer;
        if (c.inputConnected) {
            desktop.microphones = {{"mic-a", "Desk"}};
            desktop.defaultMicrophoneID = "mic-a";
        }
        permissions->accessibility = c.accessibility;
        permissions->windows = {{7, "Weekly sync", "zoom"}};
        permissions->listingFailure = c.windowsListed ? std::nullopt : std::optional<std::string>("no windows");
        OnboardingConfiguration configuration;
        configuration.requirements.includeMicrophone = true;
        auto coordinator = make(configuration);
        bool done = false;
        coordinator->checkAccess(true, [&done] { done = true; });
        ASSERT_TRUE(done) << c.name;
        for (std::size_t index = 0; index < all.size(); ++index) {
            EXPECT_EQ(coordinator->isAuthorized(all[index]), c.granted[index]) << c.name << " " << index;
            EXPECT_EQ(coordinator->isVerified(all[index]), c.verified[index]) << c.name << " " << index;
        }
    }
}

TEST_F(PermissionRules, TheRequestButtonOpensTheSettingsOnceThePermissionWasAskedFor) {
    struct Case {
        SetupPermission permission;
        bool requestedScreen;
        bool requestedAccessibility;
        int microphoneStatus;
        std::string expected;
    };
    const std::vector<Case> cases{
        {SetupPermission::screen, true, false, 0, "Open Settings"},
        {SetupPermission::screen, false, true, 3, "Continue to screen permission"},
        {SetupPermission::microphone, false, false, 0, "Continue to microphone request"},
        {SetupPermission::microphone, false, false, 1, "Open Settings"},
        {SetupPermission::microphone, false, false, 2, "Open Settings"},
        {SetupPermission::microphone, true, true, 3, "Open Settings"},
        {SetupPermission::accessibility, false, true, 0, "Open Settings"},
        {SetupPermission::accessibility, true, false, 3, "Continue to Accessibility"},
    };
    for (const Case& c : cases) {
        permissions->microphoneAnswer = c.microphoneStatus;
        OnboardingConfiguration configuration;
        configuration.requestedScreen = c.requestedScreen;
        configuration.requestedAccessibility = c.requestedAccessibility;
        EXPECT_EQ(make(configuration)->actionTitle(c.permission), c.expected)
            << static_cast<int>(c.permission) << " status " << c.microphoneStatus;
    }
}

TEST(PermissionSettingsPanels, EachPermissionOpensItsOwnPanelAndTheScreenNone) {
    EXPECT_EQ(SystemSetupPermissions::settingsPanel(SetupPermission::microphone), DesktopSettings::Panel::sound);
    EXPECT_EQ(SystemSetupPermissions::settingsPanel(SetupPermission::accessibility),
              DesktopSettings::Panel::accessibility);
    EXPECT_EQ(SystemSetupPermissions::settingsPanel(SetupPermission::screen), std::nullopt);
}

} // namespace
} // namespace mirvak
