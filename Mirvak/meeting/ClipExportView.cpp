/*
 * Shows one ClipExportModel as a window-modal dialog and runs its exports. User edits go to the
 * model's setters, and its changed signal brings refresh(), which writes the model's state back
 * into the widgets. The view adds a state of its own, busy_, which locks the inputs from the click
 * on Export until the export ends or is cancelled, so it spans the file choice too, when the model
 * is not yet exporting. Each export gets a fresh stop source; its token goes to the save panel and
 * the model, and tells a late callback that its export was given up.
 */
#include "Mirvak/meeting/ClipExportView.h"

#include "Mirvak/processing-views/FileManagerReveal.h"
#include "Mirvak/ui/CheckableButtonAccessible.h"
#include "Mirvak/ui/TextStyle.h"
#include "Mirvak/ui/ProblemLabel.h"
#include "Mirvak/ui/SymbolIcon.h"
#include "MirvakCore/artifacts/ClipTimecode.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontDatabase>
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>
#include <cmath>

namespace mirvak {

namespace fs = std::filesystem;

namespace {

// Plain text matters because meeting titles and contexts pass through here: a title with angle
// brackets is shown as written instead of being read as rich text.
QLabel* secondary(const QString& text, TextStyle style, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(textFont(label->font(), style));
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

// Digits of equal width, so that times do not shift while typed.
QFont digitsFont(const QFont& base) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(base.pointSizeF());
    return font;
}

QLabel* rowLabel(const QString& text, QWidget* parent) {
    QLabel* label = secondary(text, TextStyle::body, parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

} // namespace

// The dialog becomes the model's QObject parent, so the model is destroyed with it. build() has to
// come before the first refresh(), which uses the widgets without checking that they exist.
ClipExportView::ClipExportView(ClipExportModel* model, Options options, QWidget* parent)
    : QDialog(parent), model_(model), savePanel_(new MeetingExportSavePanel(this, std::move(options.makePanel))),
      reveal_(std::move(options.reveal)) {
    model_->setParent(this);
    if (!reveal_) {
        reveal_ = [](const fs::path& file) { FileManagerReveal()({file}); };
    }
    setObjectName("clipExport");
    setWindowTitle("Export clip");
    setWindowModality(Qt::WindowModal);
    setFixedWidth(sheetWidth);
    setMinimumHeight(minimumHeight);
    build();
    connect(model_, &ClipExportModel::changed, this, &ClipExportView::refresh);
    refresh();
}

// A running export must not go on for a sheet that is gone; its callbacks hold a QPointer and a
// token, so they may still arrive after this.
ClipExportView::~ClipExportView() {
    exportRequest_.request_stop();
}

// Rounds down where endTextAt() rounds up, so that whole seconds never cut into what the user is
// hearing: at 83.6 s the start becomes 83 and the end 84. A missing, negative or non-finite time
// gives none, and the button's handler then leaves the text alone.
std::optional<std::string> ClipExportView::startTextAt(std::optional<double> time) {
    if (!time || !std::isfinite(*time) || *time < 0) {
        return std::nullopt;
    }
    return ClipTimecode::format(std::floor(*time));
}

std::optional<std::string> ClipExportView::endTextAt(std::optional<double> time) {
    if (!time || !std::isfinite(*time) || *time < 0) {
        return std::nullopt;
    }
    return ClipTimecode::format(std::ceil(*time));
}

// Missing video is tested first, so that its explanation replaces the description of the format
// whichever one is set.
const char* ClipExportView::formatCaption(bool hasVideo, ClipFormat format) {
    if (!hasVideo) {
        return "This meeting has no recorded video, so clips are audio only.";
    }
    return format == ClipFormat::video ? "MP4 video (H.264) with mixed audio" : "M4A audio (AAC)";
}

// Runs once, from the constructor. It lays out the rows for good, including those for validation,
// problem, progress and the saved file; refresh() later decides which of them are visible and what
// they say.
void ClipExportView::build() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);

    auto* header = new QVBoxLayout();
    header->setSpacing(4);
    auto* heading = new QLabel("Export clip", this);
    heading->setObjectName("clipExportHeading");
    heading->setFont(textFont(heading->font(), TextStyle::title2, QFont::DemiBold));
    header->addWidget(heading);
    QLabel* title = secondary(QString::fromStdString(model_->entry().meeting.title()), TextStyle::body, this);
    title->setObjectName("clipExportMeetingTitle");
    header->addWidget(title);
    if (model_->context()) {
        QLabel* context = secondary(QString::fromStdString(*model_->context()), TextStyle::caption, this);
        context->setObjectName("clipExportContext");
        header->addWidget(context);
    }
    column->addLayout(header);

