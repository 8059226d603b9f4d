/*
 * Turns a meeting's stored tags into comma-separated text and that text back into one tags change.
 * The constructor builds the controls and fills the field from the workspace document; from then
 * on the edited text lives only in the field, and refresh() merely switches controls on and off by
 * the model's state. Return in the field is caught by an event filter and goes to save(), which
 * parses first and hands the model a change only if parsing did not throw. The sheet is accepted
 * in the model's callback, not in save() itself.
 */
#include "Mirvak/archive/ArchiveTagEditor.h"

#include "Mirvak/ui/TextStyle.h"

#include "Mirvak/archive/ArchiveWorkspaceLooks.h"
#include "Mirvak/archive/ArchiveWorkspaceModel.h"
#include "Mirvak/ui/ProblemLabel.h"
#include "Mirvak/ui/MnemonicText.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/Text.h"

#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextBlock>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace mirvak {

namespace {

// A line break does not count, so a text of just "\n" is not blank to appending().
bool isSpaceOrTab(char c) { return c == ' ' || c == '\t'; }

} // namespace

ArchiveTagEditor::ArchiveTagEditor(ArchiveWorkspaceModel& workspace, ArchiveEntry entry, QWidget* parent)
    : ArchiveWorkspaceSheet(workspace, "Save Tags", parent), entry_(std::move(entry)) {
    setObjectName("archiveTagEditor");
    setWindowTitle("Meeting tags");
    auto* heading = new QLabel("Meeting tags", this);
    heading->setFont(textFont(font(), TextStyle::title2, QFont::Bold));
    auto* title = ArchiveWorkspaceLooks::secondaryLabel(QString::fromStdString(shownTitle(entry_.meeting.title())), this);
    title->setMaximumHeight(2 * title->fontMetrics().lineSpacing() + 2);
    field_ = new QPlainTextEdit(this);
    field_->setObjectName(fieldName);
    field_->setAccessibleName(fieldName);
    field_->setPlaceholderText("Tags separated by commas");
    field_->setTabChangesFocus(true);
    field_->setPlainText(QString::fromStdString(initialText(workspace.document(), entry_.id())));
    field_->moveCursor(QTextCursor::End);
    field_->installEventFilter(this);
    connect(field_->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            [this] { fitField(); });
    auto* note = ArchiveWorkspaceLooks::secondaryLabel(
        "Use up to 20 tags. Filter the archive by a tag to bring related meetings together.", this);
    note->setFont(textFont(font(), TextStyle::caption));
    addExisting_ = new QPushButton("Add Existing Tag", this);
    addExisting_->setObjectName("addExistingTag");
    // An auto-default button in a dialog takes over Return while it has the focus, and Return is
    // meant for saving.
    addExisting_->setAutoDefault(false);
    auto* menu = new QMenu(addExisting_);
    menu->setObjectName("existingTagsMenu");
    addExisting_->setMenu(menu);
    // The menu holds the tags as the model last computed them; opening it
    // reads no file.
    connect(menu, &QMenu::aboutToShow, this, &ArchiveTagEditor::fillTagMenu);
    validation_ = new ProblemLabel(QString(), "exclamationmark.triangle.fill", this);
    validation_->setObjectName("tagValidationProblem");
    validation_->setWrapping(true);
    validation_->setTextFont(textFont(font(), TextStyle::callout));
    validation_->hide();

    column()->addWidget(heading);
    column()->addWidget(title);
    column()->addWidget(field_);
    column()->addWidget(note);
    column()->addWidget(addExisting_, 0, Qt::AlignLeft);
    column()->addWidget(validation_);
    finish();
    // The stored text was set before documentSizeChanged was connected, so the first height has to
    // be asked for here.
    fitField();
    field_->setFocus();
}

// Tags "plan" and "team" give "plan, team". A meeting without tags gives an empty text, which lets
// the field show its placeholder.
std::string ArchiveTagEditor::initialText(const ArchiveWorkspace& document, const std::string& meetingID) {
    std::string text;
    for (const std::string& tag : document.metadata(meetingID).tags) {
        text += (text.empty() ? "" : ", ") + tag;
    }
    return text;
}

