/*
 * Checks how the recording setup is read from and written to the JSON record "onboarding.v1" in a
 * real defaults file. The tests plant text under that key or under the keys of other settings,
 * call load and compare the fields that come back. With no record, or one that cannot be read,
 * load builds a fresh configuration from the detection preferences, the primary microphone and the
 * installed browsers. The stored-record cases use that fallback as their signal: the browser name
 * tells whether the record or the fresh configuration was used. The fixture fakes the installed
 * browsers, so results do not depend on the machine.
 */
#include "Mirvak/onboarding/OnboardingConfiguration.h"

#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/SystemLog.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "tests/support/FakeBrowsers.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <ostream>

#include <unistd.h>

#include <nlohmann/json.hpp>

namespace mirvak {
namespace {

// The folder has to come before the defaults, whose file path is built from it. With the full set
// of browsers faked, a fresh configuration names chrome, which the tests below rely on.
class OnboardingConfigurationLoad : public testing::Test {
protected:
    test::FakeBrowsers browsers{test::FakeBrowsers::all()};
    test::TemporaryFolder folder;
    UserDefaults defaults{folder.path() / "defaults.json"};
};

// A new setup names a browser the computer has: Chromium where it is the
// only one, Chrome (the first supported) where every one is.
TEST_F(OnboardingConfigurationLoad, AFreshConfigurationNamesAnInstalledBrowser) {
    // The set faked last is the one load sees: with chromium alone it picks chromium, and once the
    // empty set is in place it falls back to chrome.
    const test::FakeBrowsers onlyChromium({"chromium"}, true);
    EXPECT_EQ(OnboardingConfiguration::load(defaults).browser, "chromium");
    const test::FakeBrowsers none({}, true);
    EXPECT_EQ(OnboardingConfiguration::load(defaults).browser, "chrome");
}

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

    // No setup record exists here, so load derives the fields: monitor becomes the mode, and the
    // disabled browser detection turns off the browser meetings requirement.
    defaults.setData("detection.preferences",
                     R"({"mode":"monitor","enabledProviders":["meet"],"graceSeconds":90,"globalHotkey":true,
                         "nativeDetection":true,"browserDetection":false})");
    defaults.setString("capture.primaryMic", "mic-7");
    fresh = OnboardingConfiguration::load(defaults);
    EXPECT_EQ(fresh.mode, DetectionMode::monitor);
    EXPECT_FALSE(fresh.requirements.browserMeetings);
    EXPECT_EQ(fresh.microphoneID, "mic-7");
    // The capture setting supplies a device but says nothing about how it was chosen, so the mode
    // stays unset instead of being inferred from the device.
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

    // Unset optional fields are left out of the JSON rather than written as null or a default.
    // Otherwise a choice not yet made would come back as one that was.
    OnboardingConfiguration sparse;
    OnboardingConfiguration::save(sparse, defaults);
    const nlohmann::json stored = json::parse(*defaults.data("onboarding.v1"));
    EXPECT_FALSE(stored.contains("applicationAudio"));
    EXPECT_FALSE(stored.contains("wizardStep"));
    EXPECT_EQ(OnboardingConfiguration::load(defaults), sparse);
}

// A stored record and what it reads as: readable (its browser "edge" is
// kept) with its step, or a refusal (the fresh configuration, whose browser
// is "chrome", is used instead).
struct RecordCase {
    const char* name;
    const char* changedMember; // JSON member replacing the valid record's
    std::optional<OnboardingStep> step;
    bool readable;
    // Googletest finds this by its name and prints the case name on a failure instead of the raw
    // bytes of the struct.
    friend void PrintTo(const RecordCase& value, std::ostream* out) { *out << value.name; }
};

class StoredOnboardingRecord : public OnboardingConfigurationLoad, public testing::WithParamInterface<RecordCase> {};

TEST_P(StoredOnboardingRecord, ReadsWhatItNeedsStrictly) {
    const RecordCase& c = GetParam();
    nlohmann::json record = R"({"requirements":{"nativeMeetings":true,"browserMeetings":true,
        "includeMicrophone":true},"browser":"edge","mode":"off","completed":false,"requestedScreen":false,
        "requestedAccessibility":false})"_json;
    // Merging replaces whole top-level members: {"requirements": true} puts a boolean in place of
    // the object, while "{}" leaves the valid record as it is.
    record.update(nlohmann::json::parse(c.changedMember));
    // A merge cannot take a member out, so the text "<remove>" marks one for deletion. Erasing
    // returns the iterator after the removed member, hence the loop advances only when nothing was
    // erased; advancing in both cases would skip a member.
    for (auto it = record.begin(); it != record.end();) {
        it = it.value().is_string() && it.value() == "<remove>" ? record.erase(it) : std::next(it);
    }
    defaults.setData("onboarding.v1", record.dump());
    const OnboardingConfiguration loaded = OnboardingConfiguration::load(defaults);
    // The record says edge and a fresh configuration says chrome, so this one field tells
    // acceptance from refusal. The step is compared for accepted records only.
    EXPECT_EQ(loaded.browser, c.readable ? "edge" : "chrome");
    if (c.readable) {
        EXPECT_EQ(loaded.wizardStep, c.step);
    }
}

