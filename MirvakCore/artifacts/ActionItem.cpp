/*
 * Checks, cleans and converts single action items between memory and JSON. User input passes
 * through `normalizedText`, which builds on `joinedLine` and throws when nothing is left or too
 * much is. `fromJSON` and `toJSON` share the origin texts below, so what one writes the other
 * accepts. Neither of them checks limits: an item read from JSON is only known to have the right
 * shape until `validate` has run on it.
 */
#include "MirvakCore/artifacts/ActionItem.h"

#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/artifacts/TimelineClockText.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/JsonRawValue.h"
#include "MirvakCore/platform/Text.h"

#include <cmath>

namespace mirvak {

namespace {

// These limits and the ones in the header are compared with `text::characterCount`, not with byte
// sizes, so accented or combined characters do not use up the limit faster than plain letters.
constexpr std::int64_t maximumIDLength = 128;
constexpr std::int64_t maximumSourceIDLength = 512;
constexpr std::int64_t maximumMatchKeyLength = 4000;

bool isFinite(Date date) {
    return std::isfinite(date.secondsSince1970);
}

// Gives one yes or no for all limits, so `validate` can answer every breach with the same message.
// An absent optional passes; a present one must meet its limit.
bool withinLimits(const ActionItem& item) {
    if (item.id.empty() || text::characterCount(item.id) > maximumIDLength) {
        return false;
    }
    if (text::characterCount(item.text) > ActionItem::maximumTextLength ||
        text::characterCount(item.owner) > ActionItem::maximumOwnerLength) {
        return false;
    }
    if (item.sourceID && text::characterCount(*item.sourceID) > maximumSourceIDLength) {
        return false;
    }
    if (item.matchKey && text::characterCount(*item.matchKey) > maximumMatchKeyLength) {
        return false;
    }
    // A blank assigned owner is refused because `effectiveOwner` prefers any assigned owner that
    // is set: a value of spaces would hide the real owner.
    if (item.assignedOwner && (text::trimmed(*item.assignedOwner).empty() ||
                               text::characterCount(*item.assignedOwner) > ActionItem::maximumOwnerLength)) {
        return false;
    }
    if (item.notes && text::characterCount(*item.notes) > ActionItem::maximumNotesLength) {
        return false;
    }
    // Both ends of the range are allowed. The finite test is needed for NaN and infinity, which
    // are valid doubles but no position on a timeline.
    if (item.offset && !(std::isfinite(*item.offset) && *item.offset >= 0 && *item.offset <= maximumTimelineOffset)) {
        return false;
    }
    if (item.dueDate && !isFinite(*item.dueDate)) {
        return false;
    }
    return isFinite(item.createdAt);
}

} // namespace

std::string_view toString(ActionItem::Origin origin) {
    switch (origin) {
    case ActionItem::Origin::extracted:
        return "extracted";
    case ActionItem::Origin::manual:
        return "manual";
    }
    // Reached only by a value outside the enum. The switch has no default, so compilers that warn
    // about unhandled enumerators point here when an origin is added; `parseActionItemOrigin`
    // needs the same addition.
    return "manual";
}

// The match is exact and case-sensitive: "Manual" gives none.
std::optional<ActionItem::Origin> parseActionItemOrigin(std::string_view raw) {
    if (raw == "extracted") {
        return ActionItem::Origin::extracted;
    }
    if (raw == "manual") {
        return ActionItem::Origin::manual;
    }
    return std::nullopt;
}

std::optional<std::string> ActionItem::timestamp() const {
    if (!offset) {
        return std::nullopt;
    }
    return timelineClockText(*offset);
}

void ActionItem::validate() const {
    if (!withinLimits(*this)) {
        throw CatalogError::invalid("Invalid action item. Items can have up to 1000 characters.");
    }
    // Tests whether the optionals are set, not their values, so an item found at offset 0 is
    // accepted. Manual items may lack all three.
    if (origin == Origin::extracted && (!offset || !sourceID || !matchKey)) {
        throw CatalogError::invalid("An extracted action item is missing its transcript position.");
    }
}

std::string ActionItem::joinedLine(std::string_view input) {
    std::u32string joined;
    std::u32string piece;
    // Ends the current line. An empty piece adds nothing, which is what drops blank lines: in
    // "a\r\nb" the CR flushes "a", the LF finds an empty piece, and the result is "a b".
    const auto flush = [&] {
        if (piece.empty()) {
            return;
        }
        if (!joined.empty()) {
            joined.push_back(U' ');
        }
        joined += piece;
        piece.clear();
    };
    for (const char32_t c : text::codePoints(input)) {
        if (text::isLineBreak(c)) {
            flush();
        } else {
            piece.push_back(c);
        }
    }
    // The last line has no line break after it, so without this call its text would be lost.
    flush();
    return text::trimmed(text::utf8(joined));
}

std::string ActionItem::normalizedText(std::string_view input) {
    std::string result = joinedLine(input);
    if (result.empty()) {
        throw CatalogError::invalid("Enter the action item text.");
    }
    // Measured after joining and trimming, so 1000 characters followed by a line feed still pass.
    if (text::characterCount(result) > maximumTextLength) {
        throw CatalogError::invalid("Action items can have up to 1000 characters.");
    }
    return result;
}

ActionItem ActionItem::fromJSON(const nlohmann::json& value) {
    json::expectObject(value);
    ActionItem item;
    item.id = json::required<std::string>(value, "id");
    item.origin = json::requiredRawValue<Origin>(value, "origin", parseActionItemOrigin);
    item.text = json::required<std::string>(value, "text");
    item.owner = json::required<std::string>(value, "owner");
    item.sourceID = json::optional<std::string>(value, "sourceID");
    item.offset = json::optional<double>(value, "offset");
    item.dueDate = json::optionalDate(value, "dueDate");
    item.isDone = json::required<bool>(value, "isDone");
    item.isUserEdited = json::required<bool>(value, "isUserEdited");
    item.isDismissed = json::required<bool>(value, "isDismissed");
    item.matchKey = json::optional<std::string>(value, "matchKey");
    item.createdAt = json::requiredDate(value, "createdAt");
    item.assignedOwner = json::optional<std::string>(value, "assignedOwner");
    // `contains` comes first because `at` throws on a missing key. Once a value other than null is
    // there, it is read as required, so an unknown priority text is an error and is not silently
    // dropped.
    if (const nlohmann::json* raw = value.contains("priority") ? &value.at("priority") : nullptr;
        raw != nullptr && !raw->is_null()) {
        item.priority = json::requiredRawValue<ActionItemPriority>(value, "priority", parseActionItemPriority);
    }
    item.notes = json::optional<std::string>(value, "notes");
    return item;
}

nlohmann::json ActionItem::toJSON() const {
    nlohmann::json value = nlohmann::json::object();
    value["id"] = id;
    value["origin"] = std::string(toString(origin));
    value["text"] = text;
    value["owner"] = owner;
    json::setOptional(value, "sourceID", sourceID);
    json::setOptional(value, "offset", offset);
    json::setOptional(value, "dueDate", dueDate);
    value["isDone"] = isDone;
    value["isUserEdited"] = isUserEdited;
    value["isDismissed"] = isDismissed;
    json::setOptional(value, "matchKey", matchKey);
    // The text form holds whole seconds, so an item whose creation time has a fraction does not
    // compare equal to itself after writing and reading back.
    value["createdAt"] = json::iso8601(createdAt);
    json::setOptional(value, "assignedOwner", assignedOwner);
    if (priority) {
        value["priority"] = std::string(toString(*priority));
    }
    json::setOptional(value, "notes", notes);
    return value;
}

} // namespace mirvak
