/*
 * Checks the choices made for a recording and what follows from them. RecordingOptions says which
 * inputs are on and whether that mix is allowed. RecordingQuality holds the video and audio
 * settings, replaces numbers it does not support, and fits a window's size into its resolution.
 * RecordingStorageEstimate turns a quality into bytes per hour and then into hours left on the
 * disk. JSON is read strictly for the options and leniently for the quality, where absent keys
 * take the standard preset's values.
 */
#include "MirvakCore/archive/library/manifest/RecordingOptions.h"
#include "MirvakCore/archive/library/manifest/RecordingQuality.h"
#include "MirvakCore/archive/library/capture/RecordingStorageEstimate.h"
#include "MirvakCore/platform/Json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace mirvak {
namespace {

using Resolution = RecordingQuality::Resolution;

// The flags stand in the order video, microphone, application audio, transcription. No message
// means the options are valid.
struct OptionsCase {
    RecordingOptions options;
    std::optional<std::string> message;
};

TEST(RecordingOptions, ValidationMessages) {
    // A missing input is reported before a transcription problem: with transcription alone
    // switched on, the first message wins. Video by itself cannot be transcribed, while either
    // kind of audio is enough.
    const std::vector<OptionsCase> cases = {
        {{false, false, false, false}, "Select at least one recording input."},
        {{false, false, false, true}, "Select at least one recording input."},
        {{true, false, false, true}, "Transcription requires microphone or meeting audio."},
        {{true, false, true, true}, std::nullopt},
        {{true, false, false, false}, std::nullopt},
        {{false, true, false, true}, std::nullopt},
    };
    for (const auto& entry : cases) {
        const auto& o = entry.options;
        SCOPED_TRACE(::testing::Message() << o.video << o.microphone << o.applicationAudio << o.transcription);
        EXPECT_EQ(o.validationMessage(), entry.message);
        EXPECT_EQ(o.isValid(), !entry.message.has_value());
    }
    // Application audio needs a window even without video; a microphone recording does not. The
    // extra parentheses keep the commas inside the braces from splitting the macro's arguments.
    EXPECT_TRUE((RecordingOptions{false, false, true, false}.requiresWindow()));
    EXPECT_FALSE((RecordingOptions{false, true, false, true}.requiresWindow()));
}

TEST(RecordingOptions, SourcesInFixedOrder) {
    // Transcription is on here too but adds no source.
    const RecordingOptions all{true, true, true, true};
    const std::vector<Source> expected = {
        {"meeting_view", "Meeting window", "video"},
        {"application_audio", "Application audio", "audio"},
        {"microphone", "Microphone", "microphone"},
    };
    EXPECT_EQ(all.sources(true), expected);
    // Passing false removes the microphone source although its flag is set, and leaves the order
    // of the others alone.
    EXPECT_EQ(all.sources(false), std::vector<Source>(expected.begin(), expected.begin() + 2));
    EXPECT_EQ((RecordingOptions{false, true, false, true}.sources(true)), std::vector<Source>{expected[2]});
}

TEST(RecordingOptions, EveryFlagIsRequiredInJson) {
    const auto json = nlohmann::json::parse(R"({"video":true,"microphone":false,"applicationAudio":true,"transcription":false})");
    EXPECT_EQ(RecordingOptions::fromJSON(json), (RecordingOptions{true, false, true, false}));
    EXPECT_EQ(nlohmann::json(RecordingOptions{true, false, true, false}), json);
    for (const char* key : {"video", "microphone", "applicationAudio", "transcription"}) {
        // Starts from the full object each time, so exactly one key is missing.
        auto missing = json;
        missing.erase(key);
        EXPECT_THROW(RecordingOptions::fromJSON(missing), json::DecodingError) << key;
    }
}

TEST(RecordingQuality, PresetsAndTables) {
    // The standard preset has no audio bitrate of its own, unlike the two others.
    EXPECT_EQ(RecordingQuality::standard(), RecordingQuality(true, Resolution::p1080, 15, 3'000'000, std::nullopt));
    EXPECT_EQ(RecordingQuality(), RecordingQuality::standard());
    EXPECT_EQ(RecordingQuality::compact(), RecordingQuality(true, Resolution::p720, 10, 1'500'000, 96'000));
    EXPECT_EQ(RecordingQuality::detailed(), RecordingQuality(true, Resolution::p1440, 30, 6'000'000, 192'000));

    // Columns: the value, its stored name, its height in pixels, and the label. The stored name is
    // not the label: p2160 is shown as 4K (2160p).
    const std::vector<std::tuple<Resolution, std::string, std::int64_t, std::string>> resolutions = {
        {Resolution::p720, "p720", 720, "720p"},
        {Resolution::p1080, "p1080", 1080, "1080p"},
        {Resolution::p1440, "p1440", 1440, "1440p"},
        {Resolution::p2160, "p2160", 2160, "4K (2160p)"},
    };
    for (const auto& [resolution, raw, pixels, text] : resolutions) {
        EXPECT_EQ(toString(resolution), raw);
        EXPECT_EQ(parseResolution(raw), resolution);
        EXPECT_EQ(height(resolution), pixels);
        EXPECT_EQ(label(resolution), text);
    }
}

// Three numbers as given, then the same three as the constructor should leave them.
struct NormalizationCase {
    std::int64_t frameRate;
    std::int64_t videoBitrate;
    std::optional<std::int64_t> audioBitrate;
    std::int64_t expectedFrameRate;
    std::int64_t expectedVideoBitrate;
    std::optional<std::int64_t> expectedAudioBitrate;
};

TEST(RecordingQuality, ConstructionNormalizesNumbers) {
    // Each number is judged alone, so a bad frame rate does not reset the bitrates. An unsupported
    // rate becomes 15, not the nearest one: 25 gives 15 although 24 is allowed. Video bitrates
    // from 500,000 to 20,000,000 are kept with both ends included, and 499,999 becomes 3,000,000.
    // Audio bitrates come from a list, not a range: 100,000 lies between the accepted 64,000 and
    // 256,000 but is dropped.
    const std::vector<NormalizationCase> cases = {
        {25, 3'000'000, std::nullopt, 15, 3'000'000, std::nullopt},
        {7, 3'000'000, std::nullopt, 15, 3'000'000, std::nullopt},
        {-30, 3'000'000, std::nullopt, 15, 3'000'000, std::nullopt},
        {120, 3'000'000, std::nullopt, 15, 3'000'000, std::nullopt},
        {60, 499'999, std::nullopt, 60, 3'000'000, std::nullopt},
        {5, 500'000, std::nullopt, 5, 500'000, std::nullopt},
        {24, 20'000'000, std::nullopt, 24, 20'000'000, std::nullopt},
        {30, 20'000'001, std::nullopt, 30, 3'000'000, std::nullopt},
        {10, 1'000'000, 100'000, 10, 1'000'000, std::nullopt},
        {10, 1'000'000, 64'000, 10, 1'000'000, 64'000},
        {10, 1'000'000, 256'000, 10, 1'000'000, 256'000},
    };
    for (const auto& entry : cases) {
        // False and p2160 both differ from the standard preset, so a constructor that lost them
        // would be noticed.
        const RecordingQuality quality(false, Resolution::p2160, entry.frameRate, entry.videoBitrate, entry.audioBitrate);
        SCOPED_TRACE(::testing::Message() << entry.frameRate << " " << entry.videoBitrate);
        EXPECT_FALSE(quality.recordsVideo);
        EXPECT_EQ(quality.resolution, Resolution::p2160);
        EXPECT_EQ(quality.frameRate, entry.expectedFrameRate);
        EXPECT_EQ(quality.videoBitrate, entry.expectedVideoBitrate);
        EXPECT_EQ(quality.audioBitrate, entry.expectedAudioBitrate);
    }

    RecordingQuality changed = RecordingQuality::detailed();
    // Assigning to a field skips the constructor's checks. Such a quality keeps its odd numbers
    // until normalized() returns a corrected copy: 29 becomes 15, the audio bitrate 1 is dropped,
    // and 6,000,000 stays.
    changed.frameRate = 29;
    changed.audioBitrate = 1;
    EXPECT_EQ(changed.normalized(), RecordingQuality(true, Resolution::p1440, 15, 6'000'000, std::nullopt));
}

TEST(RecordingQuality, AbsentAndPresentAudioBitratesDiffer) {
    // No bitrate is not the same as 128,000, even though the storage estimate below counts 128,000
    // when none is set.
    EXPECT_NE(RecordingQuality::standard(), RecordingQuality(true, Resolution::p1080, 15, 3'000'000, 128'000));
}

TEST(RecordingQuality, WritesAudioBitrateOnlyWhenPresent) {
    EXPECT_EQ(nlohmann::json(RecordingQuality::standard()),
              nlohmann::json::parse(
                  R"({"recordsVideo":true,"resolution":"p1080","frameRate":15,"videoBitrate":3000000})"));
    // Had the key been left out, the lookup would give null, which does not equal 96000.
    EXPECT_EQ(nlohmann::json(RecordingQuality::compact())["audioBitrate"], 96000);
}

struct LenientCase {
    std::string json;
    RecordingQuality expected;
};

TEST(RecordingQuality, LenientDecodingFillsDefaultsAndNormalizes) {
    // Absent and null values take the defaults, unknown keys are ignored, and numbers of the right
    // type but out of range are normalized instead of refused.
    const std::vector<LenientCase> cases = {
        {"{}", RecordingQuality::standard()},
        {R"({"recordsVideo":false})", RecordingQuality(false, Resolution::p1080, 15, 3'000'000, std::nullopt)},
        {R"({"resolution":"p2160","frameRate":60})", RecordingQuality(true, Resolution::p2160, 60, 3'000'000, std::nullopt)},
        {R"({"frameRate":7,"videoBitrate":100,"audioBitrate":100000})", RecordingQuality::standard()},
        {R"({"frameRate":null,"audioBitrate":null})", RecordingQuality::standard()},
        {R"({"audioBitrate":192000,"futureKey":1})", RecordingQuality(true, Resolution::p1080, 15, 3'000'000, 192'000)},
    };
    for (const auto& entry : cases) {
        EXPECT_EQ(RecordingQuality::fromJSON(nlohmann::json::parse(entry.json)), entry.expected) << entry.json;
    }
    // Leniency ends at wrong types and unknown names: the resolution is case-sensitive, 15.5 is no
    // whole number, and 1 does not stand for true.
    for (const char* bad : {R"({"resolution":"p480"})", R"({"resolution":"P1080"})", R"({"frameRate":"15"})",
                            R"({"recordsVideo":1})", R"({"frameRate":15.5})", "[]"}) {
        EXPECT_THROW(RecordingQuality::fromJSON(nlohmann::json::parse(bad)), json::DecodingError) << bad;
    }
}

struct DimensionsCase {
    Resolution resolution;
    double width;
    double height;
    std::int64_t expectedWidth;
    std::int64_t expectedHeight;
};

TEST(RecordingQuality, VideoDimensionsFitTheResolutionBox) {
    // Not a number compares false with everything, so a plain test for sizes of zero or less would
    // let it through.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    // One factor scales both sides, and each result is rounded down to an even number of at least
    // 2. For 2880x1800 at 1080p the factor is 1080 / 1800 = 0.6, giving 1728x1080. For 1366x768 at
    // 720p the width limits: 1280 / 1366 turns 768 into about 719.6, hence 718. A side that is
    // zero, negative or not finite gives 2x2.
    const std::vector<DimensionsCase> cases = {
        {Resolution::p1080, 2880, 1800, 1728, 1080},
        {Resolution::p720, 1366, 768, 1280, 718},
        {Resolution::p720, 1001, 701, 1000, 700},
        {Resolution::p1080, 1, 1, 2, 2},
        {Resolution::p1080, 1920, 1080, 1920, 1080},
        {Resolution::p2160, 1280, 720, 1280, 720},   // never enlarged
        {Resolution::p720, 3840, 400, 1280, 132},    // wide strip: width limits
        {Resolution::p1080, 3, 5000, 2, 1080},       // tall strip: height limits, width at least 2
        {Resolution::p1080, 0, 1080, 2, 2},
        {Resolution::p1080, 1920, -1, 2, 2},
        {Resolution::p1080, nan, 1080, 2, 2},
        {Resolution::p1080, 1920, infinity, 2, 2},
    };
    for (const auto& entry : cases) {
        RecordingQuality quality;
        quality.resolution = entry.resolution;
        const auto size = quality.videoDimensions(entry.width, entry.height);
        EXPECT_EQ(size, (RecordingQuality::Dimensions{entry.expectedWidth, entry.expectedHeight}))
            << entry.width << "x" << entry.height << " at " << toString(entry.resolution);
    }
}

TEST(RecordingStorageEstimate, StandardPresetFigures) {
    const RecordingStorageEstimate withoutMicrophone(RecordingQuality::standard(), false);
    // With no bitrate set, a track counts as 128,000 bits per second: 128,000 * 472.5 =
    // 60,480,000. The video figure includes the audio: (3,000,000 + 128,000) * 472.5 =
    // 1,477,980,000.
    EXPECT_EQ(withoutMicrophone.audioBytesPerHour, 60'480'000.0);
    EXPECT_EQ(withoutMicrophone.videoBytesPerHour, 1'477'980'000.0);

    const RecordingStorageEstimate withMicrophone(RecordingQuality::standard(), true);
    // The microphone is a second track at the same bitrate, so the audio figure doubles and the
    // video figure grows by one track.
    EXPECT_EQ(withMicrophone.audioBytesPerHour, 120'960'000.0);
    EXPECT_EQ(withMicrophone.videoBytesPerHour, 1'538'460'000.0);

    const RecordingStorageEstimate compact(RecordingQuality::compact(), true);
    EXPECT_EQ(compact.audioBytesPerHour, 2 * 96'000 * 472.5);
    EXPECT_EQ(compact.videoBytesPerHour, (2 * 96'000 + 1'500'000) * 472.5);

    // The estimate normalizes what it is given.
    RecordingQuality odd = RecordingQuality::standard();
    // Both numbers are unsupported, so they fall back to 3,000,000 and no audio bitrate, and the
    // result equals the standard figure.
    odd.videoBitrate = 1;
    odd.audioBitrate = 5;
    EXPECT_EQ(RecordingStorageEstimate(odd, false).videoBytesPerHour, 1'477'980'000.0);
}

// Hours are the free bytes above the reserve divided by the hourly figure; the flag chooses the
// video figure over the audio one. Free space at or below the reserve, even a negative count,
// gives 0 and not a negative time.
TEST(RecordingStorageEstimate, HoursRemainingKeepsTheReserve) {
    const RecordingStorageEstimate estimate(RecordingQuality::standard(), false);
    const std::int64_t gib = RecordingStorageEstimate::reserveBytes;
    EXPECT_EQ(estimate.hoursRemaining(0, true), 0);
    EXPECT_EQ(estimate.hoursRemaining(gib, false), 0);
    EXPECT_EQ(estimate.hoursRemaining(gib - 1, true), 0);
    EXPECT_EQ(estimate.hoursRemaining(-5, false), 0);
    EXPECT_DOUBLE_EQ(estimate.hoursRemaining(gib + 60'480'000, false), 1.0);
    // The LL suffix matters: 2 * 1,477,980,000 is 2,955,960,000, too large for a 32-bit int.
    EXPECT_DOUBLE_EQ(estimate.hoursRemaining(gib + 2 * 1'477'980'000LL, true), 2.0);
    EXPECT_DOUBLE_EQ(estimate.hoursRemaining(gib + 30'240'000, false), 0.5) << "not rounded";
}

} // namespace
} // namespace mirvak
