// The review screen's correction sheet and subtitle export over a real
// library and catalog service: what a saved correction does to the screen,
// what closing the sheet clears, and the subtitle run with a host chooser.
#include "Mirvak/catalog/service/CatalogService.h"
#include "Mirvak/review/ReviewSettings.h"
#include "Mirvak/review/ReviewView.h"
#include "Mirvak/review/transcript/TranscriptCorrectionView.h"
#include "Mirvak/review/transcript/TranscriptPanel.h"
#include "Mirvak/ui/MeetingExportSavePanel.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "tests/Mirvak/review/ReviewFixtures.h"
#include "tests/Mirvak/review/ScriptedPlayback.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/qt/ProcessEvents.h"

#include <QApplication>
#include <QFileDialog>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <iterator>

namespace mirvak::test {
namespace {

namespace fs = std::filesystem;

// Reads in binary mode so that line ends are compared as they were written. A file that cannot be
// opened gives an empty string and no error, so a missing export shows up as a difference from the
// expected text.
std::string contents(const fs::path& file) {
    std::ifstream stream(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(stream), {});
}

// A finished meeting of a real library with one machine revision R1 of its
// microphone: u1 by Ana, u2 by nobody.
class ReviewTranscriptActionsTest : public testing::Test {
protected:
    // The order matters: the archive makes the meeting's folder, the revision needs the meeting's
    // id, and saving it needs the folder. The loaders are then bound to the real service, so what
    // a test sees on the screen has passed through the files written here.
    void SetUp() override {
        Meeting meeting("Weekly sync", 100.0, {Source{"mic/main", "Built-in microphone", "microphone"}},
                        std::string("mic/main"));
        meeting.state = SessionState::finalized;
        folder = Archive(library()).create(meeting);
        revision = TranscriptDocument(
            "R1", meeting.id(), "mic/main", "pocketsphinx", "en",
            {TranscriptUtterance{"u1", 1, 2.5, "hello wrold", std::string("Ana"), std::string("speaker-1")},
             TranscriptUtterance{"u2", 3, 4, "budget review", std::nullopt, std::nullopt}});
        // Cuts the creation time to a whole second, as 1700.75 would become 1700, so the copy in
        // memory carries no fraction that a stored time might lack.
        revision.createdAt = Date{std::floor(revision.createdAt.secondsSince1970)};
        TranscriptArtifacts::save(revision, folder);
        loaders = ReviewView::Loaders::of(service);
    }

    fs::path library() const { return temporary.path() / "Library"; }

    // Reads the meeting back from disk and waits until the transcript history is complete, since a
    // correction can be saved only from then on. The chooser and the loaders are handed over as
    // they are at this call, so a test that replaces either must do it before.
    ReviewView& arrived() {
        ReviewView::Inputs inputs(ArchiveEntry(folder, Archive::read(folder)));
        inputs.catalogService = &service;
        inputs.artifactsChanged = [this] { ++artifactsChanged; };
        inputs.chooseSubtitleDestination = chooser;
        view = std::make_unique<ReviewView>(std::move(inputs), std::make_unique<ScriptedPlayback>(), settings,
                                            nullptr, loaders);
        view->resize(1200, 800);
        view->show();
        EXPECT_TRUE(processEventsUntil([&] { return view->documents().transcriptHistoryComplete; }));
        return *view;
    }

    // A host chooser that keeps its answer for the test.
    void holdChooser() {
        // Stores the token and the answer callback without calling back, which leaves the export
        // busy for as long as the test wants. The token shows whether the run was told to stop,
        // and calling pending lets it end.
        chooser = [this](const std::string&, std::stop_token token, TranscriptSubtitleExportModel::Answer answer) {
            stop = token;
            pending = std::move(answer);
        };
    }

    // The index goes into the fixture's two utterances without a bounds check: 0 is the passage by
    // Ana, 1 the one without a speaker. Each draft gets an id of its own.
    TranscriptCorrectionDraft draftFor(std::size_t passage) const {
        return TranscriptCorrectionDraft{Uuid::random(), revision, revision.utterances[passage], {}};
    }

