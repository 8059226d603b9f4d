/*
 * Checks what CatalogService gathers from a meeting folder for export, and the documents it makes
 * from it. Notes, transcripts, summary and action items are read into one snapshot, where a
 * section that cannot be read leaves a problem text instead of failing the whole request. The
 * automation calls work from a meeting id and turn missing content into an error. Writing the
 * notes takes a snapshot made earlier, so the service must look at the meeting again before the
 * file appears; HookedService lets a test change the library in that gap.
 */
#include "Mirvak/catalog/service/CatalogService.h"

#include "MirvakCore/archive/catalog/Catalog.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "MirvakCore/artifacts/ChapterArtifacts.h"
#include "MirvakCore/artifacts/MomentArtifacts.h"
#include "MirvakCore/llm/SummaryArtifacts.h"
#include "MirvakCore/llm/SummaryEvidence.h"
#include "MirvakCore/llm/SummaryPlanner.h"
#include "tests/Mirvak/catalog/service/LibraryFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

// A service whose notes export runs `between` after its first checks and
// before it writes.
class HookedService : public CatalogService {
public:
    using CatalogService::CatalogService;
    // The hook stays set for later exports, so it has to be installed after the exports that
    // should run undisturbed.
    void setBetween(std::function<void()> between) { beforeNotesExportWrite_ = std::move(between); }
};

class NotesExportServiceTest : public test::LibraryFixture {
protected:
    // Tests that loop over a table replace this folder for each row, which is why the helpers use
    // the member and do not keep a copy.
    void SetUp() override { folder = addMeeting("Weekly sync"); }
    ArchiveEntry entry() const { return ArchiveEntry(folder, meetingAt(folder)); }

    // Saves one transcript revision for a track. Each pair is a start in seconds and a text: {5,
    // "b"} in second place becomes utterance u2, running from 5 to 9. The creation time is a
    // parameter so that the age of revisions does not depend on the clock.
    TranscriptDocument save(const std::string& id, const std::string& source,
                            const std::vector<std::pair<double, std::string>>& said,
                            std::optional<TranscriptDocument> parent = std::nullopt, double createdAt = 1.7e9) const {
        std::vector<TranscriptUtterance> utterances;
        for (std::size_t i = 0; i < said.size(); ++i) {
            utterances.push_back({"u" + std::to_string(i + 1), said[i].first, said[i].first + 4, said[i].second,
                                  std::nullopt, std::nullopt});
        }
        TranscriptDocument document(id, meetingAt(folder).id(), source, "model", "en", utterances);
        document.createdAt = Date{createdAt};
        // A revision with a parent is recorded as a user's correction of it; both fields are set
        // together.
        if (parent) {
            document.parentVersionID = parent->id;
            document.revisionOrigin = TranscriptDocument::RevisionOrigin::userCorrection;
        }
        TranscriptArtifacts::save(document, folder);
        return document;
    }

    // A summary made the way the summary job makes it: the input snapshot
    // queued, then the document generated from an answer over its evidence.
    SummaryDocument addSummary(const std::vector<TranscriptDocument>& inputs, const std::string& answer,
                               const std::string& id = "S1") const {
        Catalog catalog(base() / "catalog.sqlite");
        // Queueing leaves the input snapshot in the meeting's folder, which validation later needs
        // as proof of what the summary was made from. Without this call the saved summary would
        // have nothing to be checked against.
        SummaryPlanner::enqueue(inputs, folder, "model", "model-fp", catalog);
        SummaryDocument summary = SummaryDocument::generate(id, answer, SummaryEvidence::transcripts(inputs),
                                                            meetingAt(folder).id(), "model", "model-fp",
                                                            SummaryPlanner::fingerprint(inputs, "summary/4"));
        // A fixed date keeps the document the same from run to run.
        summary.createdAt = Date::parseISO8601("2025-03-04T10:00:00Z");
        SummaryArtifacts::save(summary, folder);
        return summary;
    }

    HookedService service{archive()};
    fs::path folder;
};

// Missing files are the normal state of a new meeting, so they give empty sections and no problem
// text.
TEST_F(NotesExportServiceTest, EmptyMeetingHasNoProblems) {
    const MeetingNotesExportSnapshot snapshot = service.notesExportSnapshot(entry()).get();
    EXPECT_EQ(snapshot.meeting.id(), meetingAt(folder).id());
    EXPECT_EQ(snapshot.sourceDirectory, folder);
    EXPECT_TRUE(snapshot.notes.empty());
    EXPECT_TRUE(snapshot.transcripts.empty());
    EXPECT_FALSE(snapshot.summary);
    EXPECT_TRUE(snapshot.chapters.empty());
    for (const auto* problem : {&snapshot.notesProblem, &snapshot.transcriptsProblem, &snapshot.summaryProblem,
                                &snapshot.actionItemsProblem}) {
        EXPECT_EQ(*problem, std::nullopt);
    }
}

