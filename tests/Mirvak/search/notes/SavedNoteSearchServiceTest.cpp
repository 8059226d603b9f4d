// The saved-note search over a real library folder: meetings written by the
// archive's own writers, notes by the moments file's writer, and the
// planted links, FIFOs and moved folders a damaged or hostile library may
// hold.
#include "Mirvak/search/SavedNoteSearchService.h"

#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/archive/library/manifest/SessionState.h"
#include "MirvakCore/artifacts/MomentArtifacts.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/WorkerPool.h"
#include "tests/support/FileContents.h"
#include "tests/support/NamedPipe.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

// Shared tail of the expected problem lines: a case puts the meeting's title in front, so "Linked"
// gives "Linked: Saved notes could not be searched: ...". A symbolic link, a directory and a FIFO
// are all expected to give this one wording.
constexpr const char* notRegular =
    ": Saved notes could not be searched: A meeting manifest or notes file is not a regular file or is a symbolic "
    "link.";

// Takes the text before the title, because most fixtures need no title, while `MomentMarker` is
// filled with the title before the text. Keep the swap in mind when adding arguments: both are
// strings, so a mix-up still compiles.
MomentMarker note(std::string id, double offset, std::string text, std::string title = "") {
    return MomentMarker{std::move(id), offset, std::move(title), std::move(text)};
}

// A library folder of its own, filled with meetings as the recorder writes
// them.
class Library {
public:
    // The root is one level below the temporary folder, so a test can put things beside the
    // library ("elsewhere", "copied-day", "scratch") and still stay inside that folder. The
    // initialisers depend on the members' declaration order: `root_` needs `folder_`, and
    // `archive_` needs `root_`.
    Library() : root_(folder_.path() / "Mirvak"), archive_(root_) { fs::create_directories(root_); }

    const fs::path& root() const { return root_; }

