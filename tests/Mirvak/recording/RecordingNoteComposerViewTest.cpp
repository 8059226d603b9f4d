// The note editor's texts and controls for each state of its composer, with
// saves going to a real catalog service over a temporary library; pictures
// of each state in both schemes.
#include "Mirvak/recording/RecordingNoteComposerView.h"

#include "Mirvak/catalog/service/CatalogService.h"
#include "Mirvak/recorder/RecordingNoteComposer.h"
#include "Mirvak/recording/RecordingNoteComposerRules.h"
#include "Mirvak/ui/ProblemLabel.h"
#include "Mirvak/ui/Theme.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/artifacts/MomentArtifacts.h"
#include "tests/support/app/KeyboardFocus.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/app/TestArtifacts.h"
#include "tests/support/qt/ProcessEvents.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

using Rules = RecordingNoteComposerRules;

MomentMarker markerAt(double offset) {
    return MomentMarker{"A1B2C3D4-0000-4000-8000-000000000001", offset, "", "Budget"};
}

// Columns: the state; the header; the status line; whether New Note is
// enabled.
TEST(RecordingNoteComposerRulesTest, TextsAndButtonsFollowTheComposer) {
    const struct {
        const char* name;
        Rules::State state;
        const char* header;
        const char* status;
        bool newNote;
    } rows[] = {
        {"empty", {std::nullopt, false, false, std::nullopt, true}, "New note", "Timestamped when you start typing. Saves automatically.", false},
        {"saving", {markerAt(42), true, true, std::nullopt, true}, "Note at 0:42", "Saving…", false},
        {"saved", {markerAt(42), false, false, std::nullopt, true}, "Note at 0:42", "Saved on this computer · timestamp stays fixed", true},
        {"one hour in", {markerAt(3725), false, false, std::nullopt, true}, "Note at 1:02:05", "Saved on this computer · timestamp stays fixed", true},
        {"unsaved", {markerAt(42), false, true, std::nullopt, true}, "Note at 0:42", "Saved on this computer · timestamp stays fixed", false},
        {"problem", {markerAt(42), false, true, std::string("Use up to 10,000 characters."), true}, "Note at 0:42", "Saved on this computer · timestamp stays fixed", false},
        {"saved, recording over", {markerAt(42), false, false, std::nullopt, false}, "Note at 0:42", "Saved on this computer · timestamp stays fixed", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Rules::headerTitle(row.state), row.header);
        EXPECT_EQ(Rules::statusText(row.state), row.status);
        EXPECT_EQ(Rules::newNoteEnabled(row.state), row.newNote);
    }
    EXPECT_FALSE(Rules::problemActionsEnabled({markerAt(1), true, true, std::string("x"), true}));
    EXPECT_TRUE(Rules::problemActionsEnabled({markerAt(1), false, true, std::string("x"), true}));
    EXPECT_EQ(Rules::footerHint({std::nullopt, false, false, std::nullopt, false}),
              "New notes are available while recording.");
    EXPECT_FALSE(Rules::footerHint({std::nullopt, false, false, std::nullopt, true}));
}

class RecordingNoteComposerViewTest : public testing::Test {
protected:
    RecordingNoteComposerViewTest() {
        fs::create_directories(root());
        Meeting meeting("Planning", hostStart, {{"microphone", "Microphone", "microphone"}}, "microphone");
        meeting.state = SessionState::recording;
        folder = Archive(root()).create(meeting);
        entry = std::make_unique<ArchiveEntry>(folder, Archive::read(folder));
        catalog = std::make_shared<CatalogService>(Archive(root()));
        RecordingNoteComposer::Callbacks callbacks;
        callbacks.canBegin = [this] { return capturing; };
        callbacks.canEdit = [] { return true; };
        callbacks.clock = [this] { return now; };
        callbacks.pendingChanged = [](std::int64_t) {};
        callbacks.changed = [] {};
        composer = std::make_shared<RecordingNoteComposer>(*entry, catalog, std::move(callbacks));
    }

    fs::path root() const { return temporary.path() / "Library"; }

    void type(RecordingNoteComposerView& view, const QString& text) {
        auto* editor = view.findChild<QPlainTextEdit*>("recording-note-editor");
        editor->setFocus();
        editor->insertPlainText(text);
    }

    static void saveArtifact(QWidget& widget, const std::string& name) {
        QApplication::processEvents();
        const QPixmap picture = widget.grab();
        ASSERT_FALSE(picture.isNull());
        ASSERT_TRUE(picture.save(QString::fromStdString(test::testArtifact(name).string()), "PNG"));
    }

    static constexpr double hostStart = 50;
    test::TemporaryFolder temporary;
    fs::path folder;
    std::unique_ptr<ArchiveEntry> entry;
    std::shared_ptr<CatalogService> catalog;
    std::shared_ptr<RecordingNoteComposer> composer;
    bool capturing = true;
    double now = hostStart + 42;
};

TEST_F(RecordingNoteComposerViewTest, BeforeTheRecordingCapturesTheFieldIsDisabledAndSaysWhy) {
    capturing = false;
    RecordingNoteComposerView view(*composer);
    view.show();
    EXPECT_FALSE(view.findChild<QPlainTextEdit*>("recording-note-editor")->isEnabled());
    EXPECT_EQ(view.findChild<QLabel*>("recording-note-header")->text(), "New note");
    EXPECT_EQ(view.findChild<QLabel*>("recording-note-status")->text(),
              "Timestamped when you start typing. Saves automatically.");
    bool hintShown = false;
    for (auto* label : view.findChildren<QLabel*>()) {
        hintShown = hintShown || (label->text() == "New notes are available while recording." && label->isVisible());
    }
    EXPECT_TRUE(hintShown);
    EXPECT_FALSE(view.findChild<QPushButton*>("recording-note-new")->isEnabled());
}

