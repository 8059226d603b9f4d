// The "Export meeting" sheet: its section lines and enabling rules, a user's
// way through it with Qt's own save dialog over a real library, and
// pictures of its states, light and dark.
#include "Mirvak/meeting/MeetingExportView.h"
#include "Mirvak/ui/ProblemLabel.h"
#include "MirvakCore/artifacts/MeetingNotesExport.h"
#include "tests/Mirvak/meeting/MeetingExportFixture.h"
#include "tests/support/FileContents.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace mirvak::test {
namespace {

namespace fs = std::filesystem;
using Kind = MeetingExportSection::Kind;

// Fills the notes and transcripts lists to the given lengths and leaves the rest of the snapshot
// at its defaults, so a row's count comes from one number. Transcripts get sources s0, s1 and so
// on, one track each, and no utterances, because the section line counts tracks and not passages.
MeetingNotesExportSnapshot snapshotWith(std::size_t notes, std::size_t transcripts) {
    MeetingNotesExportSnapshot snapshot(Meeting("Weekly sync", 0, {}, std::nullopt));
    for (std::size_t i = 0; i < notes; ++i) {
        snapshot.notes.push_back(MomentMarker{"m" + std::to_string(i), double(i), "", ""});
    }
    for (std::size_t i = 0; i < transcripts; ++i) {
        snapshot.transcripts.emplace_back("T" + std::to_string(i), snapshot.meeting.id(), "s" + std::to_string(i),
                                          "model", "en", std::vector<TranscriptUtterance>{});
    }
    return snapshot;
}

// Id and text are the same for every item, so only the two flags can change how an item is
// counted.
ActionItem actionItem(bool done, bool dismissed) {
    ActionItem item;
    item.id = "a";
    item.text = "Send it";
    item.isDone = done;
    item.isDismissed = dismissed;
    return item;
}

TEST(MeetingExportSectionTest, Lines) {
    // Columns: the snapshot, the note-save problem, the section, its line
    // and whether it can be chosen.
    struct Case {
        const char* name;
        MeetingNotesExportSnapshot snapshot;
        std::optional<std::string> noteSaveProblem;
        Kind kind;
        QString line;
        bool available;
    };
    // Two open items, one done and one dismissed. The expected line "2 open, 1 done" adds up to
    // three of the four, so a dismissed item belongs to neither count.
    MeetingNotesExportSnapshot items = snapshotWith(0, 0);
    items.actionItems = {actionItem(false, false), actionItem(false, false), actionItem(true, false),
                         actionItem(false, true)};
    MeetingNotesExportSnapshot dismissed = snapshotWith(0, 0);
    dismissed.actionItems = {actionItem(false, true)};
    // Both problems sit in one snapshot, so each section has to pick out its own. Together with a
    // note-save problem it also shows which of two reasons wins.
    MeetingNotesExportSnapshot unreadable = snapshotWith(0, 0);
    unreadable.notesProblem = "Saved notes could not be read: bad file";
    unreadable.transcriptsProblem = "Transcripts could not be read: bad file";
    const std::string unsaved = MeetingExportModel::noteSaveText;
    // The notes rows fix an order of precedence: a note-save problem beats a read problem, and
    // either beats the count. With two notes and a save problem the line is the problem text, not
    // a count, and the section can't be chosen.
    const std::vector<Case> cases = {
        {"no notes", snapshotWith(0, 0), {}, Kind::notes, "No saved notes or moments", false},
        {"one note", snapshotWith(1, 0), {}, Kind::notes, "1 saved note or marked moment", true},
        {"1,234 notes", snapshotWith(1234, 0), {}, Kind::notes, "1,234 saved notes and moments", true},
        {"unsaved note", snapshotWith(2, 0), unsaved, Kind::notes, QString::fromStdString(unsaved), false},
        {"unsaved before unreadable", unreadable, unsaved, Kind::notes, QString::fromStdString(unsaved), false},
        {"unreadable notes", unreadable, {}, Kind::notes, "Saved notes could not be read: bad file", false},
        {"open and done", items, {}, Kind::actionItems, "2 open, 1 done", true},
        {"only dismissed", dismissed, {}, Kind::actionItems, "No saved action items", false},
        {"no summary", snapshotWith(0, 0), {}, Kind::summary, "No saved summary", false},
        {"no transcripts", snapshotWith(0, 0), {}, Kind::transcripts, "No saved transcripts", false},
        {"one track", snapshotWith(0, 1), {}, Kind::transcripts, "1 track, with passage times and saved speaker names", true},
        {"two tracks", snapshotWith(0, 2), {}, Kind::transcripts, "2 tracks, with passage times and saved speaker names", true},
        {"unreadable transcripts", unreadable, {}, Kind::transcripts, "Transcripts could not be read: bad file", false},
    };
    // A fixed locale, because the thousands separator in "1,234 saved notes and moments" depends
    // on it and the machine's own locale may group digits differently.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const MeetingExportSection section = MeetingExportSection::of(row.kind, row.snapshot, row.noteSaveProblem,
                                                                      english);
        EXPECT_EQ(section.line, row.line);
        EXPECT_EQ(section.available, row.available);
    }
}

