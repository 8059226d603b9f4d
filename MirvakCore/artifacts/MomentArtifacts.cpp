/*
 * Stores a meeting's marked moments as one JSON document and reads them back. Loading finds the
 * path inside the meeting folder, then passes the parsed document on to be decoded, checked and
 * sorted. Saving applies the same checks before it builds the document, and keeps the caller's
 * order. Sorting therefore happens on reading only.
 */
#include "MirvakCore/artifacts/MomentArtifacts.h"

#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/platform/Json.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <set>

#include <sys/stat.h>

namespace mirvak {

namespace {

namespace fs = std::filesystem;

// The limit itself is still accepted.
constexpr std::size_t maximumMoments = 100'000;

[[noreturn]] void invalidDocument() {
    throw CatalogError::invalid("The moments file is invalid or belongs to another meeting.");
}

// Checks the document as a whole first and the single moments last, so a repeated id is reported
// before a moment with invalid fields.
void validateDocument(std::int64_t schemaVersion, const std::string& documentMeetingID,
                      const std::vector<MomentMarker>& moments, const std::string& expectedMeetingID) {
    if (schemaVersion != 1 || documentMeetingID.empty() || documentMeetingID != expectedMeetingID) {
        invalidDocument();
    }
    if (moments.size() > maximumMoments) {
        invalidDocument();
    }
    std::set<std::string> ids;
    for (const MomentMarker& moment : moments) {
        if (!ids.insert(moment.id).second) {
            invalidDocument();
        }
    }
    for (const MomentMarker& moment : moments) {
        moment.validate();
    }
}

fs::path momentsFile(const fs::path& folder) {
    const auto file = Archive::safeMediaURL(MomentArtifacts::fileName, folder);
    if (!file) {
        throw CatalogError::invalid("The moments file must remain inside its meeting folder.");
    }
    return *file;
}

} // namespace

std::vector<MomentMarker> MomentArtifacts::load(const fs::path& folder, const std::string& meetingID) {
    const fs::path file = momentsFile(folder);
    struct stat status {};
    // lstat does not follow a symbolic link, so a link with a missing target does not pass for a
    // meeting without moments. Failures other than a missing file are left for the read to meet.
    if (::lstat(file.c_str(), &status) != 0 && errno == ENOENT) {
        return {};
    }
    return decode(Archive::decodeJson(file), meetingID);
}

std::vector<MomentMarker> MomentArtifacts::decode(const nlohmann::json& document, const std::string& meetingID) {
    json::expectObject(document);
    const auto schemaVersion = json::required<std::int64_t>(document, "schemaVersion");
    const auto documentMeetingID = json::required<std::string>(document, "meetingID");
    auto moments = json::required<std::vector<MomentMarker>>(document, "moments");
    validateDocument(schemaVersion, documentMeetingID, moments, meetingID);
    // Sorting comes after validation because a NaN offset would break the ordering std::sort
    // requires. The ids are distinct by then, so the order is fully determined.
    std::sort(moments.begin(), moments.end(), [](const MomentMarker& a, const MomentMarker& b) {
        if (a.offset != b.offset) {
            return a.offset < b.offset;
        }
        return a.id < b.id;
    });
    return moments;
}

void MomentArtifacts::save(const std::vector<MomentMarker>& moments, const fs::path& folder,
                           const std::string& meetingID) {
    // The meeting id is compared with itself here, so of the id checks only the one for an empty
    // id can fail.
    validateDocument(1, meetingID, moments, meetingID);
    const fs::path file = momentsFile(folder);
    nlohmann::json list = nlohmann::json::array();
    for (const MomentMarker& moment : moments) {
        list.push_back(moment.toJSON());
    }
    nlohmann::json document = nlohmann::json::object();
    document["schemaVersion"] = 1;
    document["meetingID"] = meetingID;
    document["moments"] = std::move(list);
    Archive::encodeJson(document, file);
}

} // namespace mirvak