// "plan" with "team" becomes "plan, team"; an empty text becomes "team", since all_of is true for
// no characters. Blanks already typed stay in front of the tag.
std::string ArchiveTagEditor::appending(const std::string& text, const std::string& tag) {
    const bool blank = std::all_of(text.begin(), text.end(), isSpaceOrTab);
    return blank ? text + tag : text + ", " + tag;
}

// Only splits: "a, b" yields "a" and " b", and "a,,b" keeps an empty piece in the middle.
// normalizedTags() gets the pieces raw and decides about them.
std::vector<std::string> ArchiveTagEditor::parse(const std::string& text) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = text.find(',', start);
        // After a trailing comma `start` equals the text's size, which substr() allows, so the
        // last piece is then empty.
        pieces.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) {
            break;
        }
        start = comma + 1;
    }
    return ArchiveWorkspace::normalizedTags(pieces);
}

std::string ArchiveTagEditor::shownTitle(const std::string& title) {
    const std::string trimmed = text::trimmed(title);
    return trimmed.empty() ? "Untitled meeting" : trimmed;
}

// The field is locked during a save so that the text shown stays the text being saved. Saving also
// needs a loaded document, while typing does not.
void ArchiveTagEditor::refresh() {
    const ArchiveWorkspaceModel& model = workspace();
    field_->setEnabled(!model.isSaving());
    addExisting_->setVisible(!model.allTags().empty());
    addExisting_->setEnabled(!model.isSaving());
    saveButton()->setEnabled(!model.isSaving() && model.isLoaded());
}

void ArchiveTagEditor::fillTagMenu() {
    QMenu* menu = addExisting_->menu();
    menu->clear();
    for (const std::string& tag : workspace().allTags()) {
        // Only the label goes through literalMnemonicText(); the field gets the tag itself. It is
        // captured by value because the action fires after this loop has ended.
        menu->addAction(literalMnemonicText(tag), this, [this, tag] {
            field_->setPlainText(QString::fromStdString(appending(field_->toPlainText().toStdString(), tag)));
            // setPlainText() puts the cursor back at the start, so it is moved to where typing
            // would go on.
            field_->moveCursor(QTextCursor::End);
        });
    }
}

void ArchiveTagEditor::save() {
    // Return arrives here from the event filter without passing the button, so the button's state
    // is checked again. refresh() disables it while the model is saving or not loaded.
    if (!saveButton()->isEnabled()) {
        return;
    }
    std::vector<std::string> tags;
    try {
        tags = parse(field_->toPlainText().toStdString());
    } catch (const Error& refusal) {
        validationProblem_ = refusal.description();
        validation_->setText(QString::fromStdString(*validationProblem_));
        validation_->show();
        return;
    }
    // An earlier refusal is cleared before the change is sent, so it does not stand beside a later
    // problem from the model.
    validationProblem_.reset();
    validation_->hide();
    // The answer may come when the sheet is already gone; the pointer is then null and the
    // callback does nothing.
    QPointer<ArchiveTagEditor> self(this);
    workspace().apply(ArchiveWorkspaceChange::tags(entry_.id(), std::move(tags)), [self](bool saved) {
        if (self && saved) {
            self->accept();
        }
    });
}

bool ArchiveTagEditor::eventFilter(QObject* watched, QEvent* event) {
    if (watched == field_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Return is the sheet's default action; a line break can only
            // arrive by pasting, and the tag rules refuse it.
            save();
            // Returning true keeps the key from the field even when save() stopped early.
            // Modifiers are not looked at, so Shift+Return saves too.
            return true;
        }
    }
    return ArchiveWorkspaceSheet::eventFilter(watched, event);
}

// A plain text edit's document height counts lines, not pixels, hence the multiplication. With a
// line spacing of 16, a frame width of 1 and a margin of 4, one line is raised to two and gives 2
// * 16 + 10 = 42; seven lines are held at four and give 74.
void ArchiveTagEditor::fitField() {
    // Two to four lines, then it scrolls.
    const int lines = std::clamp(static_cast<int>(std::ceil(field_->document()->size().height())), 2, 4);
    const int lineHeight = field_->fontMetrics().lineSpacing();
    const int frame = 2 * field_->frameWidth() + static_cast<int>(2 * field_->document()->documentMargin());
    field_->setFixedHeight(lines * lineHeight + frame);
}

} // namespace mirvak