TEST_F(NotesExportServiceTest, SectionProblems) {
    struct Case {
        const char* name;
        // The functions capture by reference and read the folder member when they run, so they
        // damage the meeting made for their own row.
        std::function<void()> damage;
        std::string transcriptsProblem; // empty: none expected; "*" any
        std::string actionItemsProblem;
        std::string notesProblem;
    };
    const std::vector<Case> cases = {
        {"transcripts folder is a link",
         [&] {
             fs::create_directories(base() / "elsewhere");
             fs::create_directory_symlink(base() / "elsewhere", folder / "transcripts");
         },
         "Transcripts could not be read: Saved revisions must be folders inside the meeting.", "", ""},
        {"a revision without its file",
         [&] { fs::create_directories(folder / "transcripts" / "R9"); }, "*", "", ""},
        {"a revision file that is a link",
         [&] {
             fs::create_directories(folder / "transcripts" / "R9");
             writeFile(base() / "t.json", "{}");
             fs::create_symlink(base() / "t.json", folder / "transcripts" / "R9" / "transcript.json");
         },
         "Transcripts could not be read: A saved revision has an invalid file or symbolic link.", "", ""},
        {"a transcript of another meeting",
         [&] {
             // The document is well formed and saved in the usual way; its meeting id alone is
             // wrong.
             TranscriptDocument foreign("R7", "OTHER", "mic/main", "m", "en", {});
             TranscriptArtifacts::save(foreign, folder);
         },
         "Transcripts could not be read: A transcript belongs to another meeting.", "", ""},
        {"unreadable action items", [&] { writeFile(folder / "action-items.json", "{"); }, "", "*", ""},
        {"unreadable moments", [&] { writeFile(folder / "moments.json", "[]"); }, "", "", "*"},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        // Each row starts from a new meeting with one saved note. That way earlier damage cannot
        // leak in, and the note can show whether other sections survive.
        fs::remove_all(folder);
        folder = addMeeting("Weekly sync");
        MomentArtifacts::save({MomentMarker{"m1", 5, "Budget", ""}}, folder, meetingAt(folder).id());
        item.damage();
        const MeetingNotesExportSnapshot snapshot = service.notesExportSnapshot(entry()).get();
        // ASSERT_TRUE leaves this function but not the test, so a missing problem is never
        // dereferenced and the remaining checks still run.
        const auto expect = [](const std::optional<std::string>& problem, const std::string& expected,
                               const char* prefix) {
            if (expected.empty()) {
                EXPECT_EQ(problem, std::nullopt);
            } else if (expected == "*") {
                ASSERT_TRUE(problem.has_value());
                EXPECT_TRUE(problem->starts_with(prefix)) << *problem;
            } else {
                EXPECT_EQ(problem, expected);
            }
        };
        expect(snapshot.transcriptsProblem, item.transcriptsProblem, "Transcripts could not be read: ");
        expect(snapshot.actionItemsProblem, item.actionItemsProblem, "Action items could not be read: ");
        expect(snapshot.notesProblem, item.notesProblem, "Saved notes could not be read: ");
        // The note is lost when moments.json itself is damaged and in no other row, so a linked
        // transcripts folder still leaves "Budget" in the snapshot.
        EXPECT_EQ(snapshot.notes.empty(), !item.notesProblem.empty());
        EXPECT_TRUE(snapshot.transcripts.empty());
    }
}

