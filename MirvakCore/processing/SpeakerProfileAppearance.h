#pragma once

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <string>

namespace mirvak {

// The user's choice for one speaker profile: a name (may be empty) and an
// avatar symbol from `symbols`.
struct SpeakerProfileAppearance {
    std::string name;
    std::string symbol;

    // The avatar table: no symbol, then five symbol names.
    static const std::array<std::string, 6>& symbols();

    // Throws CatalogError::invalid "Choose a valid speaker name and
    // avatar." unless the name is empty or at most 240 characters of valid
    // speaker text (1000 bytes) and the symbol is one of the table's.
    void validate() const;

    bool operator==(const SpeakerProfileAppearance&) const = default;

    // Both keys required.
    static SpeakerProfileAppearance fromJSON(const nlohmann::json& json);
};

void to_json(nlohmann::json& json, const SpeakerProfileAppearance& appearance);

} // namespace mirvak