    TemporaryFolder temporary;
    UserDefaults defaults{temporary.path() / "defaults.json"};
    ReviewSettings settings{defaults};
    // Built from library(), which reads the temporary folder, so that folder must stay declared
    // above. The view comes last among the members and is destroyed first, before the service,
    // settings and loaders it works with.
    CatalogService service{Archive(library())};
    ReviewView::Loaders loaders;
    TranscriptSubtitleExportModel::ChooseDestination chooser;
    std::stop_token stop;
    TranscriptSubtitleExportModel::Answer pending;
    fs::path folder;
    TranscriptDocument revision;
    int artifactsChanged = 0;
    std::unique_ptr<ReviewView> view;
};

TEST_F(ReviewTranscriptActionsTest, ASavedCorrectionBecomesTheSelectedRevision) {
    ReviewView& review = arrived();
    ASSERT_TRUE(review.transcriptPanelInputs().commandsEnabled);

    review.openCorrection(draftFor(0));
    TranscriptCorrectionView* sheet = review.correctionSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->speakerField()->text(), "Ana");
    EXPECT_EQ(sheet->draft().sourceName, "Built-in microphone") << "the source as the meeting names it";
    EXPECT_FALSE(review.transcriptPanelInputs().commandsEnabled) << "nothing else while the sheet is up";
    EXPECT_FALSE(review.canLeaveMeeting());

    sheet->textEditor()->setPlainText("hello world");
    QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
    // Saving runs through the service and ends later, so the test waits until the correction is
    // gone before it looks. The history then holds two documents: R1 is kept, and the corrected
    // one names it as parent and takes over the selection.
    ASSERT_TRUE(processEventsUntil([&] { return !review.correction(); }));
    EXPECT_EQ(review.correctionSheet(), nullptr);

