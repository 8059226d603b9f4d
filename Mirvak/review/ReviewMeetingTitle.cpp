/*
 * Shows a meeting's title as wrapping text and swaps it for an inline editor while the recorder's
 * pending rename names this meeting. A click asks the recorder to begin the rename; its change
 * signal comes back through pendingRenameChanged(), which opens or closes the editor. Typing goes
 * into editing_, refresh() redraws the widgets from that state, and commit() either saves or
 * closes. A save is answered through a callback, so saveRequest_ is raised when a save starts and
 * when the editor closes, and an answer carrying an older number is dropped.
 */
#include "Mirvak/review/ReviewMeetingTitle.h"

#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/review/InlineMeetingTitleField.h"
#include "Mirvak/ui/ProblemLabel.h"
#include "Mirvak/ui/SymbolIcon.h"
#include "MirvakCore/archive/library/MeetingTitle.h"
#include "MirvakCore/platform/Error.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QStyleOptionFocusRect>
#include <QVBoxLayout>

namespace mirvak {

namespace {

QFont titleFont(QFont font) {
    font.setPointSizeF(28);
    font.setBold(true);
    return font;
}

// The title as a flat button whose text wraps onto as many lines as it
// needs, so that a long title is never cut.
class TitleButton : public QAbstractButton {
public:
    explicit TitleButton(QWidget* parent) : QAbstractButton(parent) {
        setFont(titleFont(font()));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // Without this flag a layout would use the size hint's height at whatever width it gives
        // the button, and a title wrapped onto more lines would be cut.
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        // The rectangle is far taller than a title needs, so the width alone decides where lines
        // break. A width of 0 is measured as 1 to keep the rectangle valid.
        return fontMetrics().boundingRect(QRect(0, 0, std::max(1, width), 100000), flags(), text()).height() + 2;
    }
    QSize sizeHint() const override {
        // Asks for the title on one line, up to 900 pixels: text 300 wide asks for 302, text 1500
        // wide asks for 900 and the height of its wrapped lines.
        const int width = std::min(fontMetrics().horizontalAdvance(text()) + 2, 900);
        return {width, heightForWidth(width)};
    }
    // Narrow on purpose: the column may shrink below the one-line width, and the title then wraps
    // instead of holding the window open.
    QSize minimumSizeHint() const override { return {60, fontMetrics().height()}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QColor color = palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText);
        if (isDown()) {
            color.setAlphaF(0.6);
        }
        painter.setPen(color);
        painter.drawText(rect().adjusted(0, 0, -1, 0), flags(), text());
        if (hasFocus()) {
            QStyleOptionFocusRect focus;
            focus.initFrom(this);
            style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
        }
    }

private:
    // Shared by heightForWidth() and paintEvent(); if the two used different flags, the measured
    // height would no longer fit the painted lines.
    static int flags() { return Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap; }
};

// Runs the validation for its message alone: the validated title is thrown away, and none means
// that the title is acceptable.
std::optional<std::string> validationProblem(const std::string& title) {
    try {
        MeetingTitle::validated(title);
        return std::nullopt;
    } catch (const std::exception&) {
        return describe(std::current_exception());
    }
}

} // namespace