    // A meeting started `start` seconds after a fixed moment, with these
    // notes (no moments file when there are none).
    ArchiveEntry meeting(const std::string& title, double start, std::vector<MomentMarker> notes = {},
                         SessionState state = SessionState::finalized, const std::string& id = {}) {
        // Without an `id` the meeting keeps the one it was constructed with. A given `id` goes in
        // through the JSON form, which replaces the whole manifest, so this has to come before the
        // start and the state are set below.
        Meeting manifest(title, 10, {{"microphone", "Microphone", "microphone"}}, "microphone");
        if (!id.empty()) {
            nlohmann::json json = manifest.toJSON();
            json["id"] = id;
            manifest = Meeting::fromJSON(json);
        }
        // Only the differences between starts matter to the tests. A negative `start` makes a
        // meeting older than the fixed moment: -60 gives 1'764'999'940.
        manifest.startedAt = Date{1'765'000'000.0 + start};
        manifest.state = state;
        // The archive chooses the folder, so the notes can be written only after this call. They
        // are saved under the manifest's final id, since a moments file belonging to another
        // meeting is refused.
        const fs::path folder = archive_.create(manifest);
        if (!notes.empty()) {
            MomentArtifacts::save(notes, folder, manifest.id());
        }
        return ArchiveEntry(folder, manifest);
    }

private:
    test::TemporaryFolder folder_;
    fs::path root_;
    Archive archive_;
};

// A moments file of another schema, which the reader refuses.
void breakNotes(const ArchiveEntry& entry) {
    // Replaces whatever notes the meeting had. Tests use it in two ways: where a problem is
    // expected it shows that the file was read, and where none is expected it shows that the
    // search left the file alone.
    test::writeFile(entry.directory / "moments.json", R"({"meetingID": "X", "moments": [], "schemaVersion": 2})");
}

using Hit = std::pair<std::string, std::string>; // meeting title, note id

// Keeps the order and any repeats, so comparing with a list of expected hits also checks the
// sorting and that no note is given twice.
std::vector<Hit> hitsOf(const SavedNoteSearchResults& results) {
    std::vector<Hit> hits;
    for (const SavedNoteSearchHit& hit : results.hits) {
        hits.emplace_back(hit.meetingTitle, hit.marker.id);
    }
    return hits;
}

// The search is stopped by an exception thrown from its check, so a check that simply returns lets
// it run to its end.
const std::function<void()> neverCancelled = [] {};

// Columns: the case's name, the fixture it builds (answering the entries
// searched), the query, the limit, the hits expected by meeting title and
// note id in order, the problems in order, whether the hits were cut.
struct SearchCase {
    // Also becomes the last part of the test's name, so it must be unique within the table and
    // hold only letters, digits and underscores.
    const char* name;
    // Runs inside the test against a fresh library, not when the table is built, so the rows share
    // no files. It may change an entry after the meeting is written, to give the search a path or
    // manifest that no longer fits.
    std::function<std::vector<ArchiveEntry>(Library&)> fixture;
    std::string query;
    // Passed to the search as it stands, so a row can give values outside the accepted range. The
    // rows expect 0 and -5 to act as 1, and 1000 to act as 200.
    std::int64_t limit;
    std::vector<Hit> hits;
    std::vector<std::string> problems;
    bool truncated;
};

// Numbering from 1000 keeps the ids equally long, so their order as text is also their order as
// numbers: 201 notes run from N1000 to N1200. The offsets rise with the index too, so sorting by
// offset or by id gives the same order.
std::vector<MomentMarker> lisbonNotes(int count, const std::string& prefix = "N") {
    std::vector<MomentMarker> notes;
    for (int index = 0; index < count; ++index) {
        notes.push_back(note(prefix + std::to_string(1000 + index), index, "Flights to Lisbon, take " + std::to_string(index)));
    }
    return notes;
}

// Must number its ids just as `lisbonNotes` does. A smaller count gives the hits left after a cut:
// of the two notes N1000 and N1001, a limit of one keeps N1000.
std::vector<Hit> lisbonHits(const std::string& title, int count, const std::string& prefix = "N") {
    std::vector<Hit> hits;
    for (int index = 0; index < count; ++index) {
        hits.emplace_back(title, prefix + std::to_string(1000 + index));
    }
    return hits;
}

// The table is a local static, built on the first call and shared afterwards, so the returned
// reference stays valid for the rest of the run.
const std::vector<SearchCase>& searchCases() {
    static const std::vector<SearchCase> cases = {
        {"BlankQueryReadsNothing",
         [](Library& library) {
             // The broken notes file is the probe here: had the blank query led to any reading,
             // the problem list would not be empty.
             ArchiveEntry broken = library.meeting("Broken", 0, {note("A", 1, "lisbon")});
             breakNotes(broken);
             return std::vector<ArchiveEntry>{broken};
         },
         " \n\t ",
         200,
         {},
         {},
         false},
        {"LimitZeroCountsAsOne",
         [](Library& library) { return std::vector<ArchiveEntry>{library.meeting("Trip", 0, lisbonNotes(2))}; },
         "lisbon",
         0,
         lisbonHits("Trip", 1),
         {},
         true},
        {"NegativeLimitCountsAsOne",
         [](Library& library) { return std::vector<ArchiveEntry>{library.meeting("Trip", 0, lisbonNotes(2))}; },
         "lisbon",
         -5,
         lisbonHits("Trip", 1),
         {},
         true},
        {"LimitAboveTheCapKeepsTwoHundred",
         [](Library& library) { return std::vector<ArchiveEntry>{library.meeting("Trip", 0, lisbonNotes(201))}; },
         "lisbon",
         1000,
         lisbonHits("Trip", 200),
         {},
         true},
        {"ExactlyTheLimitIsNotTruncatedAndLaterMeetingsAreRead",
         [](Library& library) {
             // The entries are passed oldest first but searched newest first. "Newer" fills the
             // limit of two exactly, which is not yet a cut, so the search goes on to "Older" and
             // reports its broken file.
             ArchiveEntry older = library.meeting("Older", 0, {note("A", 1, "lisbon")});
             breakNotes(older);
             return std::vector<ArchiveEntry>{older, library.meeting("Newer", 60, lisbonNotes(2))};
         },
         "lisbon",
         2,
         lisbonHits("Newer", 2),
         {"Older: Saved notes could not be searched: The moments file is invalid or belongs to another meeting."},
         false},
        {"OneBeyondTheLimitStopsBeforeLaterMeetings",
         [](Library& library) {
             // Differs from the case before by one note: the third match in "Newer" goes beyond
             // the limit of two and proves the cut. The search ends there, so the broken file of
             // "Older" leaves no problem.
             ArchiveEntry older = library.meeting("Older", 0, {note("A", 1, "lisbon")});
             breakNotes(older);
             return std::vector<ArchiveEntry>{older, library.meeting("Newer", 60, lisbonNotes(3))};
         },
         "lisbon",
         2,
         lisbonHits("Newer", 2),
         {},
         true},
        {"AMeetingListedTwiceGivesEachNoteOnce",
         [](Library& library) {
             // Both entries name the same folder and meeting. Without dropping the repeat, the two
             // notes would come back as four hits.
             ArchiveEntry trip = library.meeting("Trip", 0, lisbonNotes(2));
             return std::vector<ArchiveEntry>{trip, trip};
         },
         "lisbon",
         200,
         lisbonHits("Trip", 2),
         {},
         false},
        {"UnfinishedMeetingsAreSkippedUnread",
         [](Library& library) {
             // All three meetings hold a matching note. The paused one's file is also broken, so
             // an empty problem list shows that it was skipped before its notes were read. An
             // incomplete meeting is no longer being recorded, so its note is found.
             ArchiveEntry recording = library.meeting("Recording", 0, {note("A", 1, "lisbon")},
                                                      SessionState::recording);
             ArchiveEntry paused = library.meeting("Paused", 10, {note("B", 1, "lisbon")}, SessionState::paused);
             breakNotes(paused);
             ArchiveEntry incomplete =
                 library.meeting("Incomplete", 20, {note("C", 1, "lisbon")}, SessionState::incomplete);
             return std::vector<ArchiveEntry>{recording, paused, incomplete};
         },
         "lisbon",
         200,
         {{"Incomplete", "C"}},
         {},
         false},
        {"NoMomentsFileIsNoNotes",
         [](Library& library) { return std::vector<ArchiveEntry>{library.meeting("Quiet", 0)}; },
         "lisbon",
         200,
         {},
         {},
         false},
        {"AMomentsFileThatIsALinkIsAProblem",
         [](Library& library) {
             // The meeting is made without notes so that the file's name is free for the link. The
             // link leads to a regular, well-formed moments file, so the refusal must come from
             // looking at the link itself, not at its target. The title's outer blanks are trimmed
             // in the problem line.
             ArchiveEntry linked = library.meeting("  Linked  ", 0);
             ArchiveEntry real = library.meeting("Real", -60, {note("A", 1, "lisbon")});
             fs::create_symlink(real.directory / "moments.json", linked.directory / "moments.json");
             return std::vector<ArchiveEntry>{linked};
         },
         "lisbon",
         200,
         {},
         {std::string("Linked") + notRegular},
         false},
        {"ABlankTitleIsNamedUntitled",
         [](Library& library) {
             // The notes file has to go first, because a directory cannot be created over it. The
             // title is only white space and trims to nothing, so the problem line falls back on
             // "Untitled meeting".
             ArchiveEntry blank = library.meeting(" \n ", 0, {note("A", 1, "lisbon")});
             fs::remove(blank.directory / "moments.json");
             fs::create_directory(blank.directory / "moments.json");
             return std::vector<ArchiveEntry>{blank};
         },
         "lisbon",
         200,
         {},
         {std::string("Untitled meeting") + notRegular},
         false},
        {"AFolderInTrashIsRefused",
         [](Library& library) {
             // The entry is pointed at the folder's new place, where manifest and notes are still
             // whole. Only the location is left as a reason to refuse it.
             ArchiveEntry trashed = library.meeting("Trashed", 0, {note("A", 1, "lisbon")});
             fs::create_directories(library.root() / ".trash");
             const fs::path moved = library.root() / ".trash" / trashed.directory.filename();
             fs::rename(trashed.directory, moved);
             trashed.directory = moved;
             return std::vector<ArchiveEntry>{trashed};
         },
         "lisbon",
         200,
         {},
         {"Trashed: Saved notes could not be searched: This meeting is outside the live archive or is in Trash."},
         false},
        {"AFolderOutsideTheLibraryIsRefused",
         [](Library& library) {
             // The folder lands beside the library root, still within the temporary folder. As
             // with Trash, its contents are intact and its path exists, so the refusal rests on
             // the location alone.
             ArchiveEntry outside = library.meeting("Outside", 0, {note("A", 1, "lisbon")});
             const fs::path moved = library.root().parent_path() / "elsewhere";
             fs::rename(outside.directory, moved);
             outside.directory = moved;
             return std::vector<ArchiveEntry>{outside};
         },
         "lisbon",
         200,
         {},
         {"Outside: Saved notes could not be searched: This meeting is outside the live archive or is in Trash."},
         false},
        {"AFolderWithDotDotIsRefused",
         [](Library& library) {
             // The path goes into the meeting folder, up again and back by name, so it leads to
             // the same live folder. It is refused for its form, which is why the wording differs
             // from that for a folder outside the library.
             ArchiveEntry dotted = library.meeting("Dotted", 0, {note("A", 1, "lisbon")});
             dotted.directory = dotted.directory / ".." / dotted.directory.filename();
             return std::vector<ArchiveEntry>{dotted};
         },
         "lisbon",
         200,
         {},
         {"Dotted: Saved notes could not be searched: Choose a meeting folder in the live archive."},
         false},
        {"ALinkedFolderOnTheWayIsRefused",
         [](Library& library) {
             // The entry's path is unchanged and still leads to the meeting, and the meeting
             // folder itself is no link. Only its parent is, so a check of the last path component
             // alone would miss it.
             ArchiveEntry real = library.meeting("Linked day", 0, {note("A", 1, "lisbon")});
             // The day folder is replaced by a link to a copy elsewhere.
             const fs::path day = real.directory.parent_path();
             const fs::path copy = library.root().parent_path() / "copied-day";
             fs::rename(day, copy);
             fs::create_directory_symlink(copy, day);
             return std::vector<ArchiveEntry>{real};
         },
         "lisbon",
         200,
         {},
         {"Linked day: Saved notes could not be searched: The meeting and archive folders cannot be symbolic "
          "links."},
         false},
        {"AManifestNowHoldingAnotherMeetingIsRefused",
         [](Library& library) {
             // The other meeting's manifest is saved over the listed one, so the id on disk no
             // longer matches the id in the entry. The problem line still carries the title from
             // the entry, "Listed".
             ArchiveEntry listed = library.meeting("Listed", 0, {note("A", 1, "lisbon")});
             ArchiveEntry other = library.meeting("Other", -60);
             Archive::save(other.meeting, listed.directory);
             return std::vector<ArchiveEntry>{listed};
         },
         "lisbon",
         200,
         {},
         {"Listed: Saved notes could not be searched: The meeting at this location has changed. Reload the archive."},
         false},
        {"EqualStartsGoByIdAndNotesByOffsetThenId",
         [](Library& library) {
             // The input order is wrong on purpose. "Newest" starts a second later and leads; the
             // other two start together, so the id starting with A goes before the one starting
             // with B. Within that meeting A and B share offset 2 and go by id, ahead of C at 9.
             // Note A matches by its title alone, and the query is trimmed and matched without
             // regard to case.
             ArchiveEntry b = library.meeting("Second by id", 0, {note("Z", 5, "lisbon")}, SessionState::finalized,
                                              "BBBBBBBB-0000-4000-8000-000000000000");
             ArchiveEntry a = library.meeting(
                 "First by id", 0, {note("C", 9, "lisbon"), note("B", 2, "lisbon"), note("A", 2, "", "Lisbon")},
                 SessionState::finalized, "AAAAAAAA-0000-4000-8000-000000000000");
             ArchiveEntry newest = library.meeting("Newest", 1, {note("Q", 0, "in lisbon")});
             return std::vector<ArchiveEntry>{b, a, newest};
         },
         "  LISBON ",
         200,
         {{"Newest", "Q"}, {"First by id", "A"}, {"First by id", "B"}, {"First by id", "C"}, {"Second by id", "Z"}},
         {},
         false},
    };
    return cases;
}

class SavedNoteSearchCases : public testing::TestWithParam<SearchCase> {};

// Each row gets its own library and service. The hits, the problems and the cut are checked
// separately, so a failure shows which part of the result went wrong.
TEST_P(SavedNoteSearchCases, FindsTheNotesOfCheckedFolders) {
    const SearchCase& row = GetParam();
    Library library;
    std::vector<ArchiveEntry> entries = row.fixture(library);
    SavedNoteSearchService service(library.root());
    const SavedNoteSearchResults results = service.search(entries, row.query, row.limit).get();
    EXPECT_EQ(hitsOf(results), row.hits);
    EXPECT_EQ(results.problems, row.problems);
    EXPECT_EQ(results.isTruncated, row.truncated);
}

INSTANTIATE_TEST_SUITE_P(Cases, SavedNoteSearchCases, testing::ValuesIn(searchCases()),
                         [](const testing::TestParamInfo<SearchCase>& info) { return std::string(info.param.name); });

TEST(SavedNoteSearchHits, CarryTheManifestAsReadNowAndAnExcerpt) {
    Library library;
    // The 120 leading letters push the match far from the start of the text, so the excerpt has to
    // drop the beginning and mark the cut.
    ArchiveEntry entry = library.meeting("Offsite", 0,
                                         {note("A", 75, std::string(120, 'x') + " booked the Lisbon hotel for "
                                                                                "everyone, and the flights leave early on Monday morning "
                                                                                "so bring coffee and patience and a good book")});
    SavedNoteSearchService service(library.root());
    const auto results = service.search({entry}, "lisbon hotel", 200).get();
    ASSERT_EQ(results.hits.size(), 1u);
    const SavedNoteSearchHit& hit = results.hits.front();
    EXPECT_EQ(hit.meetingID, entry.meeting.id());
    EXPECT_EQ(hit.meetingTitle, "Offsite");
    EXPECT_EQ(hit.directory, entry.directory);
    EXPECT_EQ(hit.marker.offset, 75);
    // Searching backwards from position 0 can match only at the very start, so this asks whether
    // the snippet begins with the ellipsis.
    EXPECT_EQ(hit.snippet.rfind("…", 0), 0u) << hit.snippet;
    EXPECT_NE(hit.snippet.find("Lisbon hotel"), std::string::npos);
}

// Waits until the kernel's coarse clock, which stamps files, has passed the
// change time of everything written so far, so that a search keeps the
// notes it decodes.
void untilWrittenFilesAreSettled(const fs::path& scratch) {
    // The scratch file is written after everything the test has written so far, so once the clock
    // has passed its change time it has passed theirs as well.
    test::writeFile(scratch, "tick");
    struct stat status {};
    ASSERT_EQ(::stat(scratch.c_str(), &status), 0);
    // The loop needs a clock strictly later than the stamp, because an equal one could still be
    // given to another write. With a stamp of 10.004 s, a reading of 10.004 goes round again and
    // 10.008 ends the wait.
    timespec now{};
    do {
        ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    } while (now.tv_sec < status.st_ctim.tv_sec ||
             (now.tv_sec == status.st_ctim.tv_sec && now.tv_nsec <= status.st_ctim.tv_nsec));
}

// Notes kept from an earlier search are taken over only while their file is
// unchanged: a same-size rewrite in place with its modification time put
// back, a note added, a notes file removed and one added to a meeting that
// had none all show in the next search.
TEST(SavedNoteSearchKeptNotes, EveryChangeToANotesFileShows) {
    Library library;
    ArchiveEntry first = library.meeting("First", 0, {note("A", 1, "lisbon harbour")});
    ArchiveEntry second = library.meeting("Second", -60, {note("B", 1, "lisbon bridge")});
    ArchiveEntry quiet = library.meeting("Quiet", -120);
    const std::vector<ArchiveEntry> entries{first, second, quiet};
    SavedNoteSearchService service(library.root());
    // Each call goes through the same service, so notes kept by one search are there for the next
    // to take over or reject.
    const auto search = [&] { return hitsOf(service.search(entries, "lisbon", 200).get()); };
    EXPECT_EQ(search(), (std::vector<Hit>{{"First", "A"}, {"Second", "B"}}));
    untilWrittenFilesAreSettled(library.root().parent_path() / "scratch");
    EXPECT_EQ(search(), (std::vector<Hit>{{"First", "A"}, {"Second", "B"}}));

    // The changes build on each other: each starts from the files the one before left behind.
    // After the first, "First" no longer matches, so it is missing from all later expectations.
    // Reordering the rows means working the expected hits out again.
    struct Change {
        std::string name;
        std::function<void()> make;
        std::vector<Hit> expected;
    };
    const fs::path firstNotes = first.directory / "moments.json";
    const std::vector<Change> changes{
        {"rewritten in place, same size, modification time put back",
         [&] {
             // Both strings are 14 characters long, "porto" being followed by two spaces, so the
             // file's size stays the same. The old status is taken before the write because its
             // modification time is put back afterwards.
             struct stat before {};
             ASSERT_EQ(::stat(firstNotes.c_str(), &before), 0);
             std::string text = test::readFile(firstNotes);
             text.replace(text.find("lisbon harbour"), 14, "porto  harbour");
             {
                 // Opening for reading and writing does not truncate or replace the file, so it
                 // stays the same inode. The inner block closes the stream before the times are
                 // set; otherwise the flush on closing would move the modification time again.
                 std::fstream stream(firstNotes, std::ios::in | std::ios::out | std::ios::binary);
                 stream.write(text.data(), static_cast<std::streamsize>(text.size()));
             }
             // The access time is left alone and the modification time restored. The kernel sets
             // the change time itself and this call cannot put it back, so it is what still tells
             // the rewritten file from the old one.
             const timespec times[2] = {{0, UTIME_OMIT}, before.st_mtim};
             ASSERT_EQ(::utimensat(AT_FDCWD, firstNotes.c_str(), times, 0), 0);
         },
         {{"Second", "B"}}},
        {"a note added",
         [&] {
             MomentArtifacts::save({note("B", 1, "lisbon bridge"), note("C", 2, "lisbon tram")}, second.directory,
                                   second.meeting.id());
         },
         {{"Second", "B"}, {"Second", "C"}}},
        {"a notes file removed", [&] { fs::remove(second.directory / "moments.json"); }, {}},
        {"notes added to a meeting that had none",
         [&] { MomentArtifacts::save({note("Q", 1, "lisbon")}, quiet.directory, quiet.meeting.id()); },
         {{"Quiet", "Q"}}},
    };
    // The search right after a change must not use the notes kept from before it. The second
    // search, once the files have settled, gives the service notes it may keep, so that the next
    // change is again tested against kept ones.
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        change.make();
        EXPECT_EQ(search(), change.expected);
        untilWrittenFilesAreSettled(library.root().parent_path() / "scratch");
        EXPECT_EQ(search(), change.expected);
    }
}

