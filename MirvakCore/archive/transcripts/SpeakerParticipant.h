#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <string>
#include <string_view>

namespace mirvak {

// A participant of a browser meeting as the meeting page shows them
// speaking: the page's identifier, the name shown, and whether it is the
// local user.
struct SpeakerParticipant {
    std::string id;
    std::string displayName;
    bool isSelf = false;

    bool operator==(const SpeakerParticipant&) const = default;

    // Throws CatalogError::invalid "Invalid speaker identity or display
    // name" unless the id is valid text of at most 512 bytes and the
    // display name passes `validDisplayName`.
    void validate() const;

    // True when the text is not empty after trimming white space and line
    // breaks, is at most `maximumBytes` UTF-8 bytes long and holds no control
    // or line-break character. Never throws.
    static bool validText(std::string_view text, std::int64_t maximumBytes);
    // At most 240 characters (grapheme clusters) and valid text of at most
    // 1000 bytes.
    static bool validDisplayName(std::string_view text);

    // The keys "id", "displayName" and "isSelf", all required.
    static SpeakerParticipant fromJSON(const nlohmann::json& json);
};

void to_json(nlohmann::json& json, const SpeakerParticipant& participant);

} // namespace mirvak
