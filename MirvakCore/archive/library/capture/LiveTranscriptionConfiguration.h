#pragma once

#include <string>

#include <nlohmann/json_fwd.hpp>

namespace mirvak {

// How the capture worker transcribes while it records, handed over in the
// capture request under `liveTranscription`.
struct LiveTranscriptionConfiguration {
    std::string pythonPath; // empty selects the on-device engine
    std::string modelPath;

    static LiveTranscriptionConfiguration fromJSON(const nlohmann::json& json);


    bool operator==(const LiveTranscriptionConfiguration&) const = default;
};

// JSON form: both keys required strings.
void to_json(nlohmann::json& json, const LiveTranscriptionConfiguration& configuration);

} // namespace mirvak
