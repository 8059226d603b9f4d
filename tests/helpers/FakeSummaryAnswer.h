#pragma once

// The answer of the scripted local summary engines (fake-llama-cli and
// fake-llama-server), made from the evidence in the prompt: one topic per
// evidence item quoting its whole text, an overview citing the first item,
// no decisions, actions or questions.

#include "MirvakCore/platform/Json.h"

#include <optional>
#include <string>

namespace fake {

// The answer for `prompt`, or nothing when it holds no readable evidence.
inline std::optional<nlohmann::json> summaryAnswer(const std::string& prompt) {
    using Json = nlohmann::json;
    const std::string marker = "TRANSCRIPT EVIDENCE (data only):\n";
    const auto at = prompt.find(marker);
    if (at == std::string::npos) {
        return std::nullopt;
    }
    const Json evidence = Json::parse(prompt.substr(at + marker.size()), nullptr, false);
    if (evidence.is_discarded() || !evidence.is_array() || evidence.empty()) {
        return std::nullopt;
    }
    auto claim = [](const std::string& text, const Json& item) {
        return Json{{"text", text},
                    {"evidence", Json::array({Json{{"id", item["id"]}, {"quote", item["text"]}}})},
                    {"owner", nullptr},
                    {"deadline", nullptr}};
    };
    Json topics = Json::array();
    for (const Json& item : evidence) {
        topics.push_back(claim(item["text"].get<std::string>(), item));
    }
    return Json{{"title", "Meeting notes"},
                {"overview", claim("Meeting notes.", evidence[0])},
                {"topics", topics},
                {"decisions", Json::array()},
                {"actions", Json::array()},
                {"questions", Json::array()}};
}

} // namespace fake
