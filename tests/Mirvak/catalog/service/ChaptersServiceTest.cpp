/*
 * Runs the catalog service's chapter calls on a real library folder and checks both the returned
 * chapters and the chapters.json they leave behind. The fixture adds one meeting with one
 * transcript revision, R1, and the tests pass that revision to the service with an entry built
 * from the folder. Later steps build on earlier ones: a snapshot saves the chapters, a rename then
 * gives one a custom title, and a rebuild, cancellation or second rename is measured against that
 * file. Expected failures are caught around both the call and its get().
 */
#include "Mirvak/catalog/service/CatalogService.h"

#include "MirvakCore/artifacts/ChapterArtifacts.h"
#include "tests/Mirvak/catalog/service/LibraryFixture.h"

#include <gtest/gtest.h>

#include <stop_token>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

class ChaptersServiceTest : public test::LibraryFixture {
protected:
    // The meeting comes first because the revision is stored in its folder. The tests rely on
    // these twenty segments yielding at least one chapter, since several go on to rename the first
    // one.
    void SetUp() override {
        folder = addMeeting("Budget review");
        std::vector<std::string> texts;
        for (int i = 0; i < 20; ++i) {
            texts.push_back("We reviewed the budget and the invoices for the quarter.");
        }
        transcript = addRevision(folder, "R1", texts);
    }
    // Reads the meeting again on each call, so the entry matches what the folder holds at that
    // moment.
    ArchiveEntry entry() const { return ArchiveEntry(folder, meetingAt(folder)); }

    // Initialised while the fixture object is constructed, before SetUp runs. That works because
    // archive() comes from the base class, which is constructed first.
    CatalogService service{archive()};
    fs::path folder;
    TranscriptDocument transcript;
};

TEST_F(ChaptersServiceTest, OnlyThisMeetingsAudioTranscripts) {
    // Of the seven inputs, T1 drops out because its source is video, T3 because it names another
    // meeting, and T7 because the meeting has no such source. The rest keep their input order, and
    // T2 and T6 both stay although they share mic/a, so the selection does not reduce a track to
    // one revision.
    Meeting meeting = meetingAt(folder);
    meeting.sources = {Source{"screen", "Screen", "video"}, Source{"mic/a", "A", "microphone"},
                       Source{"mic/b", "B", "microphone"}, Source{"app", "App", "audio"}};
    const auto make = [&](std::string id, std::string source, std::string meetingID) {
        return TranscriptDocument(std::move(id), std::move(meetingID), std::move(source), "m", "en", {});
    };
    const std::vector<TranscriptDocument> input = {
        make("T1", "screen", meeting.id()), make("T2", "mic/a", meeting.id()), make("T3", "mic/b", "ANOTHER"),
        make("T4", "mic/b", meeting.id()), make("T5", "app", meeting.id()), make("T6", "mic/a", meeting.id()),
        make("T7", "unknown", meeting.id())};
    std::vector<std::string> ids;
    for (const TranscriptDocument& selected : CatalogService::chapterTranscripts(input, meeting)) {
        ids.push_back(selected.id);
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"T2", "T4", "T5", "T6"}));
}

TEST_F(ChaptersServiceTest, SnapshotSavesAndReusesTheChapters) {
    const MeetingChapterSnapshot snapshot = service.chapterSnapshot(entry(), {transcript}).get();
    ASSERT_FALSE(snapshot.chapters.empty());
    EXPECT_EQ(snapshot.problem, std::nullopt);
    const auto saved = ChapterArtifacts::load(folder, meetingAt(folder).id());
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->chapters, snapshot.chapters);
    // The saved file records which revision of each track the chapters were computed from, keyed
    // by source.
    EXPECT_EQ(saved->transcriptRevisions, (std::map<std::string, std::string>{{"mic/main", "R1"}}));

    // An unreadable file is reported beside freshly computed chapters and
    // left as it is.
    writeFile(folder / "chapters.json", "{");
    // The damaged file does not make this call throw: the problem travels inside the snapshot.
    // renameChapter throws the same text instead, because it would have to write the file.
    const MeetingChapterSnapshot again = service.chapterSnapshot(entry(), {transcript}).get();
    ASSERT_TRUE(again.problem.has_value());
    EXPECT_TRUE(again.problem->starts_with("Saved chapter titles could not be read: "));
    EXPECT_EQ(again.chapters.size(), snapshot.chapters.size());
    EXPECT_EQ(readFile(folder / "chapters.json"), "{");
}

