/*
 * Exercises how Archive repairs meeting folders left by killed, failed or finished writers, using
 * real files in temporary libraries. A test builds a folder with the shared fixtures, bends it
 * into some state on disk, and then runs recover() on that folder or removeAbandonedTemporaries()
 * on the whole library. The outcome is checked in up to three places that must agree: the returned
 * Meeting, the manifest.json read back, and the lines of events.jsonl. Where nothing may be
 * written, bytes are compared together with the file's identity, because a rewrite with equal
 * bytes would otherwise go unseen. Setup order matters: files are aged after they are written, and
 * snapshots are taken after setup but before the call under test.
 */
#include "MirvakCore/archive/library/store/Archive.h"

#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"

#include "MirvakCore/platform/FolderLock.h"
#include "MirvakCore/platform/Uuid.h"
#include "tests/MirvakCore/archive/library/lifecycle/LibraryFixtures.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <optional>
#include <set>
#include <stop_token>

namespace mirvak {
namespace {

namespace fs = std::filesystem;
using test::commitSegment;
using test::firstClip;
using test::readFile;
using test::secondClip;
using test::writeFile;

// Compared as a whole string, so a change to the wording that recovery stores must be made here
// too. A meeting found in an unfinished state gets this text once, even when it is interrupted
// again.
const std::string interrupted =
    "Capture interrupted. Committed segments recovered; unfinished files retained. Missing media was not recovered.";

// Keeps the order of the segments, so comparing the result checks their sequence in the manifest
// as well as which ones are there.
std::vector<std::string> idsOf(const std::vector<Segment>& segments) {
    std::vector<std::string> ids;
    for (const Segment& segment : segments) {
        ids.push_back(segment.id);
    }
    return ids;
}

// Zero means recovery logged no interrupted session. Every journal line must have a "kind",
// because operator[] on a const JSON object may not be used with a missing key.
std::size_t recoveredLines(const fs::path& folder) {
    auto lines = test::journalOf(folder);
    return static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(), [](const nlohmann::json& line) {
        return line["kind"] == "recovered";
    }));
}

class ArchiveRecoveryTest : public ::testing::Test {
protected:
    // A meeting folder the way the recorder creates it.
    fs::path createMeeting(SessionState state = SessionState::recording) {
        // The fixed date makes the folder layout predictable: the sweep test below addresses the
        // year folder as root / "2024".
        Meeting meeting = test::newMeeting("Weekly sync", Date::parseISO8601("2024-03-05T10:15:07Z"), state);
        return archive.create(meeting);
    }

    // Appends committed segments to the manifest, as the worker does after
    // each commit.
    static void addToManifest(const fs::path& folder, const std::vector<Segment>& segments) {
        // Goes through the stored manifest instead of a Meeting kept in memory, so the state and
        // the segments saved earlier are carried over and new ones land at the end.
        Meeting meeting = Archive::read(folder);
        meeting.segments.insert(meeting.segments.end(), segments.begin(), segments.end());
        Archive::save(meeting, folder);
    }

    // Must stay declared before archive: members are initialised in declaration order, and archive
    // builds its root from library.path().
    test::TemporaryFolder library;
    Archive archive{library.path() / "Mirvak"};
};

