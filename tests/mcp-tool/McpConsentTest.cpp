// The MCP consent file and the texts that register the tool with clients.
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/surfaces/MCPClientConfiguration.h"
#include "MirvakCore/surfaces/MCPSettings.h"
#include "tests/support/FileContents.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace mirvak {
namespace {

using test::TemporaryFolder;

// Any doubt about the file must end in access off. A missing exclusion list is not read as
// "nothing excluded", since that would open collections the user may have meant to hide, and a
// missing libraryRoot is not taken as a match.
TEST(McpConsent, AnythingButAValidFileOfThisLibraryMeansAccessOff) {
    // Columns: what the file holds (none: no file), with @ROOT@ standing for
    // the library's root.
    const std::vector<std::pair<const char*, std::optional<std::string>>> cases{
        {"no file", std::nullopt},
        {"version 2", R"({"schemaVersion":2,"enabled":true,"excludedCollectionIDs":[],"libraryRoot":"@ROOT@"})"},
        {"version 2 in a new form", R"({"schemaVersion":2,"access":{"collections":"all"}})"},
        {"no enabled", R"({"schemaVersion":1,"excludedCollectionIDs":[],"libraryRoot":"@ROOT@"})"},
        {"enabled not a boolean", R"({"schemaVersion":1,"enabled":"yes","excludedCollectionIDs":[],"libraryRoot":"@ROOT@"})"},
        {"no exclusions", R"({"schemaVersion":1,"enabled":true,"libraryRoot":"@ROOT@"})"},
        {"saved without its library", R"({"schemaVersion":1,"enabled":true,"excludedCollectionIDs":[]})"},
        {"saved for another library", R"({"schemaVersion":1,"enabled":true,"excludedCollectionIDs":[],"libraryRoot":"/elsewhere"})"},
        {"not JSON", "enabled = true"},
        {"not an object", "[1]"},
    };
    for (const auto& [name, contents] : cases) {
        SCOPED_TRACE(name);
        TemporaryFolder folder;
        const std::filesystem::path root = folder.path() / "library";
        if (contents) {
            std::string text = *contents;
            // Rows without the marker are written unchanged; 6 is its length. Where it occurs the
            // root is the right one, so the row fails for the reason in its name and not because
            // of a wrong library.
            if (const auto at = text.find("@ROOT@"); at != std::string::npos) {
                text.replace(at, 6, root.string());
            }
            test::writeFile(folder.path() / "mcp-settings.json", text);
        }
        EXPECT_EQ(MCPSettings::load(root), MCPSettings());
        // Checked on its own, because the comparison above would still hold if the default
        // settings themselves had access on.
        EXPECT_FALSE(MCPSettings::load(root).enabled);
        // Only a later version is told apart, so that an editor leaves it alone.
        const MCPSettings::Inspection inspection = MCPSettings::inspect(root);
        EXPECT_EQ(inspection.settings, MCPSettings());
        // The row's name decides the expectation, so a row for a later version must have a name
        // that starts with "version 2". The row in a new form lacks the other keys and still
        // counts, so the version has to be judged before they are required.
        EXPECT_EQ(inspection.newerVersion, std::string_view(name).starts_with("version 2"));
    }
}

TEST(McpConsent, SavesOnceSortedForItsOwnLibraryCreatingTheSupportFolder) {
    TemporaryFolder folder;
    // The folder named support does not exist yet; save() has to create it.
    const std::filesystem::path root = folder.path() / "support" / "library";
    // "e" with a combining acute sorts as "é" (U+00E9), after "z".
    const std::string decomposed = "e\xcc\x81";
    // The second "b" is dropped. The accented id is only compared in its composed form: it is
    // stored with the bytes it was given, so it still equals the id used elsewhere.
    MCPSettings(true, {"b", "a", "b", decomposed, "z", "A"}).save(root);
    const nlohmann::json stored = nlohmann::json::parse(test::readFile(folder.path() / "support/mcp-settings.json"));
    EXPECT_EQ(stored, (nlohmann::json{{"schemaVersion", 1},
                                      {"enabled", true},
                                      {"excludedCollectionIDs", {"A", "a", "b", "z", decomposed}},
                                      {"libraryRoot", root.string()}}));
    EXPECT_EQ(MCPSettings::load(root), MCPSettings(true, {"A", "a", "b", "z", decomposed}));
    // A trailing slash in the path must not make it another library, or access would depend on how
    // the folder was typed.
    EXPECT_EQ(MCPSettings::load(folder.path() / "support/library/"), MCPSettings::load(root)) << "same root";
    EXPECT_EQ(MCPSettings::fileURL(root), folder.path() / "support/mcp-settings.json");
}

TEST(McpConsent, ASiblingLibraryIsNotOpenedByItsNeighboursFile) {
    TemporaryFolder folder;
    const std::filesystem::path first = folder.path() / "work";
    const std::filesystem::path second = folder.path() / "private";
    // The rest of the test needs this: the file is found through the parent folder, so siblings
    // share one and only the root stored inside tells them apart.
    ASSERT_EQ(MCPSettings::fileURL(first), MCPSettings::fileURL(second)) << "one support folder for both";
    MCPSettings(true, {}).save(first);
    EXPECT_TRUE(MCPSettings::load(first).enabled);
    EXPECT_FALSE(MCPSettings::load(second).enabled);
    // The shared file holds one library at a time. Saving for the second replaces the consent of
    // the first, which then falls back to access off.
    MCPSettings(true, {"c"}).save(second);
    EXPECT_FALSE(MCPSettings::load(first).enabled) << "the file now belongs to the other library";
}

TEST(McpConsent, TheDefaultAndLegacyRootsAreOneLibrary) {
    // Consent given under either path holds for the other. Equality goes beyond the spelling of
    // the path, yet a different folder next to the default root remains a library of its own.
    EXPECT_TRUE(MCPSettings::sameLibrary(Archive::defaultRoot(), Archive::legacyRoot()));
    EXPECT_TRUE(MCPSettings::sameLibrary(Archive::defaultRoot() / ".", Archive::defaultRoot()));
    EXPECT_FALSE(MCPSettings::sameLibrary(Archive::defaultRoot(), Archive::defaultRoot().parent_path() / "Other"));
    // These roots keep their consent in the application-support folder, not beside the library as
    // other roots do.
    EXPECT_EQ(MCPSettings::fileURL(Archive::legacyRoot()), Archive::applicationSupportRoot() / "mcp-settings.json");
}

TEST(McpConsent, RegistrationTextsQuoteOnlyWhatTheShellWouldRead) {
    // The text is compared character by character, so key order, indentation and the space before
    // each colon are part of the expectation.
    EXPECT_EQ(MCPClientConfiguration::serversJSON("/usr/lib/mirvak/mirvak-mcp"),
              "{\n  \"mcpServers\" : {\n    \"mirvak\" : {\n      \"args\" : [],\n      \"command\" : "
              "\"/usr/lib/mirvak/mirvak-mcp\"\n    }\n  }\n}");
    EXPECT_EQ(MCPClientConfiguration::helperURL("/opt/Mirvak"), std::filesystem::path("/opt/Mirvak/mirvak-mcp"));
    // Columns: the path, its shell form.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"/usr/bin/mirvak-mcp", "/usr/bin/mirvak-mcp"},
        {"/opt/a_b-c+d:e@f/x.y", "/opt/a_b-c+d:e@f/x.y"},
        {"/home/me/My Apps/mirvak-mcp", "'/home/me/My Apps/mirvak-mcp'"},
        {"/home/o'neil/mirvak-mcp", "'/home/o'\\''neil/mirvak-mcp'"},
        {"/home/joão/mirvak-mcp", "'/home/joão/mirvak-mcp'"},
        {"", "''"},
    };
    // A path made only of plain characters stays bare; a space, a quote or a non-ASCII letter puts
    // it in single quotes. A quote inside closes the quoting, adds an escaped quote and opens it
    // again, so o'neil becomes o'\''neil. An empty path becomes '' because it would otherwise
    // vanish from the command.
    for (const auto& [path, quoted] : cases) {
        SCOPED_TRACE(path);
        EXPECT_EQ(MCPClientConfiguration::claudeCodeCommand(path), "claude mcp add --scope user mirvak -- " + quoted);
        EXPECT_EQ(MCPClientConfiguration::codexCommand(path), "codex mcp add mirvak -- " + quoted);
    }
}

} // namespace
} // namespace mirvak