// Whether a recorder is given decides once between button_ and text_; the other stays null, which
// is why refresh() tests both.
ReviewMeetingTitle::ReviewMeetingTitle(ArchiveEntry entry, RecorderStore* store, QWidget* parent)
    : QWidget(parent), entry_(std::move(entry)), store_(store) {
    setObjectName("reviewMeetingTitle");
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(8);
    if (store_) {
        auto* button = new TitleButton(this);
        button->setObjectName("review-title-rename");
        button->setToolTip("Rename meeting");
        connect(button, &QAbstractButton::clicked, this, [this] {
            // The recorder is held weakly and may be gone by the time of the click.
            if (store_) {
                store_->beginRename(entry_);
            }
        });
        button_ = button;
        column_->addWidget(button_);
    } else {
        text_ = new QLabel(this);
        text_->setObjectName("reviewTitleText");
        text_->setTextFormat(Qt::PlainText);
        text_->setWordWrap(true);
        text_->setFont(titleFont(text_->font()));
        column_->addWidget(text_);
    }
    // Given more height than it needs, the title keeps to the top (the
    // editor goes in above this stretch).
    column_->addStretch(1);
    refresh();
    if (store_) {
        connect(store_, &RecorderStore::changed, this, [this] {
            if (!store_) {
                return;
            }
            std::optional<std::string> pending;
            if (store_->pendingRenameEntry()) {
                pending = store_->pendingRenameEntry()->id();
            }
            // The recorder signals other changes too. Comparing with the last id seen opens or
            // closes the editor only when the pending rename itself moved; the refresh below still
            // runs, because canRename() may have a new answer.
            if (pending != pendingShown_) {
                pendingRenameChanged(pending);
            }
            refresh();
        });
        // A rename that was already pending before this title existed sends no further signal, so
        // it is picked up here and the editor opens at once.
        pendingRenameChanged(store_->pendingRenameEntry() ? std::optional(store_->pendingRenameEntry()->id())
                                                          : std::nullopt);
    }
}

ReviewMeetingTitle::~ReviewMeetingTitle() {
    if (store_) {
        // Disconnected before the pending rename is released, so that a change signalled by that
        // release can't call back into a title being destroyed.
        disconnect(store_, nullptr, this, nullptr);
    }
    releasePendingRename();
}

void ReviewMeetingTitle::setEntry(ArchiveEntry entry) {
    entry_ = std::move(entry);
    refresh();
}

void ReviewMeetingTitle::releasePendingRename() {
    // Clears the pending rename only if it is this meeting's; one that has moved on to another
    // meeting belongs to that meeting's title.
    if (store_ && store_->pendingRenameEntry() && store_->pendingRenameEntry()->id() == entry_.id()) {
        store_->setPendingRenameEntry(std::nullopt);
    }
}

void ReviewMeetingTitle::pendingRenameChanged(const std::optional<std::string>& meetingID) {
    pendingShown_ = meetingID;
    if (meetingID && *meetingID == entry_.id()) {
        // An editor that is already open is left alone, so a repeated call doesn't replace what
        // has been typed.
        if (!editing_ && store_) {
            Editing editing;
            editing.title = entry_.meeting.title();
            editing.originalTitle = entry_.meeting.title();
            editing_ = std::move(editing);
            // The new widgets get their enabled and visible states from the refresh() at the end
            // of this method.
            buildEditor();
        }
    } else if (editing_) {
        editing_.reset();
        // The rename was withdrawn from outside, perhaps during a save. Raising the number makes
        // that save's answer come too late to touch a later editor.
        ++saveRequest_;
        destroyEditor();
    }
    refresh();
}

// Compares the validated form of the typed text, not the raw text, with the title the editor
// opened with. An invalid title counts as not saveable rather than as an error.
bool ReviewMeetingTitle::canSave() const {
    if (!editing_ || editing_->isSaving || editing_->didSave) {
        return false;
    }
    try {
        return MeetingTitle::validated(editing_->title) != editing_->originalTitle;
    } catch (const std::exception&) {
        return false;
    }
}

std::optional<std::string> ReviewMeetingTitle::problem() const {
    if (!editing_) {
        return std::nullopt;
    }
    // The typed title's own problem hides an earlier save failure. The failure shows again once
    // the title is valid, until the next save clears it.
    if (std::optional<std::string> invalid = validationProblem(editing_->title)) {
        return invalid;
    }
    return editing_->problem;
}