// Dates an item (never through a link) an hour back, as if its writer had
// been killed that long ago.
void age(const fs::path& item) {
    // utimensat takes the access time first and the modification time second; both get the same
    // hour-old value.
    struct timespec times[2];
    ::clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= 3600;
    times[1] = times[0];
    // AT_SYMLINK_NOFOLLOW dates the link itself. Without it the link cases would age the target
    // and leave a fresh link, which would then be kept for its age and not for being a link. A
    // failed ASSERT returns from this helper alone, not from the calling test.
    ASSERT_EQ(::utimensat(AT_FDCWD, item.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << item;
}

// Applied to a whole temporary name, it alters just the letters of the identity, since the prefix
// and the suffix are lower-case already. The parameter is unsigned char because tolower is
// undefined for negative values.
std::string lowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Temporary files and transcript staging folders that killed writers left
// in a meeting folder go when the meeting is recovered or the library is
// opened; anything that is not recognisably theirs, still fresh, or a
// symbolic link stays, and nothing is followed through a link.
TEST_F(ArchiveRecoveryTest, AbandonedTemporariesOfKilledWritersAreRemoved) {
    // One row per kind of leftover. The item is built by a function, not stored as a path, because
    // every run needs it in a new library.
    struct Case {
        const char* name;
        // Leaves the item in the meeting folder `f`, next to a library
        // folder `outside` it must never reach into; returns it.
        std::function<fs::path(const fs::path& f, const fs::path& outside)> make;
        // Whether the item itself must be gone afterwards. Things outside the library must survive
        // in either case.
        bool removed;
    };
    // Only names a path and creates nothing. Each call draws a new identity, so a case that needs
    // the path twice has to keep the result.
    auto temporary = [](const fs::path& f) { return f / (".mirvak-" + Uuid::random().text() + ".tmp"); };
    auto staging = [](const fs::path& f) { return f / "transcripts" / (".staging-" + Uuid::random().text()); };
    // The write comes first because it sets the modification time to now and would undo the
    // ageing.
    auto staleFile = [](const fs::path& file) {
        writeFile(file, "{\"half\":");
        age(file);
        return file;
    };
    // Looks like a writer killed halfway: one finished file and one temporary file inside the
    // folder. Both must be old as well, since a fresh file inside keeps the folder, as a later
    // case shows.
    auto staleStaging = [](const fs::path& folder) {
        fs::create_directories(folder);
        writeFile(folder / "transcript.json", "{}");
        writeFile(folder / (".mirvak-" + Uuid::random().text() + ".tmp"), "{");
        for (const auto& entry : fs::directory_iterator(folder)) {
            age(entry.path());
        }
        // Dated last, because creating the files inside updated the folder's own modification
        // time.
        age(folder);
        return folder;
    };
    // A processing worker's work folder with the decoded audio in it, aged.
    auto staleWork = [](const fs::path& folder) {
        fs::create_directories(folder);
        writeFile(folder / "input.wav", "RIFF");
        age(folder / "input.wav");
        age(folder);
        return folder;
    };
    auto work = [](const fs::path& f) { return f / "processing" / "work" / ("job-" + Uuid::random().text()); };
    // Held like the lock of a worker that still runs, until the next case.
    std::optional<FolderLock> runningWorker;
    // The functions capture the helpers and runningWorker by reference, so the table can be used
    // only within this test body.
    const std::vector<Case> cases = {
        {"stale temporary file", [&](const fs::path& f, const fs::path&) { return staleFile(temporary(f)); }, true},
        {"work folder of a killed worker", [&](const fs::path& f, const fs::path&) { return staleWork(work(f)); },
         true},
        {"work folder of a worker that still runs",
         [&](const fs::path& f, const fs::path&) {
             // Aged exactly like the work folder of the killed worker above; what sets this case
             // apart is the lock that is held while the sweep runs.
             const fs::path folder = staleWork(work(f));
             runningWorker.emplace(folder);
             return folder;
         },
         false},
        {"fresh work folder",
         [&](const fs::path& f, const fs::path&) {
             // Has the same form of name as the stale work folder but is not aged, so a worker
             // that has just created its folder does not lose it.
             const fs::path folder = work(f);
             fs::create_directories(folder);
             return folder;
         },
         false},
        {"work name on a link to a folder",
         [&](const fs::path& f, const fs::path& outside) {
             // The target outside is old and filled like a real work folder, and the link is aged
             // too, so neither age nor content explains why it stays. The parent is created first
             // because making a symlink does not create missing folders.
             const fs::path link = work(f);
             fs::create_directories(link.parent_path());
             fs::create_directory_symlink(staleWork(outside / "work"), link);
             age(link);
             return link;
         },
         false},
        {"processing folder that is a link",
         [&](const fs::path& f, const fs::path& outside) {
             // Here the link sits higher up, at "processing". The returned path passes through it,
             // so the later existence check looks at the real folder outside the library.
             const fs::path folder = staleWork(outside / "processing" / "work" / "job-1");
             fs::create_directory_symlink(outside / "processing", f / "processing");
             return f / "processing" / "work" / folder.filename();
         },
         false},
        {"fresh temporary file",
         [&](const fs::path& f, const fs::path&) {
             const fs::path file = temporary(f);
             writeFile(file, "{");
             return file;
         },
         false},
        {"name with a lower-case identity",
         [&](const fs::path& f, const fs::path&) {
             return staleFile(f / lowerCase(".mirvak-" + Uuid::random().text() + ".tmp"));
         },
         false},
        {"another writer's name",
         [&](const fs::path& f, const fs::path&) {
             return staleFile(f / (".mirvak-export-" + Uuid::random().text() + ".tmp"));
         },
         false},
        {"temporary name on a folder",
         [&](const fs::path& f, const fs::path&) {
             // Name and age both match an abandoned temporary file, but it is a folder, so the
             // type has to be checked too.
             const fs::path folder = temporary(f);
             fs::create_directory(folder);
             age(folder);
             return folder;
         },
         false},
        {"temporary name on a link",
         [&](const fs::path& f, const fs::path& outside) {
             // Both the link and its target are old. The link must stay, and the comparison of the
             // outside folder shows that the target stays as well.
             const fs::path link = temporary(f);
             fs::create_symlink(staleFile(outside / "victim.tmp"), link);
             age(link);
             return link;
         },
         false},
        {"stale staging folder", [&](const fs::path& f, const fs::path&) { return staleStaging(staging(f)); }, true},
        {"staging folder still being written",
         [&](const fs::path& f, const fs::path&) {
             // Everything is aged first, then one new file is written and the folder is aged
             // again. The fresh file inside is then the one sign of a live writer, so looking at
             // the folder's own date is not enough.
             const fs::path folder = staleStaging(staging(f));
             writeFile(folder / "transcript.vtt", "WEBVTT\n");
             age(folder);
             return folder;
         },
         false},
        {"staging folder holding a folder",
         [&](const fs::path& f, const fs::path&) {
             // Both levels are aged, so the nested folder is what makes the difference from the
             // stale staging folder that is removed.
             const fs::path folder = staging(f);
             fs::create_directories(folder / "inner");
             age(folder / "inner");
             age(folder);
             return folder;
         },
         false},
        {"staging name on a link to a folder",
         [&](const fs::path& f, const fs::path& outside) {
             // The same trap as for work folders: the name fits and the dates are old, but the
             // entry is a link to a folder outside the library.
             const fs::path link = staging(f);
             fs::create_directories(link.parent_path());
             fs::create_directory_symlink(staleStaging(outside / "staged"), link);
             age(link);
             return link;
         },
         false},
        {"staging name outside the transcripts folder",
         [&](const fs::path& f, const fs::path&) { return staleStaging(f / (".staging-" + Uuid::random().text())); },
         false},
        {"transcripts folder that is a link",
         [&](const fs::path& f, const fs::path& outside) {
             // The staging folder is stale and correctly named, but it is reached through a linked
             // "transcripts" folder, so it belongs to the outside.
             const fs::path staged = staleStaging(outside / "transcripts" / (".staging-" + Uuid::random().text()));
             fs::create_directory_symlink(outside / "transcripts", f / "transcripts");
             return f / "transcripts" / staged.filename();
         },
         false},
    };
    // Every case runs through both entry points, so recovering one meeting and sweeping the whole
    // library must agree on what counts as abandoned.
    for (const char* operation : {"recover", "open the library"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(operation) + ": " + c.name);
            test::TemporaryFolder other;
            Archive library(other.path() / "Mirvak");
            const fs::path folder =
                library.create(test::newMeeting("Sync", Date::parseISO8601("2024-03-05T10:15:07Z"), SessionState::finalized));
            const fs::path outside = other.path() / "Outside";
            fs::create_directories(outside);
            const fs::path item = c.make(folder, outside);
            // Taken after make(), because several cases put their own files outside. Paths are
            // recorded, not contents, so this detects removed or added entries.
            std::set<fs::path> outsideBefore;
            for (const auto& entry : fs::recursive_directory_iterator(outside)) {
                outsideBefore.insert(entry.path());
            }

            // The conversion to std::string makes this a comparison of text; two const char
            // pointers would be compared by address.
            if (std::string(operation) == "recover") {
                library.recover(folder);
            } else {
                library.removeAbandonedTemporaries();
            }

            // symlink_status does not follow a link in the last position, so a link counts as
            // present even if its target is gone. For a removed item exists() is false and the
            // negation matches removed == true.
            EXPECT_EQ(!fs::exists(fs::symlink_status(item)), c.removed);
            // Releases the lock after the check and before this case's temporary folder goes away.
            // In cases without a lock it does nothing.
            runningWorker.reset();
            EXPECT_TRUE(fs::exists(folder / "manifest.json"));
            std::set<fs::path> outsideAfter;
            for (const auto& entry : fs::recursive_directory_iterator(outside)) {
                outsideAfter.insert(entry.path());
            }
            EXPECT_EQ(outsideAfter, outsideBefore) << "nothing is reached through a link";
        }
    }
}

// Opening the library sweeps its root and every folder down to the meeting
// folders, and leaves the Trash alone.
TEST_F(ArchiveRecoveryTest, OpeningTheLibrarySweepsEveryLevelButTheTrash) {
    const fs::path folder = createMeeting(SessionState::finalized);
    const fs::path root = archive.root();
    auto stale = [](const fs::path& at) {
        const fs::path file = at / (".mirvak-" + Uuid::random().text() + ".tmp");
        writeFile(file, "{");
        age(file);
        return file;
    };
    // One stale file per level: the root, the year folder, the folder that holds the meeting, and
    // the meeting itself.
    const std::vector<fs::path> removed = {stale(root), stale(root / "2024"), stale(folder.parent_path()),
                                           stale(folder)};
    fs::create_directories(root / ".trash/entry");
    // Same name pattern and age as the files that must go, so its place under .trash is what
    // protects it.
    const fs::path inTrash = stale(root / ".trash/entry");
    fs::create_directories(folder / "exports");
    // The sweep does not descend into arbitrary subfolders of a meeting, so a stale file with a
    // matching name survives in "exports".
    const fs::path belowMeeting = stale(folder / "exports");

    // Asked to stop, the sweep removes nothing; the next one does it all.
    std::stop_source stopped;
    // The stop is requested before the call starts, so this checks that the token is honoured
    // before the first removal, not in the middle of a sweep.
    stopped.request_stop();
    archive.removeAbandonedTemporaries(stopped.get_token());
    for (const fs::path& file : removed) {
        EXPECT_TRUE(fs::exists(file)) << file;
    }

    archive.removeAbandonedTemporaries();

    for (const fs::path& file : removed) {
        EXPECT_FALSE(fs::exists(file)) << file;
    }
    EXPECT_TRUE(fs::exists(inTrash));
    EXPECT_TRUE(fs::exists(belowMeeting));
    EXPECT_TRUE(fs::exists(folder / "manifest.json"));
}

// A library as an older build left it after failed jobs, which set aside
// the user's corrections with the job's revisions they were made from (one
// `.set-aside-<id>-<UUID>` folder each): opening it (the recovery of each
// meeting) brings them back, so the corrected track shows the user's
// words again, and leaves what the machine alone made set aside; the
// next opening changes nothing, and a meeting without transcripts is
// recovered as before.
TEST_F(ArchiveRecoveryTest, OpeningTheLibraryBringsBackTheCorrectionsAnOlderBuildSetAside) {
    const fs::path folder = createMeeting(SessionState::finalized);
    const std::string meetingID = Archive::read(folder).id();
    // The creation times rise from 100 to 300, so "fix" is the newest document. The parent and the
    // origin record which document a revision was made from and whether a person or the machine
    // made it.
    auto save = [&](const std::string& id, double createdAt, std::optional<std::string> parent,
                    std::optional<TranscriptDocument::RevisionOrigin> origin, const std::string& words) {
        TranscriptDocument document(id, meetingID, "microphone", "engine", "en", {{"u1", 0, 2, words, {}, {}}});
        document.createdAt = Date{createdAt};
        document.parentVersionID = std::move(parent);
        document.revisionOrigin = origin;
        TranscriptArtifacts::save(document, folder);
    };
    using Origin = TranscriptDocument::RevisionOrigin;
    save("first", 100, std::nullopt, std::nullopt, "the old text");
    save("job", 200, std::nullopt, std::nullopt, "the job's text");
    save("job-speakers", 201, "job", Origin::speakerAttribution, "the job's text");
    save("fix", 300, "job", Origin::userCorrection, "the user's words");
    // Revisions are set aside before the job they were made from, which leaves "first" as the only
    // listed document.
    for (const char* id : {"fix", "job-speakers", "job"}) {
        ASSERT_TRUE(TranscriptArtifacts::setAside(id, folder)) << id;
    }
    // Proves the starting point: without it, the checks after recovery could pass although nothing
    // had been set aside.
    ASSERT_EQ(TranscriptArtifacts::loadAll(folder).back().utterances[0].text, "the old text");
    const fs::path bare = archive.create(test::newMeeting("Bare", Date::parseISO8601("2024-03-06T10:00:00Z"),
                                                          SessionState::finalized));

    archive.recover(folder);
    archive.recover(bare);

    const std::vector<TranscriptDocument> listed = TranscriptArtifacts::loadAll(folder);
    // These are "first", "job" and "fix". The job returns although the machine made it, because
    // the user's correction names it as its parent; "job-speakers" has the same parent but holds
    // no user correction.
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed.back().id, "fix");
    EXPECT_EQ(listed.back().utterances[0].text, "the user's words");
    std::vector<std::string> leftAside;
    for (const auto& entry : fs::directory_iterator(folder / "transcripts")) {
        if (entry.path().filename().string().starts_with(".set-aside-")) {
            leftAside.push_back(entry.path().filename().string());
        }
    }
    ASSERT_EQ(leftAside.size(), 1u);
    // Matched by prefix because the folder name ends in a UUID that differs from run to run.
    EXPECT_TRUE(leftAside[0].starts_with(".set-aside-job-speakers-")) << leftAside[0];
    // Looking for set-aside transcripts must not create the folder as a side effect.
    EXPECT_FALSE(fs::exists(bare / "transcripts"));

    archive.recover(folder);
    EXPECT_EQ(TranscriptArtifacts::loadAll(folder).size(), 3u);
}

