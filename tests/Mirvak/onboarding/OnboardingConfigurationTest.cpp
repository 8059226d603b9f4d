#include "Mirvak/onboarding/OnboardingConfiguration.h"

#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <ostream>

#include <nlohmann/json.hpp>

namespace mirvak {
namespace {

class OnboardingConfigurationLoad : public testing::Test {
protected:
    test::TemporaryFolder folder;
    UserDefaults defaults{folder.path() / "defaults.json"};
};

TEST_F(OnboardingConfigurationLoad, AFreshConfigurationFollowsTheOtherSettings) {
    OnboardingConfiguration fresh = OnboardingConfiguration::load(defaults);
    EXPECT_TRUE(fresh.requirements.nativeMeetings);
    EXPECT_TRUE(fresh.requirements.browserMeetings);
    EXPECT_TRUE(fresh.requirements.includeMicrophone);
    EXPECT_EQ(fresh.requirements.includeScreenCapture, std::nullopt);
    EXPECT_EQ(fresh.browser, "chrome");
    EXPECT_EQ(fresh.mode, DetectionMode::automatic);
    EXPECT_FALSE(fresh.completed);
    EXPECT_EQ(fresh.microphoneID, std::nullopt);

    defaults.setData("detection.preferences",
                     R"({"mode":"monitor","enabledProviders":["meet"],"graceSeconds":90,"globalHotkey":true,
                         "nativeDetection":true,"browserDetection":false})");
    defaults.setString("capture.primaryMic", "mic-7");
    fresh = OnboardingConfiguration::load(defaults);
    EXPECT_EQ(fresh.mode, DetectionMode::monitor);
    EXPECT_FALSE(fresh.requirements.browserMeetings);
    EXPECT_EQ(fresh.microphoneID, "mic-7");
    EXPECT_EQ(fresh.microphoneMode, std::nullopt);

    // Preferences that do not decode are the defaults: detection off.
    defaults.setData("detection.preferences", R"({"mode":"monitor"})");
    defaults.setString("capture.primaryMic", "");
    fresh = OnboardingConfiguration::load(defaults);
    EXPECT_EQ(fresh.mode, DetectionMode::off);
    EXPECT_EQ(fresh.microphoneID, std::nullopt);
}

TEST_F(OnboardingConfigurationLoad, SavingAndLoadingKeepsEveryField) {
    OnboardingConfiguration configuration;
    configuration.requirements.includeScreenCapture = false;
    configuration.applicationAudio = false;
    configuration.transcription = true;
    configuration.browser = "brave";
    configuration.microphoneID = "mic-2";
    configuration.microphoneMode = MicrophoneMode::selectedDevice;
    configuration.mode = DetectionMode::monitor;
    configuration.completed = true;
    configuration.introductionDismissed = true;
    configuration.requestedScreen = true;
    configuration.wizardStep = OnboardingStep::review;
    configuration.permissionGuideToResume = SetupPermission::microphone;
    OnboardingConfiguration::save(configuration, defaults);
    EXPECT_EQ(OnboardingConfiguration::load(defaults), configuration);

    OnboardingConfiguration sparse;
    OnboardingConfiguration::save(sparse, defaults);
    const nlohmann::json stored = json::parse(*defaults.data("onboarding.v1"));
    EXPECT_FALSE(stored.contains("applicationAudio"));
    EXPECT_FALSE(stored.contains("wizardStep"));
    EXPECT_EQ(OnboardingConfiguration::load(defaults), sparse);
}

// A stored record and what it reads as: a step name, or a refusal (the
// fresh configuration, whose browser is "chrome", is used instead).
struct RecordCase {
    const char* name;
    const char* changedMember; // JSON member replacing the valid record's
    std::optional<OnboardingStep> step;
    bool readable;
    friend void PrintTo(const RecordCase& value, std::ostream* out) { *out << value.name; }
};

class StoredOnboardingRecord : public OnboardingConfigurationLoad, public testing::WithParamInterface<RecordCase> {};

TEST_P(StoredOnboardingRecord, ReadsStrictly) {
    const RecordCase& c = GetParam();
    nlohmann::json record = R"({"requirements":{"nativeMeetings":true,"browserMeetings":true,
        "includeMicrophone":true},"browser":"edge","mode":"off","completed":false,"requestedScreen":false,
        "requestedAccessibility":false})"_json;
    record.update(nlohmann::json::parse(c.changedMember));
    for (auto it = record.begin(); it != record.end();) {
        it = it.value().is_string() && it.value() == "<remove>" ? record.erase(it) : std::next(it);
    }
    defaults.setData("onboarding.v1", record.dump());
    const OnboardingConfiguration loaded = OnboardingConfiguration::load(defaults);
    EXPECT_EQ(loaded.browser, c.readable ? "edge" : "chrome");
    if (c.readable) {
        EXPECT_EQ(loaded.wizardStep, c.step);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StoredOnboardingRecord,
    testing::Values(RecordCase{"plain", "{}", std::nullopt, true},
                    RecordCase{"nullOptional", R"({"introductionDismissed": null})", std::nullopt, true},
                    RecordCase{"olderStepName", R"({"wizardStep": "screen"})", OnboardingStep::permissions, true},
                    RecordCase{"browserStepName", R"({"wizardStep": "browser"})", OnboardingStep::review, true},
                    RecordCase{"unknownStep", R"({"wizardStep": "finale"})", std::nullopt, false},
                    RecordCase{"unknownMicrophoneMode", R"({"microphoneMode": "loudest"})", std::nullopt, false},
                    RecordCase{"missingMode", R"({"mode": "<remove>"})", std::nullopt, false}),
    [](const testing::TestParamInfo<RecordCase>& info) { return std::string(info.param.name); });

TEST(OnboardingConfiguration, AnAbsentAndAFalseScreenRequirementDiffer) {
    OnboardingConfiguration absent;
    OnboardingConfiguration off;
    off.requirements.includeScreenCapture = false;
    EXPECT_NE(absent, off);
}

} // namespace
} // namespace mirvak
