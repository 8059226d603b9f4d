/*
 * Builds, queries, checks and converts the action items of one meeting. Reading from JSON fills
 * the fields and leaves the limits and the meeting match to validate, which the caller has to run
 * separately. Dismissed items stay in the list, so the queries for visible and open items filter
 * them out.
 */
#include "MirvakCore/artifacts/ActionItemsDocument.h"

#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/platform/Json.h"

#include <algorithm>
#include <set>

namespace mirvak {

namespace {

[[noreturn]] void invalidDocument() {
    throw CatalogError::invalid("The action items file is invalid or belongs to another meeting.");
}

} // namespace

ActionItemsDocument::ActionItemsDocument(std::string meetingID, std::int64_t extractorVersion,
                                         std::optional<Date> extractedAt, std::vector<std::string> transcriptIDs,
                                         std::vector<ActionItem> items)
    : meetingID(std::move(meetingID)),
      extractorVersion(extractorVersion),
      extractedAt(extractedAt),
      transcriptIDs(std::move(transcriptIDs)),
      items(std::move(items)) {
    // The parameter of the same name hides the member and has already been moved from, so without
    // `this->` the sort would miss the stored ids.
    std::sort(this->transcriptIDs.begin(), this->transcriptIDs.end());
}

std::vector<ActionItem> ActionItemsDocument::visibleItems() const {
    std::vector<ActionItem> visible;
    for (const ActionItem& item : items) {
        if (!item.isDismissed) {
            visible.push_back(item);
        }
    }
    return visible;
}

std::size_t ActionItemsDocument::openCount() const {
    return static_cast<std::size_t>(std::count_if(
        items.begin(), items.end(), [](const ActionItem& item) { return !item.isDismissed && !item.isDone; }));
}

// The ids come by value so that sorting them leaves the caller's list alone. Stored {"a", "b"}
// equals {"b", "a"} but not {"a", "a", "b"}, as duplicates count. With equal ids, extractor
// version 0 is still stale against the current 1.
bool ActionItemsDocument::needsRefresh(std::vector<std::string> currentTranscriptIDs) const {
    std::sort(currentTranscriptIDs.begin(), currentTranscriptIDs.end());
    return currentTranscriptIDs != transcriptIDs || extractorVersion < currentExtractorVersion;
}

void ActionItemsDocument::validate(const std::string& expectedMeetingID) const {
    // Tested before the general mismatch because it has its own message: version 2 stops here,
    // version 0 at the next check.
    if (schemaVersion > currentSchemaVersion) {
        throw CatalogError::invalid("The action items were saved by a newer version of Mirvak.");
    }
    if (schemaVersion != currentSchemaVersion) {
        invalidDocument();
    }
    // The test for empty is separate because an empty expected id would otherwise match an empty
    // stored one.
    if (meetingID.empty() || meetingID != expectedMeetingID) {
        invalidDocument();
    }
    if (items.size() > maximumItems || transcriptIDs.size() > maximumTranscriptIDs) {
        invalidDocument();
    }
    // Dismissed items take part too, so a hidden item and a visible one cannot share an id. The
    // views refer to the ids inside `items`, which does not change here.
    std::set<std::string_view> ids;
    for (const ActionItem& item : items) {
        if (!ids.insert(item.id).second) {
            invalidDocument();
        }
    }
    // A second loop, so that a repeated id anywhere is reported before the first item's own
    // problem.
    for (const ActionItem& item : items) {
        item.validate();
    }
}

std::optional<std::size_t> ActionItemsDocument::visibleIndex(const std::string& id) const {
    for (std::size_t index = 0; index < items.size(); ++index) {
        if (items[index].id == id && !items[index].isDismissed) {
            return index;
        }
    }
    return std::nullopt;
}

ActionItemsDocument ActionItemsDocument::fromJSON(const nlohmann::json& value) {
    json::expectObject(value);
    ActionItemsDocument document;
    document.schemaVersion = json::required<std::int64_t>(value, "schemaVersion");
    document.meetingID = json::required<std::string>(value, "meetingID");
    document.extractorVersion = json::required<std::int64_t>(value, "extractorVersion");
    document.extractedAt = json::optionalDate(value, "extractedAt");
    document.transcriptIDs = json::required<std::vector<std::string>>(value, "transcriptIDs");
    document.items = json::required<std::vector<ActionItem>>(value, "items");
    return document;
}

nlohmann::json ActionItemsDocument::toJSON() const {
    nlohmann::json value = nlohmann::json::object();
    value["schemaVersion"] = schemaVersion;
    value["meetingID"] = meetingID;
    value["extractorVersion"] = extractorVersion;
    json::setOptional(value, "extractedAt", extractedAt);
    value["transcriptIDs"] = transcriptIDs;
    // Starting from an array writes a document without items as [], where an untouched JSON value
    // would be null.
    nlohmann::json list = nlohmann::json::array();
    for (const ActionItem& item : items) {
        list.push_back(item.toJSON());
    }
    value["items"] = std::move(list);
    return value;
}

} // namespace mirvak
