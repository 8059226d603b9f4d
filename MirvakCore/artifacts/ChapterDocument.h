#pragma once

#include "MirvakCore/artifacts/MeetingChapter.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace mirvak {

// The content of a meeting's `chapters.json`: its chapters and the
// transcript revisions and segmentation version they were computed from,
// so that they are computed again only when either changes.
struct ChapterDocument {
    std::int64_t schemaVersion = 1;
    std::int64_t algorithmVersion = 1;
    std::string meetingID;
    std::map<std::string, std::string> transcriptRevisions; // source id → revision id
    std::vector<MeetingChapter> chapters;                   // strictly ascending starts

    bool operator==(const ChapterDocument&) const = default;

    // Throws `CatalogError::invalid` "The chapters file is invalid or
    // belongs to another meeting." for a schema version other than 1, an
    // algorithm version below 1, an empty or other meeting id, more than
    // 1,000 revisions or chapters, a repeated chapter id or starts that do
    // not strictly ascend; then checks each chapter in order
    // (`MeetingChapter::validate`).
    void validate(const std::string& expectedMeetingID) const;

    static ChapterDocument fromJSON(const nlohmann::json& value);
    nlohmann::json toJSON() const;
};

} // namespace mirvak