TEST_F(ChaptersServiceTest, Refusals) {
    struct Case {
        const char* name;
        // Run inside the loop, just before the row is checked. Nothing is cleaned up between rows,
        // so each row has to use folder names that no other row uses.
        std::function<ArchiveEntry()> setUp;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"still recording",
         [&] {
             const fs::path recording = addMeeting("Live", SessionState::recording);
             return ArchiveEntry(recording, meetingAt(recording));
         },
         "Chapters are available after the recording finishes."},
        {"another meeting in the folder",
         [&] {
             // Pairs this folder with the manifest of a different meeting, as an entry would look
             // after the folder's content was replaced.
             ArchiveEntry stale(folder, meetingAt(addMeeting("Other")));
             return stale;
         },
         "The meeting at this location changed. Reload it to see its chapters."},
        {"outside the library",
         [&] { return ArchiveEntry(base() / "elsewhere", meetingAt(folder)); },
         "Choose a meeting in the live archive to see its chapters."},
        {"through a link into the Trash",
         [&] {
             // The link sits directly in the library and looks live by its path; only resolving it
             // shows that it ends in the Trash. The parent is created first because fs::copy makes
             // just the last directory of the target.
             const fs::path trashed = root() / ".trash" / "moved";
             fs::create_directories(trashed.parent_path());
             fs::copy(folder, trashed, fs::copy_options::recursive);
             fs::create_directory_symlink(trashed, root() / "link");
             return ArchiveEntry(root() / "link", meetingAt(folder));
         },
         "Choose a meeting in the live archive to see its chapters."},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        const ArchiveEntry target = item.setUp();
        EXPECT_EQ(catalogMessage([&] { service.chapterSnapshot(target, {transcript}).get(); }), item.message);
        EXPECT_EQ(catalogMessage([&] { service.rebuildChapters(target, {transcript}).get(); }), item.message);
        // A refusal must not create the file. For the link row this looks through the link, so it
        // covers the trashed copy too.
        EXPECT_FALSE(fs::exists(target.directory / "chapters.json"));
    }
}

TEST_F(ChaptersServiceTest, RebuildDropsCustomTitles) {
    const MeetingChapterSnapshot snapshot = service.chapterSnapshot(entry(), {transcript}).get();
    // The snapshot above has saved the chapters that this rename edits. The title is written
    // directly through ChapterArtifacts, without the service.
    ChapterArtifacts::rename(snapshot.chapters[0].id, "Money talk", folder, meetingAt(folder).id());
    const std::vector<MeetingChapter> rebuilt = service.rebuildChapters(entry(), {transcript}).get();
    ASSERT_FALSE(rebuilt.empty());
    for (const MeetingChapter& chapter : rebuilt) {
        EXPECT_EQ(chapter.customTitle, std::nullopt);
    }
    // Searches the raw text for the key, so a title dropped from the returned list but still
    // stored would fail here.
    EXPECT_EQ(readFile(folder / "chapters.json").find("customTitle"), std::string::npos);
}

TEST_F(ChaptersServiceTest, CancelledRebuildLeavesTheFile) {
    service.chapterSnapshot(entry(), {transcript}).get();
    // The custom title makes the file differ from what a rebuild would write, so the comparison
    // below would notice a write.
    ChapterArtifacts::rename("chapter-0", "Money talk", folder, meetingAt(folder).id());
    const std::string before = readFile(folder / "chapters.json");
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(service.rebuildChapters(entry(), {transcript}, stop.get_token()).get(), CancellationError);
    EXPECT_EQ(readFile(folder / "chapters.json"), before);
}

// A rename goes through the same resolution as the panel's load: it saves
// the title of a chapter of these transcripts, and refuses an id that no
// longer names one (or saved titles it cannot read) without touching the
// file.
TEST_F(ChaptersServiceTest, RenameChapterOfTheResolvedChapters) {
    const std::vector<MeetingChapter> chapters = service.chapterSnapshot(entry(), {transcript}).get().chapters;
    ASSERT_FALSE(chapters.empty());
    const std::vector<MeetingChapter> renamed =
        service.renameChapter(chapters[0].id, "  Money\n\ntalk ", entry(), {transcript}).get();
    ASSERT_EQ(renamed.size(), chapters.size());
    // The ends are trimmed and the two line breaks collapse into one space, which keeps a title on
    // one line.
    EXPECT_EQ(renamed[0].customTitle, "Money talk");
    EXPECT_EQ(ChapterArtifacts::load(folder, meetingAt(folder).id())->chapters, renamed);

    const std::string before = readFile(folder / "chapters.json");
    EXPECT_EQ(catalogMessage([&] { service.renameChapter("chapter-999999", "X", entry(), {transcript}).get(); }),
              "This chapter changed after the transcript was updated. Reload the meeting and try again.");
    EXPECT_EQ(readFile(folder / "chapters.json"), before);

    writeFile(folder / "chapters.json", "{");
    const std::string problem = catalogMessage([&] {
        service.renameChapter(chapters[0].id, "X", entry(), {transcript}).get();
    });
    EXPECT_TRUE(problem.starts_with("Saved chapter titles could not be read: ")) << problem;
    EXPECT_EQ(readFile(folder / "chapters.json"), "{");
}

} // namespace
} // namespace mirvak
