#pragma once

#include <set>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace mirvak {

// One user-made group of meetings. Its id never changes once made; the
// name is kept trimmed; members are meeting ids in no order.
struct MeetingCollection {
    std::string id;
    std::string name;
    std::set<std::string> meetingIDs;

    bool operator==(const MeetingCollection&) const = default;

    // JSON object {id, meetingIDs, name}, every key required; repeated
    // member ids in a file collapse into one member.
    static MeetingCollection fromJSON(const nlohmann::json& value);
    nlohmann::json toJSON() const;
};

} // namespace mirvak
