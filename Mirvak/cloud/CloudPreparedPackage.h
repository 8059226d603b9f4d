#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace mirvak {

// The ZIP package built for one job: where it lies in the package cache,
// its size and its SHA-256 (64 lower-case hexadecimal digits).
struct CloudPreparedPackage {
    std::filesystem::path url;
    std::int64_t bytes = 0;
    std::string sha256;

    static CloudPreparedPackage fromJSON(const nlohmann::json& json);
    nlohmann::json toJSON() const;

    bool operator==(const CloudPreparedPackage&) const = default;
};

} // namespace mirvak