TEST_F(NotesExportServiceTest, OneRevisionPerTrackInManifestOrder) {
    const TranscriptDocument machine = save("R1", "mic/main", {{0, "Hello from the microphone."}}, {}, 1.7e9);
    // A correction of R1 on the same track, made ten seconds later. It stands for the track, and
    // R1 is left out.
    save("R2", "mic/main", {{0, "Hello, corrected."}}, machine, 1.7e9 + 10);
    save("R3", "application_audio", {{1, "Hello from the application."}}, {}, 1.7e9 + 20);
    // A source the manifest does not list is still exported, after the listed tracks.
    save("R4", "unlisted", {{2, "Hello from nowhere."}}, {}, 1.7e9 + 30);
    // An unfinished staging folder has no transcript file either, but its leading dot keeps it
    // from being reported like R9 in the test above.
    fs::create_directories(folder / "transcripts" / ".staging-123");
    const MeetingNotesExportSnapshot snapshot = service.notesExportSnapshot(entry()).get();
    EXPECT_EQ(snapshot.transcriptsProblem, std::nullopt);
    std::vector<std::string> ids;
    for (const TranscriptDocument& transcript : snapshot.transcripts) {
        ids.push_back(transcript.id);
    }
    // The application track comes before the microphone although it was saved later, because the
    // manifest sets the order and not the time of saving.
    EXPECT_EQ(ids, (std::vector<std::string>{"R3", "R2", "R4"}));
    EXPECT_FALSE(snapshot.chapters.empty());
    EXPECT_FALSE(fs::exists(folder / "chapters.json")); // computed, never saved

    // The plain text follows the same track order, with a blank line between tracks.
    EXPECT_EQ(service.transcriptText(meetingAt(folder).id()).get(),
              "Hello from the application.\n\nHello, corrected.\n\nHello from nowhere.");
    // Three tracks remain after the choice of revisions, and this format takes one.
    EXPECT_EQ(catalogMessage([&] {
                  service.exportDocument(meetingAt(folder).id(), MeetingAutomationExportFormat::transcript).get();
              }),
              "WebVTT export requires one transcript track. Use meeting notes for multiple tracks.");
    const ExportedDocument notes =
        service.exportDocument(meetingAt(folder).id(), MeetingAutomationExportFormat::notes).get();
    // Only the end of the file name is compared; what precedes the title is left open.
    EXPECT_TRUE(notes.fileName.ends_with(" Weekly sync.md"));
    EXPECT_NE(notes.data.find("### Application audio"), std::string::npos);
    EXPECT_EQ(catalogMessage([&] { service.summaryText(meetingAt(folder).id()).get(); }),
              "This meeting has no summary yet. Request summarization and try again after processing finishes.");
}

TEST_F(NotesExportServiceTest, AutomationDocumentsOfOneTrack) {
    // This has to come before the first save, while the meeting has no transcript.
    EXPECT_EQ(catalogMessage([&] { service.transcriptText(meetingAt(folder).id()).get(); }),
              "This meeting has no transcript yet. Request transcription and try again after processing finishes.");
    save("R1", "mic/main", {{0, "a"}, {5, "b"}});
    const ExportedDocument vtt =
        service.exportDocument(meetingAt(folder).id(), MeetingAutomationExportFormat::transcript).get();
    EXPECT_EQ(vtt.fileName, "transcript.vtt");
    EXPECT_TRUE(vtt.data.starts_with("WEBVTT\n\n"));
    // A notes problem blocks the notes document only when its file exists.
    writeFile(folder / "moments.json", "[]");
    EXPECT_TRUE(catalogMessage([&] {
                    service.exportDocument(meetingAt(folder).id(), MeetingAutomationExportFormat::notes).get();
                }).starts_with("Saved notes could not be read: "));
    EXPECT_EQ(catalogMessage([&] { service.transcriptText("NOT-THERE").get(); }),
              "This meeting is no longer in the live archive.");
}

// A meeting that lacks what a format needs is told what it lacks: no track
// is not "too many tracks", and the automation's notes, which choose every
// section with content, never ask for a section to be chosen.
TEST_F(NotesExportServiceTest, AutomationDocumentsOfAMeetingWithoutContent) {
    const std::string noTranscript =
        "This meeting has no transcript yet. Request transcription and try again after processing finishes.";
    const std::string nothing =
        "This meeting has nothing to export yet: no saved notes, summary, transcript or action items. Request "
        "transcription and try again after processing finishes.";
    // name, what the meeting holds, format, refusal (empty: exported)
    const struct {
        const char* name;
        std::function<void()> arrange;
        MeetingAutomationExportFormat format;
        std::string message;
    } cases[] = {
        {"nothing, as WebVTT", [] {}, MeetingAutomationExportFormat::transcript, noTranscript},
        {"nothing, as notes", [] {}, MeetingAutomationExportFormat::notes, nothing},
        {"a saved note only, as WebVTT",
         [&] { MomentArtifacts::save({MomentMarker{"m1", 5, "Budget", ""}}, folder, meetingAt(folder).id()); },
         MeetingAutomationExportFormat::transcript, noTranscript},
        {"a saved note only, as notes",
         [&] { MomentArtifacts::save({MomentMarker{"m1", 5, "Budget", ""}}, folder, meetingAt(folder).id()); },
         MeetingAutomationExportFormat::notes, ""},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        fs::remove_all(folder);
        folder = addMeeting("Weekly sync");
        item.arrange();
        // The id is read after the meeting has been made anew, because the one from the previous
        // row belongs to a deleted folder.
        const std::string id = meetingAt(folder).id();
        if (item.message.empty()) {
            const ExportedDocument notes = service.exportDocument(id, item.format).get();
            EXPECT_NE(notes.data.find("Budget"), std::string::npos) << notes.data;
        } else {
            EXPECT_EQ(catalogMessage([&] { service.exportDocument(id, item.format).get(); }), item.message);
        }
    }
}

