/*
 * Reads and writes the consent file, and treats anything it cannot fully accept as access off.
 * Loading goes through a single inspection, which checks the schema version first, then the
 * required keys, then whether the file was saved for this library. Saving writes the standardised
 * root that this last check compares, so the two must keep using the same key and the same path
 * form. No state is held between calls; the file is the only thing they share.
 */
#include "MirvakCore/surfaces/MCPSettings.h"

#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/PathComponents.h"
#include "MirvakCore/surfaces/MCPText.h"

#include <algorithm>

namespace mirvak {
namespace {

constexpr const char* libraryRootKey = "libraryRoot";

// Expects a path that is already standardised, as sameLibrary passes it.
bool isDefaultLibrary(const std::filesystem::path& standard) {
    return standard == standardizedPath(Archive::defaultRoot()) || standard == standardizedPath(Archive::legacyRoot());
}

} // namespace

MCPSettings::MCPSettings(bool enabled, std::vector<std::string> excludedCollectionIDs)
    : enabled(enabled), excludedCollectionIDs(std::move(excludedCollectionIDs)) {}

std::filesystem::path MCPSettings::fileURL(const std::filesystem::path& archiveRoot) {
    return Archive::supportRoot(archiveRoot) / std::string(fileName);
}

bool MCPSettings::sameLibrary(const std::filesystem::path& a, const std::filesystem::path& b) {
    const std::filesystem::path first = standardizedPath(a);
    const std::filesystem::path second = standardizedPath(b);
    return first == second || (isDefaultLibrary(first) && isDefaultLibrary(second));
}

MCPSettings MCPSettings::load(const std::filesystem::path& archiveRoot) { return inspect(archiveRoot).settings; }

MCPSettings::Inspection MCPSettings::inspect(const std::filesystem::path& archiveRoot) {
    try {
        const nlohmann::json document = Archive::decodeJson(fileURL(archiveRoot));
        json::expectObject(document);
        // Only the version is read from a newer file: the rest of its form
        // may have changed.
        if (const auto version = document.find("schemaVersion");
            version != document.end() && version->is_number_integer() &&
            version->get<std::int64_t>() > currentSchemaVersion) {
            // Must come before the required keys are read: a newer file lacking one of them would
            // otherwise throw and pass for an unreadable one.
            return {MCPSettings(), true};
        }
        MCPSettings result;
        result.schemaVersion = json::required<std::int64_t>(document, "schemaVersion");
        result.enabled = json::required<bool>(document, "enabled");
        result.excludedCollectionIDs = json::required<std::vector<std::string>>(document, "excludedCollectionIDs");
        const std::string savedFor = json::required<std::string>(document, libraryRootKey);
        // Newer versions have already returned, so the version test here catches older numbers
        // such as 0.
        if (result.schemaVersion != currentSchemaVersion || !sameLibrary(savedFor, archiveRoot)) {
            return {};
        }
        return {result, false};
    } catch (const std::exception&) {
        return {};
    }
}

void MCPSettings::save(const std::filesystem::path& archiveRoot) const {
    const std::filesystem::path file = fileURL(archiveRoot);
    std::filesystem::create_directories(file.parent_path());
    std::vector<std::string> ids = excludedCollectionIDs;
    std::sort(ids.begin(), ids.end());
    // unique removes only neighbouring equals, hence the plain sort before it. The canonical sort
    // then sets the stored order.
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    mcp::sortCanonically(ids);
    nlohmann::json document = nlohmann::json::object();
    document["schemaVersion"] = schemaVersion;
    document["enabled"] = enabled;
    document["excludedCollectionIDs"] = ids;
    document[libraryRootKey] = standardizedPath(archiveRoot).string();
    Archive::encodeJson(document, file);
}

} // namespace mirvak
