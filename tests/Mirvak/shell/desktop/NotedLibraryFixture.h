#pragma once

// The desktop application over a library of finished meetings that the
// test writes into the fresh home's default library before the start,
// each with the moments' notes it is given.
#include "MirvakCore/archive/library/manifest/SessionState.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/artifacts/MomentArtifacts.h"
#include "tests/Mirvak/shell/desktop/DesktopApplicationFixture.h"

#include <filesystem>
#include <string>
#include <vector>

namespace mirvak::test {

class NotedLibraryFixture : public DesktopApplicationFixture {
protected:
    std::filesystem::path library() const { return home.path() / "Videos/Mirvak"; }

    // A finished meeting of ten seconds from the microphone, started
    // `daysAgo` days before now.
    void addMeeting(const std::string& title, double daysAgo, const std::vector<MomentMarker>& notes) {
        Meeting meeting(title, 10, {{"microphone", "Microphone", "microphone"}}, "microphone");
        meeting.startedAt = Date{Date::now().secondsSince1970 - daysAgo * 86'400.0};
        meeting.state = SessionState::finalized;
        const std::filesystem::path folder = Archive(library()).create(meeting);
        if (!notes.empty()) {
            MomentArtifacts::save(notes, folder, meeting.id());
        }
    }
};

} // namespace mirvak::test