// The rows separate a value of the right type but unknown meaning, which is dropped, from a wrong
// type or a missing required member, which refuses the record. Older step names are translated:
// "screen" reads as permissions and "browser" as review. The case names become test names, so they
// must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Cases, StoredOnboardingRecord,
    testing::Values(RecordCase{"plain", "{}", std::nullopt, true},
                    RecordCase{"nullOptional", R"({"introductionDismissed": null})", std::nullopt, true},
                    RecordCase{"olderStepName", R"({"wizardStep": "screen"})", OnboardingStep::permissions, true},
                    RecordCase{"browserStepName", R"({"wizardStep": "browser"})", OnboardingStep::review, true},
                    // Values a later version may write read as absent.
                    RecordCase{"unknownStep", R"({"wizardStep": "finale"})", std::nullopt, true},
                    RecordCase{"unknownMicrophoneMode", R"({"microphoneMode": "loudest"})", std::nullopt, true},
                    RecordCase{"unknownGuide", R"({"permissionGuideToResume": "camera"})", std::nullopt, true},
                    RecordCase{"unknownMode", R"({"mode": "eager"})", std::nullopt, true},
                    // What the record needs still fails it.
                    RecordCase{"stepOfAnotherType", R"({"wizardStep": 2})", std::nullopt, false},
                    RecordCase{"missingMode", R"({"mode": "<remove>"})", std::nullopt, false},
                    RecordCase{"missingCompleted", R"({"completed": "<remove>"})", std::nullopt, false},
                    RecordCase{"requirementsOfAnotherType", R"({"requirements": true})", std::nullopt, false}),
    [](const testing::TestParamInfo<RecordCase>& info) { return std::string(info.param.name); });

TEST_F(OnboardingConfigurationLoad, ACompletedSetupWithAValueOfANewerVersionStaysCompleted) {
    defaults.setData("onboarding.v1", R"({"requirements":{"nativeMeetings":false,"browserMeetings":false,
        "includeMicrophone":true},"browser":"chrome","mode":"eager","completed":true,"requestedScreen":true,
        "requestedAccessibility":false,"microphoneMode":"bluetooth","microphoneID":"headset"})");
    // The detection mode a fresh setup would take stands in for the unknown one.
    defaults.setData("detection.preferences",
                     R"({"mode":"monitor","enabledProviders":["meet"],"graceSeconds":90,"globalHotkey":true,
                         "nativeDetection":true,"browserDetection":true})");
    // Two values are unknown here, "eager" and "bluetooth". The optional microphone mode becomes
    // unset, while the mode, which needs a value, comes from the detection preferences. Neither
    // may cost the user the completed flag or the chosen device.
    const OnboardingConfiguration loaded = OnboardingConfiguration::load(defaults);
    EXPECT_TRUE(loaded.completed);
    EXPECT_EQ(loaded.microphoneMode, std::nullopt);
    EXPECT_EQ(loaded.microphoneID, "headset");
    EXPECT_EQ(loaded.mode, DetectionMode::monitor);
    EXPECT_FALSE(loaded.requirements.nativeMeetings);
}

TEST_F(OnboardingConfigurationLoad, AnUnreadableRecordIsLoggedWithItsReasonAndLeftInPlace) {
    const std::string unreadable = R"({"browser":"edge"})";
    defaults.setData("onboarding.v1", unreadable);
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    // The log writes into the pipe while nobody reads it, which works because the message is far
    // smaller than the pipe's buffer.
    const OnboardingConfiguration loaded = OnboardingConfiguration::load(defaults, SystemLog("Onboarding", ends[1]));
    ::close(ends[1]);
    // The write end is closed by now, so if nothing was logged the read returns 0 instead of
    // blocking the test.
    char buffer[4096];
    const ssize_t length = ::read(ends[0], buffer, sizeof buffer);
    ::close(ends[0]);
    // A failed read gives -1, which must not be converted to a size; it becomes an empty text and
    // the search below then fails normally.
    const std::string logged(buffer, length > 0 ? static_cast<std::size_t>(length) : 0);
    EXPECT_NE(logged.find("The saved recording setup could not be read, so setup starts afresh: "), std::string::npos)
        << logged;
    EXPECT_NE(logged.find("requirements"), std::string::npos) << "the reason names the missing member: " << logged;
    EXPECT_EQ(loaded.browser, "chrome");
    EXPECT_EQ(defaults.data("onboarding.v1"), unreadable);
}

// The requirement has three states. An empty optional does not equal one holding false, so "not
// decided" and "decided against" survive a comparison as different configurations.
TEST(OnboardingConfiguration, AnAbsentAndAFalseScreenRequirementDiffer) {
    OnboardingConfiguration absent;
    OnboardingConfiguration off;
    off.requirements.includeScreenCapture = false;
    EXPECT_NE(absent, off);
}

} // namespace
} // namespace mirvak