// A FIFO planted as a meeting's notes or manifest is refused in the
// service's words without waiting for a writer, and the executor is free
// for the next search at once.
TEST(SavedNoteSearchPlantedFiles, AFifoIsAProblemAndTheSearchFinishes) {
    // The starts of 60, 30 and 0 fix the order of the problems, newest first. The valid meeting
    // comes last, so its hit shows that the search went on past both pipes.
    Library library;
    ArchiveEntry notesPipe = library.meeting("Notes pipe", 60);
    test::makeNamedPipe(notesPipe.directory / "moments.json");
    ArchiveEntry manifestPipe = library.meeting("Manifest pipe", 30, {note("A", 1, "lisbon")});
    fs::remove(manifestPipe.directory / "manifest.json");
    test::makeNamedPipe(manifestPipe.directory / "manifest.json");
    ArchiveEntry fine = library.meeting("Fine", 0, {note("B", 1, "lisbon")});

    SavedNoteSearchService service(library.root());
    SavedNoteSearchResults results;
    // Opening a FIFO for reading normally blocks until a writer appears, so the search runs under
    // a helper that checks it returns. The results are kept outside the lambda and compared only
    // once that has succeeded.
    ASSERT_TRUE(test::returnsWithoutWaitingOnPipe(notesPipe.directory / "moments.json", [&] {
        results = service.search({notesPipe, manifestPipe, fine}, "lisbon", 200).get();
    }));
    EXPECT_EQ(hitsOf(results), (std::vector<Hit>{{"Fine", "B"}}));
    EXPECT_EQ(results.problems,
              (std::vector<std::string>{std::string("Notes pipe") + notRegular,
                                        std::string("Manifest pipe") + notRegular}));
    ASSERT_TRUE(test::returnsWithoutWaitingOnPipe(notesPipe.directory / "moments.json", [&] {
        EXPECT_EQ(hitsOf(service.search({fine}, "lisbon", 200).get()), (std::vector<Hit>{{"Fine", "B"}}));
    }));
}

