#pragma once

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

    static LiveTranscriptUpdate fromJSON(const nlohmann::json& json);


    bool operator==(const LiveTranscriptUpdate&) const = default;
};

// JSON form: the five keys, all required.
void to_json(nlohmann::json& json, const LiveTranscriptUpdate& update);

} // namespace mirvak