TEST_F(RecordingNoteComposerViewTest, TypingMarksTheMomentAndTheNoteSavesIntoTheMeeting) {
    RecordingNoteComposerView view(*composer);
    view.show();
    type(view, "Budget");
    EXPECT_EQ(view.findChild<QLabel*>("recording-note-header")->text(), "Note at 0:42");
    EXPECT_TRUE(view.findChild<QProgressBar*>()->isVisible());
    EXPECT_EQ(view.findChild<QLabel*>("recording-note-status")->text(), "Saving…");
    ASSERT_TRUE(test::processEventsUntil([&] { return !composer->isSaving(); }));
    EXPECT_EQ(view.findChild<QLabel*>("recording-note-status")->text(),
              "Saved on this computer · timestamp stays fixed");
    EXPECT_FALSE(view.findChild<QProgressBar*>()->isVisible());
    EXPECT_TRUE(view.findChild<QPushButton*>("recording-note-new")->isEnabled());
    const auto moments = MomentArtifacts::load(folder, entry->id());
    ASSERT_EQ(moments.size(), 1u);
    EXPECT_EQ(moments[0].note, "Budget");

    view.findChild<QPushButton*>("recording-note-new")->click();
    EXPECT_EQ(view.findChild<QPlainTextEdit*>("recording-note-editor")->toPlainText(), "");
    EXPECT_EQ(view.findChild<QLabel*>("recording-note-header")->text(), "New note");
}

// The note field shows where the keys go when Tab reaches it, not the
// text caret alone: a ring changes pixels round it by 3 : 1 or more.
TEST_F(RecordingNoteComposerViewTest, TheNoteFieldShowsTheKeyboardFocus) {
    RecordingNoteComposerView view(*composer);
    view.resize(320, 260);
    view.show();
    auto* editor = view.findChild<QPlainTextEdit*>("recording-note-editor");
    ASSERT_NE(editor, nullptr);
    const test::FocusChange change = test::focusChangeOf(editor);
    EXPECT_TRUE(change.seen()) << test::describedControl(editor) << "'s focus cannot be seen: " << change;
}

TEST_F(RecordingNoteComposerViewTest, AFailedSaveShowsTheProblemAndDiscardAsksFirst) {
    RecordingNoteComposerView view(*composer);
    view.show();
    type(view, "Budget");
    ASSERT_TRUE(test::processEventsUntil([&] { return !composer->isSaving(); }));
    MomentArtifacts::save({}, folder, entry->id());
    type(view, " approved");
    ASSERT_TRUE(test::processEventsUntil([&] { return !composer->isSaving(); }));

    auto* problem = view.findChild<ProblemLabel*>();
    ASSERT_TRUE(problem->isVisible());
    EXPECT_EQ(problem->text(), "Note could not be saved: This note was removed. Copy your draft before reloading. "
                               "Your draft is still here.");
    EXPECT_FALSE(view.findChild<QLabel*>("recording-note-status")->isVisible());
    EXPECT_TRUE(view.findChild<QPushButton*>("recording-note-discard")->isEnabled());
    EXPECT_FALSE(view.findChild<QPushButton*>("recording-note-new")->isEnabled());

    view.findChild<QPushButton*>("recording-note-discard")->click();
    QMessageBox* confirmation = view.discardConfirmation();
    ASSERT_NE(confirmation, nullptr);
    EXPECT_EQ(confirmation->informativeText(),
              "The last saved version is kept. Unsaved text in this composer will be removed.");
    confirmation->button(QMessageBox::Cancel)->click();
    EXPECT_EQ(composer->text(), "Budget approved") << "cancelling changes nothing";

    view.findChild<QPushButton*>("recording-note-discard")->click();
    view.discardConfirmation()->findChild<QPushButton*>("recording-note-confirm-discard")->click();
    EXPECT_EQ(view.findChild<QPlainTextEdit*>("recording-note-editor")->toPlainText(), "Budget");
    EXPECT_FALSE(problem->isVisible());
}

TEST_F(RecordingNoteComposerViewTest, PicturesOfEachStateInBothSchemes) {
    for (const auto& [scheme, suffix] : {std::pair{Theme::Scheme::light, std::string("-light.png")},
                                         std::pair{Theme::Scheme::dark, std::string("-dark.png")}}) {
        SCOPED_TRACE(suffix);
        QApplication::setPalette(Theme{Theme::Selection::defaultTheme, scheme, false}.windowPalette());
        capturing = true;
        composer->startNewNote();
        composer->discardChanges();
        RecordingNoteComposerView view(*composer);
        view.resize(360, 320);
        view.show();
        saveArtifact(view, "recording-note-empty" + suffix);
        type(view, "Budget is approved for Q3; Dana follows up with finance.");
        saveArtifact(view, "recording-note-saving" + suffix);
        ASSERT_TRUE(test::processEventsUntil([&] { return !composer->isSaving(); }));
        saveArtifact(view, "recording-note-saved" + suffix);
        type(view, QString(10'001, 'a'));
        saveArtifact(view, "recording-note-problem" + suffix);
        composer->discardChanges();
        ASSERT_TRUE(test::processEventsUntil([&] { return !composer->isSaving(); }));
        composer->startNewNote();
        capturing = false;
        view.refresh();
        saveArtifact(view, "recording-note-not-recording" + suffix);
    }
}

} // namespace
} // namespace mirvak