    auto* form = new QGridLayout();
    form->setHorizontalSpacing(10);
    form->setVerticalSpacing(10);
    // The field and button come in as references to the member pointers, so one call fills both
    // members of a row. The name also forms the object names: "Start" gives clipExportStart and
    // clipExportStartNow.
    const auto timeRow = [&](int row, const QString& name, QLineEdit*& field, QPushButton*& now) {
        form->addWidget(rowLabel(name, this), row, 0);
        field = new QLineEdit(this);
        field->setObjectName("clipExport" + name);
        field->setPlaceholderText("m:ss");
        field->setFixedWidth(96);
        field->setFont(digitsFont(font()));
        field->setAccessibleName("Clip " + name.toLower() + " time");
        form->addWidget(field, row, 1);
        now = new QPushButton("Use Current Time", this);
        now->setObjectName("clipExport" + name + "Now");
        // Push buttons in a QDialog are auto-default unless told otherwise, and would take over
        // the Enter key once focused. Turning this off here and on the other buttons keeps Enter
        // for Export.
        now->setAutoDefault(false);
        now->setToolTip("Set the clip " + name.toLower() + " to the current playback position");
        form->addWidget(now, row, 2, Qt::AlignLeft);
    };
    timeRow(0, "Start", start_, startNow_);
    timeRow(1, "End", end_, endNow_);
    // textEdited fires for typing but not for setText(), so the text that refresh() writes into a
    // field does not come back to the model as another edit.
    connect(start_, &QLineEdit::textEdited, this, [this](const QString& text) { model_->setStartText(text.toStdString()); });
    connect(end_, &QLineEdit::textEdited, this, [this](const QString& text) { model_->setEndText(text.toStdString()); });
    connect(startNow_, &QPushButton::clicked, this, [this] {
        // Two things can be missing: the function itself, which must be tested before it is
        // called, and the time it returns. Either way the start text stays as it was.
        if (const auto text = startTextAt(model_->currentTime() ? model_->currentTime()() : std::nullopt)) {
            model_->setStartText(*text);
        }
    });
    connect(endNow_, &QPushButton::clicked, this, [this] {
        if (const auto text = endTextAt(model_->currentTime() ? model_->currentTime()() : std::nullopt)) {
            model_->setEndText(*text);
        }
    });

    form->addWidget(rowLabel("Length", this), 2, 0);
    length_ = new QLabel(this);
    length_->setObjectName("clipExportLength");
    length_->setFont(digitsFont(font()));
    length_->setAccessibleName("Clip length");
    form->addWidget(length_, 2, 1, 1, 2);

    form->addWidget(rowLabel("Format", this), 3, 0, Qt::AlignRight | Qt::AlignTop);
    auto* formatColumn = new QVBoxLayout();
    formatColumn->setSpacing(4);
    auto* segments = new QHBoxLayout();
    segments->setSpacing(0);
    auto* group = new QButtonGroup(this);
    group->setExclusive(true);
    // Two joined segments; the chosen one in the accent, as a segmented
    // control reads.
    const QString segment = QStringLiteral(
        "QPushButton { padding: 3px 16px; border: 1px solid palette(mid); background: palette(button); %1 }"
        "QPushButton:checked { background: palette(highlight); color: palette(highlighted-text);"
        " border-color: palette(highlight); }"
        "QPushButton:disabled { color: palette(mid); }"
        "QPushButton:checked:disabled { background: palette(midlight); color: palette(window-text); }");
    // The outer corners are rounded for audio on the left and video on the right, and the video
    // segment drops its left border so that the line between the two is drawn once.
    for (ClipFormat value : allClipFormats) {
        auto* button = new QPushButton(value == ClipFormat::audio ? "Audio" : "Video", this);
        button->setObjectName(value == ClipFormat::audio ? "clipExportAudio" : "clipExportVideo");
        button->setCheckable(true);
        CheckableButtonAccessible::install(button);
        button->setAutoDefault(false);
        button->setAccessibleDescription("Format");
        button->setStyleSheet(segment.arg(value == ClipFormat::audio
                                              ? "border-top-left-radius: 4px; border-bottom-left-radius: 4px;"
                                              : "border-top-right-radius: 4px; border-bottom-right-radius: 4px; "
                                                "border-left: none;"));
        group->addButton(button);
        segments->addWidget(button);
        // clicked comes from a user's press, not from the setChecked() calls in refresh(), so
        // showing the model's format does not set it again.
        connect(button, &QPushButton::clicked, this, [this, value] { model_->setFormat(value); });
        (value == ClipFormat::audio ? audio_ : video_) = button;
    }
    segments->addStretch(1);
    formatColumn->addLayout(segments);
    formatCaption_ = secondary(QString(), TextStyle::caption, this);
    formatCaption_->setObjectName("clipExportFormatCaption");
    formatColumn->addWidget(formatCaption_);
    form->addLayout(formatColumn, 3, 1, 1, 2);

