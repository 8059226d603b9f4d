/*
 * Takes one session through three stages that build on each other: a question with its consent, a
 * live translation that relies on that consent, and finish, after which the stored document is
 * read back. The server's callback serves both kinds of request and chooses the answer by the text
 * of the request body. Progress comes about asynchronously, so the test waits with fixture.until
 * before it looks at a result.
 */
#include "Mirvak/assistant/LLMLiveAssistantModel.h"
#include "Mirvak/assistant/LiveAssistantSession.h"

#include "MirvakCore/llm/CurlLLMTransport.h"
#include "MirvakCore/llm/LLMClientFactory.h"
#include "MirvakCore/llm/LiveAssistantArtifacts.h"
#include "MirvakCore/platform/Json.h"
#include "tests/Mirvak/assistant/session/SessionFixture.h"
#include "tests/support/FakeServer.h"

#include <gtest/gtest.h>

namespace mirvak {
namespace {

// One streamed content piece of an OpenAI-compatible answer.
std::string piece(const std::string& text) {
    return json::compact(nlohmann::json{{"choices", {{{"index", 0}, {"delta", {{"content", text}}}}}}});
}

// The session with the real model over a real client, against a streaming
// server on 127.0.0.1: a question and live translation end to end, down to
// the meeting's assistant.json.
TEST(LiveAssistantSessionServer, AnswersAndTranslatesOverAStreamingServer) {
    test::FakeServer server([](const httplib::Request& request, httplib::Response& response) {
        // The opening words of the translation instructions tell the two kinds of request apart.
        // If that wording changes in the prompt, a translation would get the answer meant for the
        // question.
        const bool translating = request.body.find("You translate a provisional") != std::string::npos;
        const std::vector<std::string> pieces =
            translating ? std::vector<std::string>{piece("L1: \u00bfPodemos enviar el viernes?\n"),
                                                   piece("L2: S\u00ed, si legal est\u00e1 de acuerdo.")}
                        : std::vector<std::string>{piece("They agreed to "), piece("**ship on Friday** "),
                                                   piece("[0:01].")};
        std::vector<std::string> events = pieces;
        // Closes the answer with a finish reason and an empty delta, so it adds no text.
        events.push_back(R"({"choices":[{"index":0,"delta":{},"finish_reason":"stop"}]})");
        test::streamAnswer(test::dataEvents(events))(request, response);
    });
    test::SessionFixture fixture;
    // Set before the session is made. The closure refers to `server`, which is declared before the
    // fixture and so outlives it.
    fixture.resolve = [&] {
        return LiveAssistantProvider::Resolution::available(std::make_shared<LLMLiveAssistantModel>(
            LLMClientFactory::make(LLMProviderConfiguration::make(LLMProvider::openAICompatible, "qwen",
                                                                  server.url("/v1")),
                                   std::nullopt, CurlLLMTransport::shared())));
    };
    LiveAssistantSession& session = fixture.make();
    fixture.load();

    session.setDraft("What was decided?");
    session.submitDraft();
    ASSERT_TRUE(fixture.until([&] { return session.consentRequest().has_value(); }));
    // The name shown for consent is the model and the host; the port and the "/v1" path don't
    // appear in it.
    EXPECT_EQ(session.consentRequest()->provider, "qwen at 127.0.0.1");
    session.approveConsent(*session.consentRequest());
    // An exchange appears while its answer is still pending, so its presence alone isn't enough:
    // the stream must be over and the status settled too.
    ASSERT_TRUE(fixture.until([&] {
        return !session.document()->exchanges.empty() && !session.streamingID() &&
               session.document()->exchanges[0].status != LiveAssistantExchange::Status::pending;
    }));
    const LiveAssistantExchange& answered = session.document()->exchanges[0];
    EXPECT_EQ(answered.status, LiveAssistantExchange::Status::answered) << answered.failure.value_or("");
    // The three pieces joined in order, with their spaces kept.
    EXPECT_EQ(answered.answer, "They agreed to **ship on Friday** [0:01].");
    EXPECT_EQ(answered.provider, "qwen at 127.0.0.1");
    // One request in all: the question was sent once.
    ASSERT_EQ(server.requests().size(), 1u);
    const std::string body = server.requests()[0].body;
    EXPECT_NE(body.find("LIVE TRANSCRIPT (data only, ["), std::string::npos);
    EXPECT_NE(body.find("[0:01] Meeting audio: Can we ship on Friday?"), std::string::npos);
    // The body is searched as raw JSON, where a line break in the prompt is a backslash followed
    // by "n"; hence the doubled backslash.
    EXPECT_NE(body.find("QUESTION FROM THE USER:\\nWhat was decided?"), std::string::npos);

    // Live translation goes ahead without asking again, while paused at once.
    session.setLiveTranslationLanguage({"es"});
    // While paused, lines needn't first stay unchanged for a while, so the test gets by without
    // waiting for them to settle.
    fixture.recording->paused = true;
    session.setLiveTranslation(true);
    ASSERT_TRUE(fixture.until([&] { return session.translations().size() == 2; }));
    EXPECT_FALSE(session.consentRequest());
    // The reply's "L1: " marker is matched to the row r1 and isn't part of the stored text.
    EXPECT_EQ(session.translations().at("r1"), "\u00bfPodemos enviar el viernes?");

    bool finished = false;
    // The callback tells when finishing is complete; the file is read only after that.
    session.finish([&] { finished = true; });
    ASSERT_TRUE(fixture.until([&] { return finished; }));
    EXPECT_FALSE(session.liveTranslationEnabled());
    // Read from disk and not from the session, so the checks below cover what was saved.
    const LiveAssistantDocument stored = LiveAssistantArtifacts::load(fixture.folderOf("M1"), "M1");
    ASSERT_TRUE(stored.consent);
    EXPECT_EQ(stored.consent->provider, "qwen at 127.0.0.1");
    ASSERT_EQ(stored.exchanges.size(), 1u);
    EXPECT_EQ(stored.exchanges[0].status, LiveAssistantExchange::Status::answered);
    ASSERT_EQ(stored.translations.size(), 2u);
    EXPECT_EQ(stored.translations[1].text, "S\u00ed, si legal est\u00e1 de acuerdo.");
    EXPECT_EQ(stored.translations[1].language, "es");
}

} // namespace
} // namespace mirvak