// 240 meetings with a matching note each; the search is stopped at its
// 100th check, part way through.
TEST(SavedNoteSearchCancellation, StopsWithoutPartialResults) {
    Library library;
    std::vector<ArchiveEntry> entries;
    for (int index = 0; index < 240; ++index) {
        entries.push_back(library.meeting("Meeting " + std::to_string(index), index, {note("A", 1, "lisbon")}));
    }
    // A plain `int` is enough, because this call is given no helpers and the check runs on the
    // calling thread. The count must be exactly 100 afterwards: the search may not swallow the
    // exception and go on checking.
    int checks = 0;
    const auto stopAtTheHundredth = [&] {
        if (++checks == 100) {
            throw CancellationError();
        }
    };
    EXPECT_THROW(SavedNoteSearchService::searchNow(library.root(), entries, "lisbon", 200, stopAtTheHundredth),
                 CancellationError);
    EXPECT_EQ(checks, 100);

    // Through the executor: a token stopped before the search ran.
    SavedNoteSearchService service(library.root());
    // The stop is requested before anything is queued, so the outcome does not depend on timing.
    // The exception comes out of the future's `get()`, for a search and for opening a hit alike,
    // although the meeting and its note are still there.
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(service.search(entries, "lisbon", 200, stop.get_token()).get(), CancellationError);
    EXPECT_THROW(service.open(SavedNoteSearchHit{entries[0].meeting.id(), "Meeting 0", entries[0].directory,
                                                 note("A", 1, "lisbon"), ""},
                              stop.get_token())
                     .get(),
                 CancellationError);
    // The same service searches again afterwards.
    EXPECT_EQ(service.search(entries, "lisbon", 3).get().hits.size(), 3u);
}

