#pragma once

#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace mirvak {

// Where the user stopped listening to a meeting: seconds on its playback
// timeline and the microphone source that was selected, if any.
struct PlaybackPosition {
    double offset = 0;
    std::optional<std::string> microphoneID;

    bool operator==(const PlaybackPosition&) const = default;

    // {"offset": number, "microphoneID": text}, the identifier left out when
    // absent; `offset` required when reading.
    static PlaybackPosition fromJSON(const nlohmann::json& value);
    nlohmann::ordered_json toJSON() const;
};

} // namespace mirvak
