// Correcting a passage and exporting subtitles in the real main window on
// the test X server, on a meeting the capture worker recorded while its
// window spoke flite speech and a real processing worker transcribed: the
// correction sheet is opened from the passage's menu and typed into
// with xdotool, the subtitles are saved and cancelled through the save
// dialog; the files on disk are checked after each step.
#include "Mirvak/processing/ProcessingRepository.h"
#include "Mirvak/processing/ProcessingRunner.h"
#include "Mirvak/review/ReviewView.h"
#include "Mirvak/review/transcript/TranscriptCorrectionView.h"
#include "Mirvak/review/transcript/TranscriptPanel.h"
#include "Mirvak/review/transcript/TranscriptPassageList.h"
#include "Mirvak/review/transcript/TranscriptPassageListModel.h"
#include "Mirvak/ui/MeetingExportSavePanel.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "MirvakCore/processing/ProcessingPreferences.h"
#include "tests/support/SpokenText.h"
#include "tests/support/FileContents.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/app/ApplicationOnScreen.h"
#include "tests/support/app/CapturedMeeting.h"
#include "tests/support/app/MemoryCloudBackup.h"

#include <QFileDialog>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <future>

namespace mirvak::test {
namespace {

namespace fs = std::filesystem;

// Flite speech and a second of silence as a WAV file; its length.
double spoken(const std::string& text, const fs::path& file) {
    // The raw speech gets a name of its own, such as plain-voice.wav beside voice.wav, because
    // ffmpeg cannot read and write the same file in one run.
    const fs::path speech = file.parent_path() / ("plain-" + file.filename().string());
    EXPECT_TRUE(mirvak::test::speak("slt", text, speech));
    ChildProcess::Options pad;
    pad.executable = "ffmpeg";
    // The apad filter appends the second of silence, and -nostdin keeps ffmpeg from reading the
    // test program's own input.
    pad.arguments = {"-nostdin", "-v", "error", "-y", "-i", speech.string(), "-af", "apad=pad_dur=1", file.string()};
    EXPECT_TRUE(ChildProcess::run(std::move(pad)).status.succeeded());
    ChildProcess::Options probe;
    probe.executable = "ffprobe";
    // With p=0 the section name is left out and the output is a bare number that std::stod can
    // read. If ffprobe prints no number, std::stod throws and the calling test fails.
    probe.arguments = {"-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", file.string()};
    return std::stod(ChildProcess::run(std::move(probe)).standardOutput);
}

// One meeting recorded and transcribed once for every case (both take a
// while); each case copies it into a library of its own.
class TranscribedMeeting {
public:
    static const TranscribedMeeting& shared() {
        // A function-local static is built on the first call, so the cost falls on whichever case
        // runs first. The object and its temporary folder last until the program ends.
        static const TranscribedMeeting meeting;
        return meeting;
    }
    TemporaryFolder folder;
    fs::path directory;

private:
    TranscribedMeeting() {
        ScopedEnvironment environment;
        // Programs that follow the XDG convention, including children started from here, then keep
        // their user data in the temporary folder instead of the real home.
        environment.set("XDG_DATA_HOME", (folder.path() / "data").string());
        const fs::path voice = folder.path() / "voice.wav";
        MeetingSound sound;
        sound.soundFile = voice.string();
        // spoken() also writes voice.wav, so this line must run before recordMeeting. The time
        // covers two full plays and a second more: a file of 4 s asks for at least 9 s.
        sound.leastSeconds = 2 * spoken("Please bring the budget to the meeting tomorrow morning.", voice) + 1;
        sound.title = "Budget review";
        const fs::path root = folder.path() / "Library";
        directory = recordMeeting(root, sound);

        ProcessingPreferences preferences;
        preferences.enabled = true;
        preferences.transcriptionEngine = TranscriptionEngine::onDeviceSpeech;
        preferences.ffmpegPath = "/usr/bin/ffmpeg";
        ProcessingRepository repository(root);
        // The scan comes before the loop because claim() hands out the jobs the catalog holds. The
        // loop ends when nothing is left to claim.
        repository.scan(preferences, true);
        while (const auto job = repository.claim()) {
            std::promise<int> exited;
            ProcessingRunner runner(repository.catalogURL(), {}, fs::path(MIRVAK_EXECUTABLE));
            runner.start(*job, preferences, [&](int status) { exited.set_value(status); });
            // Waiting here runs one worker at a time and keeps the promise, which the callback
            // holds by reference, alive until the worker has exited. A transcription that produced
            // nothing shows up in SetUp as an empty list.
            exited.get_future().wait();
        }
    }
};

class TranscriptCorrectionWindowTest : public testing::Test {
protected:
    void SetUp() override {
        const TranscribedMeeting& transcribed = TranscribedMeeting::shared();
        ASSERT_FALSE(TranscriptArtifacts::loadAll(transcribed.directory).empty()) << "no transcript was made";
        meeting = library / transcribed.directory.filename();
        fs::create_directories(library);
        // The correction is written into the meeting folder, so each case works on a copy and the
        // shared recording stays as it was made.
        fs::copy(transcribed.directory, meeting, fs::copy_options::recursive);
        fs::create_directories(exports);

        MirvakApp::Options options;
        options.defaults = std::make_shared<UserDefaults>(folder.path() / "defaults.json");
        options.preparation = std::make_shared<ReadyLibrary>(library);
        // The defaults pointer is copied into the closure because options is moved from below. The
        // closure also uses this fixture's folder, so the application must not outlive the
        // fixture.
        options.makeStore = [this, defaults = options.defaults](const fs::path& root) {
            RecorderEnvironment environment = libraryRecorderEnvironment(folder, defaults);
            return std::make_unique<RecorderStore>(Archive(root), environment);
        };
        options.trayAvailable = false;
        app = std::make_unique<MirvakApp>(std::move(options));
        window = launchOnScreen(*app);
        ASSERT_TRUE(window);
        store = app->startup().store();
        // The library holds exactly one copied meeting, so a single entry means the store has
        // listed it and front() can be used.
        ASSERT_TRUE(serveUntil([&] { return store->entries().size() == 1; }));
        window->resize(1500, 950);
        store->openReview(store->entries().front());
        // The cases read the selected revision's id straight away, so the wait covers the complete
        // transcript history and not just the view appearing.
        ASSERT_TRUE(serveUntil([&] {
            return review() && review()->isVisible() && review()->documents().transcriptHistoryComplete &&
                   !review()->documents().transcripts.empty();
        }));
    }
    // gtest calls this even when SetUp stopped early, and resetting an empty pointer does nothing.
    // Ending the application here means it is gone before the temporary folder is removed.
    void TearDown() override { app.reset(); }