// The rows fit one rule: a toggle is enabled when the sheet isn't busy and the section is
// available or already chosen. Busy wins over both, as in the row where all three are true and the
// toggle is off.
TEST(MeetingExportSectionTest, AnUnavailableSectionStillChosenStaysEnabledSoItCanBeCleared) {
    // Columns: available, chosen, busy → enabled.
    const std::vector<std::tuple<bool, bool, bool, bool>> cases = {
        {true, false, false, true},
        {false, false, false, false},
        {false, true, false, true},
        {true, true, true, false},
        {false, true, true, false},
    };
    for (const auto& [available, chosen, busy, enabled] : cases) {
        SCOPED_TRACE(testing::Message() << available << chosen << busy);
        EXPECT_EQ(MeetingExportSection::toggleEnabled(available, chosen, busy), enabled);
    }
}

// Gives every test a filled library and sheet options that replace what a test can't drive or see:
// the system's save dialog and the call that shows a file to the user.
class MeetingExportViewTest : public MeetingExportFixture {
protected:
    void SetUp() override {
        MeetingExportFixture::SetUp();
        fill();
    }

    MeetingExportView::Options options() {
        MeetingExportView::Options options;
        // Qt's own dialog is forced because a native one has no child widgets, and the tests reach
        // into it for the file name field. The starting directory decides where a bare file name
        // ends up, here the folder outside("") returns.
        options.makePanel = [this](QWidget* parent) {
            auto* dialog = new QFileDialog(parent);
            dialog->setOption(QFileDialog::DontUseNativeDialog, true);
            dialog->setDirectory(QString::fromStdString(outside("").string()));
            return dialog;
        };
        // Records the path instead of opening anything. The lambda holds the fixture's address,
        // which is valid because each sheet is a local of the test body and dies before the
        // fixture.
        options.reveal = [this](const fs::path& file) { revealed.push_back(file); };
        return options;
    }

    // Stands in for the user typing a name and pressing Save. "fileNameEdit" is the object name Qt
    // gives the field in its non-native dialog; without that option findChild would return null
    // here.
    static void typeAndAccept(QFileDialog& dialog, const QString& name) {
        dialog.findChild<QLineEdit*>("fileNameEdit")->setText(name);
        // accept() is protected in QFileDialog but public in QDialog. It is virtual, so the call
        // through the base still runs the file dialog's own version.
        static_cast<QDialog&>(dialog).accept();
    }

    // Paths passed to the reveal option, in call order. A test can compare the whole list and so
    // also notice a second, unwanted call.
    std::vector<fs::path> revealed;
};

