#pragma once

#include "MirvakCore/artifacts/ActionItemPriority.h"
#include "MirvakCore/platform/Date.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace mirvak {

// One task that came out of a meeting: found in a transcript by the
// extractor, or typed in by the user. A plain value; `validate()` checks
// the limits, nothing else does.
struct ActionItem {
    enum class Origin {
        extracted,
        manual,
    };

    std::string id;
    Origin origin = Origin::manual;
    std::string text;
    std::string owner;
    std::optional<std::string> sourceID;
    std::optional<double> offset; // seconds on the meeting's timeline
    std::optional<Date> dueDate;
    bool isDone = false;
    bool isUserEdited = false;
    bool isDismissed = false;
    std::optional<std::string> matchKey;
    Date createdAt;
    std::optional<std::string> assignedOwner;
    std::optional<ActionItemPriority> priority;
    std::optional<std::string> notes;

    bool operator==(const ActionItem&) const = default;

    static constexpr std::int64_t maximumTextLength = 1000;
    static constexpr std::int64_t maximumNotesLength = 4000;
    static constexpr std::int64_t maximumOwnerLength = 240;

    // The assigned owner when set, else the owner.
    const std::string& effectiveOwner() const { return assignedOwner ? *assignedOwner : owner; }
    ActionItemPriority effectivePriority() const { return priority.value_or(ActionItemPriority::normal); }
    bool hasPlanningDetails() const { return assignedOwner || priority || notes; }
    // The offset as a clock text ("m:ss", "h:mm:ss"); none without offset.
    std::optional<std::string> timestamp() const;

    // Limits counted in user-perceived characters: id 1–128, text ≤ 1000,
    // owner ≤ 240, source id ≤ 512, match key ≤ 4000, assigned owner not
    // blank and ≤ 240, notes ≤ 4000, offset finite in 0…315,576,000, finite
    // dates. Throws `CatalogError::invalid` "Invalid action item. Items can
    // have up to 1000 characters." for any of those, and "An extracted
    // action item is missing its transcript position." for an extracted
    // item without offset, source id or match key.
    void validate() const;

    // A line of text made from user input: lines joined by single spaces
    // (empty lines dropped), trimmed at both ends; inner spaces stay.
    static std::string joinedLine(std::string_view text);
    // `joinedLine`, refusing an empty result ("Enter the action item
    // text.") and one over 1000 characters ("Action items can have up to
    // 1000 characters.").
    static std::string normalizedText(std::string_view text);

    // JSON form: every field under its own name, absent optionals left out,
    // dates as ISO 8601 in UTC with whole seconds. Reading is strict about
    // required keys, types, origin and priority texts and date forms; a
    // null optional reads as absent.
    static ActionItem fromJSON(const nlohmann::json& value);
    nlohmann::json toJSON() const;
};

std::string_view toString(ActionItem::Origin origin);
std::optional<ActionItem::Origin> parseActionItemOrigin(std::string_view raw);

inline void to_json(nlohmann::json& value, const ActionItem& item) {
    value = item.toJSON();
}

} // namespace mirvak
