#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace mirvak {

// The resume point of an upload: how many bytes of the package the
// destination holds, and the destination's own handle on the upload under
// way once its uploader reported one. While a job has a package,
// 0 <= uploadedBytes <= the package's bytes.
struct CloudUploadCheckpoint {
    std::optional<std::string> remoteID;
    std::int64_t uploadedBytes = 0;

    static CloudUploadCheckpoint fromJSON(const nlohmann::json& json);
    nlohmann::json toJSON() const;

    bool operator==(const CloudUploadCheckpoint&) const = default;
};

} // namespace mirvak
