/*
 * Creates live insights, derives their identifiers and converts them to and from JSON. The raw
 * texts from the `toString` functions are the stored form of the enums, and the parsers compare
 * against those same functions, so writing and reading cannot drift apart. `make` derives the
 * match key from the text and the identifier from kind and key, while `fromJSON` takes both as
 * stored.
 */
#include "MirvakCore/llm/LiveInsight.h"

#include "MirvakCore/llm/ActionItemText.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/JsonRawValue.h"

#include <nlohmann/json.hpp>

namespace mirvak {

// These texts are written to JSON and also go into every identifier. Changing one makes stored
// insights of that kind unreadable and gives new ones different identifiers.
std::string_view toString(LiveInsightKind kind) {
    switch (kind) {
    case LiveInsightKind::question:
        return "question";
    case LiveInsightKind::inconsistency:
        return "inconsistency";
    case LiveInsightKind::followUp:
        return "followUp";
    }
    // Reached only for a value outside the enumerators, such as one made by a cast.
    return "question";
}

std::optional<LiveInsightKind> parseLiveInsightKind(std::string_view raw) {
    // The match is exact, so "followup" and the label "Follow-up" give nothing. A new kind must
    // also be added to `allLiveInsightKinds`, or it would be written but refused on reading.
    for (const LiveInsightKind kind : allLiveInsightKinds) {
        if (raw == toString(kind)) {
            return kind;
        }
    }
    return std::nullopt;
}

std::string_view label(LiveInsightKind kind) {
    switch (kind) {
    case LiveInsightKind::question:
        return "Question";
    case LiveInsightKind::inconsistency:
        return "Inconsistency";
    case LiveInsightKind::followUp:
        return "Follow-up";
    }
    return "Question";
}

std::string_view toString(LiveInsight::Status status) {
    switch (status) {
    case LiveInsight::Status::open:
        return "open";
    case LiveInsight::Status::done:
        return "done";
    case LiveInsight::Status::dismissed:
        return "dismissed";
    }
    return "open";
}

std::optional<LiveInsight::Status> parseLiveInsightStatus(std::string_view raw) {
    // This list has to name every status: one missing here could be saved by `toJSON` but not
    // loaded again.
    for (const auto status : {LiveInsight::Status::open, LiveInsight::Status::done, LiveInsight::Status::dismissed}) {
        if (raw == toString(status)) {
            return status;
        }
    }
    return std::nullopt;
}

std::string_view toString(LiveInsight::Origin origin) {
    switch (origin) {
    case LiveInsight::Origin::model:
        return "model";
    case LiveInsight::Origin::cues:
        return "cues";
    }
    return "model";
}

std::optional<LiveInsight::Origin> parseLiveInsightOrigin(std::string_view raw) {
    // As with the statuses, a new origin has to be added to this list to be readable.
    for (const auto origin : {LiveInsight::Origin::model, LiveInsight::Origin::cues}) {
        if (raw == toString(origin)) {
            return origin;
        }
    }
    return std::nullopt;
}

std::string LiveInsight::identifier(LiveInsightKind kind, std::string_view matchKey) {
    // For a follow-up with the key "send slides" the seed is "followUp|send slides". Because the
    // kind is part of it, the same text listed as a question has another seed, not just another
    // prefix.
    std::string seed(toString(kind));
    seed += '|';
    seed += matchKey;
    // The shared identifier rule gives "x-" and the digits; live insights
    // put their kind in front instead.
    std::string digits = ActionItemText::extractedItemIdentifier(seed).substr(2);
    return std::string(toString(kind)) + "-" + digits;
}

LiveInsight LiveInsight::make(LiveInsightKind kind, std::string text, std::optional<std::string> detail,
                              std::optional<std::string> owner, std::vector<double> timestamps, Origin origin,
                              Date now) {
    LiveInsight insight;
    // The key must be computed before `text` is moved into the insight below, and before the
    // identifier, which is built from it. Texts that normalize to the same key get the same
    // identifier within a kind.
    insight.matchKey = ActionItemText::normalizedForMatching(text);
    insight.id = identifier(kind, insight.matchKey);
    insight.kind = kind;
    insight.text = std::move(text);
    insight.detail = std::move(detail);
    insight.owner = std::move(owner);
    insight.timestamps = std::move(timestamps);
    insight.status = Status::open;
    insight.origin = origin;
    insight.createdAt = now;
    insight.updatedAt = now;
    return insight;
}

LiveInsight LiveInsight::fromJSON(const nlohmann::json& value) {
    json::expectObject(value);
    LiveInsight insight;
    insight.id = json::required<std::string>(value, "id");
    // The parser is handed to the reader, which refuses the value when the parser returns nothing.
    insight.kind = json::requiredRawValue<LiveInsightKind>(value, "kind", parseLiveInsightKind);
    insight.text = json::required<std::string>(value, "text");
    insight.detail = json::optional<std::string>(value, "detail");
    insight.owner = json::optional<std::string>(value, "owner");
    insight.timestamps = json::required<std::vector<double>>(value, "timestamps");
    insight.status = json::requiredRawValue<Status>(value, "status", parseLiveInsightStatus);
    insight.origin = json::requiredRawValue<Origin>(value, "origin", parseLiveInsightOrigin);
    insight.createdAt = json::requiredDate(value, "createdAt");
    insight.updatedAt = json::requiredDate(value, "updatedAt");
    // Key and identifier are not recomputed, so a loaded insight keeps the ones it was saved with
    // even if its text would now normalize differently.
    insight.matchKey = json::required<std::string>(value, "matchKey");
    return insight;
}

nlohmann::json LiveInsight::toJSON() const {
    // The key names must stay the same as those in `fromJSON`, which requires all of them except
    // `detail` and `owner`.
    nlohmann::json value = nlohmann::json::object();
    value["id"] = id;
    value["kind"] = std::string(toString(kind));
    value["text"] = text;
    json::setOptional(value, "detail", detail);
    json::setOptional(value, "owner", owner);
    value["timestamps"] = timestamps;
    value["status"] = std::string(toString(status));
    value["origin"] = std::string(toString(origin));
    value["createdAt"] = json::iso8601(createdAt);
    value["updatedAt"] = json::iso8601(updatedAt);
    value["matchKey"] = matchKey;
    return value;
}

} // namespace mirvak
