/*
 * Follows a meeting brief's request from the enhancer to the client or server and its answer back.
 * The enhancer gets a client from a maker function for each call, sends the brief as one
 * plain-text request and returns the reply untouched; trimming and the check for an empty reply
 * belong to MeetingBriefPrompt::validatedOutput. The first tests swap the maker for one that
 * records or throws, the later ones keep the default maker and talk to a local fake server.
 */
#include "Mirvak/assistant/LLMMeetingBriefEnhancer.h"

#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/calendar/MeetingBriefBuilder.h"
#include "MirvakCore/calendar/MeetingBriefEnhancement.h"
#include "MirvakCore/calendar/MeetingBriefPrompt.h"
#include "MirvakCore/llm/LLMError.h"
#include "tests/support/FakeServer.h"
#include "tests/support/FakeSummaryProvider.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace mirvak {
namespace {

// A fixed request whose instructions and input differ, so a test can tell which of them ended up
// where.
MeetingBriefEnhancementRequest brief() {
    return {"event-1", "Write a short brief.", "Attendees: Ana, Bo.\nOpen items: budget.", {"attendees"}, "fp"};
}

// A client that answers every call with `reply` and keeps the requests.
class RecordingClient : public LLMClient {
public:
    // The reply is fixed at construction; the configuration is the one the enhancer is expected to
    // pass to its maker.
    RecordingClient(LLMProviderConfiguration configuration, std::string reply)
        : configuration_(std::move(configuration)), reply_(std::move(reply)) {}
    const LLMProviderConfiguration& configuration() const override { return configuration_; }
    LLMCompletion complete(const LLMRequest& request, std::stop_token) const override {
        // The lock covers writers only. Tests read `requests` directly, after the calls have
        // returned.
        std::lock_guard lock(mutex_);
        requests.push_back(request);
        return {reply_, configuration_.model, std::nullopt, std::nullopt};
    }
    // The enhancer is expected to use complete(); a call to stream() would surface as a
    // logic_error.
    LLMEventStream stream(const LLMRequest&) const override { throw std::logic_error("not used"); }

