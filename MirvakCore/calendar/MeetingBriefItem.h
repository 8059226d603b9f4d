#pragma once

#include "MirvakCore/platform/Date.h"

#include <optional>
#include <string>
#include <string_view>

namespace mirvak {

// One open action item of an earlier meeting that concerns a person of an
// event. Identified by meeting id, "/", item id.
struct MeetingBriefItem {
    enum class Relation {
        theirs,   // the person owns it
        yours,    // the user owns it, from a meeting of the two of them
        mentions, // its text names the person
    };

    std::string meetingID;
    std::string meetingTitle; // the meeting's cleaned title
    Date meetingStartedAt;
    std::string itemID;
    std::string text;
    std::string owner; // the assigned owner when set, else the extracted one
    Relation relation = Relation::theirs;
    std::optional<Date> dueDate;
    std::optional<std::string> sourceID;
    std::optional<double> offset; // seconds into the recording

    std::string id() const { return meetingID + "/" + itemID; }
    bool operator==(const MeetingBriefItem&) const = default;
};

// The raw texts equal the case names.
std::string_view toString(MeetingBriefItem::Relation relation);

} // namespace mirvak
