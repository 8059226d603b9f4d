#include "MirvakCore/archive/library/Archive.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "MirvakCore/platform/Json.h"
#include "tests/support/FileContents.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <ostream>

#include <nlohmann/json.hpp>

namespace mirvak::test {
namespace {

// The recorder driven as its own process through the console harness.
class RecorderConsole : public testing::Test {
protected:
    std::filesystem::path library() const { return folder.path() / "Library"; }

    void start(std::vector<std::string> flags) {
        ChildProcess::Options options;
        options.executable = std::string(MIRVAK_BINARY_DIR) + "/tests/recorder-console";
        options.arguments = {"--library", library().string()};
        options.arguments.insert(options.arguments.end(), flags.begin(), flags.end());
        options.standardInput = ChildProcess::Stream::pipe;
        console = std::make_unique<ChildProcess>(options);
    }

    nlohmann::json ask(const std::string& command) {
        console->writeToStandardInput(command + "\n");
        const auto line = console->readLine();
        if (!line) {
            ADD_FAILURE() << "no answer to " << command;
            return nullptr;
        }
        return json::parse(*line);
    }

    void TearDown() override {
        if (console) {
            console->writeToStandardInput("quit\n");
            EXPECT_TRUE(console->wait().succeeded());
        }
    }

    std::filesystem::path addMeeting(const std::string& title) {
        Meeting meeting(title, 1, {{"microphone", "Microphone", "microphone"}}, "microphone");
        meeting.state = SessionState::finalized;
        std::filesystem::create_directories(library());
        return Archive(library()).create(meeting);
    }

    TemporaryFolder folder;
    std::unique_ptr<ChildProcess> console;
};

TEST_F(RecorderConsole, ListsTheLibraryAndReportsItsProblems) {
    addMeeting("Design review");
    start({"--setup-complete"});
    const nlohmann::json state = ask("state");
    EXPECT_EQ(state["phase"], "Ready");
    EXPECT_EQ(state["isRecording"], false);
    EXPECT_EQ(state["activeDirectory"], nullptr);
    ASSERT_EQ(state["entries"].size(), 1u);
    EXPECT_EQ(state["entries"][0]["title"], "Design review");
    EXPECT_EQ(state["entries"][0]["state"], "finalized");
    EXPECT_EQ(state["archiveProblems"], nlohmann::json::array());

    const auto broken = addMeeting("Broken");
    writeFile(broken / "manifest.json", "[]");
    const nlohmann::json reloaded = ask("reload");
    EXPECT_EQ(reloaded["entries"].size(), 1u);
    ASSERT_EQ(reloaded["archiveProblems"].size(), 1u);
    EXPECT_TRUE(reloaded["archiveProblems"][0].get<std::string>().starts_with("Meeting could not be read at "
                                                                             + broken.string() + ": "));
    EXPECT_EQ(ask("bogus").value("error", ""), "unknown command bogus");
}

// Setup problems the harness reports with access taken away. Columns: the
// deny flags, the options, the expected problem.
struct ConsoleProblemCase {
    const char* name;
    std::vector<std::string> flags;
    std::string options;
    nlohmann::json problem;
    friend void PrintTo(const ConsoleProblemCase& value, std::ostream* out) { *out << value.name; }
};

class RecorderConsoleProblems : public RecorderConsole, public testing::WithParamInterface<ConsoleProblemCase> {};

TEST_P(RecorderConsoleProblems, NameWhatIsMissing) {
    const ConsoleProblemCase& c = GetParam();
    start(c.flags);
    const nlohmann::json chosen = ask("options " + c.options);
    ASSERT_TRUE(chosen.contains("recordingOptions")) << chosen.dump();
    const nlohmann::json answer = ask("setup-problem");
    EXPECT_EQ(answer["setupProblem"], c.problem);
}

INSTANTIATE_TEST_SUITE_P(
    Flags, RecorderConsoleProblems,
    testing::Values(
        ConsoleProblemCase{"noInput", {}, "", "Select at least one recording input."},
        ConsoleProblemCase{"screenDenied", {"--setup-complete", "--deny-screen"}, "video",
                           "Verify Screen & System Audio Recording access in Recording permissions."},
        ConsoleProblemCase{"microphoneDenied", {"--setup-complete", "--deny-microphone"}, "microphone",
                           "Microphone permission is required for this recording."}),
    [](const testing::TestParamInfo<ConsoleProblemCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace mirvak::test
