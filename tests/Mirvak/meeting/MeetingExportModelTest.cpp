// The meeting export model over a real library and catalog service: the
// default choice and when an export may start, the note check, one
// operation at a time, refusals, and a write that finished while its caller
// gave up.
#include "Mirvak/meeting/MeetingExportModel.h"
#include "MirvakCore/artifacts/MeetingNotesExport.h"
#include "tests/Mirvak/meeting/MeetingExportFixture.h"
#include "tests/support/FileContents.h"

#include <gtest/gtest.h>

namespace mirvak::test {
namespace {

namespace fs = std::filesystem;

// Each test starts with the full meeting. The base SetUp() has to run first, because fill() writes
// into the folder that it provides.
class MeetingExportModelTest : public MeetingExportFixture {
protected:
    void SetUp() override {
        MeetingExportFixture::SetUp();
        fill();
    }

    // Runs a preparation to its end.
    static void prepared(MeetingExportModel& model) {
        // The callback writes to this local, so the helper waits for it before returning. A failed
        // ASSERT leaves only this helper and not the test that called it.
        bool ended = false;
        ASSERT_TRUE(model.prepare({}, [&] { ended = true; }));
        ASSERT_TRUE(processEventsUntil([&] { return ended; }));
    }
    // Waits for the end of the export, not for its success. A refused export also calls back, so
    // callers look at problem() and savedURL() to learn how it went.
    static void exported(MeetingExportModel& model, const fs::path& destination) {
        bool ended = false;
        ASSERT_TRUE(model.exportTo(destination, {}, [&] { ended = true; }));
        ASSERT_TRUE(processEventsUntil([&] { return ended; }));
        EXPECT_FALSE(model.isExporting());
    }
};

// Names the order of the four flags in one place. For example, choice(true, true, false, true) is
// everything but the transcripts.
MeetingNotesExportSelection choice(bool notes, bool summary, bool transcripts, bool actionItems) {
    return {notes, summary, transcripts, actionItems};
}

TEST_F(MeetingExportModelTest, DefaultChoiceAndWhetherAnExportMayStart) {
    // Columns: what the library holds, the default choice, whether that
    // choice may be exported.
    struct Case {
        const char* name;
        std::function<void()> change;
        MeetingNotesExportSelection defaults;
        bool canExport;
    };
    // Each change runs after fill() and takes something away. The dismissed item a3 alone does not
    // make action items available, so that row turns the last flag off. The unreadable summary
    // stays on disk but loses its stored inputs, which turns off the second flag and leaves the
    // export possible.
    const std::vector<Case> cases = {
        {"everything: transcripts are never on by default", [] {}, choice(true, true, false, true), true},
        {"summary and action items but no notes", [&] { store({}); }, choice(false, true, false, true), true},
        {"only dismissed action items",
         [&] { saveActionItems({item("a3", "Old idea", false, true)}); }, choice(true, true, false, false), true},
        {"an unreadable summary", [&] { fs::remove_all(SummaryPlanner::inputsDirectory(folder)); },
         choice(true, false, false, true), true},
        {"no section at all",
         [&] {
             store({});
             saveActionItems({});
             fs::remove_all(folder / "summaries");
             fs::remove_all(folder / "transcripts");
         },
         choice(false, false, false, false), false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // Each row starts from a meeting of its own.
        fs::remove_all(folder);
        // Calls the base version, because this class's own SetUp() would fill the meeting as well.
        // The row's change has to come after fill(), or its effect would be overwritten.
        MeetingExportFixture::SetUp();
        fill();
        row.change();
        // Made after the change, so its first read sees the altered meeting. Without a composer
        // there is no note state to check.
        MeetingExportModel model(entry(), service, nullptr);
        prepared(model);
        ASSERT_TRUE(model.snapshot().has_value());
        EXPECT_EQ(model.problem(), std::nullopt);
        EXPECT_EQ(model.selection(), row.defaults);
        EXPECT_EQ(model.canExport(), row.canExport);
    }
}

TEST_F(MeetingExportModelTest, ChoosingASectionThatIsNotAvailableRefusesTheExport) {
    // With every item dismissed and the transcripts gone, notes and summary are the sections left
    // to choose.
    saveActionItems({item("a3", "Old idea", false, true)});
    fs::remove_all(folder / "transcripts");
    MeetingExportModel model(entry(), service, nullptr);
    prepared(model);
    ASSERT_TRUE(model.canExport());
    // The first choice pairs available notes with missing transcripts: one unavailable section is
    // enough to refuse the whole export. The second asks for nothing but action items, of which
    // only a dismissed one exists.
    for (const auto& chosen : {choice(true, false, true, false), choice(false, false, false, true)}) {
        model.setSelection(chosen);
        EXPECT_FALSE(model.canExport());
    }
    model.setSelection(choice(true, false, false, false));
    EXPECT_TRUE(model.canExport());
}

TEST_F(MeetingExportModelTest, AnUnsavedNoteBlocksOnlyTheNotes) {
    ScriptedComposer composer(entry());
    // Unsaved changes with no save running: there is nothing to wait for, so the preparation
    // decides at once against the notes.
    composer.unsaved = true;
    MeetingExportModel model(entry(), service, &composer);
    prepared(model);
    EXPECT_EQ(model.noteSaveProblem(), MeetingExportModel::noteSaveText);
    EXPECT_EQ(model.selection(), choice(false, true, false, true));
    EXPECT_TRUE(model.canExport());

    model.setSelection(choice(true, true, false, true));
    EXPECT_FALSE(model.canExport());
    // The sheet would not offer it; the model refuses it all the same.
    const fs::path destination = outside("notes.md");
    // exported() expects exportTo() to return true even though canExport() is false. The operation
    // starts, and the refusal arrives as a problem when it ends.
    exported(model, destination);
    EXPECT_EQ(model.problem(), "Meeting export could not be saved: A note has unsaved changes. Close export and save "
                               "or resolve the draft before including notes. You can export other sections without "
                               "it.");
    EXPECT_FALSE(fs::exists(destination));
    EXPECT_EQ(model.savedURL(), std::nullopt);

    // The other sections export normally.
    model.setSelection(choice(false, true, false, true));
    // The same model is used again, so this also shows that a successful export clears the earlier
    // problem.
    exported(model, destination);
    EXPECT_EQ(model.problem(), std::nullopt);
    EXPECT_EQ(model.savedURL(), destination);
}

TEST_F(MeetingExportModelTest, ARunningNoteSaveIsWaitedForBeforeDeciding) {
    ScriptedComposer composer(entry());
    composer.saving = true;
    MeetingExportModel model(entry(), gatedLoaders(), &composer);
    bool ended = false;
    ASSERT_TRUE(model.prepare({}, [&] { ended = true; }));
    // Gives a read the chance to start too early. The count of zero then shows that the model is
    // still waiting for the note.
    QCoreApplication::processEvents();
    EXPECT_TRUE(model.isPreparing());
    EXPECT_EQ(reads, 0);

    // The save ends well: nothing blocks the notes.
    composer.settle();
    ASSERT_TRUE(processEventsUntil([&] { return ended; }));
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(model.noteSaveProblem(), std::nullopt);
    EXPECT_TRUE(model.selection().includeNotes);

    // A save that ends in a failure blocks them.
    composer.saving = true;
    // Set while the save still counts as running, so the failure is in place when settle() lets
    // the model look.
    composer.failure = "Note could not be saved: disk full Your draft is still here.";
    // Still true from the first preparation. Without the reset, the wait below would end
    // immediately and the checks would see old state.
    ended = false;
    ASSERT_TRUE(model.prepare({}, [&] { ended = true; }));
    composer.settle();
    ASSERT_TRUE(processEventsUntil([&] { return ended; }));
    EXPECT_EQ(model.noteSaveProblem(), MeetingExportModel::noteSaveText);
    EXPECT_FALSE(model.selection().includeNotes);
}

TEST_F(MeetingExportModelTest, OneOperationAtATimeAndRefreshResetsTheChoice) {
    MeetingExportModel model(entry(), gatedLoaders(), nullptr);
    prepared(model);
    // Differs from the default in all four flags, so a reset of the choice cannot go unnoticed.
    model.setSelection(choice(false, false, true, false));

    // An export waits at its fresh read: a preparation changes nothing.
    readGate.closed = true;
    bool exportEnded = false;
    ASSERT_TRUE(model.exportTo(outside("sync.md"), {}, [&] { exportEnded = true; }));
    ASSERT_TRUE(processEventsUntil([&] { return readGate.held() == 1; }));
    // A refused call returns false straight away and leaves no trace: the model is not preparing,
    // and the gate still holds the export's read alone.
    EXPECT_FALSE(model.prepare());
    EXPECT_FALSE(model.exportTo(outside("other.md")));
    EXPECT_FALSE(model.isPreparing());
    EXPECT_EQ(readGate.held(), 1u);
    readGate.closed = false;
    readGate.release();
    ASSERT_TRUE(processEventsUntil([&] { return exportEnded; }));
    EXPECT_EQ(model.savedURL(), outside("sync.md"));
    // The fresh read did not reset the choice.
    EXPECT_EQ(model.selection(), choice(false, false, true, false));

    // A preparation waits at its read: an export changes nothing, and the
    // success line stays until an export starts.
    readGate.closed = true;
    bool prepareEnded = false;
    ASSERT_TRUE(model.prepare({}, [&] { prepareEnded = true; }));
    ASSERT_TRUE(processEventsUntil([&] { return readGate.held() == 1; }));
    EXPECT_FALSE(model.exportTo(outside("other.md")));
    // The refused export must not touch the result of the previous one. Only an export that really
    // starts clears it, as the last part of this test shows.
    EXPECT_EQ(model.savedURL(), outside("sync.md"));
    readGate.closed = false;
    readGate.release();
    ASSERT_TRUE(processEventsUntil([&] { return prepareEnded; }));
    EXPECT_FALSE(fs::exists(outside("other.md")));
    // The preparation has put the default back in place of the transcripts chosen at the top,
    // unlike the export's own read, which kept them.
    EXPECT_EQ(model.selection(), choice(true, true, false, true));

    // An export clears the success line first.
    writeGate.closed = true;
    ASSERT_TRUE(model.exportTo(outside("again.md")));
    // Checked before any events run, so the old result has to be cleared inside exportTo() and not
    // when the write ends.
    EXPECT_EQ(model.savedURL(), std::nullopt);
    EXPECT_TRUE(model.isExporting());
    ASSERT_TRUE(processEventsUntil([&] { return writeGate.held() == 1; }));
    writeGate.closed = false;
    writeGate.release();
    ASSERT_TRUE(processEventsUntil([&] { return !model.isExporting(); }));
    EXPECT_EQ(model.savedURL(), outside("again.md"));
}

TEST_F(MeetingExportModelTest, AMeetingStillRecordingCannotBePrepared) {
    // Changes the stored state of the meeting before the model is created, so the refusal comes
    // from what the service reads.
    Meeting recording = Archive::read(folder);
    recording.state = SessionState::recording;
    Archive::save(recording, folder);
    MeetingExportModel model(entry(), service, nullptr);
    // The preparation is accepted and runs to its end; the refusal shows in problem(). No snapshot
    // is left, and so nothing can be exported.
    prepared(model);
    EXPECT_EQ(model.problem(), "Meeting export could not be prepared: Finish recording before exporting this meeting.");
    EXPECT_EQ(model.snapshot(), std::nullopt);
    EXPECT_FALSE(model.canExport());
    EXPECT_FALSE(model.isPreparing());
}

TEST_F(MeetingExportModelTest, ASummaryRemovedAfterPreparingIsRefusedAndTheFreshContentShows) {
    MeetingExportModel model(entry(), service, nullptr);
    prepared(model);
    ASSERT_TRUE(model.selection().includeSummary);
    // Removed after the model has taken its snapshot and with the summary still chosen. The
    // removal is noticed because the export reads the meeting again before writing.
    fs::remove_all(folder / "summaries");
    const fs::path destination = outside("sync.md");
    exported(model, destination);
    EXPECT_EQ(model.problem(), "Meeting export could not be saved: The summary is unavailable. Reload the export "
                               "options or exclude this section.");
    ASSERT_TRUE(model.snapshot().has_value());
    // The export's fresh read has replaced the snapshot even though the export was refused, so the
    // options now show the meeting without its summary.
    EXPECT_FALSE(model.snapshot()->summary.has_value());
    EXPECT_FALSE(fs::exists(destination));
}

TEST_F(MeetingExportModelTest, WritesTheCoresMarkdownOutsideTheLibraryAndNothingInsideIt) {
    MeetingExportModel model(entry(), service, nullptr);
    prepared(model);
    const MeetingNotesExportSelection all = choice(true, true, true, true);
    // The transcripts have to be chosen explicitly, as the default leaves them out.
    model.setSelection(all);
    ASSERT_TRUE(model.canExport());
    const fs::path destination = outside(MeetingNotesExport::suggestedFilename(model.snapshot()->meeting));
    exported(model, destination);
    EXPECT_EQ(model.problem(), std::nullopt);
    EXPECT_EQ(model.savedURL(), destination);
    const std::string written = readFile(destination);
    // Compares with the markdown of the model's current snapshot, which is the one the export read
    // afresh, so both sides describe the same content.
    EXPECT_EQ(written, MeetingNotesExport::markdown(*model.snapshot(), all));
    // Equality alone would also hold for two texts that both lack a section, so the headings are
    // looked for separately.
    for (const char* heading : {"## Saved notes and marked moments", "## Action items", "## Generated meeting summary", "## Transcripts"}) {
        EXPECT_NE(written.find(heading), std::string::npos) << heading;
    }

    const fs::path inside = root() / "notes.md";
    exported(model, inside);
    EXPECT_EQ(model.problem(), "Meeting export could not be saved: Choose an export location outside Mirvak’s "
                               "archive so saved recordings and notes stay unchanged.");
    // The earlier successful export does not linger: a refused one leaves no saved location.
    EXPECT_EQ(model.savedURL(), std::nullopt);
    EXPECT_FALSE(fs::exists(inside));
}

TEST_F(MeetingExportModelTest, AWriteThatFinishedWhileItsCallerGaveUpIsStillReported) {
    // Columns: whether the caller gives up before the write runs or after
    // it has put the file in place (before the model hears of it).
    for (const bool afterWrite : {false, true}) {
        SCOPED_TRACE(afterWrite ? "after the write" : "before the write");
        MeetingExportModel model(entry(), gatedLoaders(), nullptr);
        prepared(model);
        const fs::path destination = outside(afterWrite ? "late.md" : "early.md");
        // A new source for each pass, because a stop request cannot be taken back.
        std::stop_source caller;
        writeGate.closed = true;
        ASSERT_TRUE(model.exportTo(destination, caller.get_token()));
        ASSERT_TRUE(processEventsUntil([&] { return writeGate.held() == 1; }));
        if (!afterWrite) {
            // The write is still held here, so it finds the stop already requested when it runs,
            // and no file appears.
            caller.request_stop();
        }
        // Runs the real write now, on the service's executor, and waits for
        // it; the model's continuation is only queued.
        writeGate.release();
        writeGate.closed = false;
        if (afterWrite) {
            // The file is already in place, but no events have run, so the model has not heard of
            // it. The stop comes too late to undo the write.
            caller.request_stop();
        }
        ASSERT_TRUE(processEventsUntil([&] { return !model.isExporting(); }));
        EXPECT_EQ(fs::exists(destination), afterWrite);
        // The result follows the file and not the stop request: early.md is neither written nor
        // reported, while late.md is both.
        EXPECT_EQ(model.savedURL(), afterWrite ? std::optional<fs::path>(destination) : std::nullopt);
        // Giving up is not a failure, so neither order leaves a message.
        EXPECT_EQ(model.problem(), std::nullopt);
    }
}

} // namespace
} // namespace mirvak::test