// What a capture worker killed mid-recording leaves behind: a manifest
// still saying recording with the segments it had saved, a segment that
// was committed (media and record) after the last manifest save, a media
// file renamed but not yet described, and an unfinished `.partial.mov`.
TEST_F(ArchiveRecoveryTest, RepairsWhatAKilledCaptureWorkerLeftBehind) {
    fs::path folder = createMeeting();
    Segment video = commitSegment(folder, firstClip(), "meeting_view", 0.2, 1.0);
    Segment microphone = commitSegment(folder, secondClip(), "microphone", 0.1, 1.0);
    // The manifest now knows two of the three committed segments. The third is committed below
    // without this step, so recovery has to find it through its record.
    addToManifest(folder, {video, microphone});
    Segment afterLastSave = commitSegment(folder, secondClip(), "meeting_view", 1.2, 1.0);
    // Named like committed media but without a .segment.json next to it, so nothing gives its
    // track, start or digest.
    fs::path undescribed = folder / (Uuid::random().text() + ".mov");
    fs::copy_file(firstClip(), undescribed);
    fs::path partial = test::killedPartialSegment(folder);
    const std::string partialBytes = readFile(partial);
    // The identity is kept besides the bytes, so replacing the file with an equal copy would also
    // be noticed.
    const auto partialIdentity = test::identityOf(partial);

    Meeting recovered = archive.recover(folder);

    EXPECT_EQ(recovered.state, SessionState::incomplete);
    // The two saved segments keep their places and the one found on disk is appended after them.
    EXPECT_EQ(idsOf(recovered.segments), (std::vector<std::string>{video.id, microphone.id, afterLastSave.id}));
    EXPECT_EQ(recovered.segments.back(), afterLastSave) << "the record is taken over unchanged";
    EXPECT_EQ(recovered.warnings, std::vector<std::string>{interrupted});
    EXPECT_EQ(Archive::read(folder), recovered) << "the repair is saved";

    auto journal = test::journalOf(folder);
    // One line from creating the meeting and one from recovering it; finding the extra segment
    // adds no line of its own.
    ASSERT_EQ(journal.size(), 2u);
    EXPECT_EQ(journal[0]["kind"], "created");
    EXPECT_EQ(journal[1]["kind"], "recovered");
    EXPECT_EQ(journal[1]["detail"], "Unfinished session marked incomplete");

    // Unfinished and undescribed media stay exactly where and as they were.
    EXPECT_EQ(readFile(partial), partialBytes);
    EXPECT_EQ(test::identityOf(partial), partialIdentity);
    EXPECT_EQ(readFile(undescribed), readFile(firstClip()));
}

