/*
 * Runs CatalogService against real meeting folders: listing and searching meetings, finding one by
 * id, rechecking a clip export and putting a rendered clip in place. The helper meeting() writes a
 * folder with a chosen start, the service reads it, and titles() reduces the answer to names in
 * the order given. Requests are awaited with get(), and many refusals are compared by their
 * message text. Some tests first check an intact library and then damage or trash a meeting, so
 * the order of their steps matters.
 */
#include "Mirvak/catalog/service/CatalogService.h"

#include "Mirvak/catalog/ExportFileReplacement.h"
#include "MirvakCore/archive/library/store/CatalogError.h"
#include "tests/Mirvak/catalog/service/LibraryFixture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <unistd.h>

#include <sys/stat.h>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

// A whole number of seconds keeps sums with minutes * 60 exact, so the tests can compare dates for
// equality.
const Date noon{1'717'243'200}; // 2024-06-01T12:00:00Z

// GoogleTest builds a new object of this class for each test, so no test sees the service of
// another.
class MeetingQueryTest : public test::LibraryFixture {
protected:
    // A meeting that started `minutes` after noon.
    fs::path meeting(const std::string& title, double minutes, SessionState state = SessionState::finalized) const {
        const fs::path folder = addMeeting(title, state);
        // addMeeting is given no start time, so the manifest is read back, changed and saved over
        // the first one.
        Meeting stored = meetingAt(folder);
        // Ten minutes, for example, gives noon + 600 s, the instant the date bounds test works out
        // by hand.
        stored.startedAt = Date{noon.secondsSince1970 + minutes * 60};
        Archive::save(stored, folder);
        return folder;
    }
    // An omitted bound is passed on as nullopt, which leaves that side of the range open. The
    // service's order is kept, so comparing with a list checks order as well as membership.
    std::vector<std::string> titles(const std::string& query, std::optional<Date> from = {},
                                    std::optional<Date> through = {}) {
        std::vector<std::string> result;
        for (const MeetingEntity& entity : service.meetings(query, from, through).get()) {
            result.push_back(entity.title);
        }
        return result;
    }
    std::string id(const fs::path& folder) const { return meetingAt(folder).id(); }

    CatalogService service{archive()};
};

TEST_F(MeetingQueryTest, TitlesAndFullTextHitsNewestFirst) {
    meeting("Budget review", 0);
    const fs::path sync = meeting("Weekly sync", 10);
    // The title does not contain the word, so this meeting can be found through its transcript
    // text alone.
    addRevision(sync, "R1", {"we talked about the budget"});
    meeting("Retrospective", 20);
    // The newest meeting, with a matching title, but still recording: it must be missing from the
    // results below.
    meeting("Budget live", 30, SessionState::recording);

    // Outer spaces, case and accents do not count, so the query matches both "Budget" in a title
    // and "budget" in a transcript. The sync comes first because it started ten minutes later.
    EXPECT_EQ(titles("  BÜDGET "), (std::vector<std::string>{"Weekly sync", "Budget review"}));
    EXPECT_EQ(titles("retro"), std::vector<std::string>{"Retrospective"});
    EXPECT_EQ(titles(""), (std::vector<std::string>{"Retrospective", "Weekly sync", "Budget review"}));
}

TEST_F(MeetingQueryTest, ABlankQueryLeavesTheCatalogUncreated) {
    meeting("Budget review", 0);
    // Spaces, tabs and line breaks count as an empty query, which lists meetings without a search.
    EXPECT_EQ(titles(" \t\n"), std::vector<std::string>{"Budget review"});
    // The listing has to be answered from the meeting folders, without the file at service.url()
    // being made as a side effect.
    EXPECT_FALSE(fs::exists(service.url()));
}

TEST_F(MeetingQueryTest, DateBoundsAreInclusiveInstants) {
    meeting("Early", 0);
    meeting("Middle", 10);
    meeting("Late", 20);
    const Date middle{noon.secondsSince1970 + 600};
    // With both bounds on the same instant the range still holds the meeting that starts exactly
    // then.
    EXPECT_EQ(titles("", middle, middle), std::vector<std::string>{"Middle"});
    EXPECT_EQ(titles("", middle), (std::vector<std::string>{"Late", "Middle"}));
    EXPECT_EQ(titles("", std::nullopt, middle), (std::vector<std::string>{"Middle", "Early"}));
    // One second the wrong way round is an error, not an empty result.
    EXPECT_EQ(catalogMessage([&] { service.meetings("", Date{middle.secondsSince1970 + 1}, middle).get(); }),
              "The start date must be before the end date.");
}

TEST_F(MeetingQueryTest, EqualStartsAreOrderedById) {
    const fs::path a = meeting("A", 5);
    const fs::path b = meeting("B", 5);
    const auto entities = service.meetings("", std::nullopt, std::nullopt).get();
    ASSERT_EQ(entities.size(), 2u);
    // The test does not choose the ids, so it cannot say whether A or B comes first; it can only
    // require that the smaller id does.
    EXPECT_LT(entities[0].id, entities[1].id);
    EXPECT_EQ(std::set<std::string>({entities[0].id, entities[1].id}), std::set<std::string>({id(a), id(b)}));
}

TEST_F(MeetingQueryTest, EntitiesCarryTheMeetingAndItsSavedRevisions) {
    const fs::path folder = meeting("Planning", 0);
    addRevision(folder, "R1", {"hello"});
    fs::create_directories(folder / "summaries" / "S1");
    // An empty object is enough for hasSummary below: the flag rests on the file being there, not
    // on a summary that can be read.
    writeFile(folder / "summaries" / "S1" / "summary.json", "{}");
    const auto entities = service.meetings("", std::nullopt, std::nullopt).get();
    ASSERT_EQ(entities.size(), 1u);
    EXPECT_EQ(entities[0].id, id(folder));
    EXPECT_EQ(entities[0].title, "Planning");
    EXPECT_EQ(entities[0].date, noon);
    EXPECT_EQ(entities[0].provider, "Manual");
    EXPECT_TRUE(entities[0].hasTranscript);
    EXPECT_TRUE(entities[0].hasSummary);
}

// Shows the three outcomes of hasSavedRevision: true, false, or an error when the revision that
// decides is malformed. Revision folders are taken in name order and the first one decides, so A
// settles the answer before B is looked at.
TEST_F(MeetingQueryTest, SavedRevisionTest) {
    // name, arrangement of <folder>/transcripts, result (nothing: it throws)
    const struct {
        const char* name;
        void (*arrange)(const fs::path& transcripts);
        std::optional<bool> result;
    } cases[] = {
        {"no folder", [](const fs::path&) {}, false},
        {"a staging folder only",
         [](const fs::path& t) {
             // Names with a leading dot are passed over even when they hold a complete transcript
             // file.
             fs::create_directories(t / ".staging-1");
             writeFile(t / ".staging-1" / "transcript.json", "{}");
         },
         false},
        {"a good first revision, a bad later one",
         [](const fs::path& t) {
             fs::create_directories(t / "A");
             writeFile(t / "A" / "transcript.json", "{}");
             // B has no transcript file, but A has already given the answer.
             fs::create_directories(t / "B");
         },
         true},
        {"a bad first revision, a good later one",
         [](const fs::path& t) {
             // A lacks its file, and that is an error; the good revision in B does not make up for
             // it.
             fs::create_directories(t / "A");
             fs::create_directories(t / "B");
             writeFile(t / "B" / "transcript.json", "{}");
         },
         std::nullopt},
        {"a linked first revision",
         [](const fs::path& t) {
             fs::create_directories(t / "B");
             writeFile(t / "B" / "transcript.json", "{}");
             // The link leads to a good revision and is refused all the same, because a revision
             // must be a real folder.
             fs::create_directory_symlink(t / "B", t / "A");
         },
         std::nullopt},
        {"a linked transcript file",
         [](const fs::path& t) {
             fs::create_directories(t / "A");
             writeFile(t / "real.json", "{}");
             // Here the folder is real and the file inside it is the link, which is refused too.
             fs::create_symlink(t / "real.json", t / "A" / "transcript.json");
         },
         std::nullopt},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const fs::path folder = meeting(row.name, 0);
        row.arrange(folder / "transcripts");
        if (row.result) {
            EXPECT_EQ(CatalogService::hasSavedRevision(folder / "transcripts", "transcript.json"), *row.result);
        } else {
            EXPECT_THROW(CatalogService::hasSavedRevision(folder / "transcripts", "transcript.json"), Error);
        }
        // The query lists the meeting all the same; a revision test that
        // fails reads as no transcript.
        const auto entities = service.meetings(row.name, std::nullopt, std::nullopt).get();
        ASSERT_EQ(entities.size(), 1u);
        EXPECT_EQ(entities[0].hasTranscript, row.result.value_or(false));
        // Titles share words between rows, the third and fourth even the same ones in another
        // order, so a folder left behind could turn up in a later row's query.
        fs::remove_all(folder);
    }
}

TEST_F(MeetingQueryTest, ACorruptManifestElsewhereChangesNothing) {
    const fs::path good = meeting("Budget review", 0);
    const fs::path sync = meeting("Weekly sync", 10);
    addRevision(sync, "R1", {"the budget again"});
    EXPECT_EQ(titles("budget"), (std::vector<std::string>{"Weekly sync", "Budget review"}));

    const fs::path damaged = meeting("Damaged", 20);
    // The id has to be read before the manifest is overwritten, since it comes from that file.
    const std::string damagedID = id(damaged);
    writeFile(damaged / "manifest.json", "{ not json");
    EXPECT_EQ(titles("budget"), (std::vector<std::string>{"Weekly sync", "Budget review"}));
    EXPECT_EQ(titles(""), (std::vector<std::string>{"Weekly sync", "Budget review"}));
    // A lookup that finds its meeting succeeds even though another manifest cannot be read.
    EXPECT_EQ(service.liveArchiveEntry(id(good)).get().directory, good);

    // The damaged meeting itself, or an unknown id, may be the unreadable
    // one: its error is given rather than "no longer in the archive".
    EXPECT_THROW(service.liveArchiveEntry(damagedID).get(), json::DecodingError);
}

TEST_F(MeetingQueryTest, LookupOfMeetingsNotInTheLiveArchive) {
    const fs::path folder = meeting("Trashed", 0);
    const std::string trashedID = id(folder);
    archive().moveToTrash(folder, trashedID);
    EXPECT_EQ(catalogMessage([&] { service.liveArchiveEntry(trashedID).get(); }),
              "This meeting is no longer in the live archive.");
    // An id that was never in the library gets the same answer as one in the Trash.
    EXPECT_EQ(catalogMessage([&] { service.liveArchiveEntry("6F9619FF-8B86-4011-B42D-00C04FC964FF").get(); }),
              "This meeting is no longer in the live archive.");

    // This meeting is in the live archive, so the refusal names its unfinished recording instead.
    const fs::path live = meeting("Live", 0, SessionState::recording);
    EXPECT_EQ(catalogMessage([&] { service.liveArchiveEntry(id(live)).get(); }),
              "Finish recording before exporting this meeting.");
}

TEST_F(MeetingQueryTest, ClipExportRecheck) {
    const fs::path folder = meeting("Clip", 0);
    const ArchiveEntry entry(folder, meetingAt(folder));
    EXPECT_NO_THROW(service.validateClipExport(entry, base() / "clip.mov").get());
    // The recheck must refuse a path inside the library with the same words as the general
    // destination check, so the two messages are compared with each other.
    EXPECT_EQ(catalogMessage([&] { service.validateClipExport(entry, folder / "clip.mov").get(); }),
              catalogMessage([&] { service.validateExportDestination(folder / "clip.mov").get(); }));
    // moveToTrash returns the new location, so this entry points at an existing folder that is
    // outside the live archive.
    const ArchiveEntry trashed(archive().moveToTrash(folder, entry.id()), entry.meeting);
    EXPECT_EQ(catalogMessage([&] { service.validateClipExport(trashed, base() / "clip.mov").get(); }),
              "Choose a meeting in the live archive before exporting.");
}

// A folder on the tmpfs of /dev/shm, removed with what it holds.
class SharedMemoryFolder {
public:
    SharedMemoryFolder() {
        // mkdtemp replaces the X characters in place, so this must be a writable array. On failure
        // path_ stays empty, which the test checks before using it.
        char pattern[] = "/dev/shm/mirvak-clip-XXXXXX";
        if (::mkdtemp(pattern) != nullptr) {
            path_ = pattern;
        }
    }
    ~SharedMemoryFolder() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

TEST_F(MeetingQueryTest, AClipRenderedOnAnotherFileSystemIsCopiedIntoTheTemporaryFile) {
    SharedMemoryFolder shm;
    ASSERT_FALSE(shm.path().empty());
    struct stat there {};
    struct stat here {};
    ASSERT_EQ(::stat(shm.path().c_str(), &there), 0);
    ASSERT_EQ(::stat(base().c_str(), &here), 0);
    // On one file system a rename would succeed and the copy would never run, so the test would
    // prove nothing.
    if (there.st_dev == here.st_dev) {
        GTEST_SKIP() << "/dev/shm is not a file system of its own here";
    }

    const std::string clip(300'000, 'c');
    writeFile(shm.path() / "rendered.mov", clip);
    writeFile(base() / "export.tmp", "");
    struct stat before {};
    ASSERT_EQ(::stat((base() / "export.tmp").c_str(), &before), 0);
    CatalogService::moveRenderedClip(shm.path() / "rendered.mov", base() / "export.tmp");
    EXPECT_EQ(readFile(base() / "export.tmp"), clip);
    // Unlike a rename, the copy leaves the rendered file where it was.
    EXPECT_EQ(readFile(shm.path() / "rendered.mov"), clip);
    struct stat after {};
    ASSERT_EQ(::stat((base() / "export.tmp").c_str(), &after), 0);
    // The same inode shows that the bytes went into the existing temporary file and that no new
    // file took its place.
    EXPECT_EQ(after.st_ino, before.st_ino);

    // A link planted at the temporary file's name is not followed.
    writeFile(base() / "victim", "keep");
    fs::remove(base() / "export.tmp");
    fs::create_symlink(base() / "victim", base() / "export.tmp");
    // A try block is used because the error code matters, not just the type. ELOOP is what open
    // reports for a link at the end of the path when O_NOFOLLOW is set.
    try {
        CatalogService::moveRenderedClip(shm.path() / "rendered.mov", base() / "export.tmp");
        ADD_FAILURE() << "the link was followed";
    } catch (const PosixError& error) {
        EXPECT_EQ(error.code(), ELOOP);
    }
    EXPECT_EQ(readFile(base() / "victim"), "keep");
    EXPECT_TRUE(fs::is_symlink(base() / "export.tmp"));
}

TEST_F(MeetingQueryTest, AClipOnTheSameFileSystemIsRenamedIntoPlace) {
    writeFile(base() / "rendered.mov", "clip");
    writeFile(base() / "export.tmp", "");
    CatalogService::moveRenderedClip(base() / "rendered.mov", base() / "export.tmp");
    EXPECT_EQ(readFile(base() / "export.tmp"), "clip");
    // The source is gone, which tells a rename from the copy made across file systems.
    EXPECT_FALSE(fs::exists(base() / "rendered.mov"));
    try {
        CatalogService::moveRenderedClip(base() / "missing.mov", base() / "export.tmp");
        ADD_FAILURE() << "no error";
    } catch (const PosixError& error) {
        EXPECT_EQ(error.code(), ENOENT);
    }
}

} // namespace
} // namespace mirvak
