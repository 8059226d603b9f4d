// The Integrations pane's client rows, collection order and exclusion
// edits, without a display.
#include "Mirvak/settings/IntegrationsSettingsRules.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

namespace mirvak {
namespace {

using namespace integrations_settings;

TEST(IntegrationsSettingsRulesTest, FourClientsWithTheirSnippetsForTheHelper) {
    const std::vector<ClientRow> rows = clientRows("/opt/Mirvak/mirvak-mcp");
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].title, "Claude Code");
    EXPECT_EQ(rows[0].snippet, "claude mcp add --scope user mirvak -- /opt/Mirvak/mirvak-mcp");
    EXPECT_EQ(rows[1].title, "Claude Desktop");
    EXPECT_EQ(rows[1].instruction, "Add to ~/.config/Claude/claude_desktop_config.json, then restart Claude.");
    EXPECT_EQ(rows[2].title, "Cursor");
    EXPECT_EQ(rows[2].instruction, "Add to ~/.cursor/mcp.json.");
    // Both editors take the same servers document.
    EXPECT_EQ(rows[1].snippet, rows[2].snippet);
    EXPECT_NE(rows[1].snippet.find("\"/opt/Mirvak/mirvak-mcp\""), std::string::npos);
    EXPECT_EQ(rows[3].title, "Codex (ChatGPT)");
    EXPECT_EQ(rows[3].snippet, "codex mcp add mirvak -- /opt/Mirvak/mirvak-mcp");
    EXPECT_EQ(rows[3].instruction, "ChatGPT’s own connectors need a remote server; Mirvak keeps your meetings on this "
                                   "computer and doesn’t offer one.");
    // A path the shell would split is quoted.
    EXPECT_EQ(clientRows("/home/a b/mirvak-mcp")[0].snippet,
              "claude mcp add --scope user mirvak -- '/home/a b/mirvak-mcp'");
}

TEST(IntegrationsSettingsRulesTest, CollectionsSortAsAFileBrowserDoesAndEqualNamesKeepTheirOrder) {
    const std::vector<MeetingCollection> given = {
        {"1", "Meeting 10", {}},
        {"2", "beta", {}},
        {"3", "Meeting 2", {}},
        {"4", "Alpha", {}},
        {"5", "Beta", {}},
        {"6", "alpha", {}},
    };
    std::vector<std::string> ids;
    for (const MeetingCollection& collection : sortedCollections(given)) {
        ids.push_back(collection.id);
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"4", "6", "2", "5", "3", "1"}));
}

TEST(IntegrationsSettingsRulesTest, AnEditTouchesOnlyTheToggledID) {
    // Columns: excluded before, toggled id, hidden, excluded after.
    struct Row {
        const char* name;
        std::vector<std::string> before;
        const char* id;
        bool hidden;
        std::vector<std::string> after;
    };
    const Row rows[] = {
        {"hide", {}, "a", true, {"a"}},
        {"a deleted collection's id stays", {"gone"}, "a", true, {"gone", "a"}},
        {"a doubled id goes with one toggle", {"a", "b", "a"}, "a", false, {"b"}},
        {"hiding again adds it once", {"a", "a"}, "a", true, {"a"}},
        {"showing an id not hidden", {"b"}, "a", false, {"b"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(withExclusion(row.before, row.id, row.hidden), row.after);
    }
}

TEST(IntegrationsSettingsRulesTest, TheHelperIsAvailableOnlyAsAnExecutableFile) {
    test::TemporaryFolder folder;
    const std::filesystem::path helper = folder.path() / "mirvak-mcp";
    EXPECT_FALSE(helperAvailable(helper));
    std::ofstream(helper) << "#!/bin/sh\n";
    EXPECT_FALSE(helperAvailable(helper));
    ::chmod(helper.c_str(), 0755);
    EXPECT_TRUE(helperAvailable(helper));
    EXPECT_FALSE(helperAvailable(folder.path()));
}

} // namespace
} // namespace mirvak
