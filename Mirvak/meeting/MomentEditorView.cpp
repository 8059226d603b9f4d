/*
 * Lets the user edit one moment's title and note and passes the result to the save callback. Each
 * text change runs refresh(), which derives the warnings and enabled states from the two texts,
 * saving_ and problem_. saveMoment() sets saving_, sends an edited copy of the marker, and the
 * answer either accepts the dialog or leaves a failure in problem_ for another try. While saving_
 * is set, the inputs are disabled and both reject() and closeEvent() refuse to close.
 */
#include "Mirvak/meeting/MomentEditorView.h"

#include "Mirvak/ui/TextStyle.h"

#include "Mirvak/ui/ProblemLabel.h"
#include "Mirvak/ui/SymbolIcon.h"
#include "MirvakCore/platform/Text.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

namespace mirvak {

namespace {

// Makes a wrapping label for supporting text. Its colour comes from a palette role instead of a
// fixed value, so it follows the palette. The parent owns the label, but the caller still has to
// put it into a layout.
QLabel* secondary(const QString& text, TextStyle style, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setFont(textFont(label->font(), style));
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

} // namespace

// The arguments are moved into the members, so the body has to read marker_ and suggestion_ and
// not the parameters. Without a suggestion, useSuggestion_ stays null for the dialog's whole life.
MomentEditorView::MomentEditorView(MomentMarker marker, std::optional<MomentSuggestion> suggestion, Save save,
                                   QWidget* parent)
    : QDialog(parent), marker_(std::move(marker)), suggestion_(std::move(suggestion)), saveOperation_(std::move(save)) {
    setObjectName("momentEditor");
    setWindowTitle("Edit Moment");
    setWindowModality(Qt::WindowModal);
    setFixedWidth(sheetWidth);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(18);

    auto* header = new QHBoxLayout();
    header->setSpacing(8);
    auto* heading = new QLabel(QString::fromStdString("Moment at " + marker_.timestamp()), this);
    heading->setObjectName("momentEditorHeading");
    heading->setFont(textFont(heading->font(), TextStyle::title2, QFont::DemiBold));
    const int side = QFontMetrics(heading->font()).height();
    auto* symbol = new QLabel(this);
    // When the symbol cannot be shown, the label is hidden, so that it takes no room before the
    // heading.
    symbol->setVisible(SymbolIcon::showTinted(symbol, "bookmark.fill", side, ColorRole::accent));
    header->addWidget(symbol);
    header->addWidget(heading);
    header->addStretch(1);
    column->addLayout(header);

    auto* titleGroup = new QVBoxLayout();
    titleGroup->setSpacing(6);
    auto* titleHeading = new QLabel("Title", this);
    titleHeading->setFont(textFont(titleHeading->font(), TextStyle::headline));
    titleGroup->addWidget(titleHeading);
    title_ = new QLineEdit(QString::fromStdString(marker_.title), this);
    title_->setObjectName("momentEditorTitle");
    title_->setAccessibleName("Moment title");
    // The suggestion appears here only as a placeholder. It is not the field's text, so saving
    // with the field left blank hands over an empty title.
    title_->setPlaceholderText(suggestion_ ? QString::fromStdString(suggestion_->title) : "Title (optional)");
    titleGroup->addWidget(title_);
    titleGroup->addWidget(
        secondary("Leave blank to use the suggested title when nearby speech is transcribed.", TextStyle::caption, this));
    if (suggestion_) {
        auto* suggested = new QHBoxLayout();
        suggested->setSpacing(8);
        auto* text = secondary(QString::fromStdString("Suggested: " + suggestion_->title), TextStyle::callout, this);
        text->setObjectName("momentEditorSuggestion");
        suggested->addWidget(text, 1);
        useSuggestion_ = new QPushButton("Use Suggested Title", this);
        useSuggestion_->setObjectName("momentEditorUseSuggestion");
        useSuggestion_->setFlat(true);
        useSuggestion_->setAutoDefault(false);
        // A borderless button reads as a link in the accent.
        setButtonTextColor(useSuggestion_, ColorRole::accent);
        useSuggestion_->setCursor(Qt::PointingHandCursor);
        // setText() emits textChanged, so a suggested title goes through refresh() and its limit
        // check just as typed text does. The connection exists only when there is a suggestion,
        // which makes the dereference valid.
        connect(useSuggestion_, &QPushButton::clicked, this,
                [this] { title_->setText(QString::fromStdString(suggestion_->title)); });
        suggested->addWidget(useSuggestion_, 0, Qt::AlignTop);
        titleGroup->addLayout(suggested);
    }
    column->addLayout(titleGroup);

    auto* noteHeading = new QLabel("Note (optional)", this);
    noteHeading->setFont(textFont(noteHeading->font(), TextStyle::headline));
    column->addWidget(noteHeading);
    note_ = new QPlainTextEdit(QString::fromStdString(marker_.note), this);
    note_->setObjectName("momentEditorNote");
    note_->setAccessibleName("Moment note");
    note_->setFixedHeight(noteHeight);
    // Tab moves on to the next control instead of inserting a tab character into the note.
    note_->setTabChangesFocus(true);
    column->addWidget(note_);

    limitWarning_ = new ProblemLabel(limitWarning, "exclamationmark.triangle.fill", this);
    limitWarning_->setObjectName("momentEditorLimitWarning");
    limitWarning_->setWrapping(true);
    limitWarning_->setTextFont(textFont(font(), TextStyle::caption));
    limitWarning_->hide();
    column->addWidget(limitWarning_);

    // Kept apart from the limit warning because both can show at once: after a failed save the
    // user may type past a limit while the failure is still on display.
    problemLabel_ = new ProblemLabel(QString(), "exclamationmark.triangle.fill", this);
    problemLabel_->setObjectName("momentEditorProblem");
    problemLabel_->setSelectable(true);
    problemLabel_->setWrapping(true);
    problemLabel_->hide();
    column->addWidget(problemLabel_);

    auto* buttons = new QHBoxLayout();
    cancel_ = new QPushButton("Cancel", this);
    cancel_->setObjectName("momentEditorCancel");
    cancel_->setAutoDefault(false);
    save_ = new QPushButton("Save moment", this);
    save_->setObjectName("momentEditorSave");
    save_->setDefault(true);
    buttons->addWidget(cancel_);
    buttons->addStretch(1);
    buttons->addWidget(save_);
    column->addLayout(buttons);

    connect(cancel_, &QPushButton::clicked, this, &MomentEditorView::reject);
    connect(save_, &QPushButton::clicked, this, &MomentEditorView::saveMoment);
    // Connected only now that all the widgets exist, since refresh() touches the labels and
    // buttons as well as the two text fields.
    connect(title_, &QLineEdit::textChanged, this, &MomentEditorView::refresh);
    connect(note_, &QPlainTextEdit::textChanged, this, &MomentEditorView::refresh);
    title_->setFocus();
    // Applies the limits to the text the dialog opened with: a stored note already over its limit
    // shows the warning and disables Save at once.
    refresh();
}

// The limits themselves are allowed: a title of 200 characters passes and one of 201 does not,
// likewise 10,000 and 10,001 for the note. One text over its limit is enough.
bool MomentEditorView::exceedsLimits(const std::string& title, const std::string& note) {
    return text::characterCount(title) > maximumTitleCharacters || text::characterCount(note) > maximumNoteCharacters;
}

bool MomentEditorView::canSave() const {
    return !saving_ && !exceedsLimits(title_->text().toStdString(), note_->toPlainText().toStdString());
}

void MomentEditorView::saveMoment() {
    if (!canSave()) {
        return;
    }
    // Set before the callback runs, because the callback may answer before it returns. Set
    // afterwards, it would overwrite the cleared flag and leave the dialog locked.
    saving_ = true;
    problem_.reset();
    refresh();
    // Works on a copy, so the fields not edited here keep their values and marker_ stays as
    // opened. A retry after a failure builds a new copy from the current text.
    MomentMarker edited = marker_;
    edited.title = title_->text().toStdString();
    edited.note = note_->toPlainText().toStdString();
    // The answer may come after the dialog has been destroyed. The QPointer is null by then, and
    // the callback returns without touching any member.
    QPointer<MomentEditorView> self(this);
    saveOperation_(std::move(edited), [self](std::optional<std::string> failure) {
        if (!self) {
            return;
        }
        if (!failure) {
            // Cleared before accept(), so that nothing reacting to the close still sees a running
            // save.
            self->saving_ = false;
            self->accept();
            return;
        }
        // The failure stays visible while the user goes on typing; it is the next saveMoment()
        // that resets it.
        self->problem_ = std::move(failure);
        self->saving_ = false;
        self->refresh();
    });
}

void MomentEditorView::reject() {
    if (!saving_) {
        QDialog::reject();
    }
}

void MomentEditorView::closeEvent(QCloseEvent* event) {
    if (saving_) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void MomentEditorView::refresh() {
    const bool exceeded = exceedsLimits(title_->text().toStdString(), note_->toPlainText().toStdString());
    limitWarning_->setVisible(exceeded);
    problemLabel_->setVisible(problem_.has_value());
    if (problem_) {
        problemLabel_->setText(QString::fromStdString(*problem_));
    }
    save_->setText(saving_ ? "Saving\u2026" : "Save moment");
    // The same condition as canSave(), using the limit result already worked out above. The two
    // have to stay in step, or the button and saveMoment() would disagree.
    save_->setEnabled(!saving_ && !exceeded);
    cancel_->setEnabled(!saving_);
    title_->setEnabled(!saving_);
    note_->setEnabled(!saving_);
    if (useSuggestion_) {
        useSuggestion_->setEnabled(!saving_);
    }
}

} // namespace mirvak
