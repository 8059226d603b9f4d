// A finished eight-minute meeting on two topics, budget and invoices, then
// hiring and interviews from 240 s on, in English and in Portuguese: its
// chapters come from the real analysers, keep a renamed title across a
// corrected revision, lose it on a rebuild, and end up in a notes file with
// every section, the summary among them.

#include "Mirvak/catalog/service/CatalogService.h"

#include "MirvakCore/archive/catalog/Catalog.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "MirvakCore/artifacts/ChapterArtifacts.h"
#include "MirvakCore/artifacts/MomentArtifacts.h"
#include "MirvakCore/llm/SummaryArtifacts.h"
#include "MirvakCore/llm/SummaryEvidence.h"
#include "MirvakCore/llm/SummaryPlanner.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/Text.h"
#include "tests/Mirvak/catalog/service/LibraryFixture.h"
#include "tests/support/ChapterScripts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

using Script = test::ChapterScript;
using test::englishChapterScript;
using test::portugueseChapterScript;

// True when one keyword equals a wanted word after both are folded, so differences that folding
// removes do not count. Either list being empty gives false.
bool hasAny(const std::vector<std::string>& keywords, const std::vector<std::string>& wanted) {
    for (const std::string& keyword : keywords) {
        for (const std::string& candidate : wanted) {
            if (text::folded(keyword) == text::folded(candidate)) {
                return true;
            }
        }
    }
    return false;
}

// Shared by the language test, which calls the service directly, and by the console test, which
// starts a process for each verb.
class ChapterMeetingFixture : public test::LibraryFixture {
protected:
    // Three sources, of which only the microphone ever gets a transcript. The fixed start, zone
    // and title keep text derived from the meeting the same from run to run, as the golden files
    // need.
    fs::path addFixtureMeeting() const {
        Meeting meeting("Budget and hiring", 100.0,
                        {Source{"mic/main", "Microphone", "microphone"},
                         Source{"application_audio", "", "audio"}, Source{"meeting_view", "Window", "video"}},
                        std::string("mic/main"));
        meeting.startedAt = Date::parseISO8601("2025-03-04T09:15:00Z");
        meeting.timezone = "Europe/Lisbon";
        meeting.state = SessionState::finalized;
        return archive().create(meeting);
    }

    // Saves the lines as a microphone transcript. The creation time is a parameter, so that a
    // correction can be placed after the revision it replaces, and a parent marks it as the user's
    // correction.
    TranscriptDocument revision(const fs::path& folder, const std::string& id, const std::vector<std::string>& lines,
                                double createdAt, std::optional<std::string> parent = std::nullopt) const {
        TranscriptDocument document(id, meetingAt(folder).id(), "mic/main", "model", "en",
                                    test::chapterScriptUtterances(lines));
        document.createdAt = Date{createdAt};
        if (parent) {
            document.parentVersionID = parent;
            document.revisionOrigin = TranscriptDocument::RevisionOrigin::userCorrection;
        }
        TranscriptArtifacts::save(document, folder);
        return document;
    }

    CatalogService service{archive()};
};

class ChaptersAndNotesEndToEndTest : public ChapterMeetingFixture, public ::testing::WithParamInterface<Script> {};
class ChaptersConsoleTest : public ChapterMeetingFixture {};

