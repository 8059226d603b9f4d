/*
 * Checks which recording actions the setup allows. A SetupReadiness combines three things: whether
 * setup was completed, what the user wants (SetupRequirements) and what the system grants
 * (SetupAccess). Its answers build on each other, from being able to capture, through finishing
 * setup, to recording by hand or automatically. The last test covers how the requirements are
 * stored, where an absent screen setting has a meaning of its own.
 */
#include "MirvakCore/archive/library/setup/SetupReadiness.h"
#include "MirvakCore/platform/Json.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace mirvak {
namespace {

// Five of the six facts are plain positional flags, so their order matters: screen permission,
// windows verified, accessibility, microphone permission, chosen microphone present. The browser
// connection defaults to false because few rows need it.
SetupAccess access(bool screen, bool verified, bool accessibility, bool microphone, bool available,
                   bool browser = false) {
    return SetupAccess(screen, verified, accessibility, microphone, available, browser);
}

// The screen setting has three states: true, false and absent, and absent counts as true.
SetupRequirements requirements(bool native, bool browser, bool microphone, std::optional<bool> screen) {
    SetupRequirements result;
    result.nativeMeetings = native;
    result.browserMeetings = browser;
    result.includeMicrophone = microphone;
    result.includeScreenCapture = screen;
    return result;
}

// The readiness is built from completed, requirements and access, in that order; the four flags
// are the expected answers.
struct ReadinessCase {
    std::string name;
    SetupReadiness readiness;
    bool captureReady;
    bool canFinish;
    bool canRecordManually;
    bool canRecordAutomatically;
};

TEST(SetupReadiness, Rules) {
    const SetupRequirements defaults;
    // Capture needs both screen facts unless the screen is not required, and both microphone facts
    // unless the microphone is not wanted. Finishing also needs accessibility as soon as native or
    // browser meetings are to be detected. Recording by hand needs completed setup and capture;
    // automatic recording needs accessibility for detection as well. So with browser meetings only
    // and no accessibility, capture and manual recording are allowed but finishing and automatic
    // recording are not, even with the browser connected.
    const std::vector<ReadinessCase> cases = {
        {"defaults, nothing allowed", {true, defaults, access(false, false, false, false, false)}, false, false, false,
         false},
        {"defaults, everything allowed", {true, defaults, access(true, true, true, true, true)}, true, true, true, true},
        {"setup not completed", {false, defaults, access(true, true, true, true, true, true)}, true, true, false,
         false},
        {"windows not verified, screen requirement absent", {true, defaults, access(true, false, true, true, true)},
         false, false, false, false},
        {"windows not verified, screen required",
         {true, requirements(true, true, true, true), access(true, false, true, true, true)}, false, false, false,
         false},
        {"windows not verified, screen not required",
         {true, requirements(true, true, true, false), access(true, false, true, true, true)}, true, true, true, true},
        {"no screen permission, screen not required",
         {true, requirements(true, true, true, false), access(false, false, true, true, true)}, true, true, true,
         true},
        {"microphone authorised but missing", {true, defaults, access(true, true, true, true, false)}, false, false,
         false, false},
        {"microphone missing, microphone not wanted",
         {true, requirements(true, true, false, std::nullopt), access(true, true, true, false, false)}, true, true,
         true, true},
        {"browser meetings only, no accessibility",
         {true, requirements(false, true, true, std::nullopt), access(true, true, false, true, true, true)}, true,
         false, true, false},
        {"native meetings only, no accessibility",
         {true, requirements(true, false, true, std::nullopt), access(true, true, false, true, true)}, true, false,
         true, false},
        {"no detection, no accessibility",
         {true, requirements(false, false, true, std::nullopt), access(true, true, false, true, true)}, true, true,
         true, true},
        {"no detection, capture not ready",
         {true, requirements(false, false, true, std::nullopt), access(true, true, false, false, true)}, false, false,
         false, false},
        {"browser connection alone changes nothing", {true, defaults, access(false, false, false, false, false, true)},
         false, false, false, false},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(entry.readiness.captureReady(), entry.captureReady);
        EXPECT_EQ(entry.readiness.canFinish(), entry.canFinish);
        EXPECT_EQ(entry.readiness.canRecordManually(), entry.canRecordManually);
        EXPECT_EQ(entry.readiness.canRecordAutomatically(), entry.canRecordAutomatically);
    }
}

TEST(SetupReadiness, MutableAccessFactsUpdateInPlace) {
    // The microphone is permitted but not present, the single fact that holds capture back.
    SetupReadiness readiness(true, SetupRequirements(), access(true, true, true, true, false));
    EXPECT_TRUE(readiness.completed()); // fixed at construction, only read
    EXPECT_FALSE(readiness.captureReady());
    // The answer follows the changed field at once, so it is worked out on each call and not
    // stored at construction.
    readiness.access.selectedMicrophoneAvailable = true;
    EXPECT_TRUE(readiness.captureReady());
    // Once the microphone is not wanted, its absence no longer blocks capture.
    readiness.requirements.includeMicrophone = false;
    readiness.access.selectedMicrophoneAvailable = false;
    EXPECT_TRUE(readiness.captureReady());
}

TEST(SetupRequirements, DefaultsAndJson) {
    const SetupRequirements defaults;
    EXPECT_TRUE(defaults.nativeMeetings && defaults.browserMeetings && defaults.includeMicrophone);
    EXPECT_FALSE(defaults.includeScreenCapture.has_value());
    // An absent screen setting is written as no key at all, not as null or true.
    EXPECT_EQ(nlohmann::json(defaults),
              nlohmann::json::parse(R"({"nativeMeetings":true,"browserMeetings":true,"includeMicrophone":true})"));

    const auto stored =
        nlohmann::json::parse(R"({"nativeMeetings":false,"browserMeetings":true,"includeMicrophone":true})");
    const SetupRequirements read = SetupRequirements::fromJSON(stored);
    EXPECT_FALSE(read.nativeMeetings);
    EXPECT_FALSE(read.includeScreenCapture.has_value());
    // Unverified windows are the one thing wrong here, so the answer is false only if the absent
    // setting still demands the screen.
    EXPECT_FALSE(SetupReadiness(true, read, access(true, false, true, true, true)).captureReady())
        << "an absent screen requirement counts as true";

    auto withScreen = stored;
    withScreen["includeScreenCapture"] = false;
    // An empty optional does not equal false, so this tells a stored false from an absent setting.
    EXPECT_EQ(SetupRequirements::fromJSON(withScreen).includeScreenCapture, false);
    EXPECT_EQ(nlohmann::json(SetupRequirements::fromJSON(withScreen)), withScreen);

    auto missing = stored;
    // Unlike the screen setting, this key has no fallback: without it the requirements are
    // refused, though a new object defaults it to true.
    missing.erase("includeMicrophone");
    EXPECT_THROW(SetupRequirements::fromJSON(missing), json::DecodingError);
}

} // namespace
} // namespace mirvak