// A library large enough for the service to share a search with its
// helpers: matches in notes and titles, accented text, meetings listed
// twice, meetings still recording, unreadable notes files and meetings
// started at the same moment. Each search gives exactly what one thread
// reading every meeting in turn gives, at every limit, including where
// the limit falls inside a meeting and among later problems.
TEST(SavedNoteSearchHelpers, GiveWhatOneThreadReadingInTurnGives) {
    Library library;
    std::vector<ArchiveEntry> entries;
    for (int index = 0; index < 150; ++index) {
        std::vector<MomentMarker> notes;
        // Every third meeting gets one to five notes, 150 in all. The even-numbered ones say
        // "Lisbon take", the odd ones hold accented text, and note 1 also has a title.
        if (index % 3 == 0) {
            for (int count = 0; count <= index % 5; ++count) {
                notes.push_back(note("N" + std::to_string(count), count,
                                     count % 2 == 0 ? "Lisbon take " + std::to_string(index) : "café decisão",
                                     count == 1 ? "LISBÔN title" : ""));
            }
        }
        // Indexes 5, 16, 27 and so on are still recording. Below, indexes 0, 40, 80 and 120 all
        // start at 0, which leaves their order to the ids.
        const SessionState state = index % 11 == 5 ? SessionState::recording : SessionState::finalized;
        entries.push_back(library.meeting("Meeting " + std::to_string(index), index % 40 == 0 ? 0 : index,
                                          notes, state));
        // Only multiples of 39 have notes to break, so the unreadable files belong to meetings 0,
        // 39, 78 and 117. Spread out like this, they lie on both sides of the smaller limits.
        if (index % 13 == 0 && !notes.empty()) {
            breakNotes(entries.back());
        }
        if (index % 17 == 0) {
            entries.push_back(entries.back()); // listed twice
        }
    }
    SavedNoteSearchService service(library.root());
    for (const std::string query : {"lisbon", "LISBON take 3", "cafe", "zanzibar"}) {
        for (const std::int64_t limit : {1, 4, 37, 200}) {
            SCOPED_TRACE(query + " / " + std::to_string(limit));
            const SavedNoteSearchResults shared = service.search(entries, query, limit).get();
            // Called without a helper pool, so this result comes from one thread going through the
            // meetings in order. It is the reference for the service's own result.
            const SavedNoteSearchResults alone =
                SavedNoteSearchService::searchNow(library.root(), entries, query, limit, neverCancelled);
            EXPECT_EQ(shared, alone);
            // The fixture reaches what it is for: cuts and problems.
            if (query == "lisbon") {
                // There are 90 "Lisbon take" notes; 6 are in meetings still recording and 8 in
                // broken files, which leaves at least 76 matches. The limits 1, 4 and 37 must
                // therefore cut, while 200 cannot, as only 150 notes exist.
                EXPECT_EQ(alone.isTruncated, limit < 200);
            }
            // A search that is not cut reads the whole library and so meets the four broken files.
            // "zanzibar" matches nothing and takes this path at every limit.
            EXPECT_TRUE(alone.isTruncated || alone.problems.size() > 1);
        }
    }
}