// Serves both Return and the Save button. A changed valid title is saved, one equal to the entry's
// present title closes the editor, and an invalid one leaves it open.
void ReviewMeetingTitle::commit() {
    if (!editing_ || editing_->isSaving) {
        return;
    }
    if (canSave()) {
        save();
        return;
    }
    try {
        if (MeetingTitle::validated(editing_->title) == entry_.meeting.title()) {
            endEditing();
        }
    } catch (const std::exception&) {
        // The problem line already says why.
    }
}

void ReviewMeetingTitle::save() {
    if (!canSave() || !store_) {
        return;
    }
    // Set before the recorder is called: from here on canSave() is false, so a second Return can't
    // start another save, and endEditing() refuses to close.
    editing_->isSaving = true;
    editing_->problem.reset();
    const std::uint64_t request = ++saveRequest_;
    std::string title;
    try {
        title = MeetingTitle::validated(editing_->title);
    } catch (const std::exception&) {
        editing_->isSaving = false;
        refresh();
        return;
    }
    refresh();
    // The title may be deleted before the recorder answers; the weak pointer lets the callback
    // notice.
    QPointer<ReviewMeetingTitle> self(this);
    store_->rename(entry_, title, [self, request, title](std::optional<std::string> warning, std::exception_ptr failure) {
        if (!self || !self->editing_ || self->saveRequest_ != request) {
            return;
        }
        // Has to come before endEditing() below, which returns without closing while a save is
        // marked as running.
        self->editing_->isSaving = false;
        if (failure) {
            try {
                std::rethrow_exception(failure);
            } catch (const CancellationError&) {
                // A cancelled save leaves no problem.
            } catch (...) {
                // A failure keeps the editor and the typed title, so the same text can be saved
                // again.
                self->editing_->problem = saveFailurePrefix + describe(failure);
            }
            self->refresh();
            return;
        }
        self->editing_->indexWarning = std::move(warning);
        self->editing_->title = title;
        self->editing_->didSave = true;
        self->endEditing();
    });
}

void ReviewMeetingTitle::endEditing() {
    if (editing_ && editing_->isSaving) {
        return;
    }
    if (store_) {
        // Clearing the pending rename may already close the editor through the recorder's change
        // signal, so editing_ is tested again afterwards.
        store_->setPendingRenameEntry(std::nullopt);
    }
    if (editing_) {
        editing_.reset();
        ++saveRequest_;
        destroyEditor();
    }
    refresh();
}

