#include "Mirvak/recording/RecordingNoteComposerView.h"

#include "Mirvak/ui/TextStyle.h"

#include "Mirvak/recorder/RecordingNoteComposer.h"
#include "Mirvak/ui/FocusRing.h"
#include "Mirvak/ui/ProblemLabel.h"
#include "Mirvak/ui/SymbolIcon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace mirvak {

namespace {

// The text field shows five lines at least and nine at most, then scrolls.
void fitLines(QPlainTextEdit* editor) {
    const int line = editor->fontMetrics().lineSpacing();
    const int chrome = 2 * 12 + 2 * editor->frameWidth() + static_cast<int>(editor->document()->documentMargin() * 2);
    editor->setMinimumHeight(5 * line + chrome);
    editor->setMaximumHeight(9 * line + chrome);
}

} // namespace

RecordingNoteComposerView::RecordingNoteComposerView(RecordingNoteComposer& composer, QWidget* parent)
    : QWidget(parent), composer_(composer) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    auto* headerRow = new QHBoxLayout;
    headerIcon_ = new QLabel(this);
    const QFont headline = textFont(font(), TextStyle::headline);
    const int iconSide = QFontMetrics(headline).height();
    SymbolIcon::show(headerIcon_, SymbolIcon::icon("square.and.pencil"), iconSide);
    // Without the theme's icon the title starts at the edge.
    headerIcon_->setVisible(!headerIcon_->pixmap().isNull());
    header_ = new QLabel(this);
    header_->setFont(headline);
    header_->setObjectName("recording-note-header");
    saving_ = new QProgressBar(this);
    saving_->setRange(0, 0); // indeterminate
    saving_->setTextVisible(false);
    saving_->setMaximumSize(48, 8);
    saving_->setAccessibleName("Saving note");
    headerRow->addWidget(headerIcon_);
    headerRow->addWidget(header_);
    headerRow->addStretch(1);
    headerRow->addWidget(saving_);
    layout->addLayout(headerRow);

    editor_ = new QPlainTextEdit(this);
    editor_->setObjectName("recording-note-editor");
    editor_->setPlaceholderText("Start typing to mark this moment…");
    editor_->setAccessibleName("Timestamped recording note");
    editor_->setTabChangesFocus(true);
    // A rounded field on the text background with a faint hairline border.
    editor_->setStyleSheet("QPlainTextEdit#recording-note-editor { background: palette(base);"
                           " border: 1px solid rgba(128, 128, 128, 0.35); border-radius: 8px; padding: 12px; }");
    // The style sheet leaves the focus out: the shared ring goes over the
    // field's edge, in place of the hairline.
    FocusRing::install(editor_, 8);
    fitLines(editor_);
    layout->addWidget(editor_);
    connect(editor_, &QPlainTextEdit::textChanged, this,
            [this] { composer_.setText(editor_->toPlainText().toStdString()); });

    status_ = new QLabel(this);
    status_->setObjectName("recording-note-status");
    status_->setFont(textFont(font(), TextStyle::caption));
    status_->setForegroundRole(QPalette::PlaceholderText);
    status_->setWordWrap(true);
    layout->addWidget(status_);

    problem_ = new ProblemLabel(QString(), "exclamationmark.triangle.fill", this);
    problem_->setTextFont(textFont(font(), TextStyle::caption));
    problem_->setSelectable(true);
    problem_->setWrapping(true);
    layout->addWidget(problem_);
    retry_ = new QPushButton("Retry Saving", this);
    connect(retry_, &QPushButton::clicked, this, [this] { composer_.textChanged(); });
    discard_ = new QPushButton("Discard Unsaved Changes", this);
    discard_->setObjectName("recording-note-discard");
    connect(discard_, &QPushButton::clicked, this, &RecordingNoteComposerView::confirmDiscard);
    layout->addWidget(retry_, 0, Qt::AlignLeft);
    layout->addWidget(discard_, 0, Qt::AlignLeft);

    auto* footer = new QHBoxLayout;
    footerHint_ = new QLabel("New notes are available while recording.", this);
    footerHint_->setFont(textFont(font(), TextStyle::caption));
    footerHint_->setForegroundRole(QPalette::PlaceholderText);
    newNote_ = new QPushButton(SymbolIcon::icon("plus"), "New Note", this);
    newNote_->setObjectName("recording-note-new");
    connect(newNote_, &QPushButton::clicked, this, [this] {
        composer_.startNewNote();
        editor_->setFocus(Qt::OtherFocusReason);
    });
    footer->addWidget(footerHint_);
    footer->addStretch(1);
    footer->addWidget(newNote_);
    layout->addLayout(footer);

    connect(&composer_, &RecordingNoteComposer::changed, this, &RecordingNoteComposerView::refresh);
    refresh();
}

RecordingNoteComposerRules::State RecordingNoteComposerView::state() const {
    return {composer_.marker(), composer_.isSaving(), composer_.hasUnsavedChanges(), composer_.problem(),
            composer_.isEditable()};
}

void RecordingNoteComposerView::refresh() {
    const RecordingNoteComposerRules::State now = state();
    header_->setText(QString::fromStdString(RecordingNoteComposerRules::headerTitle(now)));
    saving_->setVisible(now.isSaving);

    // The composer rewrote its text (a reset, an edit taken back): follow it
    // without reporting an edit, and keep the caret where it was.
    const QString text = QString::fromStdString(composer_.text());
    if (editor_->toPlainText() != text) {
        const QSignalBlocker blocker(editor_);
        const int position = editor_->textCursor().position();
        editor_->setPlainText(text);
        QTextCursor cursor = editor_->textCursor();
        cursor.setPosition(std::min(position, static_cast<int>(text.size())));
        editor_->setTextCursor(cursor);
    }
    editor_->setEnabled(now.isEditable);

    const bool hasProblem = now.problem.has_value();
    status_->setVisible(!hasProblem);
    status_->setText(QString::fromStdString(RecordingNoteComposerRules::statusText(now)));
    problem_->setVisible(hasProblem);
    retry_->setVisible(hasProblem);
    discard_->setVisible(hasProblem);
    if (hasProblem) {
        problem_->setText(QString::fromStdString(*now.problem));
    }
    retry_->setEnabled(RecordingNoteComposerRules::problemActionsEnabled(now));
    discard_->setEnabled(RecordingNoteComposerRules::problemActionsEnabled(now));

    const auto hint = RecordingNoteComposerRules::footerHint(now);
    footerHint_->setVisible(hint.has_value());
    newNote_->setEnabled(RecordingNoteComposerRules::newNoteEnabled(now));
}

QMessageBox* RecordingNoteComposerView::discardConfirmation() const {
    return confirmation_;
}

void RecordingNoteComposerView::confirmDiscard() {
    if (confirmation_) {
        return;
    }
    auto* box = new QMessageBox(QMessageBox::Warning, "Discard unsaved note changes?",
                                "Discard unsaved note changes?", QMessageBox::NoButton, this);
    box->setInformativeText("The last saved version is kept. Unsaved text in this composer will be removed.");
    QPushButton* discard = box->addButton("Discard Unsaved Changes", QMessageBox::DestructiveRole);
    discard->setObjectName("recording-note-confirm-discard");
    box->addButton(QMessageBox::Cancel);
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    connect(box, &QMessageBox::buttonClicked, this, [this, discard](QAbstractButton* clicked) {
        if (clicked == discard) {
            composer_.discardChanges();
        }
    });
    confirmation_ = box;
    box->open();
}

} // namespace mirvak
