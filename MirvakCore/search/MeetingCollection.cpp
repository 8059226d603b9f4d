/*
 * Converts a collection to a JSON object and back. Ids are read as a vector and put into the set,
 * which drops repeats.
 */
#include "MirvakCore/search/MeetingCollection.h"

#include "MirvakCore/platform/Json.h"

#include <vector>

namespace mirvak {

MeetingCollection MeetingCollection::fromJSON(const nlohmann::json& value) {
    json::expectObject(value);
    MeetingCollection collection;
    collection.id = json::required<std::string>(value, "id");
    collection.name = json::required<std::string>(value, "name");
    const auto members = json::required<std::vector<std::string>>(value, "meetingIDs");
    collection.meetingIDs.insert(members.begin(), members.end());
    return collection;
}

nlohmann::json MeetingCollection::toJSON() const {
    nlohmann::json value = nlohmann::json::object();
    value["id"] = id;
    value["name"] = name;
    // The set iterates in sorted order, so equal collections write the same array whatever order
    // their members were added in.
    value["meetingIDs"] = std::vector<std::string>(meetingIDs.begin(), meetingIDs.end());
    return value;
}

} // namespace mirvak
