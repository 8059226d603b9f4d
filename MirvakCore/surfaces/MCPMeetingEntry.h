#pragma once

#include "MirvakCore/archive/library/manifest/Meeting.h"
#include "MirvakCore/search/MeetingCollection.h"
#include "MirvakCore/surfaces/MCPLibraryView.h"

#include <filesystem>
#include <memory>
#include <vector>

namespace mirvak {

// One meeting an AI client may see: a finished meeting outside every
// excluded collection, with its folder and the collections that list it
// (ordered by name). Shares the reader's decoded manifest rather than
// copying it, so a list of the whole library stays cheap.
struct MCPMeetingEntry {
    std::shared_ptr<const MCPStoredMeeting> stored;
    std::vector<std::shared_ptr<const MeetingCollection>> collections;

    const Meeting& meeting() const { return stored->meeting; }
    const std::filesystem::path& directory() const { return stored->directory; }
    // The title folded as the title filters compare it.
    const std::string& foldedTitle() const { return stored->foldedTitle; }
};

} // namespace mirvak
