#include "MirvakCore/explore/ExploreUserState.h"

#include "MirvakCore/platform/Json.h"

#include <array>
#include <string_view>

namespace mirvak {
namespace {

// The members of the other boards with their defaults: sets and the
// tracker list are arrays, maps are objects.
struct Member {
    std::string_view name;
    bool isMap;
};
constexpr std::array<Member, 13> boardMembers{{
    {"hiddenPeople", false},
    {"pinnedTopics", false},
    {"hiddenTopics", false},
    {"seriesNames", true},
    {"hiddenSeries", false},
    {"resolvedQuestions", false},
    {"decisionStatus", true},
    {"hiddenDecisions", false},
    {"glossaryDefinitions", true},
    {"hiddenTerms", false},
    {"kindOverrides", true},
    {"starredQuotes", false},
    {"hiddenQuotes", false},
}};

template <class Read>
void readMember(const nlohmann::json& json, std::string_view name, Read read) {
    const auto found = json.find(name);
    if (found == json.end() || found->is_null()) {
        return;
    }
    try {
        read(*found);
    } catch (const std::exception&) {
        // A member that cannot be read keeps its default.
    }
}

// Each entry of an object read on its own: one that `read` refuses is
// dropped, the others are kept.
template <class T, class Read>
std::map<std::string, T> readEntries(const nlohmann::json& value, Read read) {
    std::map<std::string, T> result;
    if (!value.is_object()) {
        return result;
    }
    for (const auto& [key, entry] : value.items()) {
        try {
            result.emplace(key, read(entry));
        } catch (const std::exception&) {
            // This entry starts over; the others stay.
        }
    }
    return result;
}

} // namespace

nlohmann::json ExploreUserState::defaultBoards() {
    nlohmann::json result = nlohmann::json::object();
    for (const Member& member : boardMembers) {
        result[std::string(member.name)] = member.isMap ? nlohmann::json::object() : nlohmann::json::array();
    }
    return result;
}

ExploreUserState ExploreUserState::fromJSON(const nlohmann::json& json) {
    json::expectObject(json);
    ExploreUserState state;
    readMember(json, "trackers", [&](const nlohmann::json& value) {
        if (!value.is_array()) {
            return;
        }
        std::vector<ExploreTracker> trackers;
        for (const nlohmann::json& tracker : value) {
            trackers.push_back(ExploreTracker::fromJSON(tracker));
        }
        state.trackers = std::move(trackers);
    });
    readMember(json, "notifiedTrackerMentions", [&](const nlohmann::json& value) {
        const auto keys = json::decode<std::vector<std::string>>(value);
        state.notifiedTrackerMentions = std::set<std::string>(keys.begin(), keys.end());
    });
    readMember(json, "workStart", [&](const nlohmann::json& value) { state.workStart = json::decode<std::int64_t>(value); });
    readMember(json, "workEnd", [&](const nlohmann::json& value) { state.workEnd = json::decode<std::int64_t>(value); });
    readMember(json, "reviewState", [&](const nlohmann::json& value) {
        state.reviewState = readEntries<ExploreReviewState>(value, ExploreReviewState::fromJSON);
    });
    for (const Member& member : boardMembers) {
        readMember(json, member.name, [&](const nlohmann::json& value) {
            if (member.isMap ? value.is_object() : value.is_array()) {
                state.boards[std::string(member.name)] = value;
            }
        });
    }
    return state;
}

nlohmann::json ExploreUserState::toJSON() const {
    nlohmann::json result = nlohmann::json::object();
    for (const Member& member : boardMembers) {
        const std::string name(member.name);
        result[name] = boards.contains(name) ? boards.at(name)
                                             : (member.isMap ? nlohmann::json::object() : nlohmann::json::array());

    }
    nlohmann::json trackerList = nlohmann::json::array();
    for (const ExploreTracker& tracker : trackers) {
        trackerList.push_back(tracker.toJSON());
    }
    result["trackers"] = std::move(trackerList);
    result["notifiedTrackerMentions"] = notifiedTrackerMentions;
    result["workStart"] = workStart;
    result["workEnd"] = workEnd;
    nlohmann::json reviews = nlohmann::json::object();
    for (const auto& [key, review] : reviewState) {
        reviews[key] = review.toJSON();
    }
    result["reviewState"] = std::move(reviews);
    return result;
}

} // namespace mirvak
