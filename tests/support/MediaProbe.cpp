/*
 * Runs command-line tools and turns their output into values. `MediaProbe::of` has ffprobe print
 * JSON and picks the fields through three small helpers, which give an empty value for a missing
 * key, so one loop serves video and audio streams alike. `sha256sum` cuts the digest out of its
 * tool's output. Both throw when the tool reports failure.
 */
#include "tests/support/MediaProbe.h"

#include "MirvakCore/platform/ChildProcess.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace mirvak::test {

namespace {

// ffprobe writes some whole numbers as JSON numbers (`width`) and others as strings
// (`sample_rate`, such as "48000"), so both forms are accepted. A string that does not begin with
// a number makes `std::stoi` throw.
std::optional<int> integer(const nlohmann::json& object, const char* key) {
    auto found = object.find(key);
    if (found == object.end()) {
        return std::nullopt;
    }
    if (found->is_number_integer()) {
        return found->get<int>();
    }
    if (found->is_string()) {
        return std::stoi(found->get<std::string>());
    }
    return std::nullopt;
}

// Accepts strings only, the form in which ffprobe prints durations, such as "1.500000"; a JSON
// number gives nullopt.
std::optional<double> number(const nlohmann::json& object, const char* key) {
    auto found = object.find(key);
    if (found == object.end() || !found->is_string()) {
        return std::nullopt;
    }
    return std::stod(found->get<std::string>());
}

// A missing key and an empty string look the same to the caller.
std::string text(const nlohmann::json& object, const char* key) {
    auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

} // namespace

MediaProbe MediaProbe::of(const std::filesystem::path& file) {
    ChildProcess::Options options;
    options.executable = "ffprobe";
    options.arguments = {"-v", "error", "-show_streams", "-show_format", "-of", "json", file.string()};
    ChildProcess::Output output = ChildProcess::run(options);
    if (!output.status.succeeded()) {
        throw std::runtime_error("ffprobe failed on " + file.string() + ": " + output.standardError);
    }
    nlohmann::json report = nlohmann::json::parse(output.standardOutput);
    MediaProbe probe;
    // A report without `streams` gives a probe with no streams, not an exception.
    for (const nlohmann::json& stream : report.value("streams", nlohmann::json::array())) {
        Stream s;
        s.codecType = text(stream, "codec_type");
        s.codecName = text(stream, "codec_name");
        s.pixelFormat = text(stream, "pix_fmt");
        s.hasBFrames = integer(stream, "has_b_frames");
        s.width = integer(stream, "width");
        s.height = integer(stream, "height");
        s.sampleRate = integer(stream, "sample_rate");
        s.channels = integer(stream, "channels");
        s.duration = number(stream, "duration");
        probe.streams.push_back(s);
    }
    const nlohmann::json format = report.value("format", nlohmann::json::object());
    probe.formatName = text(format, "format_name");
    probe.duration = number(format, "duration");
    return probe;
}

std::string sha256sum(const std::filesystem::path& file) {
    ChildProcess::Options options;
    options.executable = "sha256sum";
    options.arguments = {file.string()};
    ChildProcess::Output output = ChildProcess::run(options);
    // The digest is 64 hex digits with the file name after it; the size check keeps shorter output
    // from passing as a digest.
    if (!output.status.succeeded() || output.standardOutput.size() < 64) {
        throw std::runtime_error("sha256sum failed on " + file.string());
    }
    return output.standardOutput.substr(0, 64);
}

} // namespace mirvak::test