// The recorder recovers every folder at each launch: a second run must
// not touch the manifest at all, let alone change it.
TEST_F(ArchiveRecoveryTest, ASecondRunLeavesTheManifestByteIdentical) {
    fs::path folder = createMeeting(SessionState::paused);
    addToManifest(folder, {commitSegment(folder, firstClip(), "meeting_view", 0, 1.0)});
    // Left out of the manifest on purpose, so the first run has a segment to add and the second
    // must recognise it as already there.
    commitSegment(folder, secondClip(), "microphone", 0, 1.0);
    test::killedPartialSegment(folder);

    Meeting first = archive.recover(folder);
    const std::string manifest = readFile(folder / "manifest.json");
    // Taken after the first run, which is allowed to rewrite the manifest; only the second run is
    // held to leaving it alone.
    const auto identity = test::identityOf(folder / "manifest.json");
    const std::string journal = readFile(folder / "events.jsonl");

    Meeting second = archive.recover(folder);

    EXPECT_EQ(second, first);
    EXPECT_EQ(readFile(folder / "manifest.json"), manifest);
    EXPECT_EQ(test::identityOf(folder / "manifest.json"), identity) << "not even rewritten with the same bytes";
    EXPECT_EQ(readFile(folder / "events.jsonl"), journal);
}

