#pragma once

#include "MirvakCore/archive/library/capture/LiveTranscriptUpdate.h"
#include "MirvakCore/llm/LiveAssistantAction.h"
#include "MirvakCore/llm/LiveAssistantQuery.h"
#include "MirvakCore/llm/LiveAssistantTranscriptWindow.h"
#include "MirvakCore/platform/Date.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace mirvak {

// The user's consent to send a meeting's live transcript to a provider.
struct LiveAssistantConsent {
    Date grantedAt;
    std::string provider;

    bool operator==(const LiveAssistantConsent&) const = default;
};

// One live request and its answer.
struct LiveAssistantExchange {
    enum class Status {
        pending, // created; the answer may still be arriving
        answered,
        failed,
        cancelled,
    };

    std::string id;
    Date askedAt;
    LiveAssistantAction action = LiveAssistantAction::question;
    std::string question;
    std::string language;
    double windowStart = 0;
    double windowEnd = 0;
    std::int64_t lineCount = 0;
    bool truncated = false;
    std::string provider;
    std::string answer;
    Status status = Status::pending;
    std::optional<std::string> failure;
    std::optional<Date> completedAt;

    LiveAssistantExchange() = default;
    // A new pending exchange with an empty answer for a query and the
    // window its prompt was built from; the question is the query's
    // request text (trimmed, at most 2000 characters).
    LiveAssistantExchange(std::string id, Date askedAt, const LiveAssistantQuery& query,
                          const LiveAssistantTranscriptWindow& window, std::string provider);

    bool operator==(const LiveAssistantExchange&) const = default;
};

std::string toString(LiveAssistantExchange::Status status);
std::optional<LiveAssistantExchange::Status> parseLiveAssistantExchangeStatus(std::string_view raw);

// One translated live line.
struct LiveAssistantTranslation {
    std::string lineID;
    std::string sourceID;
    double start = 0;
    double end = 0;
    std::string language;
    std::string sourceText;
    std::string text;
    std::string provider;
    Date createdAt;

    LiveAssistantTranslation() = default;
    // The row's id, source, times and text, with the translation's own
    // fields.
    LiveAssistantTranslation(const LiveTranscriptUpdate& line, std::string language, std::string text,
                             std::string provider, Date createdAt);

    bool operator==(const LiveAssistantTranslation&) const = default;
};

// Everything the live assistant keeps for one meeting, stored as
// assistant.json in its folder: the consent, the exchanges (oldest first)
// and the translated lines (oldest first), within fixed caps. A plain
// value; changed only through `upsert`.
struct LiveAssistantDocument {
    static constexpr std::size_t maxExchanges = 2000;
    static constexpr std::size_t maxTranslations = 20000;
    static constexpr std::size_t maxAnswerBytes = 200000;
    static constexpr std::size_t maxTranslationBytes = 32000;

    std::int64_t schemaVersion = 1;
    std::string meetingID;
    std::optional<LiveAssistantConsent> consent;
    std::vector<LiveAssistantExchange> exchanges;
    std::vector<LiveAssistantTranslation> translations;

    LiveAssistantDocument() = default;
    explicit LiveAssistantDocument(std::string meetingID);

    // Throws CatalogError::invalid "The assistant file is invalid or
    // belongs to another meeting." for the first broken rule: version 1,
    // meeting id present and equal to `expectedMeetingID`, within the caps,
    // exchange ids unique and present, answers within `maxAnswerBytes`,
    // finite window times, translation line ids present, finite line
    // times, texts within `maxTranslationBytes`. Nothing else is checked.
    void validate(const std::string& expectedMeetingID) const;

    // Replaces the first exchange with the same id in place, or appends and
    // drops the oldest beyond `maxExchanges`. An answer over
    // `maxAnswerBytes` is cut on a code point first. Validates nothing
    // else.
    void upsert(LiveAssistantExchange exchange);
    // Removes every translation of the same line and language and appends
    // this one, dropping the oldest beyond `maxTranslations`.
    void upsert(LiveAssistantTranslation translation);

    static LiveAssistantDocument fromJSON(const nlohmann::json& json);
    nlohmann::json toJSON() const;

    bool operator==(const LiveAssistantDocument&) const = default;
};

// The longest prefix of whole code points with at most `maxBytes` bytes.
std::string utf8Prefix(std::string text, std::size_t maxBytes);

} // namespace mirvak