// The order matters: the title must first survive a correction, then be lost in a rebuild, and is
// then set again so that the exported notes contain a custom title.
TEST_P(ChaptersAndNotesEndToEndTest, ChaptersTitlesAndNotes) {
    const Script& script = GetParam();
    const fs::path folder = addFixtureMeeting();
    const ArchiveEntry entry(folder, meetingAt(folder));
    std::vector<std::string> lines = script.first;
    lines.insert(lines.end(), script.second.begin(), script.second.end());
    const TranscriptDocument machine = revision(folder, "R1", lines, 1.74e9);

    const MeetingChapterSnapshot first = service.chapterSnapshot(entry, TranscriptArtifacts::loadAll(folder)).get();
    // Fatal, because the checks below take the first and the last chapter as the two topics.
    ASSERT_GE(first.chapters.size(), 2u);
    EXPECT_EQ(first.problem, std::nullopt);
    bool nearSwitch = false;
    // Starts at the second chapter, since the first one's start is no change of topic. A boundary
    // from 150 to 330 s is close enough to the switch at 240 s.
    for (std::size_t i = 1; i < first.chapters.size(); ++i) {
        nearSwitch = nearSwitch || std::abs(first.chapters[i].start - 240) <= 90;
    }
    EXPECT_TRUE(nearSwitch);
    EXPECT_TRUE(hasAny(first.chapters.front().keywords, script.firstKeywords)) << first.chapters.front().generatedTitle;
    EXPECT_TRUE(hasAny(first.chapters.back().keywords, script.secondKeywords)) << first.chapters.back().generatedTitle;

    // Renamed, then a corrected revision: the chapters are computed again
    // and keep the title.
    ChapterArtifacts::rename(first.chapters.front().id, "Money matters", folder, entry.meeting.id());
    // Changes only the local list. R1 is already saved and keeps the old line.
    lines[2] = script.correctedLine;
    const TranscriptDocument corrected = revision(folder, "R2", lines, 1.74e9 + 60, machine.id);
    const MeetingChapterSnapshot second = service.chapterSnapshot(entry, TranscriptArtifacts::loadAll(folder)).get();
    EXPECT_EQ(second.chapters.front().customTitle, "Money matters");
    // The saved chapters name the revision they were computed from. R2 here shows that they were
    // computed again and not just reused.
    EXPECT_EQ(ChapterArtifacts::load(folder, entry.meeting.id())->transcriptRevisions,
              (std::map<std::string, std::string>{{"mic/main", "R2"}}));

    // A rebuild drops it.
    for (const MeetingChapter& chapter : service.rebuildChapters(entry, TranscriptArtifacts::loadAll(folder)).get()) {
        EXPECT_EQ(chapter.customTitle, std::nullopt);
    }
    // The id from the first snapshot still names the opening chapter after the refresh and the
    // rebuild.
    ChapterArtifacts::rename(first.chapters.front().id, "Money matters", folder, entry.meeting.id());

    // Everything else the notes can hold.
    MomentArtifacts::save({MomentMarker{"m1", 75, "Late invoices", "Ask the vendor.\nTwice."}}, folder,
                          entry.meeting.id());
    service.applyActionItemChange(ActionItemChange::add("Send the paid invoices", 60, "mic/main"), entry).get();
    {
        // A connection of the test's own, closed by the braces before the summary is saved and the
        // notes are read.
        Catalog catalog(base() / "catalog.sqlite");
        SummaryPlanner::enqueue({corrected}, folder, "model", "model-fp", catalog);
    }
    // Built from the script's prepared answer, so no language model runs. The evidence and the
    // fingerprint both come from the corrected revision, which is why the snapshot must not report
    // a summary of earlier transcripts.
    SummaryDocument summary =
        SummaryDocument::generate("S1", script.summaryAnswer, SummaryEvidence::transcripts({corrected}),
                                  entry.meeting.id(), "model", "model-fp",
                                  SummaryPlanner::fingerprint({corrected}, "summary/4"));
    // Fixed, so that nothing in the summary depends on when the test runs.
    summary.createdAt = Date::parseISO8601("2025-03-04T10:00:00Z");
    SummaryArtifacts::save(summary, folder);

    const MeetingNotesExportSnapshot snapshot = service.notesExportSnapshot(entry).get();
    ASSERT_TRUE(snapshot.hasSummary()) << snapshot.summaryProblem.value_or("");
    EXPECT_FALSE(snapshot.summaryUsesEarlierTranscripts());
    const fs::path destination = base() / (std::string(script.name) + ".md");
    service.exportNotes(snapshot, {true, true, true, true}, destination).get();

    const std::string golden = std::string(MIRVAK_SOURCE_DIR) + "/tests/Mirvak/catalog/service/golden/notes-" +
                               script.name + ".md";
    // With this variable set, to whatever value, the golden file is replaced by this run's output
    // and the comparison below cannot fail. Read the changed file before keeping it.
    if (std::getenv("MIRVAK_UPDATE_GOLDEN")) {
        writeFile(golden, readFile(destination));
    }
    EXPECT_EQ(readFile(destination), readFile(golden));
}

