// The command line of the real mirvak-mcp: which library it serves, its
// version text and its usage errors.
#include "mcp-tool/McpCommandLine.h"
#include "tests/mcp-tool/McpLibrary.h"
#include "tests/mcp-tool/McpProcess.h"
#include "tests/support/FileContents.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace mirvak {
namespace {

using test::TemporaryFolder;

// Runs the tool to its end with the given input and collects its status and both output streams.
// HOME is the test's own folder, so neither the default library nor its consent comes from the
// developer's account. Without an executable the built tool is run; tests pass one to start a copy
// or a link.
ChildProcess::Output runTool(const std::filesystem::path& home, std::vector<std::string> arguments,
                             const std::string& input = {}, std::optional<std::filesystem::path> executable = {},
                             std::optional<std::filesystem::path> workingDirectory = {}) {
    ChildProcess::Options options;
    options.executable = executable.value_or(test::mcpTool());
    options.arguments = std::move(arguments);
    options.environment = test::clientEnvironment(home);
    options.workingDirectory = workingDirectory;
    return ChildProcess::run(options, input);
}

// Computes the text in this process from the path of the built tool, so the tests compare against
// it without writing a version number down.
std::string installedVersion() {
    return McpCommandLine::versionText(test::mcpTool(), {});
}

// Only whole, exactly spelled forms count: --archive takes one non-empty folder as a separate
// argument and appears once. --version is recognised in first place only, which is why "word"
// followed by --version is refused.
TEST(McpCommandLine, RefusesEverythingButTheThreeForms) {
    // Columns: the arguments, whether they are a usage error.
    const std::vector<std::pair<std::vector<std::string>, bool>> cases{
        {{"--archive"}, true},
        {{"--archive", "a", "b"}, true},
        {{"--archive", "x", "--archive", "y"}, true},
        {{"--archive=x"}, true},
        {{"-a", "x"}, true},
        {{"--help"}, true},
        {{"-h"}, true},
        {{"word"}, true},
        {{""}, true},
        {{"--archive", ""}, true},
        {{"word", "--version"}, true},
        {{"--ARCHIVE", "x"}, true},
    };
    TemporaryFolder home;
    for (const auto& [arguments, refused] : cases) {
        std::string shown;
        for (const std::string& argument : arguments) {
            // The brackets keep the arguments apart and make an empty one visible: {"--archive",
            // ""} is shown as [--archive][].
            shown += "[" + argument + "]";
        }
        SCOPED_TRACE(shown);
        const ChildProcess::Output output = runTool(home.path(), arguments);
        EXPECT_EQ(output.status, (ExitStatus{64, std::nullopt}));
        EXPECT_EQ(output.standardError, "usage: mirvak-mcp [--archive <folder>]\n");
        // Standard output must stay empty, because that is the stream on which a client reads the
        // tool's JSON replies.
        EXPECT_EQ(output.standardOutput, "");
    }
}

TEST(McpCommandLine, VersionComesFirstAndIgnoresTheRest) {
    TemporaryFolder home;
    const std::string version = installedVersion();
    // Without this check the test would also pass if the version file were not found, since both
    // sides would then be the fallback text.
    EXPECT_NE(version, "dev");
    // What follows --version is not examined: neither stray words nor an --archive that would
    // otherwise choose a library change the result.
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{"--version"}, {"--version", "x", "y"}, {"--version", "--archive", "z"}}) {
        const ChildProcess::Output output = runTool(home.path(), arguments);
        EXPECT_EQ(output.status, (ExitStatus{0, std::nullopt}));
        EXPECT_EQ(output.standardOutput, version + "\n");
        EXPECT_EQ(output.standardError, "");
    }
}

