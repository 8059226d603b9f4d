/*
 * Drives the moment editor dialog through its own widgets, by setting text, clicking buttons and
 * sending keys, then checks what the widgets show and what reaches the save callback. An editor is
 * built from a marker, an optional suggestion and that callback. A save hands the callback the
 * edited marker and a completion to call later: a text means failure and leaves the dialog open,
 * std::nullopt means success and closes it as accepted. Until the completion runs, the editor
 * stays in its saving state.
 */
#include "Mirvak/meeting/MomentEditorView.h"

#include "Mirvak/ui/ProblemLabel.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace mirvak {
namespace {

std::string repeated(const std::string& unit, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) {
        text += unit;
    }
    return text;
}

// A family emoji (five code points) and "e" with a combining accent: one
// user-perceived character each.
const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";
const std::string accented = "e\u0301";

// The limits are 200 characters for the title and 10,000 for the note, and a text exactly at its
// limit still passes. Counting bytes or code points would fail these rows: 200 family emoji are
// 1,000 code points and 3,600 UTF-8 bytes, yet they must be accepted.
TEST(MomentEditorViewTest, LimitsCountUserPerceivedCharacters) {
    const struct {
        const char* name;
        std::string title;
        std::string note;
        bool exceeds;
    } cases[] = {
        {"empty", "", "", false},
        {"200 emoji", repeated(family, 200), "", false},
        {"201 emoji", repeated(family, 201), "", true},
        {"200 accented letters", repeated(accented, 200), "", false},
        {"201 accented letters", repeated(accented, 200) + "x", "", true},
        {"a note of 10,000", "", repeated(accented, 10'000), false},
        {"a note of 10,001", "", repeated("n", 10'001), true},
        {"blank title is not trimmed away", repeated(" ", 201), "", true},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // The static check and a freshly built editor must agree, so an overlong marker is flagged
        // on opening, before any edit.
        EXPECT_EQ(MomentEditorView::exceedsLimits(row.title, row.note), row.exceeds);
        MomentEditorView editor({"m", 5, row.title, row.note}, std::nullopt, [](MomentMarker, auto) {});
        EXPECT_EQ(editor.saveButton()->isEnabled(), !row.exceeds);
        // The editor is not shown here, so isVisible() would be false in every row. isVisibleTo()
        // asks whether the label would appear if the editor were shown.
        EXPECT_EQ(editor.limitWarningLabel()->isVisibleTo(&editor), row.exceeds);
    }
}

// Starts exactly at the title limit, so one character more or less crosses it: 200 is allowed, 201
// disables Save, and 200 enables it again.
TEST(MomentEditorViewTest, TypingOverTheLimitDisablesSaveAndDeletingEnablesItAgain) {
    MomentEditorView editor({"m", 5, repeated("t", 200), ""}, std::nullopt, [](MomentMarker, auto) {});
    EXPECT_TRUE(editor.saveButton()->isEnabled());
    editor.titleField()->setText(editor.titleField()->text() + "x");
    EXPECT_FALSE(editor.saveButton()->isEnabled());
    EXPECT_EQ(editor.limitWarningLabel()->text().toStdString(), MomentEditorView::limitWarning);
    // setText() leaves the cursor at the end of the line, so Backspace removes the added "x".
    QTest::keyClick(editor.titleField(), Qt::Key_Backspace);
    EXPECT_TRUE(editor.saveButton()->isEnabled());
}

TEST(MomentEditorViewTest, WithoutASuggestionTheresAPlaceholderAndNoSuggestedLine) {
    MomentEditorView plain({"m", 65, "", ""}, std::nullopt, [](MomentMarker, auto) {});
    EXPECT_EQ(plain.titleField()->placeholderText(), "Title (optional)");
    // The accessor returns null when the editor was built without a suggestion, so callers have to
    // check it before use.
    EXPECT_EQ(plain.useSuggestionButton(), nullptr);
    EXPECT_EQ(plain.findChild<QWidget*>("momentEditorSuggestion"), nullptr);

    MomentSuggestion suggestion{"Ship on Monday", "We ship on Monday.", "T1", "mic", 60};
    MomentEditorView suggested({"m", 65, "", ""}, suggestion, [](MomentMarker, auto) {});
    EXPECT_EQ(suggested.titleField()->placeholderText(), "Ship on Monday");
    // Has to be an ASSERT, because the lines below dereference the button.
    ASSERT_NE(suggested.useSuggestionButton(), nullptr);
    // Fills both fields first to show that the suggestion replaces a title already typed and
    // leaves the note alone.
    suggested.titleField()->setText("Typed already");
    suggested.noteField()->setPlainText("Keep me");
    suggested.useSuggestionButton()->click();
    EXPECT_EQ(suggested.titleField()->text(), "Ship on Monday");
    EXPECT_EQ(suggested.noteField()->toPlainText(), "Keep me");
}

// Follows one editor through a failed save and then a successful one. The callback only stores the
// completion, so the test decides when each save ends and can inspect the dialog in between.
TEST(MomentEditorViewTest, SavesAsTypedKeepsIdAndOffsetAndStaysOpenOnFailure) {
    std::vector<MomentMarker> saved;
    MomentEditorView::Done pending;
    MomentEditorView editor({"moment-1", 42.5, "Old", "Old note"}, std::nullopt,
                            [&](MomentMarker edited, MomentEditorView::Done done) {
                                saved.push_back(edited);
                                // Keeps the completion of the latest save. The second save
                                // overwrites the first one's, which has been called by then.
                                pending = std::move(done);
                            });
    editor.show();
    editor.titleField()->setText("  ");
    editor.noteField()->setPlainText("\n typed \n");
    editor.saveButton()->click();
    ASSERT_EQ(saved.size(), 1u);
    // The whitespace-only title and the line breaks around the note arrive untrimmed, while id and
    // offset come from the marker the editor was opened with. The inner parentheses keep the
    // commas in the braces from splitting the macro's arguments.
    EXPECT_EQ(saved[0], (MomentMarker{"moment-1", 42.5, "  ", "\n typed \n"})) << "blank text passes as typed";

    // While saving the sheet is disabled and cannot be closed.
    EXPECT_TRUE(editor.isSaving());
    EXPECT_EQ(editor.saveButton()->text(), "Saving\u2026");
    EXPECT_FALSE(editor.saveButton()->isEnabled());
    EXPECT_FALSE(editor.cancelButton()->isEnabled());
    // Escape and close() are separate ways out of a dialog, so both are tried while the save is
    // pending.
    QTest::keyClick(&editor, Qt::Key_Escape);
    editor.close();
    EXPECT_TRUE(editor.isVisible());
    editor.saveButton()->click();
    EXPECT_EQ(saved.size(), 1u) << "one save at a time";

    // Reports a failure: the text goes to the problem label as it is, and the fields keep what was
    // typed, so the user can try again.
    pending("This moment was removed or changed. Reload the meeting before editing it.");
    EXPECT_TRUE(editor.isVisible());
    EXPECT_FALSE(editor.isSaving());
    EXPECT_EQ(editor.problemLabel()->text(), "This moment was removed or changed. Reload the meeting before editing it.");
    EXPECT_TRUE(editor.problemLabel()->isVisible());
    EXPECT_EQ(editor.titleField()->text(), "  ");
    EXPECT_EQ(editor.noteField()->toPlainText(), "\n typed \n");
    EXPECT_TRUE(editor.saveButton()->isEnabled());

    // Return in the title saves; the next save clears the problem.
    editor.titleField()->setFocus();
    QTest::keyClick(editor.titleField(), Qt::Key_Return);
    ASSERT_EQ(saved.size(), 2u);
    // The completion of the second save has not run yet, so it is the start of a save that hides
    // the old problem, not its success.
    EXPECT_FALSE(editor.problemLabel()->isVisible());
    pending(std::nullopt);
    EXPECT_FALSE(editor.isVisible());
    EXPECT_EQ(editor.result(), QDialog::Accepted);
}

// Return saves from the title field but must stay a plain line break in the note. The callback
// just counts, so a save triggered by Return or by Escape would show up in the counter.
TEST(MomentEditorViewTest, ReturnInTheNoteIsANewLineAndEscapeCancels) {
    int saves = 0;
    MomentEditorView editor({"m", 1, "", ""}, std::nullopt, [&](MomentMarker, auto) { ++saves; });
    editor.show();
    editor.noteField()->setFocus();
    QTest::keyClicks(editor.noteField(), "one");
    QTest::keyClick(editor.noteField(), Qt::Key_Return);
    QTest::keyClicks(editor.noteField(), "two");
    EXPECT_EQ(saves, 0);
    EXPECT_EQ(editor.noteField()->toPlainText(), "one\ntwo");
    QTest::keyClick(&editor, Qt::Key_Escape);
    EXPECT_FALSE(editor.isVisible());
    EXPECT_EQ(editor.result(), QDialog::Rejected);
    EXPECT_EQ(saves, 0);
}

} // namespace
} // namespace mirvak
