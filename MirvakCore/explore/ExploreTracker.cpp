/*
 * Builds trackers from given values or from stored JSON and writes them back as JSON. fromJSON and
 * toJSON spell out the same key names and use the same date form, so a change to one must be made
 * in the other.
 */
#include "MirvakCore/explore/ExploreTracker.h"

#include "MirvakCore/explore/KeywordTrackers.h"
#include "MirvakCore/platform/Json.h"

namespace mirvak {

// In the initialisers a bare name inside the parentheses means the parameter, not the member, so
// terms is normalized from the argument.
ExploreTracker::ExploreTracker(std::string id, std::string name, const std::vector<std::string>& terms,
                               std::int64_t colorIndex, Date created, std::optional<Date> lastViewed,
                               std::optional<Date> notifySince)
    : id(std::move(id)), name(std::move(name)), terms(KeywordTrackers::normalized(terms)), colorIndex(colorIndex),
      created(created), lastViewed(lastViewed), notifySince(notifySince) {}

ExploreTracker ExploreTracker::fromJSON(const nlohmann::json& json) {
    json::expectObject(json);
    // Starting from the default constructor goes round the normalizing one, which is what keeps
    // stored terms unchanged.
    ExploreTracker tracker;
    tracker.id = json::required<std::string>(json, "id");
    tracker.name = json::required<std::string>(json, "name");
    tracker.terms = json::required<std::vector<std::string>>(json, "terms");
    tracker.colorIndex = json::required<std::int64_t>(json, "colorIndex");
    tracker.created = json::requiredReferenceDate(json, "created");
    tracker.lastViewed = json::optionalReferenceDate(json, "lastViewed");
    tracker.notifySince = json::optionalReferenceDate(json, "notifySince");
    return tracker;
}

nlohmann::json ExploreTracker::toJSON() const {
    nlohmann::json result = nlohmann::json::object();
    result["id"] = id;
    result["name"] = name;
    result["terms"] = terms;
    result["colorIndex"] = colorIndex;
    result["created"] = json::referenceDate(created);
    // An absent date gets no key at all rather than a null, so nullopt survives a round trip.
    if (lastViewed) {
        result["lastViewed"] = json::referenceDate(*lastViewed);
    }
    if (notifySince) {
        result["notifySince"] = json::referenceDate(*notifySince);
    }
    return result;
}

} // namespace mirvak