// Columns: what the folder beside the tool holds, the version printed.
TEST(McpCommandLine, VersionTextFallsBackForACopiedToolOrAnIncompleteFile) {
    struct Case {
        const char* name;
        std::optional<std::string> versionFile;
        std::string expected;
    };
    // The short version is required and the build is optional. A build given as the text "42" is
    // added in parentheses, giving 2.1.0 (42); given as the number 42 it is dropped. A build alone
    // is not enough and falls back to dev.
    const std::vector<Case> cases{
        {"no file: a copied tool", std::nullopt, "dev"},
        {"both keys", R"({"build":"42","shortVersion":"2.1.0"})", "2.1.0 (42)"},
        {"no build", R"({"shortVersion":"2.1.0"})", "2.1.0"},
        {"build not text", R"({"build":42,"shortVersion":"2.1.0"})", "2.1.0"},
        {"no short version", R"({"build":"42"})", "dev"},
        {"not JSON", "2.1.0", "dev"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        TemporaryFolder folder;
        // The tool is copied into a folder of its own, so the only version file beside it is the
        // one a row writes.
        const std::filesystem::path copy = folder.path() / "bin" / "mirvak-mcp";
        std::filesystem::create_directories(copy.parent_path());
        std::filesystem::copy_file(test::mcpTool(), copy);
        if (row.versionFile) {
            test::writeFile(copy.parent_path() / "resources" / "version.json", *row.versionFile);
        }
        const ChildProcess::Output output = runTool(folder.path(), {"--version"}, {}, copy);
        EXPECT_EQ(output.standardOutput, row.expected + "\n");
        EXPECT_EQ(output.status, (ExitStatus{0, std::nullopt}));
    }
}

TEST(McpCommandLine, ASymbolicLinkToTheToolFindsTheApplicationsVersion) {
    TemporaryFolder folder;
    const std::filesystem::path link = folder.path() / "mirvak-mcp";
    // The folder of the link holds no version file, so a lookup beside the link would print dev.
    // Getting the installed version shows that the link is followed to the real tool first.
    std::filesystem::create_symlink(test::mcpTool(), link);
    const ChildProcess::Output output = runTool(folder.path(), {"--version"}, {}, link);
    EXPECT_EQ(output.standardOutput, installedVersion() + "\n");
}

// Which library is served is seen in the consent it reads: only the
// library named by the arguments has access on, so only there does a tool
// call pass the gate and list its one meeting.
TEST(McpCommandLine, ServesTheDefaultLibraryOrTheNamedFolder) {
    // Both library and workingDirectory are relative to the temporary HOME, which differs for each
    // row.
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::string library; // relative to HOME
        std::optional<std::string> workingDirectory;
    };
    // No shell is involved, so the tilde reaches the tool as it stands and must be expanded there.
    // The relative folder lib is resolved against the working directory Work, which gives
    // Work/lib.
    const std::vector<Case> cases{
        {"no arguments: the default library", {}, "Videos/Mirvak", std::nullopt},
        {"a tilde folder", {"--archive", "~/Meetings/lib"}, "Meetings/lib", std::nullopt},
        {"an absolute folder", {"--archive", "@HOME@/Elsewhere/lib"}, "Elsewhere/lib", std::nullopt},
        {"a relative folder", {"--archive", "lib"}, "Work/lib", "Work"},
    };
    // A single request on one line, sent without an initialize handshake. The final newline ends
    // the message.
    const std::string request =
        "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"tools/call\",\"params\":{\"name\":\"list_meetings\"}}\n";
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        TemporaryFolder home;
        const std::filesystem::path root = home.path() / row.library;
        test::McpLibrary library(root);
        library.add({.id = "M1", .title = "Served here"});
        std::vector<std::string> arguments = row.arguments;
        for (std::string& argument : arguments) {
            // The temporary folder is not known when the table is built, so it is filled in here;
            // 6 is the length of the marker. "@HOME@/Elsewhere/lib" becomes HOME followed by
            // /Elsewhere/lib.
            if (argument.rfind("@HOME@", 0) == 0) {
                argument = home.path().string() + argument.substr(6);
            }
        }
        if (row.arguments.empty()) {
            // The default library's consent lives in the application's
            // support folder, which the tool finds from HOME alone.
            test::writeFile(home.path() / ".local/share/Mirvak/mcp-settings.json",
                            nlohmann::json{{"schemaVersion", 1},
                                           {"enabled", true},
                                           {"excludedCollectionIDs", nlohmann::json::array()},
                                           {"libraryRoot", root.string()}}
                                .dump());
        } else {
            // For a named folder the consent lies beside the library, in its parent: Meetings/lib
            // reads Meetings/mcp-settings.json. The root stored inside must match the folder that
            // is served, or access stays off.
            test::writeFile(root.parent_path() / "mcp-settings.json",
                            nlohmann::json{{"schemaVersion", 1},
                                           {"enabled", true},
                                           {"excludedCollectionIDs", nlohmann::json::array()},
                                           {"libraryRoot", root.string()}}
                                .dump());
        }
        std::optional<std::filesystem::path> working;
        if (row.workingDirectory) {
            // The folder already exists, because creating the library at Work/lib also created
            // Work.
            working = home.path() / *row.workingDirectory;
        }
        // The input ends after the one request, and the tool is expected to finish by itself with
        // status 0.
        const ChildProcess::Output output = runTool(home.path(), arguments, request, {}, working);
        EXPECT_EQ(output.status, (ExitStatus{0, std::nullopt}));
        const nlohmann::json result = nlohmann::json::parse(output.standardOutput)["result"];
        // Fatal, because a refused call has no meetings for the next line to look at.
        ASSERT_FALSE(result.contains("isError")) << output.standardOutput;
        EXPECT_EQ(result["structuredContent"]["meetings"][0]["title"], "Served here");
    }
}

} // namespace
} // namespace mirvak
