#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace mirvak {

// The user's consent for AI clients to read one library through the MCP
// server: whether access is on and which collections stay hidden. Stored as
// "mcp-settings.json" in the library's support folder (`Archive::supportRoot`),
// beside the catalog:
//   {"enabled": …, "excludedCollectionIDs": […], "libraryRoot": …,
//    "schemaVersion": 1}
//
// Libraries that share a parent folder share that support folder, so the
// file also names the library it was saved for (`libraryRoot`, the
// standardised root): a file saved for one library never opens another.
// The default and the legacy library roots count as one library.
//
// A plain value; loading and saving keep no state. Concurrent saves from
// two processes leave one complete file, the last one written.
struct MCPSettings {
    static constexpr std::string_view fileName = "mcp-settings.json";
    static constexpr std::int64_t currentSchemaVersion = 1;

    std::int64_t schemaVersion = currentSchemaVersion;
    bool enabled = false;
    std::vector<std::string> excludedCollectionIDs;

    // Access off, nothing excluded.
    MCPSettings() = default;
    MCPSettings(bool enabled, std::vector<std::string> excludedCollectionIDs);

    bool operator==(const MCPSettings&) const = default;

    static std::filesystem::path fileURL(const std::filesystem::path& archiveRoot);

    // The stored settings, or the default (access off) when the file is
    // missing or unreadable, is not JSON, lacks one of the four keys or has
    // one of the wrong type, has a schema version other than 1, or was saved
    // for another library. Never fails.
    static MCPSettings load(const std::filesystem::path& archiveRoot);

    // What `load` found, with a file of a later schema version told apart
    // from a missing or unreadable one: its format is unknown here, so an
    // editor must leave it alone rather than write version 1 over it (and
    // lose what the newer version stored). The settings are then the
    // default, as `load` returns them.
    struct Inspection;
    static Inspection inspect(const std::filesystem::path& archiveRoot);

    // Creates the support folder when missing, then replaces the file
    // atomically with this value for `archiveRoot`: excluded ids without
    // duplicates, sorted in code-point order after canonical normalisation.
    // Folder, encoding and write failures are thrown; the previous file then
    // stays as it was.
    void save(const std::filesystem::path& archiveRoot) const;

    // Whether two library roots name one library: equal once standardised,
    // or both the default or the legacy root.
    static bool sameLibrary(const std::filesystem::path& a, const std::filesystem::path& b);
};

struct MCPSettings::Inspection {
    MCPSettings settings;
    bool newerVersion = false;
};

} // namespace mirvak
