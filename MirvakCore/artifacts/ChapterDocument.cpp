/*
 * Checks a chapters document and converts it to and from JSON. `fromJSON` fills the fields without
 * calling `validate`, so a reader must run that afterwards with the meeting id it expects.
 * `toJSON` writes the same five keys that `fromJSON` requires, so a change to one needs the
 * matching change to the other.
 */
#include "MirvakCore/artifacts/ChapterDocument.h"

#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/platform/Json.h"

#include <set>

namespace mirvak {

namespace {

constexpr std::size_t maximumEntries = 1'000;

[[noreturn]] void invalidDocument() {
    throw CatalogError::invalid("The chapters file is invalid or belongs to another meeting.");
}

} // namespace

void ChapterDocument::validate(const std::string& expectedMeetingID) const {
    if (schemaVersion != 1 || algorithmVersion < 1 || meetingID.empty() || meetingID != expectedMeetingID ||
        transcriptRevisions.size() > maximumEntries || chapters.size() > maximumEntries) {
        invalidDocument();
    }
    std::set<std::string> ids;
    for (const MeetingChapter& chapter : chapters) {
        if (!ids.insert(chapter.id).second) {
            invalidDocument();
        }
    }
    // The negated comparison also refuses a NaN start, which a plain `>=` test would let through.
    // Starts of 0, 90 and 90 fail at the third chapter, while an empty list or a single chapter
    // has no pair to compare.
    for (std::size_t i = 1; i < chapters.size(); ++i) {
        if (!(chapters[i - 1].start < chapters[i].start)) {
            invalidDocument();
        }
    }
    for (const MeetingChapter& chapter : chapters) {
        chapter.validate();
    }
}

ChapterDocument ChapterDocument::fromJSON(const nlohmann::json& value) {
    json::expectObject(value);
    ChapterDocument document;
    document.schemaVersion = json::required<std::int64_t>(value, "schemaVersion");
    document.algorithmVersion = json::required<std::int64_t>(value, "algorithmVersion");
    document.meetingID = json::required<std::string>(value, "meetingID");
    document.transcriptRevisions =
        json::required<std::map<std::string, std::string>>(value, "transcriptRevisions");
    document.chapters = json::required<std::vector<MeetingChapter>>(value, "chapters");
    return document;
}

nlohmann::json ChapterDocument::toJSON() const {
    nlohmann::json value = nlohmann::json::object();
    value["schemaVersion"] = schemaVersion;
    value["algorithmVersion"] = algorithmVersion;
    value["meetingID"] = meetingID;
    value["transcriptRevisions"] = transcriptRevisions;
    // Beginning with an explicit array makes a document without chapters write `[]`; a default
    // JSON value would stay null.
    nlohmann::json list = nlohmann::json::array();
    for (const MeetingChapter& chapter : chapters) {
        list.push_back(chapter.toJSON());
    }
    value["chapters"] = std::move(list);
    return value;
}

} // namespace mirvak
