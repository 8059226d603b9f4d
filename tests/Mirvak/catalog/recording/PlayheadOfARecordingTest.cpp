// Notes, moments and a new collection on a meeting that the real capture
// worker recorded from a window of the test display: a moment marked while
// it records, a note past the end clamped to what was committed, the
// meeting in a new collection and found again by its title.

#include "Mirvak/catalog/service/CatalogService.h"
#include "MirvakCore/archive/library/capture/CaptureRequest.h"
#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/archive/library/capture/MessageDecoder.h"
#include "MirvakCore/artifacts/MomentArtifacts.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/UptimeClock.h"
#include "tests/support/Eventually.h"
#include "tests/support/FileContents.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/app/CapturedMeeting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <thread>

#include <unistd.h>

namespace mirvak::test {
namespace {

namespace fs = std::filesystem;

constexpr double recordedSeconds = 5;

TEST(PlayheadOfARecordingTest, NotesMomentsAndACollectionOnARealRecording) {
    TemporaryFolder temporary;
    const fs::path root = temporary.path() / "Library";
    const Archive archive(root);
    CatalogService service{archive};
    MomentMarker marked;
    MeetingSound sound;
    sound.leastSeconds = recordedSeconds;
    sound.title = "Design review";
    const fs::path folder = recordMeeting(root, sound, [&](const fs::path& recordingFolder) {
        // While it records, a moment can be marked but a note cannot be added.
        const ArchiveEntry recording(recordingFolder, Archive::read(recordingFolder));
        const double now = hostUptime();
        marked = service.markMoment(recording, now).get();
        EXPECT_DOUBLE_EQ(marked.offset, now - recording.meeting.hostStart);
        EXPECT_GE(marked.offset, recordedSeconds);
        EXPECT_THROW(service.addNote({"early", 1, "", ""}, recording).get(), CatalogError);
    });

    const ArchiveEntry entry(folder, Archive::read(folder));
    ASSERT_EQ(entry.meeting.state, SessionState::finalized);
    double recordedEnd = 0;
    for (const Segment& segment : entry.meeting.segments) {
        recordedEnd = std::max(recordedEnd, segment.start + segment.duration);
    }
    ASSERT_GE(recordedEnd, recordedSeconds);

    const MomentMarker note =
        service.addNote({"NOTE-1", recordedEnd + 1e-5, " Wrap-up ", "Ship on Friday"}, entry).get();
    EXPECT_EQ(note, (MomentMarker{"NOTE-1", recordedEnd, "Wrap-up", "Ship on Friday"}));
    std::vector<MomentMarker> expected{marked, note};
    std::sort(expected.begin(), expected.end(), [](const MomentMarker& a, const MomentMarker& b) {
        return a.offset != b.offset ? a.offset < b.offset : a.id < b.id;
    });
    EXPECT_EQ(service.loadMoments(entry).get(), expected);

    const ArchiveCollections collections = service.createCollection("Client A", entry).get();
    ASSERT_EQ(collections.collections.size(), 1u);
    EXPECT_EQ(collections.collections[0].meetingIDs, std::set<std::string>{entry.id()});

    const std::vector<MeetingEntity> found = service.meetings("design", std::nullopt, std::nullopt).get();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].id, entry.id());
    EXPECT_EQ(found[0].duration, entry.meeting.duration());
    EXPECT_FALSE(found[0].hasTranscript);
}

} // namespace
} // namespace mirvak::test
