#pragma once

#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/library/manifest/Meeting.h"
#include "MirvakCore/platform/Date.h"
#include "tests/support/FileContents.h"
#include "tests/support/TemporaryFolder.h"

#include <filesystem>
#include <string>
#include <utility>

namespace mirvak::test {

// A library of its own in a temporary folder, with the package cache where
// the application puts it for a library outside the default place.
struct CloudLibrary {
    std::filesystem::path root() const { return folder.path() / "Mirvak"; }
    std::filesystem::path cache() const { return Archive::supportRoot(root()) / "CloudUploads" / "Packages"; }

    // A meeting with a segment and a transcript beside its manifest.
    std::pair<std::filesystem::path, Meeting> addMeeting(SessionState state = SessionState::finalized,
                                                         const char* startedAt = "2024-03-05T10:15:07Z") {
        Meeting meeting("Planning", 1000, {});
        meeting.startedAt = Date::parseISO8601(startedAt);
        meeting.state = state;
        const std::filesystem::path created = archive.create(meeting);
        writeFile(created / "segment.mov", std::string(3000, 'v'));
        writeFile(created / "transcripts" / "r1" / "transcript.json", R"({"utterances":[]})");
        return {created, meeting};
    }

    TemporaryFolder folder;
    Archive archive{folder.path() / "Mirvak"};
};

} // namespace mirvak::test
