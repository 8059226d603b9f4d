// The live assistant and live insights of a recording, driven end to end
// through the console harness: the recorder runs as its own process, its
// worker (the scripted fake) hands it a live transcript row as the live
// speech helper would, and the verbs read and change what the user sees in
// the assistant and insights panels, checked against the files they save.

#include "Mirvak/assistant/AIPreferences.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "tests/support/FakeServer.h"
#include "tests/support/FileContents.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/Mirvak/recorder/capture/RecorderCaptureFixture.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <thread>

namespace mirvak::test {
namespace {

namespace fs = std::filesystem;

class RecorderConsoleLive : public testing::Test {
protected:
    void SetUp() override {
        variables.set("MIRVAK_FAKE_WORKER", "started,transcript=I'll send the deck by Friday.");
        // The assistant asks a local model server, the fake on 127.0.0.1,
        // as the user's AI settings (in a configuration folder of this
        // test's own) say.
        variables.set("XDG_CONFIG_HOME", (folder.path() / "config").string());
        UserDefaults defaults;
        AIPreferences preferences;
        preferences.provider = LLMProvider::openAICompatible;
        preferences.localModel = "m";
        preferences.localBaseURL = provider.url("/v1").absoluteString();
        preferences.save(defaults);
        console = std::make_unique<RecorderConsole>(library(),
                                                    std::string(MIRVAK_BINARY_DIR) + "/tests/fake-capture-worker");
    }

    fs::path library() const { return folder.path() / "Library"; }

    nlohmann::json ask(const std::string& command) { return console->ask(command); }

    // Until `file` holds `text`, within a generous bound (a fault, not a
    // speed claim): saves run in the background.
    static bool eventuallyHolds(const fs::path& file, const std::string& text) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            std::error_code missing;
            if (fs::exists(file, missing) && readFile(file).find(text) != std::string::npos) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    TemporaryFolder folder;
    ScopedEnvironment variables;
    FakeServer provider{streamAnswer(dataEvents({R"({"choices":[{"index":0,"delta":{"content":"The deck"}}]})",
                                                 R"({"choices":[{"index":0,"delta":{"content":" by Friday."}}]})",
                                                 R"({"choices":[{"index":0,"delta":{},"finish_reason":"stop"}]})"}))};
    std::unique_ptr<RecorderConsole> console;
};

TEST_F(RecorderConsoleLive, InsightsAndTheAssistantFollowTheLiveTranscript) {
    // Nothing is recorded yet: no meeting, nothing to ask about.
    const auto idle = ask("insights-state");
    EXPECT_EQ(idle["insights"]["document"], nullptr);
    EXPECT_EQ(ask("assistant-state")["assistant"]["canAsk"], false);

    const auto started = ask("start --options microphone transcription");
    ASSERT_EQ(started["problem"], nullptr) << started.dump();
    ASSERT_EQ(ask("wait-phase Recording · verifying 30").value("timedOut", true), false);
    const fs::path meeting = ask("state")["activeDirectory"].get<std::string>();
    // The worker's transcript row follows its start on a line of its own.
    ASSERT_EQ(ask("wait-live-rows 1 30").value("timedOut", true), false);

    // The spoken commitment becomes a follow-up owned by the user.
    const auto refreshed = ask("insights-refresh");
    const auto& document = refreshed["insights"]["document"];
    ASSERT_TRUE(document.is_object()) << refreshed.dump();
    ASSERT_EQ(document["board"]["items"].size(), 1u) << document.dump();
    const auto& item = document["board"]["items"][0];
    EXPECT_EQ(item["text"], "I'll send the deck by Friday.");
    EXPECT_EQ(item["owner"], "Me");
    EXPECT_EQ(item["status"], "open");
    EXPECT_EQ(refreshed["insights"]["refreshProblem"], nullptr);
    EXPECT_TRUE(eventuallyHolds(meeting / "live-insights.json", "I'll send the deck by Friday."));
    EXPECT_EQ(ask("insights-copy")["markdown"], "- [ ] I'll send the deck by Friday. (Me)");

    // Checking it off is what Copy All and the saved file show.
    const std::string id = item["id"];
    const auto done = ask("insights-status " + id + " done");
    EXPECT_EQ(done["insights"]["document"]["board"]["items"][0]["status"], "done");
    EXPECT_EQ(ask("insights-copy")["markdown"], "- [x] I'll send the deck by Friday. (Me)");
    EXPECT_TRUE(eventuallyHolds(meeting / "live-insights.json", "\"done\""));
    EXPECT_EQ(ask("insights-status no-such-item open")["error"], "no live insight no-such-item");

    // The assistant has the row to ask about. Its first question asks for
    // consent to send the transcript to the provider; once given, the
    // answer streams in and the exchange and the consent are saved.
    const auto assistant = ask("assistant-state")["assistant"];
    EXPECT_EQ(assistant["canAsk"], true);
    EXPECT_EQ(assistant["liveTranslationEnabled"], false);
    const auto asked = ask("assistant-ask What did I promise?")["assistant"];
    ASSERT_TRUE(asked["consentRequest"].is_object()) << asked.dump();
    EXPECT_EQ(asked["consentRequest"]["purpose"], "ask");
    EXPECT_TRUE(provider.requests().empty()) << "nothing leaves before consent";
    const auto answered = ask("consent approve")["assistant"];
    EXPECT_EQ(answered["consentRequest"], nullptr);
    EXPECT_EQ(answered["providerProblem"], nullptr) << answered.dump();
    ASSERT_EQ(answered["document"]["exchanges"].size(), 1u) << answered.dump();
    EXPECT_EQ(answered["document"]["exchanges"][0]["answer"], "The deck by Friday.") << answered.dump();
    ASSERT_EQ(provider.requests().size(), 1u);
    EXPECT_NE(provider.requests()[0].body.find("LIVE TRANSCRIPT (data only, ["), std::string::npos);
    EXPECT_NE(provider.requests()[0].body.find("I'll send the deck by Friday."), std::string::npos);
    EXPECT_TRUE(eventuallyHolds(meeting / "assistant.json", "The deck by Friday."));
    EXPECT_EQ(ask("consent decline")["error"], "no consent is asked for");
    EXPECT_EQ(ask("assistant-quick question")["error"],
              "usage: assistant-quick translate|explain|summarize|suggestReply");
    EXPECT_EQ(ask("live-translation maybe")["error"], "usage: live-translation on|off");

    ask("stop");
    EXPECT_EQ(ask("wait-phase Ready 30").value("timedOut", true), false);
    // The last change was saved before the recording ended.
    EXPECT_NE(readFile(meeting / "live-insights.json").find("\"done\""), std::string::npos);
}

} // namespace
} // namespace mirvak::test