// A stop met by the search's own thread while the helpers are reading
// ends the search with `CancellationError`, and no helper goes on reading
// once it has returned: helpers would otherwise still call the search's
// check, which belongs to the caller.
TEST(SavedNoteSearchHelpers, StopTogetherAndAreWaitedFor) {
    Library library;
    std::vector<ArchiveEntry> entries;
    // The library must be large enough for the helpers to make thirty checks between them, because
    // the calling thread waits for that number before it stops.
    for (int index = 0; index < 120; ++index) {
        entries.push_back(library.meeting("Meeting " + std::to_string(index), index, {note("A", 1, "lisbon")}));
    }
    WorkerPool helpers(SavedNoteSearchService::helperThreads);
    // The search's own thread stops once the helpers are reading: at its
    // twentieth check it waits until they have checked thirty times, and
    // they wait from then on until it has stopped, so that each is part
    // way through its meetings when the search ends.
    std::atomic<int> checks{0};
    std::atomic<int> helperChecks{0};
    std::mutex mutex;
    std::condition_variable changed;
    bool stopped = false;
    const std::thread::id caller = std::this_thread::get_id();
    // `checks` counts every thread's checks and is raised before the lock is taken, so it has to
    // be atomic. The calling thread stops at its first check that finds the total at 20 or more.
    // `stopped` is read and written only under the mutex.
    const std::function<void()> stopWhileHelped = [&] {
        ++checks;
        std::unique_lock lock(mutex);
        if (std::this_thread::get_id() != caller) {
            // From the thirtieth helper check on, a helper wakes the caller and then waits.
            // Waiting releases the mutex, so the caller and the other helpers can still get in.
            if (++helperChecks >= 30) {
                changed.notify_all();
                changed.wait(lock, [&] { return stopped; });
            }
        } else if (checks >= 20) {
            // Returns at once if the helpers have already reached thirty. `stopped` is set before
            // the wake-up, so the waiting helpers find their condition true, and the lock is
            // released as the exception leaves the check.
            changed.wait(lock, [&] { return helperChecks >= 30; });
            stopped = true;
            changed.notify_all();
            throw CancellationError();
        }
    };
    EXPECT_THROW(SavedNoteSearchService::searchNow(library.root(), entries, "lisbon", 200, stopWhileHelped,
                                                   nullptr, &helpers),
                 CancellationError);
    // The count is taken at the moment the search returns and compared again after the pool has
    // shut down. A helper that went on reading in between would have raised it.
    const int atReturn = checks;
    helpers.shutDown();
    EXPECT_EQ(checks, atReturn);
}

