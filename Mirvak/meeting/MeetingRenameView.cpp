/*
 * Shows the rename dialog as a view over a MeetingRenameModel and keeps no save state of its own.
 * Typed text goes from the field into the model, and the Rename button passes through save() to
 * the model's own save. The model's changed signal comes back to refresh(), which sets the widgets
 * from the model's state and closes the dialog after a save without an index warning. While the
 * model is saving, reject() and closeEvent() both refuse to close.
 */
#include "Mirvak/meeting/MeetingRenameView.h"

#include "Mirvak/ui/BusyBar.h"
#include "Mirvak/ui/ProblemLabel.h"
#include "Mirvak/ui/TextStyle.h"
#include "Mirvak/ui/SymbolIcon.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

namespace mirvak {

namespace {

} // namespace

MeetingRenameView::MeetingRenameView(std::string title, MeetingRenameModel::SaveTitle saveTitle, QWidget* parent)
    : QDialog(parent), model_(new MeetingRenameModel(std::move(title), std::move(saveTitle), this)) {
    setObjectName("meetingRename");
    setWindowTitle("Rename Meeting");

    auto* column = new QVBoxLayout(this);
    // The left and right margins add up to the 48 taken off sheetWidth for the field below: 430 -
    // 48 = 382. Change the two together.
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    // The dialog follows the layout's size hint, so it grows and shrinks as refresh() shows and
    // hides the message and warning rows, and the user cannot resize it.
    column->setSizeConstraint(QLayout::SetFixedSize);

    auto* heading = new QLabel("Rename meeting", this);
    heading->setObjectName("meetingRenameHeading");
    heading->setFont(textFont(heading->font(), TextStyle::title2, QFont::DemiBold));
    column->addWidget(heading);
    auto* explanation = new QLabel("Choose a name that makes this meeting easy to find.", this);
    explanation->setWordWrap(true);
    explanation->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(explanation);

    field_ = new QLineEdit(QString::fromStdString(model_->title()), this);
    field_->setObjectName("meeting-rename-title");
    field_->setAccessibleName("Meeting title");
    field_->setPlaceholderText("Meeting title");
    // The sheet's width: the field fills it between the margins, and the
    // sheet takes its content's height.
    field_->setFixedWidth(sheetWidth - 48);
    // textEdited fires for the user's edits but not for setText(), so the text that refresh()
    // writes into the field does not come back as another setTitle().
    connect(field_, &QLineEdit::textEdited, this, [this](const QString& text) { model_->setTitle(text.toStdString()); });
    column->addWidget(field_);

    const QFont callout = textFont(font(), TextStyle::callout);
    message_ = new ProblemLabel(QString(), "exclamationmark.triangle.fill", this);
    message_->setObjectName("meetingRenameMessage");
    message_->setTextFont(callout);
    message_->setSelectable(true);
    message_->setWrapping(true);
    column->addWidget(message_);
    // The index warning is information, not a failure: the secondary text
    // colour with the information symbol.
    warningRow_ = new QWidget(this);
    auto* warningLayout = new QHBoxLayout(warningRow_);
    warningLayout->setContentsMargins(0, 0, 0, 0);
    warningLayout->setSpacing(6);
    auto* symbol = new QLabel(warningRow_);
    const int side = QFontMetrics(callout).height();
    SymbolIcon::show(symbol, SymbolIcon::icon("info.circle"), side);
    symbol->setAlignment(Qt::AlignTop);
    warningLayout->addWidget(symbol);
    warning_ = new QLabel(warningRow_);
    warning_->setObjectName("meetingRenameWarning");
    warning_->setFont(callout);
    // Plain text keeps a warning that happens to contain markup characters from being rendered as
    // rich text.
    warning_->setTextFormat(Qt::PlainText);
    warning_->setWordWrap(true);
    warning_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    warning_->setForegroundRole(QPalette::PlaceholderText);
    warningLayout->addWidget(warning_, 1);
    column->addWidget(warningRow_);

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(8);
    progress_ = busyRow("Saving title", this);
    buttons->addWidget(progress_);
    buttons->addStretch(1);
    cancel_ = new QPushButton("Cancel", this);
    cancel_->setObjectName("meetingRenameCancel");
    // Push buttons in a dialog are auto-default unless told otherwise, and a focused one would
    // take Return. This leaves Return to Rename.
    cancel_->setAutoDefault(false);
    connect(cancel_, &QPushButton::clicked, this, &MeetingRenameView::reject);
    buttons->addWidget(cancel_);
    rename_ = new QPushButton("Rename", this);
    rename_->setObjectName("meetingRenameSave");
    rename_->setDefault(true);
    connect(rename_, &QPushButton::clicked, this, &MeetingRenameView::save);
    buttons->addWidget(rename_);
    column->addLayout(buttons);

    connect(model_, &MeetingRenameModel::changed, this, &MeetingRenameView::refresh);
    // No change has been signalled yet, so the first state is applied by hand; it also hides the
    // rows that have nothing to show.
    refresh();
}

void MeetingRenameView::save() {
    if (!model_->canSave()) {
        return; // Return with "Rename" disabled does nothing
    }
    model_->save();
}

void MeetingRenameView::refresh() {
    const bool saving = model_->isSaving();
    const bool saved = model_->didSave();
    // setText() moves the cursor to the end, so the field is written only when it differs from the
    // model. While the user types, both already agree.
    if (field_->text().toStdString() != model_->title()) {
        field_->setText(QString::fromStdString(model_->title()));
    }
    field_->setEnabled(!saving && !saved);
    const std::optional<std::string> message = model_->message();
    message_->setText(QString::fromStdString(message.value_or(std::string())));
    message_->setVisible(message.has_value());
    warning_->setText(QString::fromStdString(model_->indexWarning().value_or(std::string())));
    warningRow_->setVisible(model_->indexWarning().has_value());
    progress_->setVisible(saving);
    // After a save with a warning the dialog stays open, and this button becomes the way out. Its
    // click still runs reject(), which passes because saving has ended.
    cancel_->setText(saved ? "Done" : "Cancel");
    cancel_->setEnabled(!saving);
    rename_->setVisible(!saved);
    rename_->setEnabled(model_->canSave());
    if (saved) {
        cancel_->setDefault(true);
    }
    // Comes last, after the widgets show the final state. With a warning the dialog waits for the
    // user to read it.
    if (saved && !model_->indexWarning()) {
        accept();
    }
}

// Escape arrives here too, and disabling the Cancel button does not stop it, so the check is
// needed in addition to refresh().
void MeetingRenameView::reject() {
    if (model_->isSaving()) {
        return;
    }
    QDialog::reject();
}

void MeetingRenameView::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The zero timer puts the focus off until control is back in the event loop, after the show
    // event has been handled. With `this` as context the call is dropped if the dialog is
    // destroyed first. Selecting everything lets the first keystroke replace the old title.
    QTimer::singleShot(0, this, [this] {
        field_->setFocus(Qt::OtherFocusReason);
        field_->selectAll();
    });
}

void MeetingRenameView::closeEvent(QCloseEvent* event) {
    if (model_->isSaving()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

} // namespace mirvak