    form->addWidget(rowLabel("Microphone", this), 4, 0);
    microphone_ = new QComboBox(this);
    microphone_->setObjectName("clipExportMicrophone");
    microphone_->setAccessibleName("Microphone");
    microphone_->setToolTip("Microphone track mixed with the meeting audio, as in review playback");
    // This first entry stands for a clip without a microphone track, and refresh() falls back to
    // index 0 when the model's ID is not in the list. It therefore has to stay ahead of the
    // sources added below.
    microphone_->addItem("Remote audio only", QString());
    for (const Source& source : model_->microphones()) {
        microphone_->addItem(QString::fromStdString(source.name), QString::fromStdString(source.id));
    }
    microphone_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // activated is emitted when the user picks an item, unlike currentIndexChanged, which would
    // also fire for the index that refresh() sets.
    connect(microphone_, &QComboBox::activated, this, [this](int index) {
        model_->setMicrophoneID(microphone_->itemData(index).toString().toStdString());
    });
    form->addWidget(microphone_, 4, 1, 1, 2, Qt::AlignLeft);
    form->setColumnStretch(2, 1);
    column->addLayout(form);

    QLabel* note = secondary("Recording gaps inside the range stay in the clip as silence or black video. Original "
                             "recordings are only read, never changed.",
                             TextStyle::caption, this);
    note->setWordWrap(true);
    column->addWidget(note);

    validation_ = new ProblemLabel(QString(), "exclamationmark.triangle.fill", this);
    validation_->setObjectName("clipExportValidation");
    validation_->setWrapping(true);
    validation_->setTextFont(textFont(font(), TextStyle::callout));
    column->addWidget(validation_);

    problem_ = new ProblemLabel(QString(), "exclamationmark.triangle.fill", this);
    problem_->setObjectName("clipExportProblem");
    problem_->setSelectable(true);
    problem_->setWrapping(true);
    column->addWidget(problem_);

    progressRow_ = new QWidget(this);
    progressRow_->setObjectName("clipExportProgress");
    auto* progressLayout = new QVBoxLayout(progressRow_);
    progressLayout->setContentsMargins(0, 0, 0, 0);
    progressLayout->setSpacing(4);
    progressLayout->addWidget(secondary("Exporting clip…", TextStyle::footnote, progressRow_));
    progress_ = new QProgressBar(progressRow_);
    // The model's progress runs from 0 to 1 and the bar takes integers, so refresh() scales by
    // 1000: 0.4567 is shown as 457. A change of this range needs the same factor there.
    progress_->setRange(0, 1000);
    progress_->setTextVisible(false);
    progress_->setAccessibleName("Exporting clip…");
    progressLayout->addWidget(progress_);
    column->addWidget(progressRow_);

