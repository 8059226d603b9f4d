#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace mirvak {

// One committed media file of one source. The capture worker builds it only
// after the file has been renamed from `<UUID>.partial.mov` to `<UUID>.mov`
// and digested, and writes the same record beside the media as
// `<UUID>.segment.json`; that sidecar is what recovery trusts.
struct Segment {
    std::string id;       // a fresh UUID of the commit, not the file's UUID
    std::string sourceID; // `Source::id`
    std::string file;     // bare file name inside the meeting folder
    double start = 0;     // seconds from the meeting's hostStart to the first sample
    double duration = 0;  // seconds covered, never negative
    std::int64_t bytes = 0;
    std::string sha256;   // 64 lower-case hexadecimal digits

    static Segment fromJSON(const nlohmann::json& json);


    bool operator==(const Segment&) const = default;
};

// JSON form: the seven keys, all required.
void to_json(nlohmann::json& json, const Segment& segment);

} // namespace mirvak