    const std::vector<TranscriptDocument>& transcripts = review.documents().transcripts;
    ASSERT_EQ(transcripts.size(), 2u);
    EXPECT_EQ(transcripts.back().parentVersionID, std::optional<std::string>("R1"));
    EXPECT_EQ(review.documents().selectedTranscriptID, transcripts.back().id);
    EXPECT_EQ(review.correctionNotice(),
              std::optional<std::string>("Correction saved. Enabled summaries will update from this revision."));
    EXPECT_EQ(review.transcriptPanel()->inputs().correctionNotice, review.correctionNotice());
    EXPECT_EQ(review.transcriptPanel()->inputs().selectedTranscriptID, transcripts.back().id);
    EXPECT_EQ(artifactsChanged, 1);
    EXPECT_TRUE(review.transcriptPanelInputs().commandsEnabled);
}

TEST_F(ReviewTranscriptActionsTest, AnIndexWarningReplacesTheNotice) {
    ReviewView& review = arrived();
    TranscriptCorrectionResult result;
    // The result is made by hand and given straight to the handler, because a failing index is
    // hard to bring about with a real library. The correction itself still counts as saved: R2 is
    // selected and the window is told once, with the warning in place of the usual text.
    result.document = revision;
    result.document.id = "R2";
    result.indexWarning = "Correction saved. Search indexing needs attention: database is locked";
    review.correctionSaved(result);
    EXPECT_EQ(review.correctionNotice(), result.indexWarning);
    EXPECT_EQ(review.documents().selectedTranscriptID, "R2");
    EXPECT_EQ(artifactsChanged, 1);
}

TEST_F(ReviewTranscriptActionsTest, ClosingTheSheetEndsTheCorrection) {
    ReviewView& review = arrived();
    review.openCorrection(draftFor(1));
    ASSERT_NE(review.correctionSheet(), nullptr);
    EXPECT_EQ(review.correctionSheet()->speakerField()->text(), "") << "a passage without a speaker";
    QTest::mouseClick(review.correctionSheet()->cancelButton(), Qt::LeftButton);
    EXPECT_FALSE(review.correction());
    EXPECT_TRUE(review.transcriptPanelInputs().commandsEnabled);
    EXPECT_EQ(review.documents().transcripts.size(), 1u);
    EXPECT_EQ(artifactsChanged, 0);
}

TEST_F(ReviewTranscriptActionsTest, WhileTheHistoryLoadsTheSheetKeepsTheDraft) {
    // The second load of the documents waits until the test releases it.
    std::promise<DerivedArtifactReview> held;
    // A shared future can be copied, which the reading lambda needs for its captures; a plain
    // future can only be moved.
    std::shared_future<DerivedArtifactReview> release = held.get_future().share();
    // The real loader is copied out before the member is replaced. Calling loaders.artifacts from
    // inside the new function would call that function again and not the service.
    auto read = loaders.artifacts;
    int reads = 0;
    loaders.artifacts = [&, read](const ArchiveEntry& entry, std::stop_token stop) {
        if (++reads == 1) {
            return read(entry, stop);
        }
        return std::async(std::launch::async, [release] { return release.get(); });
    };
    ReviewView& review = arrived();
    review.openCorrection(draftFor(0));
    TranscriptCorrectionView* sheet = review.correctionSheet();
    sheet->textEditor()->setPlainText("hello world");
    ASSERT_TRUE(sheet->saveButton()->isEnabled());

    ReviewView::Inputs inputs = review.inputs();
    // A higher artifact revision starts the second read, which is held back. In that time the
    // sheet must refuse to save, since the history is not known to be complete, but must keep the
    // typed text for when the read ends.
    inputs.artifactRevision += 1;
    review.setInputs(inputs);
    EXPECT_FALSE(review.documents().transcriptHistoryComplete);
    EXPECT_FALSE(sheet->saveButton()->isEnabled());
    EXPECT_TRUE(sheet->unavailableLabel()->isVisibleTo(sheet));

    // Fetches the true answer from the service here and passes it through the held promise, so the
    // second load ends with the same data as an ordinary one and just its moment is chosen by the
    // test.
    held.set_value(service.reviewDerivedArtifacts(review.inputs().entry).get());
    ASSERT_TRUE(processEventsUntil([&] { return review.documents().transcriptHistoryComplete; }));
    EXPECT_TRUE(sheet->saveButton()->isEnabled());
    EXPECT_EQ(sheet->textEditor()->toPlainText(), "hello world");
}

TEST_F(ReviewTranscriptActionsTest, AHostChooserWritesTheRevisionWithoutADialog) {
    const fs::path destination = temporary.path() / "out" / "chosen.vtt";
    fs::create_directories(destination.parent_path());
    std::string proposed;
    chooser = [&](const std::string& filename, std::stop_token, TranscriptSubtitleExportModel::Answer answer) {
        proposed = filename;
        answer(destination);
    };
    ReviewView& review = arrived();
    TranscriptPanel* panel = review.transcriptPanel();
    ASSERT_TRUE(panel->exportButton()->isVisibleTo(panel));
    QTest::mouseClick(panel->exportButton(), Qt::LeftButton);
    ASSERT_TRUE(processEventsUntil([&] { return !review.subtitleExport().isBusy(); }));
    // The proposed name is put together from the meeting's title, the source's name as the meeting
    // gives it and the revision id, with the subtitle suffix at the end.
    EXPECT_EQ(proposed, "Weekly sync - Built-in microphone - R1.vtt");
    EXPECT_EQ(review.subtitleExport().notice(), std::optional<std::string>("Saved chosen.vtt"));
    EXPECT_EQ(panel->inputs().exportNotice, review.subtitleExport().notice());
    EXPECT_EQ(contents(destination), TranscriptArtifacts::vtt(revision));
}

TEST_F(ReviewTranscriptActionsTest, LeavingStopsAnExportThatIsChoosing) {
    holdChooser();
    ReviewView& review = arrived();
    review.transcriptPanel()->exportSelectedRevision();
    ASSERT_TRUE(pending);
    EXPECT_TRUE(review.subtitleExport().isBusy());
    EXPECT_FALSE(review.transcriptPanelInputs().commandsEnabled);
    EXPECT_FALSE(review.canLeaveMeeting());

    review.leave();
    EXPECT_TRUE(stop.stop_requested());
    // A chooser answers none once stopped.
    pending(temporary.path() / "late.vtt");
    // The late answer carries a path although the run was stopped. The run must still end as
    // cancelled and write nothing there, so a stop wins over a destination that arrives after it.
    ASSERT_TRUE(processEventsUntil([&] { return !review.subtitleExport().isBusy(); }));
    EXPECT_EQ(review.subtitleExport().notice(), std::optional<std::string>("Subtitle export cancelled."));
    EXPECT_FALSE(fs::exists(temporary.path() / "late.vtt"));
}

TEST_F(ReviewTranscriptActionsTest, CancelFromThePaneStopsTheRun) {
    holdChooser();
    ReviewView& review = arrived();
    TranscriptPanel* panel = review.transcriptPanel();
    panel->exportSelectedRevision();
    ASSERT_TRUE(panel->cancelExportButton()->isVisibleTo(panel));
    QTest::mouseClick(panel->cancelExportButton(), Qt::LeftButton);
    EXPECT_TRUE(stop.stop_requested()) << "clearing the request cancels the keyed run";
    // Stopping takes two steps. The click requests the stop and shows the interim notice, but the
    // run stays busy until the chooser has answered; the final notice appears after pending is
    // called with no destination.
    EXPECT_EQ(review.subtitleExport().notice(), std::optional<std::string>("Cancelling subtitle export…"));
    pending(std::nullopt);
    ASSERT_TRUE(processEventsUntil([&] { return !review.subtitleExport().isBusy(); }));
    EXPECT_EQ(review.subtitleExport().notice(), std::optional<std::string>("Subtitle export cancelled."));
}

// Through Qt's own save dialog, as in the window.
class ReviewSubtitleDialogTest : public ReviewTranscriptActionsTest {
protected:
    void SetUp() override {
        ReviewTranscriptActionsTest::SetUp();
        // With a native dialog there would be no Qt widgets to look into, so the label lookup and
        // the typed file name would not work. The attribute belongs to the application and stays
        // set for tests that run later in the same process.
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, true);
    }
    // The dialog appears some time after the click, so the helper waits for it. Its check does not
    // end the test when the wait fails, and the result can then be null; callers assert on it
    // before use.
    QFileDialog* requestDialog(ReviewView& review) {
        QTest::mouseClick(review.transcriptPanel()->exportButton(), Qt::LeftButton);
        EXPECT_TRUE(processEventsUntil([&] { return review.subtitleSavePanel().panel() != nullptr; }));
        return review.subtitleSavePanel().panel();
    }
    // Subtitle files in the folder the dialog shows (the library keeps its
    // own beside each revision).
    std::vector<fs::path> vttFiles() const {
        std::vector<fs::path> found;
        // Looks at the top level alone. The library lies in a folder below, so its own subtitle
        // files are not found and an empty result means that the export wrote nothing.
        for (const auto& item : fs::directory_iterator(temporary.path())) {
            if (item.path().extension() == ".vtt") {
                found.push_back(item.path());
            }
        }
        return found;
    }
};

