/*
 * Adds, edits and deletes notes in a meeting's moments file through the catalog service, after
 * first checking the rule that turns a requested position into a stored one. The service calls
 * return futures, and get() both waits and rethrows a refusal, so the next line can look at the
 * disk. State is prepared by writing the manifest or the moments file directly, and results are
 * read back from the file, not taken from the service alone. Where an edit is refused, the tests
 * look at the message and often also at the file, which must be unchanged or absent.
 */
#include "Mirvak/catalog/service/CatalogService.h"

#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/artifacts/MomentArtifacts.h"
#include "MirvakCore/platform/Uuid.h"
#include "tests/Mirvak/catalog/service/LibraryFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <sys/stat.h>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

const std::string outsideRecording = "Choose a position within the recorded meeting before adding a note.";

// Only source, start and duration differ between segments; the other fields are the same for all,
// including the id.
Segment segment(const std::string& sourceID, double start, double duration) {
    return Segment{"S", sourceID, "x.mov", start, duration, 0, std::string(64, '0')};
}

Meeting meetingWith(std::vector<Segment> segments) {
    // Only a and b are listed, so a segment with any other source id counts as unlisted.
    Meeting meeting("Review", 0, {Source{"a", "A", "audio"}, Source{"b", "B", "microphone"}});
    meeting.segments = std::move(segments);
    return meeting;
}

class NoteOffsetTest : public test::LibraryFixture {};

TEST_F(NoteOffsetTest, PositionsInsideTheRecordedLength) {
    // The recorded end is 20 s (source b); an unlisted source and a
    // zero-length segment reach further but do not count.
    const Meeting recorded = meetingWith({segment("a", 0, 10), segment("b", 5, 15), segment("unlisted", 0, 100),
                                          segment("a", 50, 0)});
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    // name, meeting, requested position, stored position (NaN: refused)
    const struct {
        const char* name;
        Meeting meeting;
        double requested;
        double stored;
    } cases[] = {
        {"inside", recorded, 7.5, 7.5},
        {"the start", recorded, 0, 0},
        {"exactly the end", recorded, 20, 20},
        {"the end plus 1e-5 is clamped", recorded, 20 + 1e-5, 20},
        {"beyond the tolerance", recorded, 20 + 1e-4, nan},
        {"negative", recorded, -0.001, nan},
        {"NaN", recorded, nan, nan},
        {"infinite", recorded, infinity, nan},
        {"no segments", meetingWith({}), 0, nan},
        {"only an unlisted source", meetingWith({segment("unlisted", 0, 10)}), 1, nan},
        {"only zero durations", meetingWith({segment("a", 0, 0)}), 0, nan},
        {"an end beyond ten years", meetingWith({segment("a", 315'576'000, 1)}), 1, nan},
    };
    // The tolerance at the end lies between 1e-5 and 1e-4 s: 20.00001 is stored as 20, while
    // 20.0001 is refused. In the last row the position 1 lies inside the recording, but the end is
    // 315'576'000 + 1 s, and that length alone rules the meeting out.
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // NaN does not equal itself, so the mark for a refusal can only be found with isnan.
        if (std::isnan(row.stored)) {
            EXPECT_EQ(catalogMessage(
                          [&] { CatalogService::noteOffset(row.requested, row.meeting); }),
                      outsideRecording);
        } else {
            EXPECT_EQ(CatalogService::noteOffset(row.requested, row.meeting), row.stored);
        }
    }
}

class PlayheadNotesTest : public test::LibraryFixture {
protected:
    void SetUp() override {
        folder = addMeeting();
        Meeting meeting = meetingAt(folder);
        // One recorded segment of 30 s. Without it the meeting would have no length and every note
        // position would be refused.
        meeting.segments = {segment("mic/main", 0, 30)};
        Archive::save(meeting, folder);
        id = meeting.id();
    }
    // Reads the manifest again on each call, so an entry taken after a change on disk matches it.
    ArchiveEntry entry() const { return ArchiveEntry(folder, meetingAt(folder)); }
    std::vector<MomentMarker> stored() const { return MomentArtifacts::load(folder, id); }
    fs::path momentsFile() const { return folder / MomentArtifacts::fileName; }
    void store(std::vector<MomentMarker> moments) const { MomentArtifacts::save(moments, folder, id); }

    CatalogService service{archive()};
    fs::path folder;
    std::string id;
};