// Columns: the case's name, what happens to the meeting after the search
// (given its entry), the expected fresh hit's note title and text and
// snippet, or the refusal.
struct OpenCase {
    const char* name;
    // Runs between the search and the opening, so the hit handed to `open` still describes the
    // meeting as it was before.
    std::function<void(const ArchiveEntry&, Library&)> change;
    std::string title;
    std::string text;
    std::string snippet;
    // Selects what is checked. When empty, the hit must open and the title, text and snippet above
    // are compared; otherwise those three are ignored and the opening must fail with exactly this
    // description.
    std::string refusal;
};

const std::vector<OpenCase>& openCases() {
    static const std::vector<OpenCase> cases = {
        {"Unchanged", [](const ArchiveEntry&, Library&) {}, "Hotel", "Lisbon hotel booked", "Lisbon hotel booked", ""},
        {"EditedNoteComesBackAsItIsNow",
         [](const ArchiveEntry& entry, Library&) {
             // The note keeps its id A, which is how the changed one is found again. Its text
             // comes back with its spacing untouched, while the snippet turns each run of white
             // space into one space: "Lisbon   hotel\n cancelled" becomes "Lisbon hotel
             // cancelled".
             MomentArtifacts::save({note("A", 3, "Lisbon   hotel\n cancelled; Porto instead", "Change of plan")},
                                   entry.directory, entry.meeting.id());
         },
         "Change of plan", "Lisbon   hotel\n cancelled; Porto instead", "Lisbon hotel cancelled; Porto instead", ""},
        {"DeletedNote",
         [](const ArchiveEntry& entry, Library&) {
             // Saving replaces the whole file, so note A is gone although the meeting and a
             // readable notes file remain. A missing file, in the next case, gives the same
             // refusal.
             MomentArtifacts::save({note("B", 3, "Another")}, entry.directory, entry.meeting.id());
         },
         "", "", "", "This saved note was removed. Search again to see the current notes."},
        {"NotesFileRemoved",
         [](const ArchiveEntry& entry, Library&) { fs::remove(entry.directory / "moments.json"); }, "", "", "",
         "This saved note was removed. Search again to see the current notes."},
        {"MeetingRecordingAgain",
         [](const ArchiveEntry& entry, Library&) {
             // The manifest is read from disk and saved back with only its state changed, so the
             // id still matches the hit and the state alone causes the refusal.
             Meeting meeting = Archive::read(entry.directory);
             meeting.state = SessionState::recording;
             Archive::save(meeting, entry.directory);
         },
         "", "", "", "Finish recording before opening its saved notes from search."},
        {"MovedToTrash",
         [](const ArchiveEntry& entry, Library& library) {
             // A link to the moved folder is left at the old path, so the hit's path still leads
             // to the meeting. The refusal is therefore about the link, not about a missing
             // folder.
             fs::create_directories(library.root() / ".trash");
             fs::rename(entry.directory, library.root() / ".trash" / "gone");
             fs::create_directory_symlink(library.root() / ".trash" / "gone", entry.directory);
         },
         "", "", "", "The meeting and archive folders cannot be symbolic links."},
    };
    return cases;
}