TEST_F(ArchiveRecoveryTest, AFolderThatNeedsNoRepairIsNotRewritten) {
    fs::path folder = createMeeting(SessionState::finalized);
    addToManifest(folder, {commitSegment(folder, firstClip(), "meeting_view", 0, 1.0)});
    // Written by another version: unknown keys must survive a recovery
    // that has nothing to do.
    nlohmann::json stored = nlohmann::json::parse(readFile(folder / "manifest.json"));
    stored["futureKey"] = "kept";
    writeFile(folder / "manifest.json", stored.dump(4));
    const std::string before = readFile(folder / "manifest.json");
    // Bytes alone would not reveal a load and save that happened to produce the same text.
    const auto identity = test::identityOf(folder / "manifest.json");

    Meeting meeting = archive.recover(folder);

    EXPECT_EQ(meeting.state, SessionState::finalized);
    EXPECT_EQ(readFile(folder / "manifest.json"), before);
    EXPECT_EQ(test::identityOf(folder / "manifest.json"), identity);
    EXPECT_EQ(recoveredLines(folder), 0u);
}

TEST_F(ArchiveRecoveryTest, RecordsThatProveNothingAreSkipped) {
    struct Case {
        const char* name;
        // Leaves one record in the folder (and whatever media it needs).
        std::function<void(const fs::path& folder)> make;
    };
    // Starts from a valid segment and changes its record alone, so the changed field is what
    // disqualifies it. The returned Segment still describes the original media, which the link
    // case needs.
    auto rewriteRecord = [](const fs::path& folder, const std::function<void(nlohmann::json&)>& change) {
        Segment segment = commitSegment(folder, firstClip(), "meeting_view", 0, 1.0);
        fs::path record = folder / (fs::path(segment.file).stem().string() + ".segment.json");
        nlohmann::json json = nlohmann::json::parse(readFile(record));
        change(json);
        writeFile(record, json.dump());
        return segment;
    };
    const std::vector<Case> cases = {
        {"media missing",
         [](const fs::path& f) { fs::remove(f / commitSegment(f, firstClip(), "meeting_view", 0, 1).file); }},
        {"media shorter than recorded",
         [](const fs::path& f) {
             Segment s = commitSegment(f, firstClip(), "meeting_view", 0, 1);
             // Cuts a single byte, the smallest shortfall that must be noticed.
             fs::resize_file(f / s.file, static_cast<std::uintmax_t>(s.bytes - 1));
         }},
        {"media with another digest",
         [](const fs::path& f) {
             Segment s = commitSegment(f, firstClip(), "meeting_view", 0, 1);
             std::string bytes = readFile(f / s.file);
             // Flips one bit in the middle and keeps the length, so a size check passes and only
             // the digest can tell.
             bytes[bytes.size() / 2] ^= 0x01;
             writeFile(f / s.file, bytes);
         }},
        {"digest in upper case",
         [&](const fs::path& f) {
             rewriteRecord(f, [](nlohmann::json& j) {
                 std::string digest = j["sha256"];
                 // The digest still has the same value and differs just in the case of its
                 // letters, so records are held to the lower-case spelling.
                 std::transform(digest.begin(), digest.end(), digest.begin(), ::toupper);
                 j["sha256"] = digest;
             });
         }},
        {"file climbs out of the folder",
         [&](const fs::path& f) {
             // The target really exists and is a copy of the recorded clip, so size and digest
             // would match. The path itself has to be the reason for refusing it.
             fs::copy_file(firstClip(), f.parent_path() / "other.mov");
             rewriteRecord(f, [](nlohmann::json& j) { j["file"] = "../other.mov"; });
         }},
        {"file names a subfolder path",
         [&](const fs::path& f) {
             fs::create_directories(f / "sub");
             // Again a true copy of the clip, so a file inside the meeting's own subfolder is
             // refused for its path and not for its content.
             fs::copy_file(firstClip(), f / "sub/x.mov");
             rewriteRecord(f, [](nlohmann::json& j) { j["file"] = "sub/x.mov"; });
         }},
        {"file names a symbolic link to good media",
         [&](const fs::path& f) {
             Segment s = rewriteRecord(f, [](nlohmann::json& j) { j["file"] = "link.mov"; });
             // Reading through the link would give exactly the recorded bytes, so the link has to
             // be recognised before the content is compared.
             fs::create_symlink(f / s.file, f / "link.mov");
         }},
        {"start below zero", [&](const fs::path& f) { rewriteRecord(f, [](nlohmann::json& j) { j["start"] = -1; }); }},
        {"zero duration", [&](const fs::path& f) { rewriteRecord(f, [](nlohmann::json& j) { j["duration"] = 0; }); }},
        {"start beyond any finite number",
         [&](const fs::path& f) {
             // Edits the text directly instead of using rewriteRecord, which parses and dumps the
             // JSON.
             Segment s = commitSegment(f, firstClip(), "meeting_view", 0, 1);
             fs::path record = f / (fs::path(s.file).stem().string() + ".segment.json");
             // JSON writers cannot produce this; only a damaged file holds it.
             std::string text = readFile(record);
             std::string::size_type key = text.find("\"start\"");
             ASSERT_NE(key, std::string::npos) << text;
             // The value runs from just after the colon to the next comma, newline or closing
             // brace, so a piece such as "start": 0.0, becomes "start": 1e999, and the rest of the
             // record stays valid.
             std::string::size_type value = text.find(':', key) + 1;
             std::string::size_type end = text.find_first_of(",\n}", value);
             // 1e999 is far above the largest double, about 1.8e308, so it cannot be read as a
             // finite number.
             text.replace(value, end - value, " 1e999");
             writeFile(record, text);
         }},
        {"record without a digest",
         [&](const fs::path& f) { rewriteRecord(f, [](nlohmann::json& j) { j.erase("sha256"); }); }},
        {"record that is not JSON", [](const fs::path& f) { writeFile(f / "A.segment.json", "{not json"); }},
        {"record that is a folder", [](const fs::path& f) { fs::create_directories(f / "B.segment.json"); }},
    };
    // Each case gets its own library, so a record left by one row cannot affect the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TemporaryFolder scratch;
        Archive local(scratch.path() / "Mirvak");
        fs::path folder = local.create(test::newMeeting("m", Date::parseISO8601("2024-03-05T10:15:07Z")));
        c.make(folder);

        Meeting recovered = local.recover(folder);

        // The manifest never listed a segment, so an empty list means the record was refused. A
        // bad record must not stop the rest: the session is still marked incomplete and gets its
        // warning.
        EXPECT_TRUE(recovered.segments.empty());
        EXPECT_EQ(recovered.state, SessionState::incomplete);
        EXPECT_EQ(recovered.warnings, std::vector<std::string>{interrupted});
    }
}