TEST_F(PlayheadNotesTest, AddsTrimmedNotesClampedToTheEnd) {
    // The position is pulled back to 30, the title loses its outer spaces and line break, and a
    // note of nothing but white space becomes empty. The returned marker is the stored one, not
    // the input.
    const MomentMarker added = service.addNote({"N1", 30 + 1e-5, "  Decision \n", " \t "}, entry()).get();
    EXPECT_EQ(added, (MomentMarker{"N1", 30, "Decision", ""}));
    EXPECT_EQ(stored(), std::vector<MomentMarker>{added});
}

TEST_F(PlayheadNotesTest, TheSameNoteAgainDoesNotWrite) {
    service.addNote({"N1", 12, "Decision", "Ship it"}, entry()).get();
    struct stat before {};
    ASSERT_EQ(::stat(momentsFile().c_str(), &before), 0);

    // Texts are trimmed before they are compared, so this counts as the note already stored.
    const MomentMarker again = service.addNote({"N1", 12, " Decision ", "Ship it "}, entry()).get();
    EXPECT_EQ(again, (MomentMarker{"N1", 12, "Decision", "Ship it"}));
    struct stat after {};
    ASSERT_EQ(::stat(momentsFile().c_str(), &after), 0);
    // Replacing the file would give a new inode and writing in place would move the modification
    // time, so together they show that nothing was written.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);

    const std::string bytes = readFile(momentsFile());
    // The same id with a different note is refused, not treated as an edit, so repeating an add
    // cannot overwrite text.
    EXPECT_EQ(catalogMessage([&] { service.addNote({"N1", 12, "Decision", "Other"}, entry()).get(); }),
              "This note was already saved with different content. Reload the meeting before editing it.");
    EXPECT_EQ(readFile(momentsFile()), bytes);
}

TEST_F(PlayheadNotesTest, ALinkedMomentsFileIsRefused) {
    writeFile(base() / "moments.json", "{}");
    fs::create_symlink(base() / "moments.json", momentsFile());
    EXPECT_EQ(catalogMessage([&] { service.addNote({"N1", 1, "", ""}, entry()).get(); }),
              "A meeting manifest or notes file is not a regular file or is a symbolic link.");
    // The target outside the meeting folder must not be written through the link.
    EXPECT_EQ(readFile(base() / "moments.json"), "{}");
}

TEST_F(PlayheadNotesTest, NotesWaitForTheRecordingButMomentsDoNot) {
    Meeting meeting = meetingAt(folder);
    meeting.state = SessionState::recording;
    // The start on the host clock, from which a moment's offset is counted: 1100.75 - 1000.25 =
    // 100.5 s. These values are exact in binary, so the comparison below needs no tolerance.
    meeting.hostStart = 1000.25;
    Archive::save(meeting, folder);
    EXPECT_EQ(catalogMessage([&] { service.addNote({"N1", 1, "", ""}, entry()).get(); }),
              "Finish recording before adding notes during review.");
    EXPECT_FALSE(fs::exists(momentsFile()));

    // No clamping: the moment lies past the last committed segment.
    const MomentMarker marked = service.markMoment(entry(), 1100.75).get();
    EXPECT_EQ(marked.offset, 100.5);
    EXPECT_TRUE(marked.title.empty());
    EXPECT_TRUE(marked.note.empty());
    EXPECT_TRUE(Uuid::parse(marked.id));
    // The new id is already in the form that parsing and printing gives, so it can be compared as
    // text.
    EXPECT_EQ(marked.id, Uuid::parse(marked.id)->text());
    EXPECT_EQ(stored(), std::vector<MomentMarker>{marked});
}

TEST_F(PlayheadNotesTest, AnotherMeetingAtTheFolderIsRefused) {
    nlohmann::json manifest = meetingAt(folder).toJSON();
    manifest["id"] = "6F9619FF-8B86-4011-B42D-00C04FC964FF";
    // The folder is right but the listed id differs from the manifest on disk. Both calls must
    // notice this before they write.
    const ArchiveEntry listed(folder, Meeting::fromJSON(manifest));
    EXPECT_EQ(catalogMessage([&] { service.addNote({"N1", 1, "", ""}, listed).get(); }),
              "The meeting at this location has changed. Reload the archive.");
    EXPECT_EQ(catalogMessage([&] { service.markMoment(listed, 5).get(); }),
              "The meeting is no longer available at this location.");
    EXPECT_FALSE(fs::exists(momentsFile()));
}

