/*
 * Builds a window-modal sheet from a draft and keeps its widgets in step with a few members. The
 * constructor fills the two fields, and from then on each edit runs refresh(), which derives what
 * is enabled and shown from `saving_`, `problem_` and a fresh answer of `correctionsAllowed_`. A
 * save goes through save(), a turn of the event loop, startSave() and a continuation on the GUI
 * thread. `saving_` is set for that whole path and locks the fields, Cancel and closing; failures
 * clear it again, while success leaves it set.
 */
#include "Mirvak/review/transcript/TranscriptCorrectionView.h"

#include "Mirvak/catalog/PlaybackTimestamp.h"
#include "Mirvak/catalog/service/CatalogService.h"
#include "Mirvak/ui/TextStyle.h"
#include "Mirvak/catalog/ContinueOnGuiThread.h"
#include "Mirvak/ui/ProblemLabel.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/Text.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

namespace mirvak {

namespace {

// The smaller speaker spacing keeps the heading, field and note together as one group within the
// wider spaced column.
constexpr int inset = 24;
constexpr int spacing = 16;
constexpr int speakerSpacing = 6;
constexpr int editorInset = 6;
constexpr int editorRadius = 6;

// Plain text is forced because QLabel otherwise guesses the format: a source name such as
// "<b>Desk</b>" would lose its tags. Wrapping is needed as the sheet cannot grow wider.
QLabel* secondaryLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

} // namespace

// The service is kept by reference and must outlive the sheet. The parameters are moved from in
// the initialiser list, so the body reads `draft_`, not `draft`.
TranscriptCorrectionView::TranscriptCorrectionView(TranscriptCorrectionDraft draft, std::filesystem::path directory,
                                                   CatalogService& service, Saved saved,
                                                   CorrectionsAllowed correctionsAllowed, QWidget* parent)
    : QDialog(parent), draft_(std::move(draft)), directory_(std::move(directory)), service_(service),
      saved_(std::move(saved)), correctionsAllowed_(std::move(correctionsAllowed)) {
    setObjectName("transcriptCorrection");
    setWindowTitle(title);
    setWindowModality(Qt::WindowModal);
    setFixedWidth(sheetWidth);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(inset, inset, inset, inset);
    column->setSpacing(spacing);

    auto* heading = new QLabel(title, this);
    heading->setObjectName("transcriptCorrectionTitle");
    heading->setFont(textFont(heading->font(), TextStyle::title2, QFont::DemiBold));
    column->addWidget(heading);

    auto* where = secondaryLabel(QString::fromStdString(caption(draft_)), this);
    where->setObjectName("transcriptCorrectionCaption");
    where->setFont(textFont(where->font(), TextStyle::caption));
    column->addWidget(where);

    column->addWidget(secondaryLabel(explanation, this));

    // Made without a parent; addLayout() below hands it to the column, which then owns it.
    auto* speakerSection = new QVBoxLayout();
    speakerSection->setSpacing(speakerSpacing);
    auto* speakerHeading = new QLabel("Speaker", this);
    speakerHeading->setFont(textFont(speakerHeading->font(), TextStyle::callout, QFont::Medium));
    speakerSection->addWidget(speakerHeading);
    // A passage without a speaker opens as an empty field showing the placeholder, and leaving it
    // empty does not count as a change.
    speaker_ = new QLineEdit(QString::fromStdString(draft_.utterance.speaker.value_or("")), this);
    speaker_->setObjectName("transcriptCorrectionSpeaker");
    speaker_->setAccessibleName("Speaker");
    speaker_->setPlaceholderText("Unknown");
    speakerHeading->setBuddy(speaker_);
    speakerSection->addWidget(speaker_);
    auto* note = secondaryLabel(speakerNote, this);
    note->setFont(textFont(note->font(), TextStyle::caption));
    speakerSection->addWidget(note);
    column->addLayout(speakerSection);

    text_ = new QPlainTextEdit(QString::fromStdString(draft_.utterance.text), this);
    text_->setObjectName("transcriptCorrectionText");
    text_->setAccessibleName("Corrected transcript text");
    text_->setMinimumHeight(editorMinimumHeight);
    // Tab moves on to the buttons instead of typing a tab into the passage.
    text_->setTabChangesFocus(true);
    // A thin rounded frame in a faint tint of the text colour.
    QColor stroke = palette().color(QPalette::WindowText);
    stroke.setAlphaF(0.18);
    // The selector is the editor's object name, so the two must stay equal; it also keeps the
    // border off the editor's child widgets. HexArgb carries the alpha into the style sheet: 0.18
    // of black gives "#2e000000".
    text_->setStyleSheet(QString("#transcriptCorrectionText { border: 1px solid %1; border-radius: %2px; "
                                 "background: palette(base); "
                                 "padding: %3px; }")
                             .arg(stroke.name(QColor::HexArgb))
                             .arg(editorRadius)
                             .arg(editorInset));
    column->addWidget(text_);

    unavailable_ = secondaryLabel(unavailableNotice, this);
    unavailable_->setObjectName("transcriptCorrectionUnavailable");
    unavailable_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    unavailable_->hide();
    column->addWidget(unavailable_);

    problemLabel_ = new ProblemLabel(QString(), "exclamationmark.triangle.fill", this);
    problemLabel_->setObjectName("transcriptCorrectionProblem");
    problemLabel_->setSelectable(true);
    problemLabel_->setWrapping(true);
    problemLabel_->hide();
    column->addWidget(problemLabel_);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    cancel_ = new QPushButton("Cancel", this);
    cancel_->setObjectName("transcriptCorrectionCancel");
    // In a dialog, a focused auto-default button takes over the Enter key; switching that off for
    // Cancel leaves Save as the default.
    cancel_->setAutoDefault(false);
    save_ = new QPushButton("Save revision", this);
    save_->setObjectName("transcriptCorrectionSave");
    save_->setDefault(true);
    buttons->addWidget(cancel_);
    buttons->addWidget(save_);
    column->addLayout(buttons);

    connect(cancel_, &QPushButton::clicked, this, &TranscriptCorrectionView::reject);
    connect(save_, &QPushButton::clicked, this, &TranscriptCorrectionView::save);
    // Connected only now because refresh() touches every widget made above. It sets no text in the
    // two fields, so it cannot trigger itself.
    connect(speaker_, &QLineEdit::textChanged, this, &TranscriptCorrectionView::refresh);
    connect(text_, &QPlainTextEdit::textChanged, this, &TranscriptCorrectionView::refresh);
    text_->setFocus();
    refresh();
}

// Only the typed side is trimmed. With "Hello" stored, typing " Hello " is no change; with "
// Hello" stored, even the untouched field counts as one.
bool TranscriptCorrectionView::hasChanges(const TranscriptUtterance& passage, const std::string& text,
                                          const std::string& speaker) {
    return text::trimmed(text) != passage.text || text::trimmed(speaker) != passage.speaker.value_or("");
}

// Only the text must be non-empty. Clearing the speaker "Ann" while keeping the text can be saved;
// a text of three spaces cannot.
bool TranscriptCorrectionView::canSave(bool correctionsAllowed, bool saving, const TranscriptUtterance& passage,
                                       const std::string& text, const std::string& speaker) {
    return correctionsAllowed && !saving && !text::trimmed(text).empty() && hasChanges(passage, text, speaker);
}

std::string TranscriptCorrectionView::caption(const TranscriptCorrectionDraft& draft) {
    const std::string& source = draft.sourceName.empty() ? draft.document.sourceID : draft.sourceName;
    return source + " · " + playbackTimestamp(draft.utterance.start, false) + "–" +
           playbackTimestamp(draft.utterance.end, false);
}

bool TranscriptCorrectionView::canSave() const {
    return canSave(correctionsAllowed_(), saving_, draft_.utterance, typedText(), typedSpeaker());
}

std::string TranscriptCorrectionView::typedText() const {
    return text_->toPlainText().toStdString();
}

std::string TranscriptCorrectionView::typedSpeaker() const {
    return speaker_->text().toStdString();
}

// Safe to repeat, as it derives everything from the current state. The permission is asked once
// per call so that the button and the notice agree. Without permission the fields stay editable
// and only saving is off.
void TranscriptCorrectionView::refresh() {
    const bool allowed = correctionsAllowed_();
    speaker_->setEnabled(!saving_);
    text_->setEnabled(!saving_);
    cancel_->setEnabled(!saving_);
    save_->setText(saving_ ? "Saving…" : "Save revision");
    save_->setEnabled(canSave(allowed, saving_, draft_.utterance, typedText(), typedSpeaker()));
    unavailable_->setVisible(!allowed);
    problemLabel_->setVisible(problem_.has_value());
    if (problem_) {
        problemLabel_->setText(QString::fromStdString(*problem_));
    }
}

// `saving_` is set before the start is queued, so a second click in between is refused. An earlier
// problem is dropped at the same time. The timer is bound to the sheet and does not fire once the
// sheet is destroyed.
void TranscriptCorrectionView::save() {
    if (saving_ || !correctionsAllowed_()) {
        return;
    }
    saving_ = true;
    problem_.reset();
    refresh();
    // The save itself starts from the event loop, where corrections may
    // have become unavailable meanwhile.
    QTimer::singleShot(0, this, &TranscriptCorrectionView::startSave);
}

// When permission has gone since the click, the sheet becomes editable again without a problem
// text; the notice shown by refresh() gives the reason.
void TranscriptCorrectionView::startSave() {
    if (!correctionsAllowed_()) {
        saving_ = false;
        refresh();
        return;
    }
    std::future<TranscriptCorrectionResult> saving;
    try {
        saving = service_.saveTranscriptCorrection(directory_, draft_.document.id, draft_.utterance.id, typedText(),
                                                   typedSpeaker(), true);
    } catch (...) {
        // The call itself may throw before there is a future; this is shown in the same way as a
        // failure delivered through the future below.
        problem_ = describe(std::current_exception());
        saving_ = false;
        refresh();
        return;
    }
    continueOnGuiThread(this, std::move(saving), [this](std::future<TranscriptCorrectionResult> done) {
        TranscriptCorrectionResult result;
        try {
            // get() rethrows what the save threw, and the typed values stay in the fields for
            // another try.
            result = done.get();
        } catch (...) {
            problem_ = describe(std::current_exception());
            saving_ = false;
            refresh();
            return;
        }
        // Stays saving: the sheet is going away.
        QPointer<TranscriptCorrectionView> self(this);
        // The callback may delete the sheet, so no member may be touched afterwards until the
        // guarded pointer has been checked. done() is called directly because reject() refuses
        // while `saving_` is set.
        saved_(result);
        if (self) {
            QDialog::done(QDialog::Accepted);
        }
    });
}

// Cancel and Escape both arrive here, so this one check covers them.
void TranscriptCorrectionView::reject() {
    if (!saving_) {
        QDialog::reject();
    }
}

// The window's close button arrives as a close event, which has to be ignored explicitly to keep
// the window open.
void TranscriptCorrectionView::closeEvent(QCloseEvent* event) {
    if (saving_) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// Permission may have changed between construction and showing, so it is asked again here.
void TranscriptCorrectionView::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    refresh();
}

} // namespace mirvak
