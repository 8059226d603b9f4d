/*
 * Checks ChapterArtifacts::resolve, which either reuses the saved chapters.json or computes the
 * chapters again. The saved file is reused when its transcript revisions and algorithm version
 * still match; otherwise new chapters are made and take over the custom titles. The tests look at
 * three things together: the returned Resolution, its problem text, and whether the file on disk
 * changed. The last test calls generate() directly to show where it differs from resolve().
 */
#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/artifacts/ChapterArtifacts.h"
#include "MirvakCore/platform/Json.h"
#include "tests/support/FileContents.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

// The meeting under test. "M2" stands for another meeting throughout this file.
const std::string meetingID = "M1";

// Twelve utterances of 8 s, one every 10 s, so the last runs from 110 to 118 s and fits the 120 s
// that resolve() passes. The text is the same for each transcript, so only id, source and meeting
// tell them apart.
TranscriptDocument transcript(std::string id, std::string source, std::string meeting = meetingID) {
    std::vector<TranscriptUtterance> utterances;
    for (int i = 0; i < 12; ++i) {
        utterances.push_back(TranscriptUtterance{"u" + std::to_string(i), 10.0 * i, 10.0 * i + 8, "We reviewed the budget and the invoices for the quarter.", {}, {}});
    }
    return TranscriptDocument(std::move(id), std::move(meeting), std::move(source), "model", "en",
                              std::move(utterances));
}

// For calls that must run to the end: this check does not throw.
const auto never = [] {};

// Saves by default, so tests that expect no file have to pass false or give a reason for nothing
// to be written.
ChapterArtifacts::Resolution resolve(const fs::path& folder, const std::vector<TranscriptDocument>& transcripts,
                                     bool persist = true) {
    return ChapterArtifacts::resolve(folder, meetingID, transcripts, 120.0, persist, ChapterSegmenter(), never);
}

struct timespec modified(const fs::path& file) {
    struct stat status {};
    // EXPECT and not ASSERT, because ASSERT can only be used in a function that returns void. The
    // status is zeroed first, so a failed call still gives a defined time.
    EXPECT_EQ(::stat(file.c_str(), &status), 0);
    return status.st_mtim;
}

TEST(ChapterResolution, FirstResolutionSavesAndTheNextReusesWithoutWriting) {
    test::TemporaryFolder folder;
    const fs::path file = folder.path() / "chapters.json";
    const ChapterArtifacts::Resolution first = resolve(folder.path(), {transcript("R1", "microphone")});
    EXPECT_TRUE(first.recomputed);
    EXPECT_EQ(first.problem, std::nullopt);
    ASSERT_TRUE(fs::exists(file));
    EXPECT_EQ(first.document.transcriptRevisions, (std::map<std::string, std::string>{{"microphone", "R1"}}));
    const struct timespec before = modified(file);
    const std::string bytes = test::readFile(file);

    // Another duration does not make saved chapters stale.
    int checks = 0;
    // The duration changes from 120 to 9000 s while the revisions stay the same. The counting
    // check shows that no computation was started.
    const ChapterArtifacts::Resolution second = ChapterArtifacts::resolve(
        folder.path(), meetingID, {transcript("R1", "microphone")}, 9000.0, true, ChapterSegmenter(), [&] { ++checks; });
    EXPECT_FALSE(second.recomputed);
    EXPECT_EQ(second.document, first.document);
    EXPECT_EQ(checks, 0);
    // Equal bytes would not reveal a file rewritten with the same content, so the modification
    // time is compared as well, down to the nanoseconds.
    const struct timespec after = modified(file);
    EXPECT_EQ(after.tv_sec, before.tv_sec);
    EXPECT_EQ(after.tv_nsec, before.tv_nsec);
    EXPECT_EQ(test::readFile(file), bytes);
}

