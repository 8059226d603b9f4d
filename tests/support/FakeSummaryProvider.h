#pragma once

#include "tests/support/FakeServer.h"

#include <cstdint>
#include <optional>
#include <string>

namespace mirvak::test {

// The summary a scripted OpenAI-compatible server writes for one request
// (a `/chat/completions` body): a title and an overview that quotes the
// start of the first evidence item, so that it holds up against the
// evidence and against the overviews a reduction cites. `overviewPadding`
// words of filler lengthen each overview (to make reductions large).
std::string summaryAnswerFor(const std::string& requestBody, std::size_t overviewPadding = 0);

// The chat-completion reply around an answer text, with a usage of
// `inputTokens`/`outputTokens` when given.
std::string chatCompletion(const std::string& content, const std::optional<std::int64_t>& inputTokens = 123,
                           const std::optional<std::int64_t>& outputTokens = 45,
                           const std::string& finishReason = "stop");

// Answers every request with a valid summary of its evidence.
FakeServer::Handler summaryProvider(std::size_t overviewPadding = 0);

} // namespace mirvak::test