// The console verbs, as a real process: chapters, a rename, a rebuild and
// the notes export.
TEST_F(ChaptersConsoleTest, ConsoleVerbs) {
    // The chapters are renamed, exported and rebuilt in that order: the first export must show the
    // custom title, and the rebuild then removes it.
    const fs::path folder = addFixtureMeeting();
    std::vector<std::string> lines = test::chapterScriptLines(englishChapterScript);
    revision(folder, "R1", lines, 1.74e9);
    const auto console = [&](std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), {"--library", root().string()});
        ChildProcess::Options options;
        options.executable = fs::path(MIRVAK_BINARY_DIR) / "tests" / "artifacts-console";
        options.arguments = std::move(arguments);
        return ChildProcess::run(options);
    };

    const auto listed = console({"chapters", folder.string()});
    ASSERT_TRUE(listed.status.succeeded()) << listed.standardError;
    // The JSON is read from standard output alone. Errors go to the other stream and are shown
    // only when a step fails.
    const nlohmann::json chapters = json::parse(listed.standardOutput)["chapters"];
    ASSERT_GE(chapters.size(), 2u);
    const std::string id = chapters[0]["id"];

    const auto renamed = console({"rename-chapter", folder.string(), id, "Money\nmatters"});
    ASSERT_TRUE(renamed.status.succeeded()) << renamed.standardError;
    // The title was passed with a line break, which is stored as a space, so it fits on one line
    // of the notes.
    EXPECT_EQ(json::parse(renamed.standardOutput)["chapters"][0]["customTitle"], "Money matters");
    // An id that matches no chapter gets the same message as one that went stale after a
    // transcript update.
    const auto missing = console({"rename-chapter", folder.string(), "chapter-7", "X"});
    EXPECT_EQ(missing.status.code, 1);
    EXPECT_EQ(missing.standardError,
              "This chapter changed after the transcript was updated. Reload the meeting and try again.\n");

    // Without a destination the notes go to standard output, and the option selects the
    // transcripts section.
    const auto printed = console({"notes-export", folder.string(), "--transcripts"});
    ASSERT_TRUE(printed.status.succeeded()) << printed.standardError;
    EXPECT_NE(printed.standardOutput.find("- 0:00 \u2014 Money matters\n"), std::string::npos);
    EXPECT_NE(printed.standardOutput.find("## Transcripts"), std::string::npos);

    const auto rebuilt = console({"chapters", folder.string(), "--rebuild"});
    ASSERT_TRUE(rebuilt.status.succeeded()) << rebuilt.standardError;
    EXPECT_FALSE(json::parse(rebuilt.standardOutput)["chapters"][0].contains("customTitle"));

    const fs::path destination = base() / "notes.md";
    // With a destination and no section options the file still holds the transcripts.
    const auto saved = console({"notes-export", folder.string(), destination.string()});
    ASSERT_TRUE(saved.status.succeeded()) << saved.standardError;
    EXPECT_NE(readFile(destination).find("## Transcripts"), std::string::npos);
    // The export must not write into the meeting's own folder, and the refused attempt leaves no
    // file there.
    const auto refused = console({"notes-export", folder.string(), (folder / "inside.md").string()});
    EXPECT_EQ(refused.status.code, 1);
    EXPECT_FALSE(fs::exists(folder / "inside.md"));
}

// Each script's name becomes part of the test's name, where GoogleTest accepts only letters,
// digits and underscores. It also picks the golden file, so renaming a script means renaming that
// file.
INSTANTIATE_TEST_SUITE_P(Languages, ChaptersAndNotesEndToEndTest, ::testing::Values(englishChapterScript, portugueseChapterScript),
                         [](const ::testing::TestParamInfo<Script>& info) { return std::string(info.param.name); });

} // namespace
} // namespace mirvak