TEST_F(ArchiveRecoveryTest, EachSegmentIsAddedOnce) {
    fs::path folder = createMeeting();
    Segment saved = commitSegment(folder, firstClip(), "meeting_view", 0, 1.0);
    addToManifest(folder, {saved});
    // The same record twice (under another name), and a record of the
    // segment the manifest already holds.
    Segment twice = commitSegment(folder, secondClip(), "microphone", 0, 1.0);
    // The copy has another file name but the same segment inside, so duplicates must be recognised
    // by what the record says and not by its name.
    fs::copy_file(folder / (fs::path(twice.file).stem().string() + ".segment.json"), folder / "copy.segment.json");

    Meeting recovered = archive.recover(folder);

    EXPECT_EQ(idsOf(recovered.segments), (std::vector<std::string>{saved.id, twice.id}));
}

TEST_F(ArchiveRecoveryTest, AStoppedMeetingGainsStraySegmentsButKeepsItsState) {
    // Both states mean the session has already ended. Recovery therefore adds the stray segment
    // and saves it, but gives no interruption warning and writes no journal line.
    for (SessionState state : {SessionState::finalized, SessionState::incomplete}) {
        SCOPED_TRACE(std::string(toString(state)));
        test::TemporaryFolder scratch;
        Archive local(scratch.path() / "Mirvak");
        fs::path folder = local.create(test::newMeeting("m", Date::parseISO8601("2024-03-05T10:15:07Z"), state));
        Segment stray = commitSegment(folder, firstClip(), "meeting_view", 0, 1.0);

        Meeting recovered = local.recover(folder);

        EXPECT_EQ(recovered.state, state);
        EXPECT_EQ(idsOf(recovered.segments), std::vector<std::string>{stray.id});
        EXPECT_TRUE(recovered.warnings.empty());
        EXPECT_EQ(recoveredLines(folder), 0u);
        EXPECT_EQ(Archive::read(folder), recovered);
    }
}