    // Looked up afresh on each call, and null until a review has been opened.
    ReviewView* review() const { return window->findChild<ReviewView*>(); }
    TranscriptPanel* panel() const { return review()->transcriptPanel(); }

    // Right-clicks the first passage and chooses "Correct Passage…".
    bool correctFirstPassage() {
        TranscriptPassageList* list = panel()->passageList();
        // The notices above the passages are rows of the list too.
        int first = 0;
        // With two notices on top, for example, the loop stops at row 2, the first row that has a
        // passage behind it.
        while (first < list->listModel()->rowCount() && list->listModel()->passage(first) == nullptr) {
            ++first;
        }
        const QRect row = list->visualRect(list->model()->index(first, 0));
        // 3 is the right mouse button in X numbering.
        if (!clickAt(list->viewport(), row.center(), 3)) {
            return false;
        }
        QMenu* menu = nullptr;
        // The click travels through the X server, so the menu appears only once events have been
        // served. The cast stays null for a popup that is not a menu, and the wait goes on.
        if (!serveUntil([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr; },
                        std::chrono::seconds(10))) {
            return false;
        }
        screenshot("transcript-correction-window-menu.png");
        for (QAction* action : menu->actions()) {
            // The entry is matched by its visible text. A missing or disabled one makes the
            // function return false, which the calling test asserts on.
            if (action->text() == "Correct Passage…" && action->isEnabled()) {
                return clickOnAction(menu, action);
            }
        }
        return false;
    }

    // Exports the selected revision through the save dialog: the file name
    // typed, then Return (Save) or Escape (Cancel).
    void exportThroughDialog(const fs::path& file, const char* key) {
        // The function returns void because the ASSERT macros leave it with a plain return.
        ASSERT_TRUE(clickOn(panel()->exportButton()));
        ASSERT_TRUE(serveUntil([&] {
            QFileDialog* dialog = review()->subtitleSavePanel().panel();
            // Typed keys go to the window that has the focus, so nothing is sent until the dialog
            // is the active one.
            return dialog && dialog->isActiveWindow();
        }));
        QFileDialog* dialog = review()->subtitleSavePanel().panel();
        EXPECT_EQ(dialog->windowTitle(), "Export subtitles");
        EXPECT_EQ(dialog->nameFilters(), QStringList{"WebVTT subtitles (*.vtt)"});
        // Selecting everything first makes the typed text replace the name already in the field.
        // The path is absolute, so the folder the dialog happens to show does not matter.
        ASSERT_TRUE(pressKeys("ctrl+a"));
        ASSERT_TRUE(runXdotool({"type", "--delay", "10", file.string()}));
        screenshot(std::string("transcript-correction-window-dialog-") + key + ".png");
        ASSERT_TRUE(pressKeys(key));
        // Both saving and cancelling end the busy state, so the caller can then check the notice
        // and the disk.
        ASSERT_TRUE(serveUntil([&] { return !review()->subtitleExport().isBusy(); }));
    }