    // Mutable because complete() is const in the interface, yet has to record.
    mutable std::vector<LLMRequest> requests;

private:
    LLMProviderConfiguration configuration_;
    std::string reply_;
    mutable std::mutex mutex_;
};

TEST(LLMMeetingBriefEnhancerTest, OnePlainTextRequestWhateverTheProvider) {
    // The local address is not contacted: the recording client answers for it.
    const LLMProviderConfiguration configurations[] = {
        LLMProviderConfiguration::openAIDefault(), LLMProviderConfiguration::anthropicDefault(),
        LLMProviderConfiguration::make(LLMProvider::openAICompatible, "qwen", Url::parse("http://127.0.0.1:9/v1"))};
    for (const auto& configuration : configurations) {
        SCOPED_TRACE(configuration.displayName());
        // Untrimmed and long replies come back as they are.
        const std::string reply = "  " + std::string(7000, 'x') + "\n";
        auto client = std::make_shared<RecordingClient>(configuration, reply);
        int made = 0;
        // The maker hands out the same client each time, so both requests gather in one list while
        // `made` counts how often it was asked.
        const LLMMeetingBriefEnhancer enhancer(configuration, [&](const LLMProviderConfiguration& chosen) {
            ++made;
            EXPECT_EQ(chosen, configuration);
            return client;
        });
        EXPECT_EQ(enhancer.providerDescription(), configuration.displayName());
        EXPECT_EQ(enhancer.enhance(brief()), reply);
        EXPECT_EQ(enhancer.enhance(brief()), reply);
        EXPECT_EQ(made, 2); // a new client (and key read) for every call
        // An assertion rather than an expectation, since the next line indexes the list.
        ASSERT_EQ(client->requests.size(), 2u);
        const LLMRequest& sent = client->requests[0];
        // The instructions travel in their own member and the input is the single user message;
        // neither is merged into the other.
        EXPECT_EQ(sent.instructions, "Write a short brief.");
        EXPECT_EQ(sent.messages, std::vector<LLMMessage>{LLMMessage::user("Attendees: Ana, Bo.\nOpen items: budget.")});
        // Plain text, where the summary asks for a JSON schema. The limits and the low effort are
        // the same for all three providers.
        EXPECT_EQ(sent.format, LLMResponseFormat::text());
        EXPECT_EQ(sent.maxOutputTokens, 2000);
        EXPECT_EQ(sent.effort, LLMEffort::low);
        EXPECT_EQ(sent.maxRequestBytes, 1000000);
    }
}

TEST(LLMMeetingBriefEnhancerTest, AFailingClientMakerFailsTheCallWithItsError) {
    // Built outside the try block: the maker must not run until enhance() is called, or its error
    // would escape the test. The lambda spells out its return type because a body that only throws
    // would deduce void.
    const LLMMeetingBriefEnhancer enhancer(LLMProviderConfiguration::openAIDefault(),
                                           [](const LLMProviderConfiguration&) -> std::shared_ptr<LLMClient> {
                                               throw LLMError::missingAPIKey(LLMProvider::openAI);
                                           });
    try {
        enhancer.enhance(brief());
        ADD_FAILURE() << "no failure";
    } catch (const LLMError& error) {
        // Compares the whole error, not just its kind, so wrapping or rewording it on the way
        // fails here.
        EXPECT_EQ(error, LLMError::missingAPIKey(LLMProvider::openAI));
    }
}

// The default client maker with the local server reads no key (there is
// no keyring in this test) and sends the brief to the configured server.
TEST(LLMMeetingBriefEnhancerTest, TheLocalServerNeedsNoKey) {
    test::FakeServer server([](const httplib::Request&, httplib::Response& response) {
        response.set_content(test::chatCompletion("Brief text."), "application/json");
    });
    // No maker is given, so this runs the default one.
    const LLMMeetingBriefEnhancer enhancer(
        LLMProviderConfiguration::make(LLMProvider::openAICompatible, "qwen", server.url("/v1")));
    EXPECT_EQ(enhancer.enhance(brief()), "Brief text.");
    ASSERT_EQ(server.requests().size(), 1u);
    // The client appends its own path to the configured base address, which ends in /v1.
    EXPECT_EQ(server.requests()[0].path, "/v1/chat/completions");
    const nlohmann::json body = nlohmann::json::parse(server.requests()[0].body);
    // The 2000 output tokens of the request, under the name this API uses.
    EXPECT_EQ(body["max_tokens"], 2000);
    EXPECT_EQ(body["messages"].back()["content"], "Attendees: Ana, Bo.\nOpen items: budget.");
    // A plain-text format is expressed by leaving the member out.
    EXPECT_FALSE(body.contains("response_format"));
}

// A brief built from a small corpus, its request sent to an
// OpenAI-compatible server, the answer checked and kept.
TEST(LLMMeetingBriefEnhancerTest, ABuiltBriefsRequestArrivesUnchangedAndItsAnswerIsKept) {
    // Seconds; the other times are offsets from it. The earlier meeting lies 7 x 86,400 = 604,800
    // seconds before, the event lasts 1,800 (half an hour), the brief is built 600 before the
    // start and the answer is dated 300 before.
    const double start = 1'800'000'000;
    ExploreMeeting earlier;
    earlier.id = "m1";
    earlier.title = "Pricing";
    earlier.startedAt = Date{start - 86'400 * 7};
    // The same person and address attend the event below.
    earlier.attendees = {{"Jane Doe", "jane.doe@acme.com", false}};
    ActionItem item;
    item.id = "i1";
    item.text = "Send the price sheet";
    item.owner = "Jane Doe";
    earlier.actionItems = {item};
    const CalendarEvent event = CalendarEvent::make(
        "x1", CalendarProvider::google, "primary", "Pricing follow-up", Date{start}, Date{start + 1800},
        {{"Jane Doe", "jane.doe@acme.com", false}}, std::nullopt, std::nullopt, std::nullopt, true, false, false);
    const MeetingBrief brief = MeetingBriefBuilder::build(
        event, {std::make_shared<const ExploreMeeting>(earlier)}, {}, {}, std::nullopt, Date{start - 600});
    const MeetingBriefEnhancementRequest request = MeetingBriefPrompt::request(brief, ZonedCalendar::make("UTC", ""));
    // Makes sure the earlier meeting's open item reached the input. Without it the comparisons
    // further down could pass on a brief that lost its content.
    ASSERT_NE(request.input.find("Send the price sheet"), std::string::npos);

    // The server's handler captures this by reference, so assigning a new value later changes the
    // next reply without a second server.
    std::string answer = "  - Ask Jane about the price sheet.\n";
    test::FakeServer server([&](const httplib::Request&, httplib::Response& response) {
        response.set_content(test::chatCompletion(answer), "application/json");
    });
    const LLMMeetingBriefEnhancer enhancer(
        LLMProviderConfiguration::make(LLMProvider::openAICompatible, "qwen", server.url("/v1")));
    const MeetingBriefEnhancement enhancement{request.eventIdentity, request.fingerprint,
                                              MeetingBriefPrompt::validatedOutput(enhancer.enhance(request)),
                                              enhancer.providerDescription(), Date{start - 300}};
    // The identity joins provider, calendar and event id.
    EXPECT_EQ(enhancement.eventIdentity, "google:primary:x1");
    EXPECT_EQ(enhancement.fingerprint, request.fingerprint);
    // validatedOutput removed the two leading spaces and the line break; enhance() alone would
    // have kept them.
    EXPECT_EQ(enhancement.text, "- Ask Jane about the price sheet.");
    EXPECT_EQ(enhancement.providerDescription, enhancer.configuration().displayName());

    ASSERT_EQ(server.requests().size(), 1u);
    const nlohmann::json body = nlohmann::json::parse(server.requests()[0].body);
    // For this API the instructions are the first message and the input is the last. Both must
    // match exactly, line breaks included.
    EXPECT_EQ(body["messages"].front()["content"], request.instructions);
    EXPECT_EQ(body["messages"].back()["content"], request.input);

    // Changed between requests, while no handler is running. The reply holds nothing but space, so
    // trimming leaves nothing and the check throws instead of returning an empty text.
    answer = " \n ";
    try {
        MeetingBriefPrompt::validatedOutput(enhancer.enhance(request));
        ADD_FAILURE() << "an empty answer was kept";
    } catch (const CatalogError& error) {
        EXPECT_EQ(error.description(), "The AI service returned an empty brief.");
    }
}

} // namespace
} // namespace mirvak