TEST_F(ArchiveRecoveryTest, AJournalThatCannotBeWrittenBecomesOneWarning) {
    fs::path folder = createMeeting();
    fs::remove(folder / "events.jsonl");
    // A folder under the journal's name makes opening it for writing fail whatever the user's
    // permissions are, while the manifest beside it can still be saved.
    fs::create_directory(folder / "events.jsonl");

    Meeting first = archive.recover(folder);

    EXPECT_EQ(first.state, SessionState::incomplete);
    ASSERT_EQ(first.warnings.size(), 2u);
    EXPECT_EQ(first.warnings[0], interrupted);
    // rfind with position 0 tests for a prefix. The rest of the message is left open because it
    // depends on the underlying error.
    EXPECT_EQ(first.warnings[1].rfind("Cannot save recovery event: ", 0), 0u) << first.warnings[1];

    // Interrupted again later (a resumed recording that died too): the
    // texts are not repeated.
    first.state = SessionState::recording;
    // Stores both warnings together with the unfinished state. The next recovery meets the same
    // two problems and must find their texts already listed, so the count stays at two.
    Archive::save(first, folder);
    Meeting again = archive.recover(folder);
    EXPECT_EQ(again.warnings, first.warnings);
}

TEST_F(ArchiveRecoveryTest, AnUnreadableManifestFailsAndChangesNothing) {
    fs::path folder = createMeeting();
    // Gives recovery a segment it could add, so the check is also that nothing is written before
    // the manifest has been read successfully.
    commitSegment(folder, firstClip(), "meeting_view", 0, 1.0);
    // Valid JSON that lacks the rest of a meeting, so the failure comes from the missing content
    // and not from the syntax.
    writeFile(folder / "manifest.json", "{\"schemaVersion\": 1}");
    const std::string journal = readFile(folder / "events.jsonl");

    EXPECT_THROW(archive.recover(folder), Error);

    EXPECT_EQ(readFile(folder / "manifest.json"), "{\"schemaVersion\": 1}");
    EXPECT_EQ(readFile(folder / "events.jsonl"), journal);
}

} // namespace
} // namespace mirvak
