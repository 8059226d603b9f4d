/*
 * Converts the live assistant's document to and from JSON and keeps its lists within their caps.
 * Reading checks only shape and known names; validate then applies the document's own rules, so a
 * decoded document needs that call before use. The upsert methods trim the oldest entries from the
 * front, which relies on both vectors staying in insertion order. Failed rules share one message,
 * whereas decoding errors carry the path to the faulty value.
 */
#include "MirvakCore/llm/LiveAssistantDocument.h"

#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/platform/Json.h"

#include <cmath>
#include <set>

namespace mirvak {

namespace {

constexpr std::string_view invalidFileMessage = "The assistant file is invalid or belongs to another meeting.";

[[noreturn]] void refuse() {
    throw CatalogError::invalid(std::string(invalidFileMessage));
}

// UTF-8 continuation bytes have the form 10xxxxxx, so the top two bits decide.
bool isContinuationByte(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

LiveAssistantConsent consentFromJSON(const nlohmann::json& json) {
    json::expectObject(json);
    return {json::requiredDate(json, "grantedAt"), json::required<std::string>(json, "provider")};
}

// Only failure and completedAt are read as optional. The numbers are taken as they are; validate
// looks at the window times later.
LiveAssistantExchange exchangeFromJSON(const nlohmann::json& json) {
    json::expectObject(json);
    LiveAssistantExchange exchange;
    exchange.id = json::required<std::string>(json, "id");
    exchange.askedAt = json::requiredDate(json, "askedAt");
    // An unknown name is an error rather than a default, since falling back to question would
    // silently change what the stored exchange means.
    const auto action = parseLiveAssistantAction(json::required<std::string>(json, "action"));
    if (!action) {
        throw json::DecodingError("Unknown live assistant action", {"action"});
    }
    exchange.action = *action;
    exchange.question = json::required<std::string>(json, "question");
    exchange.language = json::required<std::string>(json, "language");
    exchange.windowStart = json::required<double>(json, "windowStart");
    exchange.windowEnd = json::required<double>(json, "windowEnd");
    exchange.lineCount = json::required<std::int64_t>(json, "lineCount");
    exchange.truncated = json::required<bool>(json, "truncated");
    exchange.provider = json::required<std::string>(json, "provider");
    exchange.answer = json::required<std::string>(json, "answer");
    const auto status = parseLiveAssistantExchangeStatus(json::required<std::string>(json, "status"));
    if (!status) {
        throw json::DecodingError("Unknown live assistant exchange status", {"status"});
    }
    exchange.status = *status;
    exchange.failure = json::optional<std::string>(json, "failure");
    exchange.completedAt = json::optionalDate(json, "completedAt");
    return exchange;
}

LiveAssistantTranslation translationFromJSON(const nlohmann::json& json) {
    json::expectObject(json);
    LiveAssistantTranslation translation;
    translation.lineID = json::required<std::string>(json, "lineID");
    translation.sourceID = json::required<std::string>(json, "sourceID");
    translation.start = json::required<double>(json, "start");
    translation.end = json::required<double>(json, "end");
    translation.language = json::required<std::string>(json, "language");
    translation.sourceText = json::required<std::string>(json, "sourceText");
    translation.text = json::required<std::string>(json, "text");
    translation.provider = json::required<std::string>(json, "provider");
    translation.createdAt = json::requiredDate(json, "createdAt");
    return translation;
}

// Reads a required array with one reader call per element, keeping the order. One bad element
// fails the whole array, so entries are not dropped silently.
template <class T, class Read>
std::vector<T> arrayFromJSON(const nlohmann::json& object, std::string_view key, Read read) {
    const auto array = json::required<nlohmann::json>(object, key);
    if (!array.is_array()) {
        throw json::DecodingError("Expected an array", {std::string(key)});
    }
    std::vector<T> result;
    result.reserve(array.size());
    for (std::size_t index = 0; index < array.size(); ++index) {
        try {
            result.push_back(read(array[index]));
        } catch (const json::DecodingError& error) {
            // The index is added before the key, so the path reads from the outside in: an unknown
            // action in the fourth exchange is reported under exchanges, [3], action.
            throw error.prefixed("[" + std::to_string(index) + "]").prefixed(std::string(key));
        }
    }
    return result;
}

} // namespace

// Cuts at a byte limit without leaving half a character. For "aé" (61 C3 A9) and a limit of 2, the
// byte at offset 2 is a continuation, so the end moves to 1 and "a" remains. Input is taken to be
// UTF-8; a text within the limit returns unchanged.
std::string utf8Prefix(std::string text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) {
        return text;
    }
    std::size_t end = maxBytes;
    // Back up to the start of the code point that would be split.
    while (end > 0 && isContinuationByte(text[end])) {
        --end;
    }
    text.resize(end);
    return text;
}

std::string toString(LiveAssistantExchange::Status status) {
    switch (status) {
    case LiveAssistantExchange::Status::pending:
        return "pending";
    case LiveAssistantExchange::Status::answered:
        return "answered";
    case LiveAssistantExchange::Status::failed:
        return "failed";
    case LiveAssistantExchange::Status::cancelled:
        return "cancelled";
    }
    return {};
}

// Accepts just the spellings toString produces, so a new status has to be added to this list as
// well as to the switch.
std::optional<LiveAssistantExchange::Status> parseLiveAssistantExchangeStatus(std::string_view raw) {
    for (auto status : {LiveAssistantExchange::Status::pending, LiveAssistantExchange::Status::answered,
                        LiveAssistantExchange::Status::failed, LiveAssistantExchange::Status::cancelled}) {
        if (toString(status) == raw) {
            return status;
        }
    }
    return std::nullopt;
}

// Of the window only its bounds, line count and truncation flag are kept, not the lines. The
// status, answer, failure and completion time are left to their member defaults.
LiveAssistantExchange::LiveAssistantExchange(std::string id, Date askedAt, const LiveAssistantQuery& query,
                                             const LiveAssistantTranscriptWindow& window, std::string provider)
    : id(std::move(id)),
      askedAt(askedAt),
      action(query.action),
      question(query.requestText()),
      language(query.language.code),
      windowStart(window.start()),
      windowEnd(window.end()),
      lineCount(static_cast<std::int64_t>(window.lines.size())),
      truncated(window.truncated),
      provider(std::move(provider)) {}

// Copies the line's text next to the translation, so the entry still shows what was translated if
// the live line changes later.
LiveAssistantTranslation::LiveAssistantTranslation(const LiveTranscriptUpdate& line, std::string language,
                                                   std::string text, std::string provider, Date createdAt)
    : lineID(line.id),
      sourceID(line.sourceID),
      start(line.start),
      end(line.end),
      language(std::move(language)),
      sourceText(line.text),
      text(std::move(text)),
      provider(std::move(provider)),
      createdAt(createdAt) {}

// With a non-empty id the result already passes validate: the version defaults to 1 and both lists
// are empty. A default-constructed document has no id and would be refused.
LiveAssistantDocument::LiveAssistantDocument(std::string meetingID) : meetingID(std::move(meetingID)) {}

void LiveAssistantDocument::validate(const std::string& expectedMeetingID) const {
    // The empty check is needed besides the comparison, because save passes the document's own id,
    // which is equal even when empty.
    if (schemaVersion != 1 || meetingID.empty() || meetingID != expectedMeetingID) {
        refuse();
    }
    if (exchanges.size() > maxExchanges || translations.size() > maxTranslations) {
        refuse();
    }
    // The set holds views into the exchanges' ids instead of copies, which is valid because
    // nothing changes the exchanges while it lives.
    std::set<std::string_view> ids;
    for (const LiveAssistantExchange& exchange : exchanges) {
        if (!ids.insert(exchange.id).second) {
            refuse();
        }
    }
    for (const LiveAssistantExchange& exchange : exchanges) {
        // JSON has no form for NaN or infinity, so such times could not be stored and read back.
        // The answer limit counts bytes, not characters.
        if (exchange.id.empty() || exchange.answer.size() > maxAnswerBytes || !std::isfinite(exchange.windowStart) ||
            !std::isfinite(exchange.windowEnd)) {
            refuse();
        }
    }
    for (const LiveAssistantTranslation& translation : translations) {
        if (translation.lineID.empty() || !std::isfinite(translation.start) || !std::isfinite(translation.end) ||
            translation.text.size() > maxTranslationBytes) {
            refuse();
        }
    }
}

// Meant to be called repeatedly for the same exchange, for instance first while pending and then
// with its result. The search is linear, over at most maxExchanges entries once the cap holds.
void LiveAssistantDocument::upsert(LiveAssistantExchange exchange) {
    // Trimmed before the search, so a replaced answer obeys the limit just as an appended one
    // does.
    exchange.answer = utf8Prefix(std::move(exchange.answer), maxAnswerBytes);
    for (LiveAssistantExchange& existing : exchanges) {
        if (existing.id == exchange.id) {
            // Replacement keeps the exchange's place and the list's length, so the cap need not be
            // checked on this path.
            existing = std::move(exchange);
            return;
        }
    }
    exchanges.push_back(std::move(exchange));
    if (exchanges.size() > maxExchanges) {
        // Erases the surplus from the front: with 2001 entries one goes, and the exchange just
        // appended stays.
        exchanges.erase(exchanges.begin(), exchanges.begin() + static_cast<std::ptrdiff_t>(exchanges.size() - maxExchanges));
    }
}

// Lines are matched by id and language together, so one line can hold translations into several
// languages. The text is stored uncut; its byte limit is enforced by validate.
void LiveAssistantDocument::upsert(LiveAssistantTranslation translation) {
    std::erase_if(translations, [&](const LiveAssistantTranslation& existing) {
        return existing.lineID == translation.lineID && existing.language == translation.language;
    });
    // A renewed translation moves to the end instead of keeping its place, and so becomes the last
    // to be dropped by the cap.
    translations.push_back(std::move(translation));
    if (translations.size() > maxTranslations) {
        translations.erase(translations.begin(),
                           translations.begin() + static_cast<std::ptrdiff_t>(translations.size() - maxTranslations));
    }
}

// Starts from a default document and fills it, so an error part-way leaves the caller with an
// exception and no half-read document. The version is read but not judged here.
LiveAssistantDocument LiveAssistantDocument::fromJSON(const nlohmann::json& json) {
    json::expectObject(json);
    LiveAssistantDocument document;
    document.schemaVersion = json::required<std::int64_t>(json, "schemaVersion");
    document.meetingID = json::required<std::string>(json, "meetingID");
    // Consent may be absent, but when present it must decode completely; a damaged one is an
    // error, not the same as no consent.
    if (const auto consent = json::optional<nlohmann::json>(json, "consent")) {
        try {
            document.consent = consentFromJSON(*consent);
        } catch (const json::DecodingError& error) {
            throw error.prefixed("consent");
        }
    }
    document.exchanges = arrayFromJSON<LiveAssistantExchange>(json, "exchanges", exchangeFromJSON);
    document.translations = arrayFromJSON<LiveAssistantTranslation>(json, "translations", translationFromJSON);
    return document;
}

// Writes the keys that fromJSON reads; a key renamed on one side only would make saved files
// unreadable. It does not validate, so the caller does that first.
nlohmann::json LiveAssistantDocument::toJSON() const {
    nlohmann::json result = nlohmann::json::object();
    result["schemaVersion"] = schemaVersion;
    result["meetingID"] = meetingID;
    if (consent) {
        // A braced list whose items are all pairs starting with a string becomes a JSON object,
        // here and for the entries below.
        result["consent"] = {{"grantedAt", json::iso8601(consent->grantedAt)}, {"provider", consent->provider}};
    }
    nlohmann::json exchangeArray = nlohmann::json::array();
    for (const LiveAssistantExchange& exchange : exchanges) {
        nlohmann::json item = {
            {"id", exchange.id},
            {"askedAt", json::iso8601(exchange.askedAt)},
            {"action", toString(exchange.action)},
            {"question", exchange.question},
            {"language", exchange.language},
            {"windowStart", exchange.windowStart},
            {"windowEnd", exchange.windowEnd},
            {"lineCount", exchange.lineCount},
            {"truncated", exchange.truncated},
            {"provider", exchange.provider},
            {"answer", exchange.answer},
            {"status", toString(exchange.status)},
        };
        // These two go in separately because they may have no value, matching their optional reads
        // in exchangeFromJSON.
        json::setOptional(item, "failure", exchange.failure);
        json::setOptional(item, "completedAt", exchange.completedAt);
        exchangeArray.push_back(std::move(item));
    }
    result["exchanges"] = std::move(exchangeArray);
    // Both arrays are written even when empty, since fromJSON requires their keys.
    nlohmann::json translationArray = nlohmann::json::array();
    for (const LiveAssistantTranslation& translation : translations) {
        translationArray.push_back({
            {"lineID", translation.lineID},
            {"sourceID", translation.sourceID},
            {"start", translation.start},
            {"end", translation.end},
            {"language", translation.language},
            {"sourceText", translation.sourceText},
            {"text", translation.text},
            {"provider", translation.provider},
            {"createdAt", json::iso8601(translation.createdAt)},
        });
    }
    result["translations"] = std::move(translationArray);
    return result;
}

} // namespace mirvak