void ReviewMeetingTitle::buildEditor() {
    editorBox_ = new QWidget(this);
    editorBox_->setObjectName("reviewTitleEditorBox");
    // Lets the box hold the keyboard without joining the Tab order; refresh() parks the focus here
    // while the field is disabled.
    editorBox_->setFocusPolicy(Qt::ClickFocus);
    auto* column = new QVBoxLayout(editorBox_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    field_ = new InlineMeetingTitleField(QString::fromStdString(editing_->title), editorBox_);
    column->addWidget(field_);
    connect(field_, &QPlainTextEdit::textChanged, this, [this] {
        // The field outlives editing_ for a moment, since it is deleted later, and a text change
        // in that time has nowhere to go.
        if (editing_) {
            editing_->title = field_->text().toStdString();
            refresh();
        }
    });
    connect(field_, &InlineMeetingTitleField::submitted, this, &ReviewMeetingTitle::commit);
    connect(field_, &InlineMeetingTitleField::cancelled, this, &ReviewMeetingTitle::endEditing);

    auto* row = new QHBoxLayout();
    row->setSpacing(12);
    save_ = new QPushButton(SymbolIcon::icon("checkmark"), "Save", editorBox_);
    save_->setObjectName("reviewTitleSave");
    cancel_ = new QPushButton(SymbolIcon::icon("xmark"), "Cancel", editorBox_);
    cancel_->setObjectName("reviewTitleCancel");
    connect(save_, &QPushButton::clicked, this, &ReviewMeetingTitle::commit);
    connect(cancel_, &QPushButton::clicked, this, &ReviewMeetingTitle::endEditing);
    busy_ = new QProgressBar(editorBox_);
    busy_->setObjectName("reviewTitleBusy");
    // An empty range makes the bar run without showing progress, as the length of a save isn't
    // known.
    busy_->setRange(0, 0);
    busy_->setTextVisible(false);
    busy_->setFixedSize(60, 6);
    busy_->setAccessibleName("Saving");
    row->addWidget(save_);
    row->addWidget(cancel_);
    row->addWidget(busy_);
    row->addStretch(1);
    column->addLayout(row);

    problemLine_ = new ProblemLabel(QString(), "exclamationmark.triangle", editorBox_);
    problemLine_->setObjectName("reviewTitleProblem");
    problemLine_->setSelectable(true);
    problemLine_->setWrapping(true);
    column->addWidget(problemLine_);
    // Goes in just above the trailing stretch: with the title at 0 and the stretch at 1, the
    // editor lands at 1 and pushes the stretch to 2.
    column_->insertWidget(column_->count() - 1, editorBox_);

    // A rename started from the menu bar or the toolbar while the column is
    // scrolled down would open out of sight: the title comes into view once
    // the editor has been laid out.
    QTimer::singleShot(0, this, [this] {
        for (QWidget* above = parentWidget(); above; above = above->parentWidget()) {
            if (auto* area = qobject_cast<QScrollArea*>(above)) {
                area->ensureWidgetVisible(this);
                return;
            }
        }
    });
}

void ReviewMeetingTitle::destroyEditor() {
    // Later: the editor may be closing from inside its own key handling.
    if (editorBox_) {
        // The keyboard stays at the title rather than wandering to the next
        // control of the window.
        if (button_ && editorBox_->isAncestorOf(QApplication::focusWidget())) {
            // A hidden widget can't take the keyboard, and refresh() shows the button only after
            // this method returns.
            button_->show();
            button_->setFocus(Qt::OtherFocusReason);
        }
        editorBox_->hide();
        editorBox_->deleteLater();
    }
    // The widgets live on until the event loop deletes them, so the pointers are cleared now to
    // keep refresh() and the accessors away from them.
    editorBox_ = nullptr;
    field_ = nullptr;
    save_ = nullptr;
    cancel_ = nullptr;
    busy_ = nullptr;
    problemLine_ = nullptr;
}

void ReviewMeetingTitle::refresh() {
    const QString title = QString::fromStdString(entry_.meeting.title());
    if (button_) {
        button_->setText(title);
        button_->setAccessibleName("Rename meeting: " + title);
        button_->setEnabled(store_ && store_->canRename(entry_));
        button_->setVisible(!editing_);
        // A new title may need a different number of lines, so the layout is asked to measure the
        // button again.
        button_->updateGeometry();
    }
    if (text_) {
        text_->setText(title);
    }
    if (!editing_ || !editorBox_) {
        return;
    }
    if (editing_->isSaving && field_->hasFocus()) {
        // A disabled field hands the keyboard on to the window's next
        // control; it waits in the editor instead.
        editorBox_->setFocus(Qt::OtherFocusReason);
    }
    const bool wasEnabled = field_->isEnabled();
    field_->setEnabled(!editing_->isSaving);
    // When a failed save enables the field again, the keyboard returns to it only if it still
    // waits in the box; focus the user has moved elsewhere stays there.
    if (!wasEnabled && field_->isEnabled() && editorBox_->hasFocus()) {
        field_->setFocus(Qt::OtherFocusReason);
    }
    save_->setEnabled(canSave());
    cancel_->setEnabled(!editing_->isSaving);
    busy_->setVisible(editing_->isSaving);
    const std::optional<std::string> text = problem();
    problemLine_->setVisible(text.has_value());
    if (text) {
        problemLine_->setText(QString::fromStdString(*text));
    }
}

} // namespace mirvak
