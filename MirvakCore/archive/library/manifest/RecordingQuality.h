#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "MirvakCore/platform/JsonDecoder.h"

namespace mirvak {

// Resolution class, frame rate and bit rates of a recording. Stored in the
// manifest, in the capture request and as the user's quality setting. A
// value made by the constructor or read from JSON is always normalized;
// fields assigned afterwards are normalized again by `normalized()`.
struct RecordingQuality {
    enum class Resolution {
        p720,
        p1080,
        p1440,
        p2160,
    };
    static constexpr std::array<Resolution, 4> allResolutions{
        Resolution::p720, Resolution::p1080, Resolution::p1440, Resolution::p2160};
    static constexpr std::array<std::int64_t, 6> frameRates{5, 10, 15, 24, 30, 60};
    static constexpr std::array<std::int64_t, 5> audioBitrates{64000, 96000, 128000, 192000, 256000};

    static constexpr std::int64_t defaultFrameRate = 15;
    static constexpr std::int64_t defaultVideoBitrate = 3'000'000;
    static constexpr std::int64_t minimumVideoBitrate = 500'000;
    static constexpr std::int64_t maximumVideoBitrate = 20'000'000;

    bool recordsVideo = true;
    Resolution resolution = Resolution::p1080;
    std::int64_t frameRate = defaultFrameRate;
    std::int64_t videoBitrate = defaultVideoBitrate;
    std::optional<std::int64_t> audioBitrate; // absent: automatic

    // The standard preset.
    RecordingQuality() = default;
    // Keeps recordsVideo and resolution; normalizes the three numbers.
    RecordingQuality(bool recordsVideo, Resolution resolution, std::int64_t frameRate, std::int64_t videoBitrate,
                     std::optional<std::int64_t> audioBitrate);

    static RecordingQuality standard();
    static RecordingQuality compact();
    static RecordingQuality detailed();

    // A copy with every number outside its allowed values replaced:
    // frame rate 15, video bit rate 3,000,000, audio bit rate automatic.
    RecordingQuality normalized() const;

    struct Dimensions {
        std::int64_t width = 0;
        std::int64_t height = 0;
        bool operator==(const Dimensions&) const = default;
    };
    // The size of the video to write for a captured width and height: fitted
    // into a 16:9 box of the resolution's height, never enlarged, both sides
    // even and at least 2.
    Dimensions videoDimensions(double width, double height) const;

    static RecordingQuality fromJSON(const nlohmann::json& json);


    bool operator==(const RecordingQuality&) const = default;
};

std::string_view toString(RecordingQuality::Resolution resolution);
std::optional<RecordingQuality::Resolution> parseResolution(std::string_view raw);
// 720, 1080, 1440 or 2160.
std::int64_t height(RecordingQuality::Resolution resolution);
// "720p", "1080p", "1440p" or "4K (2160p)".
std::string label(RecordingQuality::Resolution resolution);

// JSON form. Writing puts out recordsVideo, resolution, frameRate and
// videoBitrate always and audioBitrate when present. Reading is lenient
// about missing keys (the standard preset's values fill in) but not about
// types or an unknown resolution, and normalizes what it read.
void to_json(nlohmann::json& json, const RecordingQuality& quality);

template <>
struct json::Decoder<RecordingQuality::Resolution> {
    static RecordingQuality::Resolution decode(const nlohmann::json& value);
};

} // namespace mirvak