class SavedNoteOpen : public testing::TestWithParam<OpenCase> {};

TEST_P(SavedNoteOpen, ChecksTheHitAgain) {
    const OpenCase& row = GetParam();
    Library library;
    ArchiveEntry entry = library.meeting("Offsite", 0, {note("A", 3, "Lisbon hotel booked", "Hotel")});
    SavedNoteSearchService service(library.root());
    const auto found = service.search({entry}, "lisbon", 200).get();
    ASSERT_EQ(found.hits.size(), 1u);
    // The hit was taken before this change and is passed on unaltered, so `open` has to go back to
    // the files to give the expected answer.
    row.change(entry, library);

    if (row.refusal.empty()) {
        const SavedNoteSearchHit fresh = service.open(found.hits.front()).get();
        EXPECT_EQ(fresh.meetingID, entry.meeting.id());
        EXPECT_EQ(fresh.meetingTitle, "Offsite");
        EXPECT_EQ(fresh.marker.title, row.title);
        EXPECT_EQ(fresh.marker.note, row.text);
        EXPECT_EQ(fresh.snippet, row.snippet);
        return;
    }
    // Reaching the line after `open` means that nothing was refused, which is recorded as a
    // failure. Only `CatalogError` is caught, so any other exception also fails the test. The
    // description is compared without the meeting title that a search puts before its problems.
    try {
        service.open(found.hits.front()).get();
        ADD_FAILURE() << "opened";
    } catch (const CatalogError& error) {
        EXPECT_EQ(error.description(), row.refusal);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SavedNoteOpen, testing::ValuesIn(openCases()),
                         [](const testing::TestParamInfo<OpenCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace mirvak
