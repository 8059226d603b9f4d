#pragma once

#include "MirvakCore/platform/Date.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace mirvak {

// Which of the three live lists an insight belongs to. Stored as its raw
// text; `allLiveInsightKinds` gives the display order.
enum class LiveInsightKind {
    question,
    inconsistency,
    followUp,
};

inline constexpr std::array<LiveInsightKind, 3> allLiveInsightKinds = {
    LiveInsightKind::question, LiveInsightKind::inconsistency, LiveInsightKind::followUp};

std::string_view toString(LiveInsightKind kind);
std::optional<LiveInsightKind> parseLiveInsightKind(std::string_view raw);
// How the already-listed block of the model prompt names the kind:
// "Question", "Inconsistency", "Follow-up".
std::string_view label(LiveInsightKind kind);

// One item of the live insights board: a suggested question, a pair of
// contradicting lines or a follow-up, as shown in the panel. A plain value;
// the board does all cleaning and matching.
struct LiveInsight {
    enum class Status {
        open,
        done,
        dismissed,
    };
    enum class Origin {
        model,
        cues,
    };

    std::string id;
    LiveInsightKind kind = LiveInsightKind::question;
    std::string text;
    std::optional<std::string> detail;
    std::optional<std::string> owner;
    std::vector<double> timestamps; // seconds on the recording's timeline, unique, ascending
    Status status = Status::open;
    Origin origin = Origin::model;
    Date createdAt;
    Date updatedAt;
    std::string matchKey;

    bool operator==(const LiveInsight&) const = default;

    // An open insight from values taken as they are (nothing is cleaned):
    // the match key is the normalized text, the identifier follows from
    // kind and key, both dates are `now`.
    static LiveInsight make(LiveInsightKind kind, std::string text, std::optional<std::string> detail,
                            std::optional<std::string> owner, std::vector<double> timestamps, Origin origin,
                            Date now);

    // The identifier of an item of `kind` with `matchKey`: the kind's raw
    // text, "-" and 24 hexadecimal digits of a SHA-256 over
    // "<kind>|<matchKey>". It depends on nothing else, so an item that is
    // suggested again always maps to the identifier it already has.
    static std::string identifier(LiveInsightKind kind, std::string_view matchKey);

    // JSON form: every field under its own name; `detail` and `owner` left
    // out when absent; dates as ISO 8601 in UTC with whole seconds. Reading
    // requires every other key and refuses unknown kinds, statuses and
    // origins.
    static LiveInsight fromJSON(const nlohmann::json& value);
    nlohmann::json toJSON() const;
};

std::string_view toString(LiveInsight::Status status);
std::optional<LiveInsight::Status> parseLiveInsightStatus(std::string_view raw);
std::string_view toString(LiveInsight::Origin origin);
std::optional<LiveInsight::Origin> parseLiveInsightOrigin(std::string_view raw);

} // namespace mirvak
