/*
 * Keeps recording settings within their allowed values, computes the size of the written video and
 * converts the settings to and from JSON. The constructor and `fromJSON` both end in `normalized`,
 * so the presets and stored settings obey one set of limits. `videoDimensions` takes the box
 * height from the resolution and leaves the rounding to `evenSide`. Resolutions are stored by the
 * text of `toString`, while `label` gives the form for display.
 */
#include "MirvakCore/archive/library/manifest/RecordingQuality.h"

#include "MirvakCore/platform/Json.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace mirvak {

namespace {

template <std::size_t N>
bool contains(const std::array<std::int64_t, N>& values, std::int64_t value) {
    return std::find(values.begin(), values.end(), value) != values.end();
}

// Drops the fraction, then rounds down to an even number, so a side never grows beyond its scaled
// size except at the minimum: 601.0 gives 600, 1727.9 gives 1726, and 0.5 gives 0, which is raised
// to 2.
std::int64_t evenSide(double side) {
    // The value is finite and at most the box side here, so the cast is safe.
    auto whole = static_cast<std::int64_t>(side);
    whole -= whole % 2;
    return std::max<std::int64_t>(whole, 2);
}

} // namespace

RecordingQuality::RecordingQuality(bool recordsVideo, Resolution resolution, std::int64_t frameRate,
                                   std::int64_t videoBitrate, std::optional<std::int64_t> audioBitrate)
    : recordsVideo(recordsVideo), resolution(resolution), frameRate(frameRate), videoBitrate(videoBitrate),
      audioBitrate(audioBitrate) {
    *this = normalized();
}

RecordingQuality RecordingQuality::standard() {
    return RecordingQuality(true, Resolution::p1080, 15, 3'000'000, std::nullopt);
}

RecordingQuality RecordingQuality::compact() {
    return RecordingQuality(true, Resolution::p720, 10, 1'500'000, 96'000);
}

RecordingQuality RecordingQuality::detailed() {
    return RecordingQuality(true, Resolution::p1440, 30, 6'000'000, 192'000);
}

// Values out of range fall back to the default instead of moving to the nearest limit: a frame
// rate of 25 becomes 15, and a video bit rate of 20,000,001 becomes 3,000,000, not 20,000,000.
// Both bit rate limits are themselves allowed.
RecordingQuality RecordingQuality::normalized() const {
    RecordingQuality copy = *this;
    if (!contains(frameRates, copy.frameRate)) {
        copy.frameRate = defaultFrameRate;
    }
    if (copy.videoBitrate < minimumVideoBitrate || copy.videoBitrate > maximumVideoBitrate) {
        copy.videoBitrate = defaultVideoBitrate;
    }
    if (copy.audioBitrate && !contains(audioBitrates, *copy.audioBitrate)) {
        copy.audioBitrate.reset();
    }
    return copy;
}

RecordingQuality::Dimensions RecordingQuality::videoDimensions(double width, double height) const {
    // Rejecting zero, negative, infinite and NaN sides first keeps the divisions below and the
    // integer cast in `evenSide` defined.
    if (!std::isfinite(width) || width <= 0 || !std::isfinite(height) || height <= 0) {
        return {2, 2};
    }
    // The namespace is needed because the parameter `height` hides the function of that name.
    const double boxHeight = static_cast<double>(mirvak::height(resolution));
    // Evaluated in this order on purpose: the results must match the
    // worker's canvas arithmetic to the last bit.
    const double widthRatio = boxHeight * 16 / 9 / width;
    // The smallest ratio makes both sides fit, and 1.0 prevents enlargement. At p1080 the box is
    // 1920 by 1080: a 3840 by 1080 capture has ratios 0.5 and 1, so it becomes 1920 by 540, while
    // 801 by 601 keeps scale 1 and becomes 800 by 600.
    const double scale = std::min({widthRatio, boxHeight / height, 1.0});
    return {evenSide(width * scale), evenSide(height * scale)};
}

std::string_view toString(RecordingQuality::Resolution resolution) {
    switch (resolution) {
    case RecordingQuality::Resolution::p720: return "p720";
    case RecordingQuality::Resolution::p1080: return "p1080";
    case RecordingQuality::Resolution::p1440: return "p1440";
    case RecordingQuality::Resolution::p2160: return "p2160";
    }
    return "p1080";
}

std::optional<RecordingQuality::Resolution> parseResolution(std::string_view raw) {
    for (auto resolution : RecordingQuality::allResolutions) {
        if (toString(resolution) == raw) {
            return resolution;
        }
    }
    return std::nullopt;
}

std::int64_t height(RecordingQuality::Resolution resolution) {
    switch (resolution) {
    case RecordingQuality::Resolution::p720: return 720;
    case RecordingQuality::Resolution::p1080: return 1080;
    case RecordingQuality::Resolution::p1440: return 1440;
    case RecordingQuality::Resolution::p2160: return 2160;
    }
    return 1080;
}

std::string label(RecordingQuality::Resolution resolution) {
    // Handled before the general form, which would give "2160p".
    if (resolution == RecordingQuality::Resolution::p2160) {
        return "4K (2160p)";
    }
    return fmt::format("{}p", height(resolution));
}

RecordingQuality::Resolution json::Decoder<RecordingQuality::Resolution>::decode(const nlohmann::json& value) {
    auto parsed = parseResolution(json::decode<std::string>(value));
    if (!parsed) {
        // The text can be fetched again here because decoding it as a string has already
        // succeeded.
        throw json::DecodingError("Unknown resolution \"" + value.get<std::string>() + "\".");
    }
    return *parsed;
}

void to_json(nlohmann::json& json, const RecordingQuality& quality) {
    json = nlohmann::json::object();
    json["recordsVideo"] = quality.recordsVideo;
    json["resolution"] = std::string(toString(quality.resolution));
    json["frameRate"] = quality.frameRate;
    json["videoBitrate"] = quality.videoBitrate;
    json::setOptional(json, "audioBitrate", quality.audioBitrate);
}

RecordingQuality RecordingQuality::fromJSON(const nlohmann::json& json) {
    json::expectObject(json);
    RecordingQuality decoded;
    decoded.recordsVideo = json::optional<bool>(json, "recordsVideo").value_or(true);
    decoded.resolution = json::optional<Resolution>(json, "resolution").value_or(Resolution::p1080);
    decoded.frameRate = json::optional<std::int64_t>(json, "frameRate").value_or(RecordingQuality::defaultFrameRate);
    decoded.videoBitrate =
        json::optional<std::int64_t>(json, "videoBitrate").value_or(RecordingQuality::defaultVideoBitrate);
    decoded.audioBitrate = json::optional<std::int64_t>(json, "audioBitrate");
    // The fields were assigned one by one past the normalizing constructor, so the limits are
    // applied here; a stored number outside them is replaced rather than failing the read.
    return decoded.normalized();
}

} // namespace mirvak