TEST(ChapterResolution, StaleFileIsRecomputedWithTitlesCarried) {
    test::TemporaryFolder folder;
    resolve(folder.path(), {transcript("R1", "microphone")});
    // Changes the saved file directly, so the title has to survive through the file and not
    // through a value held in memory.
    ChapterArtifacts::rename("chapter-0", "Money talk", folder.path(), meetingID);

    // A newer revision of the source; the other meeting's transcript is
    // ignored.
    const ChapterArtifacts::Resolution next = resolve(
        folder.path(), {transcript("R1", "microphone"), transcript("R2", "microphone"), transcript("X", "other", "M2")});
    EXPECT_TRUE(next.recomputed);
    // R2 replaces R1 because it comes later with the same source, and the source "other" is absent
    // because its transcript belongs to M2.
    EXPECT_EQ(next.document.transcriptRevisions, (std::map<std::string, std::string>{{"microphone", "R2"}}));
    ASSERT_FALSE(next.document.chapters.empty());
    EXPECT_EQ(next.document.chapters[0].customTitle, "Money talk");
    // The recomputed document must also be the one on disk, with the carried title in it.
    EXPECT_EQ(ChapterArtifacts::load(folder.path(), meetingID), next.document);
}

TEST(ChapterResolution, AnotherAlgorithmVersionIsStale) {
    test::TemporaryFolder folder;
    ChapterDocument old = resolve(folder.path(), {transcript("R1", "microphone")}).document;
    // Version 2 passes validation on saving, so the file is readable and merely out of date. This
    // keeps the case apart from the unreadable files below, which are not replaced.
    old.algorithmVersion = 2;
    ChapterArtifacts::save(old, folder.path());
    const ChapterArtifacts::Resolution next = resolve(folder.path(), {transcript("R1", "microphone")});
    EXPECT_TRUE(next.recomputed);
    EXPECT_EQ(ChapterArtifacts::load(folder.path(), meetingID)->algorithmVersion, 1);
}

TEST(ChapterResolution, UnreadableFileIsAProblemAndNeverOverwritten) {
    struct Case {
        const char* name;
        std::string bytes;
        // An empty text means that only the fixed beginning of the message is checked, since the
        // rest comes from the JSON parser.
        std::string problem;
    };
    ChapterDocument foreign;
    foreign.meetingID = "M2";
    // The files fail at different stages: the first two parse but break a rule, a foreign meeting
    // id or an empty chapter id, and the third is not complete JSON.
    const std::vector<Case> cases = {
        {"another meeting's file", json::pretty(foreign.toJSON()),
         "Saved chapter titles could not be read: The chapters file is invalid or belongs to another meeting."},
        {"an invalid chapter",
         R"({"schemaVersion":1,"algorithmVersion":1,"meetingID":"M1","transcriptRevisions":{},)"
         R"("chapters":[{"id":"","start":0,"end":1,"keywords":[],"generatedTitle":"x","excerpt":""}]})",
         "Saved chapter titles could not be read: Invalid chapter. Titles can have up to 200 characters."},
        {"not JSON", "{", ""},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        test::TemporaryFolder folder;
        test::writeFile(folder.path() / "chapters.json", item.bytes);
        // Saving is switched on here, so the file stays unchanged only because it could not be
        // read. The user's titles may still be in it.
        const ChapterArtifacts::Resolution resolution = resolve(folder.path(), {transcript("R1", "microphone")});
        EXPECT_TRUE(resolution.recomputed);
        ASSERT_TRUE(resolution.problem.has_value());
        if (!item.problem.empty()) {
            EXPECT_EQ(*resolution.problem, item.problem);
        } else {
            EXPECT_TRUE(resolution.problem->starts_with("Saved chapter titles could not be read: "));
        }
        // Chapters are still computed and returned, so an unreadable file costs the saved titles
        // and not the chapters themselves.
        EXPECT_FALSE(resolution.document.chapters.empty());
        EXPECT_EQ(test::readFile(folder.path() / "chapters.json"), item.bytes);
    }
}

