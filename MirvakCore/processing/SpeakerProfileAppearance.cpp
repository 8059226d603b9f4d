/*
 * Holds the table of avatar symbols a speaker profile may use, checks a choice against it and
 * converts the choice to and from JSON. Decoding and `validate` are separate steps.
 */
#include "MirvakCore/processing/SpeakerProfileAppearance.h"

#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/archive/transcripts/SpeakerParticipant.h"
#include "MirvakCore/platform/Json.h"

#include <algorithm>

namespace mirvak {

const std::array<std::string, 6>& SpeakerProfileAppearance::symbols() {
    static const std::array<std::string, 6> table{"", "person.fill", "person.crop.circle",
                                                  "star.fill", "leaf.fill", "sun.max.fill"};
    return table;
}

void SpeakerProfileAppearance::validate() const {
    // An empty name is let through before the display name check, as it stands for no chosen name.
    const bool nameValid = name.empty() || SpeakerParticipant::validDisplayName(name);
    const auto& table = symbols();
    // The table's first entry is the empty string, so choosing no avatar passes as well.
    const bool symbolValid = std::find(table.begin(), table.end(), symbol) != table.end();
    if (!nameValid || !symbolValid) {
        throw CatalogError::invalid("Choose a valid speaker name and avatar.");
    }
}

SpeakerProfileAppearance SpeakerProfileAppearance::fromJSON(const nlohmann::json& json) {
    // Checks only that both keys are there as strings; a symbol outside the table is decoded and
    // then refused by `validate`.
    json::expectObject(json);
    return {json::required<std::string>(json, "name"), json::required<std::string>(json, "symbol")};
}

void to_json(nlohmann::json& json, const SpeakerProfileAppearance& appearance) {
    json = nlohmann::json{{"name", appearance.name}, {"symbol", appearance.symbol}};
}

} // namespace mirvak
