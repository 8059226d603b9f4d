/*
 * Moves one meeting's insights between memory and a JSON file, with both directions taking their
 * path from the same containment check. Validation follows decoding on load and precedes encoding
 * on save, so a refused document is neither returned nor written.
 */
#include "MirvakCore/llm/LiveInsightsArtifacts.h"

#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/library/store/CatalogError.h"

#include <cerrno>

#include <nlohmann/json.hpp>
#include <sys/stat.h>

namespace mirvak {

namespace {

namespace fs = std::filesystem;

fs::path insightsFile(const fs::path& folder) {
    const auto file = Archive::safeMediaURL(LiveInsightsArtifacts::fileName, folder);
    if (!file) {
        throw CatalogError::invalid("The live insights file must remain inside its meeting folder.");
    }
    return *file;
}

} // namespace

LiveInsightsDocument LiveInsightsArtifacts::load(const fs::path& folder, const std::string& meetingID) {
    const fs::path file = insightsFile(folder);
    struct stat status {};
    // Only ENOENT counts as a new meeting. Any other lstat failure goes on to the read, so a file
    // that cannot be examined is not mistaken for an empty document.
    if (::lstat(file.c_str(), &status) != 0 && errno == ENOENT) {
        return LiveInsightsDocument::make(meetingID);
    }
    LiveInsightsDocument document = LiveInsightsDocument::fromJSON(Archive::decodeJson(file));
    document.validate(meetingID);
    return document;
}

void LiveInsightsArtifacts::save(const LiveInsightsDocument& document, const fs::path& folder) {
    // The ID is compared with itself here, so the caller must pair the document with the right
    // folder.
    document.validate(document.meetingID);
    Archive::encodeJson(document.toJSON(), insightsFile(folder));
}

} // namespace mirvak
