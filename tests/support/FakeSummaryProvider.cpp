/*
 * Plays the model's side of a summary exchange. The handler from `summaryProvider` passes the
 * request body to `summaryAnswerFor`, which builds a summary as JSON text, and `chatCompletion`
 * wraps that text as the message content of a reply. The summary is thus JSON inside a JSON
 * string, and a client has to parse twice. Nothing is kept between requests, so the same body and
 * padding give the same answer.
 */
#include "tests/support/FakeSummaryProvider.h"

#include <nlohmann/json.hpp>

#include <sstream>
#include <stdexcept>

namespace mirvak::test {

namespace {

// The first words of a text (at most four), as they stand.
std::string leadingWords(const std::string& text) {
    std::istringstream words(text);
    std::string word;
    std::string lead;
    // The count is tested before the read, so a fifth word is never taken: "a b c d e" gives "a b
    // c d". A blank text gives an empty result.
    for (int count = 0; count < 4 && words >> word; ++count) {
        lead += (lead.empty() ? "" : " ") + word;
    }
    return lead;
}

} // namespace

std::string summaryAnswerFor(const std::string& requestBody, std::size_t overviewPadding) {
    const nlohmann::json request = nlohmann::json::parse(requestBody);
    const std::string content = request.at("messages").back().at("content").get<std::string>();
    const std::string marker = "TRANSCRIPT EVIDENCE (data only):\n";
    // `rfind` from position 0 can match only at the very start, so this is a prefix test on the
    // last message.
    if (content.rfind(marker, 0) != 0) {
        throw std::runtime_error("not a summary request");
    }
    const nlohmann::json evidence = nlohmann::json::parse(content.substr(marker.size()));
    // `at` throws on an empty evidence list, so a summary is never made without an item to cite.
    const nlohmann::json& first = evidence.at(0);
    const std::string quote = leadingWords(first.at("text").get<std::string>());
    std::string overview = "Discussed: " + quote;
    for (std::size_t index = 0; index < overviewPadding; ++index) {
        overview += " filler";
    }
    // The extra brace level around `evidence` matters: the inner pairs form one object, and the
    // level around them makes it an array of one.
    const nlohmann::json claim = {{"text", overview},
                                  {"evidence", {{{"id", first.at("id")}, {"quote", quote}}}},
                                  {"owner", nullptr},
                                  {"deadline", nullptr}};
    return nlohmann::json{{"title", "Meeting summary"},
                          {"overview", claim},
                          {"topics", nlohmann::json::array()},
                          {"decisions", nlohmann::json::array()},
                          {"actions", nlohmann::json::array()},
                          {"questions", nlohmann::json::array()}}
        .dump();
}

std::string chatCompletion(const std::string& content, const std::optional<std::int64_t>& inputTokens,
                           const std::optional<std::int64_t>& outputTokens, const std::string& finishReason) {
    nlohmann::json reply = {
        {"id", "chatcmpl-1"},
        {"model", "fake-model"},
        {"choices", {{{"index", 0}, {"finish_reason", finishReason}, {"message", {{"role", "assistant"}, {"content", content}}}}}},
    };
    // Both counts are needed; with either one absent the reply has no `usage` at all.
    if (inputTokens && outputTokens) {
        reply["usage"] = {{"prompt_tokens", *inputTokens}, {"completion_tokens", *outputTokens}};
    }
    return reply.dump();
}

FakeServer::Handler summaryProvider(std::size_t overviewPadding) {
    return [overviewPadding](const httplib::Request& request, httplib::Response& response) {
        response.status = 200;
        response.set_content(chatCompletion(summaryAnswerFor(request.body, overviewPadding)), "application/json");
    };
}

} // namespace mirvak::test
