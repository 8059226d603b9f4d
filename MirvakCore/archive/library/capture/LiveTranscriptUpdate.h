#pragma once

#include <cstddef>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace mirvak {

// One provisional live transcript row of one source, carried by a worker
// message of kind "liveTranscript". Times are seconds of the meeting.
struct LiveTranscriptUpdate {
    std::string id;
    std::string sourceID;
    double start = 0;
    double end = 0;
    std::string text;

    // The longest stretch a row may cover, and the most text it may hold.
    static constexpr double maxDuration = 16;
    static constexpr std::size_t maxTextBytes = 32000;

    static LiveTranscriptUpdate fromJSON(const nlohmann::json& json);

    // Whether the row may be kept and shown to a language model: ids and
    // text present, finite times with 0 <= start < end, at most
    // `maxDuration` seconds long and `maxTextBytes` bytes of text. Keeps a
    // malformed or runaway row out of histories and prompts.
    bool isValid() const;

    bool operator==(const LiveTranscriptUpdate&) const = default;
};

// JSON form: the five keys, all required.
void to_json(nlohmann::json& json, const LiveTranscriptUpdate& update);

} // namespace mirvak