TEST_F(NotesExportServiceTest, SummariesAreValidatedAgainstTheirInputs) {
    const TranscriptDocument transcript =
        save("R1", "mic/main", {{0, "The budget meeting starts tomorrow."}, {5, "Travel plans changed."}});
    // The quote is a literal part of the first utterance, so the answer's evidence can be found in
    // the transcript.
    const std::string answer = R"({"title": "Budget", "overview": {"text": "The budget meeting starts tomorrow.",
        "evidence": [{"id": "e0", "quote": "budget meeting starts tomorrow"}], "owner": null, "deadline": null},
        "topics": [], "decisions": [], "actions": [], "questions": []})";
    const SummaryDocument summary = addSummary({transcript}, answer);
    EXPECT_EQ(service.validatedSummaries(folder).get(), std::vector<SummaryDocument>{summary});
    const MeetingNotesExportSnapshot snapshot = service.notesExportSnapshot(entry()).get();
    EXPECT_EQ(snapshot.summary, summary);
    // The snapshot carries the transcripts the summary was made from along with the summary
    // itself.
    EXPECT_EQ(snapshot.summaryInputs, std::vector<TranscriptDocument>{transcript});
    EXPECT_EQ(service.summaryText(meetingAt(folder).id()).get(), SummaryArtifacts::markdown(summary));

    // The input snapshot of the job no longer proves the summary's inputs.
    for (const auto& file : fs::directory_iterator(SummaryPlanner::inputsDirectory(folder))) {
        writeFile(file.path(), "[]");
    }
    // Asked for directly, summaries that fail validation throw. The snapshot below turns the same
    // failure into a problem text and drops the summary with its inputs.
    EXPECT_THROW(service.validatedSummaries(folder).get(), Error);
    const MeetingNotesExportSnapshot damaged = service.notesExportSnapshot(entry()).get();
    EXPECT_FALSE(damaged.summary);
    EXPECT_TRUE(damaged.summaryInputs.empty());
    ASSERT_TRUE(damaged.summaryProblem.has_value());
    EXPECT_TRUE(damaged.summaryProblem->starts_with("The summary could not be read: ")) << *damaged.summaryProblem;
    // The automation call reports the snapshot's problem word for word, not the message for a
    // meeting that has no summary.
    EXPECT_EQ(catalogMessage([&] { service.summaryText(meetingAt(folder).id()).get(); }), *damaged.summaryProblem);
}

TEST_F(NotesExportServiceTest, SaveChecksAgainBeforeTheMove) {
    MomentArtifacts::save({MomentMarker{"m1", 5, "Budget", "Numbers"}}, folder, meetingAt(folder).id());
    const MeetingNotesExportSnapshot snapshot = service.notesExportSnapshot(entry()).get();
    // The first flag selects the saved notes and the other sections are left out.
    const MeetingNotesExportSelection notesOnly{true, false, false, false};
    const fs::path destination = base() / "out" / "notes.md";
    // The destination's folder is made beforehand and lies beside the library, not in it.
    fs::create_directories(destination.parent_path());

    service.exportNotes(snapshot, notesOnly, destination).get();
    // The marker at 5 seconds is printed as 0:05, followed by its title.
    EXPECT_NE(readFile(destination).find("### 0:05 \u2014 Budget"), std::string::npos);

    // Inside the library, and a snapshot without its folder.
    EXPECT_EQ(catalogMessage([&] { service.exportNotes(snapshot, notesOnly, folder / "x.md").get(); }),
              "Choose an export location outside Mirvak\u2019s archive so saved recordings and notes stay unchanged.");
    MeetingNotesExportSnapshot detached = snapshot;
    // Without a source folder there is nothing to check the meeting against, so the export stops
    // before writing.
    detached.sourceDirectory.reset();
    EXPECT_EQ(catalogMessage([&] { service.exportNotes(detached, notesOnly, destination).get(); }),
              "Reload the meeting before exporting it.");

    // Moved to the Trash between the first checks and the write: no file.
    const fs::path second = base() / "out" / "second.md";
    // The move happens after the first checks have passed, so the second look just before the
    // write is what has to notice it.
    service.setBetween([&] {
        fs::create_directories(root() / ".trash");
        fs::rename(folder, root() / ".trash" / "moved");
    });
    // The folder is gone from where the snapshot found it, so reading its
    // manifest fails.
    EXPECT_THROW(service.exportNotes(snapshot, notesOnly, second).get(), Error);
    EXPECT_FALSE(fs::exists(second));
    // A failed export must also clear away its temporary file, whose name starts with this prefix
    // in the destination's folder.
    for (const auto& item : fs::directory_iterator(base() / "out")) {
        EXPECT_FALSE(item.path().filename().string().starts_with(".mirvak-export-")) << item.path();
    }
}

} // namespace
} // namespace mirvak
