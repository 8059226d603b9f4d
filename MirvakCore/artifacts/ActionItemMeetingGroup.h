#pragma once

#include "MirvakCore/artifacts/ActionItem.h"
#include "MirvakCore/platform/Date.h"

#include <filesystem>
#include <string>
#include <vector>

namespace mirvak {

// The visible action items of one meeting, as the overview shows them.
struct ActionItemMeetingGroup {
    std::string meetingID;
    std::string title;
    Date startedAt;
    std::filesystem::path directory;
    std::vector<ActionItem> items;

    const std::string& id() const { return meetingID; }
    bool operator==(const ActionItemMeetingGroup&) const = default;
};

} // namespace mirvak