// Follows one sheet from opening to closing, so each step starts from the state the last one left:
// the ticked transcripts decide the file's content, and the saved file must survive the cancelled
// second export.
TEST_F(MeetingExportViewTest, ExportsTheChosenSectionsThroughTheSaveDialog) {
    MeetingExportView sheet(entry(), gatedLoaders(), nullptr, options());
    sheet.show();
    // Loading finishes through the event loop. The wait asks for the snapshot and for an idle
    // sheet, since the checks below look at controls that depend on both.
    ASSERT_TRUE(processEventsUntil([&] { return sheet.model().snapshot().has_value() && !sheet.isBusy(); }));
    EXPECT_EQ(sheet.size(), QSize(480, 520));
    EXPECT_EQ(sheet.meetingTitle()->text(), "Launch review");
    EXPECT_TRUE(sheet.sectionBox(Kind::notes)->isChecked());
    EXPECT_FALSE(sheet.sectionBox(Kind::transcripts)->isChecked());
    EXPECT_EQ(sheet.sectionLine(Kind::transcripts)->text(), "2 tracks, with passage times and saved speaker names");
    EXPECT_EQ(sheet.exportButton()->text(), "Export…");
    EXPECT_TRUE(sheet.exportButton()->isEnabled());
    EXPECT_FALSE(sheet.retryButton()->isVisible());

    // A click goes through the widget's signal, so the next line proves that the box is wired to
    // the model. The box starts unticked, which is why the exported file can be searched for its
    // transcripts heading later.
    sheet.sectionBox(Kind::transcripts)->click();
    EXPECT_TRUE(sheet.model().selection().includeTranscripts);
    sheet.exportButton()->click();
    QFileDialog* dialog = sheet.savePanel().panel();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Export meeting");
    EXPECT_EQ(dialog->findChild<QLineEdit*>("fileNameEdit")->text().toStdString(),
              MeetingNotesExport::suggestedFilename(Archive::read(folder)));
    // Choosing: nothing else can be used and the sheet stays.
    EXPECT_TRUE(sheet.choosingDestination());
    for (QWidget* control : std::initializer_list<QWidget*>{sheet.cancelButton(), sheet.refreshButton(),
                                                            sheet.exportButton(), sheet.sectionBox(Kind::notes)}) {
        EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
    }
    // While a destination is being chosen, reject() must leave the sheet open. Otherwise Escape
    // could close it underneath its own save dialog.
    sheet.reject();
    EXPECT_TRUE(sheet.isVisible());

    // Typed without a suffix. The file is expected as "Weekly notes.md", so the extension is added
    // on the way from the dialog to disk.
    typeAndAccept(*dialog, "Weekly notes");
    // Accepting the dialog only starts the export. The file may be read once savedURL is set and
    // the sheet is idle again.
    ASSERT_TRUE(processEventsUntil([&] { return sheet.model().savedURL().has_value() && !sheet.isBusy(); }));
    const fs::path file = outside("Weekly notes.md");
    EXPECT_NE(readFile(file).find("## Transcripts"), std::string::npos);
    EXPECT_TRUE(sheet.savedRow()->isVisible());
    EXPECT_EQ(sheet.savedLabel()->text(), "Saved Weekly notes.md");
    EXPECT_EQ(sheet.cancelButton()->text(), "Done");
    EXPECT_EQ(sheet.exportButton()->text(), "Export again…");
    sheet.showFileButton()->click();
    EXPECT_EQ(revealed, std::vector<fs::path>{file});

    // A cancelled dialog changes nothing: the success line stays.
    sheet.exportButton()->click();
    // The second export has to open a dialog again, and the pointer is checked first because the
    // next line dereferences it.
    ASSERT_NE(sheet.savePanel().panel(), nullptr);
    sheet.savePanel().panel()->reject();
    ASSERT_TRUE(processEventsUntil([&] { return !sheet.choosingDestination(); }));
    EXPECT_EQ(sheet.model().savedURL(), file);
    EXPECT_FALSE(sheet.problemLabel()->isVisible());
    EXPECT_TRUE(sheet.cancelButton()->isEnabled());

    // Refresh puts the default choice back.
    sheet.refreshButton()->click();
    ASSERT_TRUE(processEventsUntil([&] { return !sheet.isBusy(); }));
    EXPECT_FALSE(sheet.sectionBox(Kind::transcripts)->isChecked());

    // The same button that now reads "Done" closes the sheet, as no dialog is open to hold it
    // back.
    sheet.cancelButton()->click();
    EXPECT_FALSE(sheet.isVisible());
}

TEST_F(MeetingExportViewTest, ClosingTheSheetClosesItsSaveDialog) {
    MeetingExportView sheet(entry(), gatedLoaders(), nullptr, options());
    sheet.show();
    ASSERT_TRUE(processEventsUntil([&] { return sheet.model().snapshot().has_value() && !sheet.isBusy(); }));
    sheet.exportButton()->click();
    // A QPointer becomes null when its object is destroyed, so the wait below can watch for the
    // deletion without touching freed memory. A raw pointer would dangle.
    QPointer<QFileDialog> dialog = sheet.savePanel().panel();
    ASSERT_NE(dialog, nullptr);
    // The owner closes it (the review leaves): the dialog goes, nothing is
    // written and no message shows.
    sheet.done(QDialog::Rejected);
    ASSERT_TRUE(processEventsUntil([&] { return dialog.isNull(); }));
    EXPECT_EQ(sheet.savePanel().panel(), nullptr);
    EXPECT_EQ(sheet.model().problem(), std::nullopt);
    EXPECT_FALSE(sheet.model().isExporting());
}

