/*
 * Checks how detection preferences move between memory, JSON and a UserDefaults file, and how
 * normalize() bounds the grace interval. Loading is strict: stored text with a missing key or an
 * unknown name gives the complete defaults, not a partly filled value. Range correction is a
 * separate step, so reading leaves a grace of 30 alone although normalize() would raise it to 60.
 * Tests that touch storage build their own temporary folder and defaults file, so no state passes
 * between them.
 */
#include "MirvakCore/detection/DetectionPreferences.h"

#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

namespace mirvak {
namespace {

TEST(DetectionPreferences, DefaultsEncodeEverySetting) {
    const nlohmann::json encoded = DetectionPreferences();
    EXPECT_EQ(encoded["mode"], "off");
    EXPECT_EQ(encoded["graceSeconds"], 90.0);
    EXPECT_EQ(encoded["globalHotkey"], true);
    EXPECT_EQ(encoded["nativeDetection"], true);
    EXPECT_EQ(encoded["browserDetection"], true);
    EXPECT_EQ(encoded["enabledProviders"].size(), 3u);
    // The strict decoder has to accept what the encoder writes for the defaults, so a key added to
    // one side alone shows up here.
    EXPECT_EQ(DetectionPreferences::fromJSON(encoded), DetectionPreferences());
}

// Stored text, then the preferences it loads as (absent: the defaults,
// because it does not decode).
struct StoredCase {
    const char* name;
    const char* stored;
    std::optional<DetectionPreferences> loaded;
    // GoogleTest finds this friend by argument-dependent lookup. Without it, failures would show
    // the raw bytes of the struct, pointers included.
    friend void PrintTo(const StoredCase& value, std::ostream* out) { *out << value.name; }
};

// globalHotkey and nativeDetection are not set here, so they keep their default of true. The
// duplicate-provider row and the stored-text test both rely on that.
DetectionPreferences monitorWithZoom() {
    DetectionPreferences preferences;
    preferences.mode = DetectionMode::monitor;
    preferences.enabledProviders = {MeetingProvider::zoom};
    preferences.graceSeconds = 30; // reading does not normalize
    preferences.browserDetection = false;
    return preferences;
}

class StoredDetectionPreferences : public testing::TestWithParam<StoredCase> {};

TEST_P(StoredDetectionPreferences, LoadStrictly) {
    const StoredCase& c = GetParam();
    test::TemporaryFolder folder;
    // Declared after the folder, so it is destroyed before the folder is.
    UserDefaults defaults(folder.path() / "defaults.json");
    defaults.setData(DetectionPreferences::defaultsKey, c.stored);
    // Rejected text must not leak any of its fields: for missingKey the mode has to come back as
    // off, although the text says monitor.
    EXPECT_EQ(DetectionPreferences::load(defaults), c.loaded.value_or(DetectionPreferences()));
}

// The rejected rows each break one rule. An empty provider list is valid by itself, so missingKey
// fails only for its absent browserDetection, and in unknownProvider the valid "meet" does not
// rescue the list from "skype". The name generator may return only letters, digits and
// underscores, which is why the row names have no spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, StoredDetectionPreferences,
    testing::Values(
        StoredCase{"duplicateProvidersCollapse",
                   R"({"mode":"monitor","enabledProviders":["zoom","zoom"],"graceSeconds":30,"globalHotkey":true,
                       "nativeDetection":true,"browserDetection":false})",
                   monitorWithZoom()},
        StoredCase{"missingKey",
                   R"({"mode":"monitor","enabledProviders":[],"graceSeconds":30,"globalHotkey":true,
                       "nativeDetection":true})",
                   std::nullopt},
        StoredCase{"unknownProvider",
                   R"({"mode":"monitor","enabledProviders":["meet","skype"],"graceSeconds":30,"globalHotkey":true,
                       "nativeDetection":true,"browserDetection":true})",
                   std::nullopt},
        StoredCase{"unknownMode",
                   R"({"mode":"always","enabledProviders":[],"graceSeconds":30,"globalHotkey":true,
                       "nativeDetection":true,"browserDetection":true})",
                   std::nullopt}),
    [](const testing::TestParamInfo<StoredCase>& info) { return std::string(info.param.name); });

TEST(DetectionPreferences, StoredTextIsCompactInFieldOrderAndLoadsBack) {
    test::TemporaryFolder folder;
    UserDefaults defaults(folder.path() / "defaults.json");
    DetectionPreferences preferences = monitorWithZoom();
    preferences.graceSeconds = 75.5;
    // The exact text pins the key order, with mode first and browserDetection last. A plain
    // nlohmann::json object sorts its keys, so dumping one would give a different text. 75.5 has
    // an exact binary form, so it prints and reads back unchanged.
    EXPECT_EQ(preferences.storedText(),
              R"({"mode":"monitor","enabledProviders":["zoom"],"graceSeconds":75.5,"globalHotkey":true,)"
              R"("nativeDetection":true,"browserDetection":false})");
    preferences.save(defaults);
    EXPECT_EQ(DetectionPreferences::load(defaults), preferences);
}

TEST(DetectionPreferences, ProviderOrderDoesNotMatter) {
    // The provider array is appended last, as raw JSON, so a caller can vary it without repeating
    // the other settings.
    const auto stored = [](const char* providers) {
        return DetectionPreferences::fromJSON(nlohmann::json::parse(
            std::string(R"({"mode":"automatic","graceSeconds":90,"globalHotkey":false,"nativeDetection":true,)"
                        R"("browserDetection":true,"enabledProviders":)") +
            providers + "}"));
    };
    EXPECT_EQ(stored(R"(["teams","meet"])"), stored(R"(["meet","teams"])"));
    // Guards the line above: an equality that ignored the providers would pass there and fail
    // here.
    EXPECT_NE(stored(R"(["teams","meet"])"), stored(R"(["meet"])"));
    EXPECT_TRUE(stored("[]").enabledProviders.empty());
    // Mode names are case sensitive; the lower-case "automatic" is the accepted spelling.
    EXPECT_EQ(parseDetectionMode("Automatic"), std::nullopt);
    for (DetectionMode mode : allDetectionModes) {
        EXPECT_EQ(parseDetectionMode(toString(mode)), mode);
    }
}

// Finite values are clamped to 60 through 120, so 30 becomes 60, 300 becomes 120 and 75.5 stays.
// NaN and infinity become the default 90. Infinity does not go to the upper bound, and NaN fails
// ordered comparisons, so a clamp alone would not give these answers.
TEST(DetectionPreferences, NormalizeKeepsTheGraceInRange) {
    // given, normalized
    const std::pair<double, double> cases[] = {{30, 60},
                                               {300, 120},
                                               {75.5, 75.5},
                                               {std::numeric_limits<double>::quiet_NaN(), 90},
                                               {INFINITY, 90}};
    for (const auto& [given, expected] : cases) {
        SCOPED_TRACE(given);
        DetectionPreferences preferences;
        preferences.graceSeconds = given;
        preferences.normalize();
        EXPECT_EQ(preferences.graceSeconds, expected);
    }
}

} // namespace
} // namespace mirvak
