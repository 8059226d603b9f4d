// A recording of a native meeting window keeps the window's chat: the
// recorder (tests/recorder-console, with the real capture worker) records
// the tests' Zoom window, whose chat pane is on a private accessibility
// bus; what the chat showed when the recording began and what is said in
// it afterwards end in the meeting's chat-messages.jsonl.
#include "MirvakCore/detection/ChatArtifacts.h"
#include "tests/support/FileContents.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/app/AccessibilityBusFixture.h"
#include "tests/support/app/RecorderConsole.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

namespace mirvak::test {
namespace {

namespace fs = std::filesystem;

class RecordedChat : public AccessibilityBusFixture {
protected:
    nlohmann::json ask(const std::string& command) { return console->ask(command); }
    void expectPhase(const std::string& phase) {
        const auto answer = ask("wait-phase " + phase + " 60");
        EXPECT_EQ(answer.value("timedOut", true), false) << answer.dump();
    }
    void TearDown() override { console.reset(); }

    TemporaryFolder library;
    std::unique_ptr<RecorderConsole> console;
};

TEST_F(RecordedChat, LinesTypedIntoAZoomWindowsChatDuringItsRecordingAreKeptBesideIt) {
    auto window = openMeetingWindow({"--title", "Zoom Meeting"});
    ASSERT_TRUE(window->send("joined"));
    ASSERT_TRUE(window->send("chat-pane 1"));
    ASSERT_TRUE(window->send("say Rita|Good morning"));

    console = std::make_unique<RecorderConsole>(library.path() / "Library", MIRVAK_EXECUTABLE);
    std::optional<std::uint32_t> windowID;
    nlohmann::json shown;
    ASSERT_TRUE(eventually([&] {
        shown = ask("windows");
        for (const auto& listed : shown["captureWindows"]) {
            if (listed.value("processID", 0) == window->processID()) {
                windowID = listed["id"].get<std::uint32_t>();
            }
        }
        return windowID.has_value();
    })) << shown.dump()
        << " pid " << window->processID();
    const auto started = ask("start --window " + std::to_string(*windowID) + " --title Chat check --options video microphone transcription");
    ASSERT_EQ(started["problem"], nullptr) << started.dump();
    expectPhase("Recording");
    const auto directory = ask("state")["activeDirectory"];
    ASSERT_TRUE(directory.is_string());
    const fs::path folder = directory.get<std::string>();

    const auto stored = [&] {
        std::map<std::string, bool> backfilled;
        for (const ChatMessage& message : ChatArtifacts::load(folder)) {
            EXPECT_EQ(message.source, ChatMessageSource::accessibility);
            EXPECT_EQ(message.provider, MeetingProvider::zoom);
            backfilled[message.text] = message.backfilled;
        }
        return backfilled;
    };
    // The console serves the worker's messages (which bind chat capture)
    // while it waits for a command's answer.
    ASSERT_TRUE(eventually([&] {
        ask("state");
        return stored().size() == 1;
    })) << readFile(folder / "manifest.json");
    ASSERT_TRUE(window->send("say Sam|Shall we start?"));
    ASSERT_TRUE(eventually([&] {
        ask("state");
        return stored().size() == 2;
    })) << stored().size();
    EXPECT_EQ(stored(), (std::map<std::string, bool>{{"Good morning", true}, {"Shall we start?", false}}));

    EXPECT_EQ(ask("stop")["phase"], "Stopping");
    expectPhase("Ready");
}

} // namespace
} // namespace mirvak::test
