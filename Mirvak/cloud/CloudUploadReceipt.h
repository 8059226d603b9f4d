#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace mirvak {

// Where a finished upload ended up: the Drive's file identifier, or the
// copy's location in the synced folder; each uploader fills its own field.
struct CloudUploadReceipt {
    std::optional<std::string> fileID;
    std::optional<std::filesystem::path> localURL;

    static CloudUploadReceipt fromJSON(const nlohmann::json& json);
    nlohmann::json toJSON() const;

    bool operator==(const CloudUploadReceipt&) const = default;
};

} // namespace mirvak
