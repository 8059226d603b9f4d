#pragma once

#include "MirvakCore/artifacts/ActionItem.h"
#include "MirvakCore/artifacts/ActionItemChange.h"
#include "MirvakCore/platform/Date.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace mirvak {

// The action items of one meeting: the contents of `action-items.json`.
// Items are kept in document order (by offset, items without one last, then
// creation time, then id), dismissed ones included so that a new
// extraction keeps hiding them. A plain value.
struct ActionItemsDocument {
    static constexpr std::int64_t currentSchemaVersion = 1;
    static constexpr std::size_t maximumItems = 10'000;
    static constexpr std::size_t maximumTranscriptIDs = 1'000;
    // The version of the extraction rules; a document from older rules is
    // stale.
    static constexpr std::int64_t currentExtractorVersion = 1;

    std::int64_t schemaVersion = currentSchemaVersion;
    std::string meetingID;
    std::int64_t extractorVersion = 0;
    std::optional<Date> extractedAt;
    std::vector<std::string> transcriptIDs; // sorted ascending
    std::vector<ActionItem> items;

    ActionItemsDocument() = default;
    // Schema version 1; the transcript ids sorted (duplicates kept); the
    // items as given.
    ActionItemsDocument(std::string meetingID, std::int64_t extractorVersion, std::optional<Date> extractedAt,
                        std::vector<std::string> transcriptIDs, std::vector<ActionItem> items);

    bool operator==(const ActionItemsDocument&) const = default;

    // Items that are not dismissed, in document order.
    std::vector<ActionItem> visibleItems() const;
    // Items neither dismissed nor done.
    std::size_t openCount() const;
    // Whether the given ids (any order) differ from `transcriptIDs`, or the
    // document comes from older extraction rules.
    bool needsRefresh(std::vector<std::string> currentTranscriptIDs) const;

    // Throws `CatalogError::invalid`, first failure wins: "The action items
    // were saved by a newer version of Mirvak." for a schema version above
    // 1; "The action items file is invalid or belongs to another meeting."
    // for one below 1, an empty or other meeting id, more than 10,000 items
    // or 1,000 transcript ids, or a repeated item id; then each item's own
    // message.
    void validate(const std::string& expectedMeetingID) const;

    // One user edit, in place. Throws `CatalogError::invalid` and leaves the
    // document unchanged: "This action item was removed or changed. Reload
    // the meeting and try again." for an id that is missing or dismissed;
    // the text, owner and notes messages of the edits. `now` is the
    // creation time of an added item.
    void apply(const ActionItemChange& change, Date now);

    // The index of the first item with this id that is not dismissed.
    std::optional<std::size_t> visibleIndex(const std::string& id) const;

    // JSON form of the file; reading is strict about required keys and
    // types and does not validate.
    static ActionItemsDocument fromJSON(const nlohmann::json& value);
    nlohmann::json toJSON() const;
};

inline void to_json(nlohmann::json& value, const ActionItemsDocument& document) {
    value = document.toJSON();
}

} // namespace mirvak