TEST(ChapterResolution, NothingWrittenWithoutPersistOrTranscripts) {
    test::TemporaryFolder folder;
    const ChapterArtifacts::Resolution withoutPersist = resolve(folder.path(), {transcript("R1", "microphone")}, false);
    EXPECT_TRUE(withoutPersist.recomputed);
    EXPECT_FALSE(withoutPersist.document.chapters.empty());
    EXPECT_FALSE(fs::exists(folder.path() / "chapters.json"));

    // Saving is on, but the only transcript belongs to M2 and is filtered out. The result has no
    // chapters and no problem, and no file is written for it.
    const ChapterArtifacts::Resolution empty = resolve(folder.path(), {transcript("X", "microphone", "M2")});
    EXPECT_TRUE(empty.recomputed);
    EXPECT_TRUE(empty.document.chapters.empty());
    EXPECT_EQ(empty.problem, std::nullopt);
    // Looks at the whole folder, so a temporary file left behind would be noticed too.
    EXPECT_TRUE(fs::is_empty(folder.path()));

    // A stale file stays as it was when not persisting.
    resolve(folder.path(), {transcript("R1", "microphone")});
    const std::string saved = test::readFile(folder.path() / "chapters.json");
    // R2 makes the saved file stale, so this call computes new chapters but must leave the old
    // file alone.
    resolve(folder.path(), {transcript("R2", "microphone")}, false);
    EXPECT_EQ(test::readFile(folder.path() / "chapters.json"), saved);
}

TEST(ChapterResolution, CancellationWritesNothing) {
    test::TemporaryFolder folder;
    // 1 and 2 stop at those calls. 1000 is not a call number but marks the run that stops at the
    // last check, whose number has to be counted first.
    for (int stopAt : {1, 2, 1000}) {
        SCOPED_TRACE(stopAt);
        int calls = 0;
        const auto check = [&] {
            if (++calls == stopAt) {
                throw CancellationError();
            }
        };
        if (stopAt == 1000) {
            // Counting run: the last check comes after the computation.
            ChapterArtifacts::resolve(folder.path(), meetingID, {transcript("R1", "microphone")}, 120.0, false,
                                      ChapterSegmenter(), [&] { ++calls; });
            // The counting run does not save, so the folder is still empty for the run that
            // follows. The counter is reset because both runs share it.
            const int last = calls;
            calls = 0;
            EXPECT_THROW(ChapterArtifacts::resolve(folder.path(), meetingID, {transcript("R1", "microphone")}, 120.0,
                                                   true, ChapterSegmenter(),
                                                   [&] {
                                                       // By now the chapters are complete. That no file
                                                       // exists afterwards shows that the last check comes
                                                       // before the write.
                                                       if (++calls == last) {
                                                           throw CancellationError();
                                                       }
                                                   }),
                         CancellationError);
        } else {
            EXPECT_THROW(ChapterArtifacts::resolve(folder.path(), meetingID, {transcript("R1", "microphone")}, 120.0,
                                                   true, ChapterSegmenter(), check),
                         CancellationError);
        }
        EXPECT_FALSE(fs::exists(folder.path() / "chapters.json"));
    }
}

TEST(ChapterGenerate, DoesNotFilterByMeetingAndCarriesPreviousTitles) {
    // The old chapter starts at 5 s and the new one at 0, which is close enough for the title to
    // be carried.
    const std::vector<MeetingChapter> previous = {
        MeetingChapter::make(5, 60, {}, "Old", std::string("Kept title"), "")};
    const ChapterDocument document =
        ChapterArtifacts::generate(meetingID, {transcript("X", "microphone", "M2")}, 120.0, previous,
                                   ChapterSegmenter(), never);
    // The transcript belongs to M2 and is used all the same. Filtering by meeting is done by
    // resolve(), so a direct caller of generate() has to pass the right transcripts.
    EXPECT_EQ(document.transcriptRevisions, (std::map<std::string, std::string>{{"microphone", "X"}}));
    ASSERT_FALSE(document.chapters.empty());
    EXPECT_EQ(document.chapters[0].customTitle, "Kept title");
    EXPECT_EQ(document.algorithmVersion, 1);
}

} // namespace
} // namespace mirvak
