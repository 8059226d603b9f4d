#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "MirvakCore/platform/Json.h"
#include "tests/support/FileContents.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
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

// Reads one line from a FIFO the test holds open for reading and writing
// (so opening never blocks and a writer's close is no end of file),
// waiting for the writer within a generous bound; empty when none came.
std::string readReport(const std::filesystem::path& fifo, int descriptor) {
    pollfd ready{descriptor, POLLIN, 0};
    if (::poll(&ready, 1, 60'000) != 1) {
        ADD_FAILURE() << "nothing written to " << fifo;
        return {};
    }
    char buffer[256];
    const ssize_t length = ::read(descriptor, buffer, sizeof buffer);
    return length > 0 ? std::string(buffer, static_cast<std::size_t>(length)) : std::string();
}

// The console stands for the running application and a small script for
// the application started again: the relaunch's shell, detached, waits
// until the console's process is gone before it starts the script.
TEST_F(RecorderConsole, ARelaunchStartsTheApplicationOnceTheOldProcessIsGone) {
    const auto fifo = folder.path() / "started";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int report = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(report, 0);
    const auto application = folder.path() / "application";
    start({"--setup-complete", "--application", application.string()});
    // Written now that the old process's id is known: the new copy says
    // whether that process was still there when it started.
    std::ofstream(application) << "#!/bin/sh\n"
                               << "if kill -0 " << console->pid() << " 2>/dev/null; then state=alive; "
                               << "else state=gone; fi\n"
                               << "echo \"$state $#\" > '" << fifo.string() << "'\n";
    std::filesystem::permissions(application, std::filesystem::perms::owner_all);

    const nlohmann::json relaunched = ask("relaunch");
    EXPECT_EQ(relaunched["terminationRequested"], true);
    EXPECT_EQ(relaunched["isQuitting"], true);
    EXPECT_EQ(relaunched["problem"], nullptr);

    // The old process ends (and is reaped: until then it still exists);
    // only then does the new copy start, without arguments.
    console->writeToStandardInput("quit\n");
    EXPECT_TRUE(console->wait().succeeded());
    console.reset();
    EXPECT_EQ(readReport(fifo, report), "gone 0\n");
    ::close(report);
}

// The archive commands of the harness, one after the other, as a view
// would issue them: browse, open and step, rename, collect, trash and undo,
// deep links and the quit check.
TEST_F(RecorderConsole, OrganisesAndNavigatesTheArchive) {
    const auto older = addMeeting("Budget review");
    const auto newer = addMeeting("Hiring plan");
    const std::string olderID = Archive::read(older).id();
    const std::string newerID = Archive::read(newer).id();
    start({"--setup-complete"});

    nlohmann::json state = ask("search budget");
    EXPECT_EQ(state["visible"], nlohmann::json::array({olderID}));
    state = ask("search");
    ASSERT_EQ(state["visible"].size(), 2u);
    const std::string first = state["visible"][0];
    const std::string second = state["visible"][1];

    state = ask("open " + first);
    EXPECT_EQ(state["selection"], first);
    state = ask("next");
    EXPECT_EQ(state["selection"], second);

    state = ask("rename " + olderID + " Budget review, final");
    EXPECT_EQ(state["renameWarning"], nullptr);
    EXPECT_EQ(Archive::read(older).title(), "Budget review, final");

    state = ask("collection-create Finance " + olderID);
    EXPECT_FALSE(state.contains("error")) << state.dump();

    state = ask("deeplink browse");
    EXPECT_EQ(state["deepLinkResult"], 0);
    EXPECT_EQ(state["selection"], nullptr);
    state = ask("trash " + olderID);
    EXPECT_EQ(state["problem"], nullptr) << state.dump();
    EXPECT_FALSE(std::filesystem::exists(older));
    EXPECT_EQ(state["visible"], nlohmann::json::array({newerID}));
    state = ask("undo");
    EXPECT_TRUE(std::filesystem::exists(older / "manifest.json"));
    EXPECT_EQ(state["visible"].size(), 2u);

    state = ask("deeplink meeting " + newerID + " 12");
    EXPECT_EQ(state["deepLinkResult"], 0);
    EXPECT_EQ(state["selection"], newerID);
    EXPECT_EQ(state["playbackRequest"]["start"], 12);
    EXPECT_EQ(ask("deeplink meeting NO-SUCH-MEETING")["deepLinkResult"], 1);

    state = ask("mark");
    EXPECT_EQ(state["error"], "Mark Moment requires an active recording.");
    state = ask("prepare-quit");
    EXPECT_EQ(state["mayQuit"], true);
    EXPECT_EQ(state["isQuitting"], true);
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
                           "Verify screen recording and system audio in Recording permissions."},
        ConsoleProblemCase{"microphoneDenied", {"--setup-complete", "--deny-microphone"}, "microphone",
                           "Microphone permission is required for this recording."}),
    [](const testing::TestParamInfo<ConsoleProblemCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace mirvak::test
