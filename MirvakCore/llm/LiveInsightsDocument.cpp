/*
 * Builds, checks and converts the document that stores one meeting's live insights. make starts an
 * empty board for a meeting, and toJSON and fromJSON carry it to and from JSON. fromJSON checks
 * only the form of the fields, so a document read from a file needs validate, with the meeting it
 * is meant for, before its content is relied on.
 */
#include "MirvakCore/llm/LiveInsightsDocument.h"

#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/platform/Json.h"

#include <algorithm>
#include <cmath>
#include <set>

#include <nlohmann/json.hpp>

namespace mirvak {

namespace {

bool isUsable(const LiveInsight& item) {
    return !item.id.empty() && item.text.size() <= LiveInsightsDocument::maximumTextBytes &&
           std::all_of(item.timestamps.begin(), item.timestamps.end(), [](double time) { return std::isfinite(time); });
}

} // namespace

LiveInsightsDocument LiveInsightsDocument::make(std::string meetingID) {
    LiveInsightsDocument document;
    document.meetingID = std::move(meetingID);
    return document;
}

void LiveInsightsDocument::validate(const std::string& expectedMeetingID) const {
    bool valid = schemaVersion == 1 && !meetingID.empty() && meetingID == expectedMeetingID &&
                 board.items.size() <= maximumItems;
    // Identifiers seen so far; insert reports false for one already present, which makes a
    // duplicate fail the whole document.
    std::set<std::string> ids;
    for (const LiveInsight& item : board.items) {
        // Also stops before the first item when the header checks failed, so an oversized board is
        // not walked.
        if (!valid) {
            break;
        }
        valid = isUsable(item) && ids.insert(item.id).second;
    }
    if (!valid) {
        throw CatalogError::invalid("The live insights file is invalid or belongs to another meeting.");
    }
}

LiveInsightsDocument LiveInsightsDocument::fromJSON(const nlohmann::json& value) {
    json::expectObject(value);
    LiveInsightsDocument document;
    // The version is taken as it stands; a value other than 1 is turned down by validate, not
    // here.
    document.schemaVersion = json::required<std::int64_t>(value, "schemaVersion");
    document.meetingID = json::required<std::string>(value, "meetingID");
    document.board = json::required<LiveInsightsBoard>(value, "board");
    document.refreshedAt = json::optionalDate(value, "refreshedAt");
    document.engine = json::optional<std::string>(value, "engine");
    return document;
}

nlohmann::json LiveInsightsDocument::toJSON() const {
    nlohmann::json value = nlohmann::json::object();
    value["schemaVersion"] = schemaVersion;
    value["meetingID"] = meetingID;
    value["board"] = board.toJSON();
    json::setOptional(value, "refreshedAt", refreshedAt);
    json::setOptional(value, "engine", engine);
    return value;
}

} // namespace mirvak