    savedRow_ = new QWidget(this);
    savedRow_->setObjectName("clipExportSaved");
    auto* savedLayout = new QHBoxLayout(savedRow_);
    savedLayout->setContentsMargins(0, 0, 0, 0);
    savedLayout->setSpacing(6);
    saved_ = new QLabel(savedRow_);
    // The label shows a file name the user chose, which may contain characters that would
    // otherwise be taken for markup.
    saved_->setTextFormat(Qt::PlainText);
    auto* check = new QLabel(savedRow_);
    check->setPixmap(SymbolIcon::tinted("checkmark.circle", QFontMetrics(saved_->font()).height(),
                                        devicePixelRatioF(), QColor(0x34, 0xC7, 0x59)));
    savedLayout->addWidget(check);
    savedLayout->addWidget(saved_);
    savedLayout->addStretch(1);
    showFile_ = new QPushButton(SymbolIcon::icon("folder"), "Show in File Manager", savedRow_);
    showFile_->setObjectName("clipExportShowFile");
    showFile_->setAutoDefault(false);
    connect(showFile_, &QPushButton::clicked, this, [this] {
        // The file is looked up at the click, so the button reveals the latest export and not one
        // remembered when the row was built.
        if (model_->savedURL()) {
            reveal_(*model_->savedURL());
        }
    });
    savedLayout->addWidget(showFile_);
    column->addWidget(savedRow_);
    column->addStretch(1);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setForegroundRole(QPalette::Mid);
    column->addWidget(divider);

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(8);
    buttons->addStretch(1);
    first_ = new QPushButton("Cancel", this);
    first_->setObjectName("clipExportCancel");
    first_->setAutoDefault(false);
    // One button has three captions but two actions: while busy it cancels the export and leaves
    // the sheet open; as "Cancel" or "Done" it closes the sheet.
    connect(first_, &QPushButton::clicked, this, [this] { busy_ ? cancelExport() : reject(); });
    buttons->addWidget(first_);
    export_ = new QPushButton("Export…", this);
    export_->setObjectName("clipExportExport");
    export_->setDefault(true);
    connect(export_, &QPushButton::clicked, this, &ClipExportView::requestExport);
    buttons->addWidget(export_);
    column->addLayout(buttons);
}

// Rewrites the widgets from the model and busy_. Model changes bring it here by signal, but busy_
// belongs to the view, so code that changes it while the sheet stays open must call this itself.
void ClipExportView::refresh() {
    const ClipExportModel& model = *model_;
    const std::optional<std::string> validation = model.validationMessage();
    // The playback time is asked for again at each refresh, so the two "Use Current Time" buttons
    // show whether there was one at the last refresh.
    const bool hasTime = model.currentTime() && model.currentTime()().has_value();

    for (auto [field, text] : {std::pair{start_, &model.startText()}, std::pair{end_, &model.endText()}}) {
        // Only a change from elsewhere is written back: the field keeps its
        // cursor while the user types.
        if (field->text().toStdString() != *text) {
            field->setText(QString::fromStdString(*text));
        }
        field->setEnabled(!busy_);
    }
    startNow_->setEnabled(!busy_ && hasTime);
    endNow_->setEnabled(!busy_ && hasTime);
    const std::optional<double> length = model.length();
    length_->setText(length ? QString::fromStdString(ClipTimecode::format(*length)) : QString("—"));

    // In an exclusive group the checked button ignores setChecked(false). Going from audio to
    // video, the first call does nothing and the second one checks video, which unchecks audio;
    // both calls together give the right state in either direction.
    audio_->setChecked(model.format() == ClipFormat::audio);
    video_->setChecked(model.format() == ClipFormat::video);
    // Without recorded video there is nothing to choose, so both segments are disabled, not just
    // the video one.
    audio_->setEnabled(model.hasVideo() && !busy_);
    video_->setEnabled(model.hasVideo() && !busy_);
    formatCaption_->setText(formatCaption(model.hasVideo(), model.format()));
    const int chosen = microphone_->findData(QString::fromStdString(model.microphoneID()));
    microphone_->setCurrentIndex(chosen >= 0 ? chosen : 0);
    microphone_->setEnabled(!busy_);

    validation_->setVisible(validation.has_value());
    validation_->setText(QString::fromStdString(validation.value_or("")));
    problem_->setVisible(model.problem().has_value());
    problem_->setText(QString::fromStdString(model.problem().value_or("")));
    // Follows the model and not busy_: while the save panel is open the inputs are locked, but no
    // progress is shown yet.
    progressRow_->setVisible(model.isExporting());
    progress_->setValue(int(std::lround(model.progress() * 1000)));
    savedRow_->setVisible(model.savedURL().has_value() && !model.isExporting());
    if (model.savedURL()) {
        const QString text = "Saved " + QString::fromStdString(model.savedURL()->filename().string());
        // Long names lose their middle at 260 pixels, which keeps the beginning and the extension
        // readable in the fixed-width sheet; the tooltip has the full text.
        saved_->setText(saved_->fontMetrics().elidedText(text, Qt::ElideMiddle, 260));
        saved_->setToolTip(text);
    }

    first_->setText(busy_ ? "Cancel Export" : model.savedURL() ? "Done"
                                                               : "Cancel");
    export_->setText(model.savedURL() ? "Export another…" : "Export…");
    // Both states are needed. After a cancel busy_ is false at once while the model may still be
    // winding down, and during the file choice busy_ is true while the model is not exporting.
    export_->setEnabled(!model.isExporting() && model.selectedRange() && !validation && !busy_);
    fitHeight();
}

void ClipExportView::fitHeight() {
    // The width stays; the height follows the rows shown, never below the
    // minimum.
    QLayout* column = layout();
    // Rows may just have been shown or hidden, so the layout has to be recalculated before its
    // size is read. Wrapped texts make the height depend on the width, hence totalHeightForWidth()
    // where the layout supports it.
    column->activate();
    const int height = column->hasHeightForWidth() ? column->totalHeightForWidth(sheetWidth)
                                                   : column->totalSizeHint().height();
    resize(sheetWidth, std::max(minimumHeight, height));
}

void ClipExportView::requestExport() {
    if (!export_->isEnabled()) {
        return;
    }
    // A stop source cannot be reset once stopped, so each export gets a new one. Stopping the old
    // one first marks any callback still pending from it as outdated.
    exportRequest_.request_stop();
    exportRequest_ = std::stop_source();
    const std::stop_token token = exportRequest_.get_token();
    // The chooser and the completion callback are handed to the model and can run after the sheet
    // is gone, so they hold a guarded pointer instead of relying on this.
    QPointer<ClipExportView> self(this);
    const auto chooser = [self, token](const std::string& name,
                                       std::function<void(std::optional<fs::path>)> answer) {
        if (!self) {
            // The answer has to be given even without a sheet, since the model waits for it; none
            // lets the export end as if no file had been chosen.
            answer(std::nullopt);
            return;
        }
        const ClipFormat format = self->model_->format();
        self->savePanel_->choose(QString::fromStdString(name), "Export clip", saveMessage,
                                 format == ClipFormat::video ? MeetingExportSavePanel::ContentType::mpeg4Movie()
                                                             : MeetingExportSavePanel::ContentType::mpeg4Audio(),
                                 token, std::move(answer));
    };
    // Set before the call because the model can signal changes, or even run the completion
    // callback, before exportClip() returns. Set afterwards, it would overwrite the callback's
    // false and leave the sheet locked.
    busy_ = true;
    const bool started = model_->exportClip(chooser, token, [self, token] {
        // A stopped token means that cancelExport() or done() has already cleared busy_. By then
        // the user may have started another export, which the late end of this one must not
        // unlock.
        if (self && !token.stop_requested()) {
            self->busy_ = false;
            self->refresh();
        }
    });
    if (!started) {
        busy_ = false;
    }
    refresh();
}

// Unlocks the inputs at once instead of waiting for the model to finish; the completion callback
// sees the stopped token and does nothing. Export stays disabled until the model reports that it
// is no longer exporting.
void ClipExportView::cancelExport() {
    exportRequest_.request_stop();
    busy_ = false;
    refresh();
}

// QDialog also calls this for Escape, so the check keeps the sheet open during an export however
// the request to close arrived.
void ClipExportView::reject() {
    if (busy_) {
        return;
    }
    QDialog::reject();
}

// accept() and reject() both end here. Unlike them, a direct call closes the sheet even while
// busy, so the export is stopped before the dialog goes.
void ClipExportView::done(int result) {
    exportRequest_.request_stop();
    busy_ = false;
    QDialog::done(result);
}

void ClipExportView::keyPressEvent(QKeyEvent* event) {
    // While busy, Escape is "Cancel Export".
    if (busy_ && event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Returning here keeps the key from QDialog, whose own answer to Escape is to reject the
        // dialog. A second Escape, with busy_ now false, does reach it and closes the sheet.
        cancelExport();
        return;
    }
    QDialog::keyPressEvent(event);
}

// The window's close button is refused while busy, so an export has to be cancelled explicitly
// before the sheet can be closed this way.
void ClipExportView::closeEvent(QCloseEvent* event) {
    if (busy_) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

} // namespace mirvak