TEST_F(ReviewSubtitleDialogTest, TheDialogAsksWithItsTextsAndWritesTheChosenFile) {
    ReviewView& review = arrived();
    QFileDialog* dialog = requestDialog(review);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowTitle(), "Export subtitles");
    auto* message = dialog->findChild<QLabel*>("exportSavePanelMessage");
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->text(), "Choose where to save subtitles for the selected transcript revision.");
    EXPECT_EQ(dialog->nameFilters(), QStringList{"WebVTT subtitles (*.vtt)"});
    EXPECT_EQ(dialog->defaultSuffix(), "vtt");
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    ASSERT_FALSE(dialog->selectedFiles().isEmpty());
    EXPECT_TRUE(dialog->selectedFiles().first().endsWith("Weekly sync - Built-in microphone - R1.vtt"));

    // A second request while it is up: the same dialog stays.
    review.transcriptPanel()->exportSelectedRevision();
    EXPECT_EQ(review.subtitleSavePanel().panel(), dialog);

    // A name typed without its suffix gets it.
    dialog->setDirectory(QString::fromStdString(temporary.path().string()));
    dialog->selectFile("Chosen");
    // QFileDialog makes accept protected while QDialog has it public, hence the cast. The call is
    // virtual, so the file dialog's own version still runs and completes the name from Chosen to
    // Chosen.vtt.
    static_cast<QDialog*>(dialog)->accept();
    ASSERT_TRUE(processEventsUntil([&] { return !review.subtitleExport().isBusy(); }));
    EXPECT_EQ(review.subtitleExport().notice(), std::optional<std::string>("Saved Chosen.vtt"));
    EXPECT_EQ(contents(temporary.path() / "Chosen.vtt"), TranscriptArtifacts::vtt(revision));
    EXPECT_EQ(review.subtitleSavePanel().panel(), nullptr);
}

TEST_F(ReviewSubtitleDialogTest, CancellingClosesTheDialogAndWritesNothing) {
    // Columns: row name, how the export is given up.
    const struct {
        const char* name;
        std::function<void(ReviewView&, QFileDialog&)> giveUp;
    } rows[] = {
        {"the dialog's Cancel", [](ReviewView&, QFileDialog& dialog) { dialog.reject(); }},
        {"the pane's Cancel Export",
         [](ReviewView& review, QFileDialog&) {
             QTest::mouseClick(review.transcriptPanel()->cancelExportButton(), Qt::LeftButton);
         }},
        {"the screen leaving", [](ReviewView& review, QFileDialog&) { review.leave(); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ReviewView& review = arrived();
        // Giving up may delete the dialog, so it is held by a guarded pointer that turns null in
        // that case. The later check accepts both outcomes, a dialog that is gone and one that is
        // merely hidden.
        QPointer<QFileDialog> dialog = requestDialog(review);
        ASSERT_TRUE(dialog);
        dialog->setDirectory(QString::fromStdString(temporary.path().string()));
        dialog->selectFile("Never");
        row.giveUp(review, *dialog);
        ASSERT_TRUE(processEventsUntil([&] { return !review.subtitleExport().isBusy(); }));
        EXPECT_TRUE(!dialog || !dialog->isVisible());
        EXPECT_EQ(review.subtitleSavePanel().panel(), nullptr);
        EXPECT_EQ(review.subtitleExport().notice(), std::optional<std::string>("Subtitle export cancelled."));
        EXPECT_FALSE(review.subtitleExport().problem());
        EXPECT_TRUE(vttFiles().empty());
    }
}

} // namespace
} // namespace mirvak::test