// The preparation fails because the meeting on disk is still recording. The test then finalizes it
// and retries in the same sheet, to show that the failure is not kept.
TEST_F(MeetingExportViewTest, AFailedFirstPreparationOffersRetry) {
    Meeting recording = Archive::read(folder);
    recording.state = SessionState::recording;
    // Saved before the sheet is made, so that its very first load already meets the unfinished
    // meeting.
    Archive::save(recording, folder);
    MeetingExportView sheet(entry(), gatedLoaders(), nullptr, options());
    sheet.show();
    ASSERT_TRUE(processEventsUntil([&] { return sheet.model().problem().has_value(); }));
    // The wait above looks at the model and the checks below at widgets, so one more round of
    // events lets the widgets catch up.
    QApplication::processEvents();
    EXPECT_TRUE(sheet.retryButton()->isVisible());
    EXPECT_FALSE(sheet.refreshButton()->isVisible());
    EXPECT_FALSE(sheet.exportButton()->isEnabled());
    EXPECT_FALSE(sheet.sectionBox(Kind::notes)->isVisible());

    recording.state = SessionState::finalized;
    Archive::save(recording, folder);
    sheet.retryButton()->click();
    ASSERT_TRUE(processEventsUntil([&] { return sheet.model().snapshot().has_value() && !sheet.isBusy(); }));
    EXPECT_FALSE(sheet.retryButton()->isVisible());
    EXPECT_FALSE(sheet.problemLabel()->isVisible());
}

// Used in picture file names and as the test name suffix. GoogleTest accepts only letters, digits
// and underscores in that suffix, so these words must stay plain.
const char* schemeName(Theme::Scheme scheme) {
    return scheme == Theme::Scheme::light ? "light" : "dark";
}

// The base is already a test fixture, so the scheme comes in through WithParamInterface.
// TestWithParam would bring a second testing::Test base.
class MeetingExportPicturesTest : public MeetingExportViewTest, public testing::WithParamInterface<Theme::Scheme> {
protected:
    void SetUp() override {
        MeetingExportViewTest::SetUp();
        useScheme(GetParam());
    }
    // The palette belongs to the whole application, so a dark run would carry over into later
    // tests if it weren't put back.
    void TearDown() override { useScheme(Theme::Scheme::light); }
    // The scheme is part of the name, for example "meeting-export-preparing-light.png", so the
    // light and dark runs don't overwrite each other.
    void picture(QWidget& sheet, const std::string& what) {
        saveArtifact(sheet, std::string("meeting-export-") + what + "-" + schemeName(GetParam()) + ".png");
    }
};

TEST_P(MeetingExportPicturesTest, States) {
    {
        // The gate is closed before the sheet exists, so that its first load is caught and the
        // "preparing" state stays still long enough for a picture.
        readGate.closed = true;
        MeetingExportView sheet(entry(), gatedLoaders(), nullptr, options());
        sheet.show();
        ASSERT_TRUE(processEventsUntil([&] { return readGate.held() == 1; }));
        picture(sheet, "preparing");
        // Opening the gate only lets later calls through; the load already held still needs
        // release(). Opening first means that any load which follows isn't caught as well.
        readGate.closed = false;
        readGate.release();
        ASSERT_TRUE(processEventsUntil([&] { return !sheet.isBusy(); }));
        picture(sheet, "ready");
        sheet.exportButton()->click();
        typeAndAccept(*sheet.savePanel().panel(), "Weekly notes");
        ASSERT_TRUE(processEventsUntil([&] { return sheet.model().savedURL().has_value() && !sheet.isBusy(); }));
        picture(sheet, "saved");
    }
    {
        // A lone brace isn't valid JSON, so the action items can't be read, and the composer below
        // adds an unsaved note. The picture then shows several problems at once.
        writeFile(folder / "action-items.json", "{");
        // Declared before the sheet, which receives its address, so it is destroyed after it.
        ScriptedComposer composer(entry());
        composer.unsaved = true;
        MeetingExportView sheet(entry(), gatedLoaders(), &composer, options());
        sheet.show();
        ASSERT_TRUE(processEventsUntil([&] { return sheet.model().snapshot().has_value() && !sheet.isBusy(); }));
        // Removed only once the sheet is ready: the snapshot no longer matches the folder, and the
        // export that follows has to end in a problem rather than a saved file.
        fs::remove_all(folder / "summaries");
        sheet.exportButton()->click();
        typeAndAccept(*sheet.savePanel().panel(), "Refused notes");
        ASSERT_TRUE(processEventsUntil([&] { return sheet.model().problem().has_value() && !sheet.isBusy(); }));
        picture(sheet, "problems");
    }
}

INSTANTIATE_TEST_SUITE_P(Schemes, MeetingExportPicturesTest, testing::Values(Theme::Scheme::light, Theme::Scheme::dark),
                         [](const testing::TestParamInfo<Theme::Scheme>& info) {
                             return std::string(schemeName(info.param));
                         });

} // namespace
} // namespace mirvak::test
