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
#include <algorithm>
#include <map>
#include <sstream>
#include <utility>
#include <vector>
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

// Recording after recording of one window, with the meeting's audio on and
// off and transcription on and off: every recording either keeps its chat
// (what the pane showed, backfilled, and the line said during it) or says
// in its journal why it keeps none, and what became of the chat is
// journaled either way.
TEST_F(RecordedChat, EveryRecordingKeepsItsChatOrJournalsWhyNot) {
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
    })) << shown.dump();

    // The chat journal entries of a meeting: status and detail.
    const auto chatEntries = [](const fs::path& folder) {
        std::vector<std::pair<std::string, std::string>> found;
        std::istringstream lines(readFile(folder / "recorder-events.jsonl"));
        for (std::string line; std::getline(lines, line);) {
            const nlohmann::json entry = nlohmann::json::parse(line);
            if (entry.value("kind", "") == "chat_capture") {
                found.emplace_back(entry["fields"].value("status", ""), entry["fields"].value("detail", ""));
            }
        }
        return found;
    };
    const auto journaled = [&](const fs::path& folder, const std::string& status) {
        const auto entries = chatEntries(folder);
        return std::any_of(entries.begin(), entries.end(), [&](const auto& entry) { return entry.first == status; });
    };

    // name, the recording's options, whether the chat is kept.
    const struct {
        const char* name;
        const char* options;
        bool kept;
    } rows[] = {
        {"withoutMeetingAudio", "video microphone transcription", true},
        {"withMeetingAudio", "video applicationAudio microphone transcription", true},
        {"withoutTranscription", "video applicationAudio microphone", false},
        {"withoutMeetingAudioAgain", "video microphone transcription", true},
        {"withMeetingAudioAgain", "video applicationAudio microphone transcription", true},
        {"withoutTranscriptionAgain", "video microphone", false},
    };
    int round = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto started =
            ask("start --window " + std::to_string(*windowID) + " --title Chat check --options " + row.options);
        ASSERT_EQ(started["problem"], nullptr) << started.dump();
        expectPhase("Recording");
        const fs::path folder = ask("state")["activeDirectory"].get<std::string>();
        const std::string said = "Line " + std::to_string(++round);
        ASSERT_TRUE(window->send("say Sam|" + said));
        if (row.kept) {
            ASSERT_TRUE(eventually([&] {
                ask("state");
                const auto stored = ChatArtifacts::load(folder);
                return std::any_of(stored.begin(), stored.end(), [&](const ChatMessage& m) { return m.text == said; });
            })) << readFile(folder / "recorder-events.jsonl");
            EXPECT_TRUE(journaled(folder, "accessibility"));
            EXPECT_TRUE(journaled(folder, "reading"));
        } else {
            ASSERT_TRUE(eventually([&] {
                ask("state");
                return journaled(folder, "disabled");
            })) << readFile(folder / "recorder-events.jsonl");
        }
        EXPECT_EQ(ask("stop")["phase"], "Stopping");
        expectPhase("Ready");
        if (row.kept) {
            std::map<std::string, bool> backfilled;
            for (const ChatMessage& message : ChatArtifacts::load(folder)) {
                backfilled[message.text] = message.backfilled;
            }
            EXPECT_EQ(backfilled["Good morning"], true);
            EXPECT_EQ(backfilled.at(said), false);
        } else {
            EXPECT_FALSE(fs::exists(folder / "chat-messages.jsonl"));
            const auto entries = chatEntries(folder);
            EXPECT_TRUE(std::any_of(entries.begin(), entries.end(), [](const auto& entry) {
                return entry == std::pair<std::string, std::string>(
                                    "disabled", "Transcription is off for this meeting, so its chat is not kept.");
            }));
        }
    }
}

} // namespace
} // namespace mirvak::test