    // Declared first because library and exports are initialised from it, and members are
    // destroyed in reverse order, so it is removed last.
    TemporaryFolder folder;
    fs::path library = folder.path() / "Library";
    fs::path exports = folder.path() / "Exports";
    fs::path meeting;
    std::unique_ptr<MirvakApp> app;
    // Neither this pointer nor window is owned here. Both are obtained through app and must not be
    // used once TearDown has reset it.
    RecorderStore* store = nullptr;
    MainWindow* window = nullptr;
};

TEST_F(TranscriptCorrectionWindowTest, ACorrectedPassageBecomesTheSelectedRevisionAndItsSubtitles) {
    // Kept as a copy, since saving the correction moves the selection to another revision.
    const std::string machineID = review()->documents().selectedTranscriptID;
    ASSERT_TRUE(correctFirstPassage());
    ASSERT_TRUE(serveUntil([&] { return review()->correctionSheet() && review()->correctionSheet()->isVisible(); }));
    TranscriptCorrectionView* sheet = review()->correctionSheet();
    // xdotool types into whatever has the focus, so the editor must have it before the text is
    // replaced.
    ASSERT_TRUE(serveUntil([&] { return sheet->textEditor()->hasFocus(); }));
    ASSERT_TRUE(pressKeys("ctrl+a"));
    ASSERT_TRUE(runXdotool({"type", "--delay", "10", "Please bring the budget tomorrow."}));
    // Typing arrives as separate key events. Waiting for the button to be enabled keeps the click
    // from coming before the sheet can accept it.
    ASSERT_TRUE(serveUntil([&] { return sheet->saveButton()->isEnabled(); }));
    screenshot("transcript-correction-window-editing.png");
    ASSERT_TRUE(clickOn(sheet->saveButton()));
    // The correction is gone once saving has finished, and only then are the new selection and its
    // files looked at.
    ASSERT_TRUE(serveUntil([&] { return !review()->correction(); }));

    // A new revision folder naming its parent, selected with the notice.
    const std::string correctedID = review()->documents().selectedTranscriptID;
    ASSERT_NE(correctedID, machineID);
    // Read back from this case's copy on disk, so the checks below cover what was stored and not
    // just what the view holds.
    const std::optional<TranscriptDocument> stored = TranscriptArtifacts::loadRevision(correctedID, meeting);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->parentVersionID, std::optional(machineID));
    EXPECT_EQ(stored->revisionOrigin, TranscriptDocument::RevisionOrigin::userCorrection);
    EXPECT_EQ(stored->utterances.front().text, "Please bring the budget tomorrow.");
    EXPECT_EQ(panel()->inputs().correctionNotice,
              std::optional<std::string>("Correction saved. Enabled summaries will update from this revision."));
    screenshot("transcript-correction-window-saved.png");

    // Cancelled: the notice, and no file.
    exportThroughDialog(exports / "cancelled.vtt", "Escape");
    // The two exports use different file names, so a file left by one cannot satisfy the check of
    // the other.
    EXPECT_EQ(review()->subtitleExport().notice(), std::optional<std::string>("Subtitle export cancelled."));
    EXPECT_FALSE(fs::exists(exports / "cancelled.vtt"));

    // Saved: the corrected revision's WebVTT, byte for byte.
    exportThroughDialog(exports / "corrected.vtt", "Return");
    EXPECT_EQ(review()->subtitleExport().notice(), std::optional<std::string>("Saved corrected.vtt"));
    // The expected text is rendered from the revision loaded from disk. A file made from the
    // machine's own revision would lack the typed sentence and differ.
    EXPECT_EQ(readFile(exports / "corrected.vtt"), TranscriptArtifacts::vtt(*stored));
    screenshot("transcript-correction-window-exported.png");
}

} // namespace
} // namespace mirvak::test
