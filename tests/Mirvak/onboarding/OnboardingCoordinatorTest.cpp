#include "Mirvak/onboarding/OnboardingCoordinator.h"

#include <gtest/gtest.h>

#include <ostream>

namespace mirvak {
namespace {

DesktopAccess desktop(bool screen, bool soundServer, bool microphones) {
    DesktopAccess access;
    access.screenCapture = screen;
    access.soundServer = soundServer;
    if (microphones) {
        access.microphones = {{"mic-a", "Desk"}, {"mic-b", "Headset"}};
        access.defaultMicrophoneID = "mic-a";
    }
    return access;
}

RecordingOptions everything() { return {true, true, true, true}; }

// The status message, first match wins. Columns: name, desktop, setup
// completed, microphone mode, microphone required, detection required,
// message.
struct StatusCase {
    const char* name;
    DesktopAccess access;
    bool completed;
    std::optional<MicrophoneMode> mode;
    bool microphone;
    std::string message;
    friend void PrintTo(const StatusCase& value, std::ostream* out) { *out << value.name; }
};

class OnboardingStatus : public testing::TestWithParam<StatusCase> {};

TEST_P(OnboardingStatus, NamesWhatSetupStillNeeds) {
    const StatusCase& c = GetParam();
    OnboardingConfiguration configuration;
    configuration.completed = c.completed;
    configuration.microphoneMode = c.mode;
    configuration.microphoneID = "mic-b";
    configuration.requirements.includeMicrophone = c.microphone;
    OnboardingCoordinator coordinator(configuration, {}, [&] { return c.access; });
    EXPECT_EQ(coordinator.statusMessage(), c.message);
}

INSTANTIATE_TEST_SUITE_P(
    Order, OnboardingStatus,
    testing::Values(
        StatusCase{"screen", desktop(false, true, true), true, std::nullopt, true,
                   "Screen & System Audio Recording access must be verified."},
        StatusCase{"microphonePermission", desktop(true, false, true), true, std::nullopt, true,
                   "Microphone permission is required to record your voice."},
        StatusCase{"selectedDeviceGone", desktop(true, true, false), true, MicrophoneMode::selectedDevice, true,
                   "Reconnect your selected microphone, choose another input, or choose No Microphone."},
        StatusCase{"noDefaultInput", desktop(true, true, false), true, std::nullopt, true,
                   "Choose an available microphone or No Microphone."},
        StatusCase{"verified", desktop(true, true, true), true, MicrophoneMode::selectedDevice, true,
                   "Recording setup verified."},
        StatusCase{"notFinished", desktop(true, false, false), false, std::nullopt, false,
                   "Access verified. Finish setup to enable recording."}),
    [](const testing::TestParamInfo<StatusCase>& info) { return std::string(info.param.name); });

TEST(OnboardingCoordinator, TheSelectedMicrophoneFollowsTheMode) {
    OnboardingConfiguration configuration;
    OnboardingCoordinator coordinator(configuration, {}, [] { return desktop(true, true, true); });
    ASSERT_EQ(coordinator.selectedMicrophone().size(), 1u);
    EXPECT_EQ(coordinator.selectedMicrophone()[0].id, "mic-a"); // the system default
    EXPECT_EQ(coordinator.microphoneSelection(), MicrophoneSelection::systemDefault());

    std::vector<OnboardingConfiguration> persisted;
    int changes = 0;
    OnboardingCoordinator chosen(configuration, [&](const OnboardingConfiguration& c) { persisted.push_back(c); },
                                 [] { return desktop(true, true, true); });
    chosen.changed = [&] { ++changes; };
    chosen.selectMicrophone(MicrophoneSelection::device("mic-b"));
    EXPECT_EQ(chosen.selectedMicrophone()[0].id, "mic-b");
    EXPECT_EQ(chosen.microphoneSelection(), MicrophoneSelection::device("mic-b"));
    chosen.selectMicrophone(MicrophoneSelection::off());
    EXPECT_EQ(chosen.microphoneSelection(), MicrophoneSelection::off());
    EXPECT_EQ(chosen.configuration().microphoneID, "mic-b"); // off keeps the device
    ASSERT_EQ(persisted.size(), 2u);
    EXPECT_FALSE(persisted[1].requirements.includeMicrophone);
    EXPECT_EQ(changes, 2);
}

// Lenient and strict readiness. Columns: name, desktop, setup presented,
// microphone ids of a running recording, lenient and strict answers.
struct AllowCase {
    const char* name;
    DesktopAccess access;
    bool presented;
    std::optional<std::set<std::string>> microphoneIDs;
    bool lenient;
    bool strict;
    friend void PrintTo(const AllowCase& value, std::ostream* out) { *out << value.name; }
};

class AllowsRecording : public testing::TestWithParam<AllowCase> {};

TEST_P(AllowsRecording, AnswersEachForm) {
    const AllowCase& c = GetParam();
    OnboardingConfiguration configuration;
    configuration.completed = true;
    OnboardingCoordinator coordinator(configuration, {}, [&] { return c.access; });
    if (c.presented) {
        coordinator.present();
    }
    EXPECT_EQ(coordinator.allowsRecording(false, c.microphoneIDs, everything()), c.lenient);
    EXPECT_EQ(coordinator.allowsRecording(true, c.microphoneIDs, everything()), c.strict);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AllowsRecording,
    testing::Values(AllowCase{"ready", desktop(true, true, true), false, std::nullopt, true, true},
                    AllowCase{"setupOnScreen", desktop(true, true, true), true, std::nullopt, true, false},
                    AllowCase{"noScreen", desktop(false, true, true), false, std::nullopt, false, false},
                    AllowCase{"noMicrophoneConnected", desktop(true, true, false), false, std::nullopt, false, false},
                    AllowCase{"runningRecordingsMicrophones", desktop(true, true, false), false,
                              std::set<std::string>{"mic-x"}, true, true},
                    AllowCase{"runningRecordingWithoutMicrophone", desktop(true, true, false), false,
                              std::set<std::string>{}, true, true}),
    [](const testing::TestParamInfo<AllowCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace mirvak
