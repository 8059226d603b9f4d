/*
 * Runs the detector-replay program as a child process and checks its printed output, diagnostics
 * report and exit codes. Golden tests pass a committed script through replay(), mask the ids and
 * times that change between runs, and compare the result with a stored file. The diagnostics tests
 * parse the raw output instead, since they look only at event kinds.
 */
#include "MirvakCore/platform/ChildProcess.h"
#include "MirvakCore/platform/Json.h"
#include "tests/support/FileContents.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <iterator>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

// Scripts and golden files live in the source tree, so an update writes there. The program comes
// from the build tree and must be built before these tests run.
const fs::path replayFolder = fs::path(MIRVAK_SOURCE_DIR) / "tests/MirvakCore/detection/replay";
const std::string replayProgram = std::string(MIRVAK_BINARY_DIR) + "/tests/detector-replay";

struct Replayed {
    std::string output;
    ExitStatus status;
};

Replayed replay(std::vector<std::string> arguments) {
    ChildProcess::Options options;
    options.executable = replayProgram;
    options.arguments = std::move(arguments);
    ChildProcess child(options);
    Replayed run;
    // Reads to the end before waiting. In the other order, a child that filled the pipe would
    // block on writing while the parent blocked on its exit.
    run.output = child.readAll();
    run.status = child.wait();
    return run;
}

// Accepts the 8-4-4-4-12 layout: 36 characters, hyphens at offsets 8, 13, 18 and 23, and
// hexadecimal digits of either case elsewhere.
bool isUuidAt(const std::string& text, std::size_t at) {
    static constexpr std::size_t hyphens[] = {8, 13, 18, 23};
    // Must come before the loop, which indexes up to at + 35.
    if (at + 36 > text.size()) {
        return false;
    }
    for (std::size_t index = 0; index < 36; ++index) {
        const char c = text[at + index];
        const bool hyphen = std::find(std::begin(hyphens), std::end(hyphens), index) != std::end(hyphens);
        // The cast matters because isxdigit has undefined behaviour for a negative char, which a
        // byte of non-ASCII text can be.
        if (hyphen ? c != '-' : !std::isxdigit(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    return true;
}

// Random ids become "<id1>", "<id2>", … in order of first appearance (so
// that the same occurrence keeps its name), and journal times "<utc>".
std::string masked(const std::string& text) {
    std::map<std::string, std::string> names;
    std::string result;
    const std::string utcKey = "\"utc\":\"";
    for (std::size_t at = 0; at < text.size();) {
        if (isUuidAt(text, at)) {
            const std::string uuid = text.substr(at, 36);
            // The label is computed before the insertion, so the first id gets 1. For a known id
            // try_emplace keeps the old entry: ids A, B, A become <id1>, <id2>, <id1>.
            const auto [entry, added] = names.try_emplace(uuid, "<id" + std::to_string(names.size() + 1) + ">");
            result += entry->second;
            at += 36;
        } else if (text.compare(at, utcKey.size(), utcKey) == 0) {
            result += utcKey + "<utc>";
            // Stops on the closing quote, which the next pass copies, so the masked line keeps its
            // JSON shape. If there is no closing quote, npos ends the loop.
            at = text.find('"', at + utcKey.size());
        } else {
            result.push_back(text[at++]);
        }
    }
    return result;
}

class DetectorReplay : public testing::TestWithParam<const char*> {};

// Each committed script against its golden output. With
// MIRVAK_UPDATE_GOLDEN=1 the golden files are written instead; read the
// difference before committing it.
TEST_P(DetectorReplay, MatchesGoldenOutput) {
    const fs::path script = replayFolder / (std::string(GetParam()) + ".jsonl");
    const fs::path golden = replayFolder / (std::string(GetParam()) + ".golden");
    const Replayed run = replay({script.string()});
    // Ends the test here on failure, so a failed run cannot overwrite a golden file in update
    // mode.
    ASSERT_TRUE(run.status.succeeded());
    const std::string output = masked(run.output);
    if (const char* update = std::getenv("MIRVAK_UPDATE_GOLDEN"); update && std::string(update) == "1") {
        test::writeFile(golden, output);
        // Returns from the test, so an update run is reported as skipped, not as a passed
        // comparison.
        GTEST_SKIP() << "wrote " << golden;
    }
    EXPECT_EQ(output, test::readFile(golden));
}

INSTANTIATE_TEST_SUITE_P(Scripts, DetectorReplay,
                         testing::Values("meet-background-tab", "zoom-native-continuity", "user-stop-then-allow"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             // GoogleTest names may not contain hyphens: "meet-background-tab"
                             // becomes "meetbackgroundtab".
                             std::erase(name, '-');
                             return name;
                         });

TEST(DetectorReplayDiagnostics, WritesTheRedactedReportOfTheWholeJournal) {
    test::TemporaryFolder folder;
    const fs::path report = folder.path() / "Mirvak-diagnostics.json";
    const Replayed run = replay({"--diagnostics", report.string(), (replayFolder / "user-stop-then-allow.jsonl").string()});
    ASSERT_TRUE(run.status.succeeded());
    std::vector<std::string> kinds;
    std::size_t begin = 0;
    // The step expression searches from begin, which the body has already moved past the newline.
    // Text after the last newline is not parsed.
    for (std::size_t end = run.output.find('\n'); end != std::string::npos; end = run.output.find('\n', begin)) {
        const auto line = json::parse(run.output.substr(begin, end - begin));
        // The parsed line is const, so operator[] cannot insert a missing key; each output line
        // needs an "events" entry.
        for (const auto& event : line["events"]) {
            kinds.push_back(event["kind"].get<std::string>());
        }
        begin = end + 1;
    }
    const std::string bytes = test::readFile(report);
    const auto parsed = json::parse(bytes);
    EXPECT_EQ(parsed["redacted"], true);
    // Searches the raw bytes, not chosen fields, so the title or meeting code is caught wherever
    // it appears in the report.
    EXPECT_EQ(bytes.find("Weekly planning"), std::string::npos);
    EXPECT_EQ(bytes.find("abc-defg-hij"), std::string::npos);
    std::vector<std::string> reported;
    for (const auto& item : parsed["events"]) {
        reported.push_back(item["kind"].get<std::string>());
    }
    // The report must list the same kinds in the same order as the printed journal, with nothing
    // dropped or added.
    EXPECT_EQ(reported, kinds);
    EXPECT_EQ(parsed["events"].back()["kind"], "capture_started");
}

TEST(DetectorReplayDiagnostics, RefusesABadScriptLine) {
    test::TemporaryFolder folder;
    const fs::path script = folder.path() / "bad.jsonl";
    // The line is well-formed JSON, so it is refused for its content, not its syntax. That gives
    // exit code 65, distinct from the 64 for a call without arguments.
    test::writeFile(script, "{\"op\":\"tick\",\"now\":1}\n");
    EXPECT_EQ(replay({script.string()}).status.code, 65);
    EXPECT_EQ(replay({}).status.code, 64);
}

} // namespace
} // namespace mirvak