// A three-way merge: `base` is the moment as the editor opened it, `stored` is what the file holds
// now, and `edited` is the draft.
struct MergeCase {
    const char* name;
    // Empty when the caller gives no base; the draft then replaces the stored texts without a
    // check for conflicts.
    std::optional<MomentMarker> base;
    MomentMarker stored;
    MomentMarker edited;
    // The stored moment afterwards, or none when the edit is refused with
    // `refusal`.
    std::optional<MomentMarker> result;
    std::string refusal;
};

// Title and note are merged separately. In the first row the draft's title differs from the base
// and is taken, while its note equals the base and so the stored "Other note" stays. A conflict
// needs the same field changed on both sides to different texts. Texts are compared trimmed: a
// base of "Title " and a stored "Title" do not count as a change made elsewhere.
TEST_F(PlayheadNotesTest, UpdateMergesAgainstTheBase) {
    const std::string conflict =
        "This moment changed in another editor. Your draft has been kept. Copy your changes, then reopen the "
        "meeting to review its latest text before saving.";
    const std::string gone = "This moment was removed or changed. Reload the meeting before editing it.";
    const MomentMarker base{"M", 5, "Title", "Note"};
    // name, base, stored now, edited, stored afterwards, refusal
    const MergeCase cases[] = {
        {"title edited, note changed elsewhere", base, {"M", 5, "Title", "Other note"}, {"M", 5, "New title", "Note"}, MomentMarker{"M", 5, "New title", "Other note"}, ""},
        {"both changed the note differently", base, {"M", 5, "Title", "Other note"}, {"M", 5, "Title", "My note"}, std::nullopt, conflict},
        {"the same change saved elsewhere", base, {"M", 5, "Title", "My note"}, {"M", 5, "Title", " My note "}, MomentMarker{"M", 5, "Title", "My note"}, ""},
        {"untouched fields keep the stored text", MomentMarker{"M", 5, "Title ", "Note"}, {"M", 5, "Changed", "Note"}, {"M", 5, "Title", "Note"}, MomentMarker{"M", 5, "Changed", "Note"}, ""},
        {"no base overwrites with trimmed texts", std::nullopt, {"M", 5, "Stored", "Stored note"}, {"M", 5, " Mine ", " My note\n"}, MomentMarker{"M", 5, "Mine", "My note"}, ""},
        {"a base of another moment", MomentMarker{"X", 5, "Title", "Note"}, base, {"M", 5, "New", "Note"}, std::nullopt, gone},
        {"the moment moved", base, {"M", 6, "Title", "Note"}, {"M", 5, "New", "Note"}, std::nullopt, gone},
        {"the moment is gone", base, {"Y", 5, "Title", "Note"}, {"M", 5, "New", "Note"}, std::nullopt, gone},
    };
    for (const MergeCase& row : cases) {
        SCOPED_TRACE(row.name);
        // A neighbour that must come through every merge untouched and in its place.
        const MomentMarker other{"A", 1, "Other", ""};
        // Rewrites the whole file, so no row sees the result of the one before.
        store({other, row.stored});
        const std::string before = readFile(momentsFile());
        if (row.result) {
            service.updateMoment(row.edited, entry(), row.base).get();
            EXPECT_EQ(stored(), (std::vector<MomentMarker>{other, *row.result}));
        } else {
            EXPECT_EQ(catalogMessage([&] { service.updateMoment(row.edited, entry(), row.base).get(); }),
                      row.refusal);
            // A refusal must leave the exact bytes, not just an equal list.
            EXPECT_EQ(readFile(momentsFile()), before);
        }
    }
}

TEST_F(PlayheadNotesTest, DeletingAMissingMomentRewritesTheUnchangedList) {
    store({{"A", 1, "One", ""}, {"B", 2, "Two", ""}});
    service.deleteMoment("A", entry()).get();
    EXPECT_EQ(stored(), (std::vector<MomentMarker>{{"B", 2, "Two", ""}}));
    // An unknown id is no error: get() does not throw and the other moment stays.
    service.deleteMoment("gone", entry()).get();
    EXPECT_EQ(stored(), (std::vector<MomentMarker>{{"B", 2, "Two", ""}}));
}

} // namespace
} // namespace mirvak
