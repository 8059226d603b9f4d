#pragma once

#include "MirvakCore/explore/ExploreEntityKind.h"
#include "MirvakCore/explore/ExploreReviewState.h"
#include "MirvakCore/explore/ExploreTracker.h"
#include "MirvakCore/platform/Date.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace mirvak {

struct ExploreTopic;

// Everything the user decides on top of the computed Explore boards (hide,
// pin, star, rename, resolve, give a status, define a term, correct a kind,
// keep keyword trackers, set working hours), kept as one compact JSON object
// under "explore.userState". The keys and ids are made by the boards that
// own them and are opaque here.
struct ExploreUserState {
    // The status the user gave a decision thread; no entry means `active`.
    enum class DecisionStatus {
        active,
        revisit,
        reversed,
    };

    std::set<std::string> hiddenPeople;
    std::set<std::string> pinnedTopics;
    std::set<std::string> hiddenTopics;
    // Series key to the name Explore shows for it.
    std::map<std::string, std::string> seriesNames;
    std::set<std::string> hiddenSeries;
    // Rediscovery card key to the card's review state.
    std::map<std::string, ExploreReviewState> reviewState;
    std::set<std::string> resolvedQuestions;
    // Decision thread id to its status.
    std::map<std::string, DecisionStatus> decisionStatus;
    // Decision thread ids.
    std::set<std::string> hiddenDecisions;
    // In the user's order.
    std::vector<ExploreTracker> trackers;
    // Term key to the user's definition.
    std::map<std::string, std::string> glossaryDefinitions;
    std::set<std::string> hiddenTerms;
    // Term key to the kind the user chose.
    std::map<std::string, ExploreEntityKind> kindOverrides;
    std::set<std::string> starredQuotes;
    std::set<std::string> hiddenQuotes;
    // Keys (tracker id "|" meeting id) the tracker notifier has dealt with.
    std::set<std::string> notifiedTrackerMentions;
    // Hours of the day, stored as given.
    std::int64_t workStart = 9;
    std::int64_t workEnd = 18;

    // Lenient: the top level must be an object (else DecodingError). Each
    // member is read on its own; one that is missing or null keeps its
    // field's default, and so does one not of its container type, which is
    // logged as dropped. Inside a set, a map or the tracker list each
    // element is read on its own: an unreadable one is skipped (and logged
    // with its member and index or key) and the others are kept, so that
    // the next save does not wipe the whole member. A review state whose
    // interval is not finite, negative or above 180 days, or whose due date
    // is not finite, is unreadable, since it could never be saved again.
    // Other members are ignored. `lostSomething`, when given, tells whether
    // anything was dropped or skipped.
    static ExploreUserState fromJSON(const nlohmann::json& json, bool* lostSomething = nullptr);
    // All eighteen members; dates as seconds since 2001-01-01. Throws
    // json::EncodingError for a date or interval that is not finite.
    nlohmann::json toJSON() const;

    // Appends a keyword tracker made from `topic`: `id` (the caller passes
    // `Uuid::random().text()`), the title capitalised word by word as its
    // name, the normalised title as its one term, the number of trackers
    // before it as its colour index, created at `now`, never viewed and not
    // notifying (so the notifier leaves it alone until the user asks).
    // Checks neither the tracker limit nor duplicates: the callers offer it
    // only where the topic may be tracked.
    void trackTopic(const ExploreTopic& topic, std::string id, Date now);

    // Sets and maps compare by content (so member order never matters), the
    // trackers as an ordered list.
    bool operator==(const ExploreUserState&) const = default;
};

// "active", "revisit", "reversed".
std::string_view toString(ExploreUserState::DecisionStatus status);
// Exactly the three raw values; none for any other text.
std::optional<ExploreUserState::DecisionStatus> parseDecisionStatus(std::string_view raw);

} // namespace mirvak
