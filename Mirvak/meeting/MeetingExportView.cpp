/*
 * Shows the export sheet and drives the model behind it. The widgets are built once; after that
 * `refresh` rewrites them from the model whenever it emits `changed`, and from the sheet's own
 * flag for a destination being chosen. The first show starts a preparation through `reload`; an
 * export goes from `requestExport` through the save panel to the model's `exportTo`. Each of these
 * two kinds of work has its own stop source, and closing or destroying the sheet stops both. While
 * a destination is chosen or the file is written, the sheet refuses to close.
 */
#include "Mirvak/meeting/MeetingExportView.h"

#include "Mirvak/processing-views/FileManagerReveal.h"
#include "Mirvak/ui/Announcement.h"
#include "Mirvak/ui/FocusKeeper.h"
#include "Mirvak/ui/FocusRing.h"
#include "Mirvak/ui/TextStyle.h"
#include "Mirvak/ui/ProblemLabel.h"
#include "Mirvak/ui/SymbolIcon.h"
#include "Mirvak/ui/ScreenFit.h"
#include "Mirvak/ui/ScrollPane.h"
#include "MirvakCore/artifacts/MeetingNotesExport.h"
#include "Mirvak/ui/UserToggle.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>

namespace mirvak {

namespace fs = std::filesystem;

namespace {

QLabel* secondary(const QString& text, TextStyle style, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(textFont(label->font(), style));
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

// A small busy bar with its label beside it.
QWidget* busyRow(const QString& text, int barWidth, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* bar = new QProgressBar(row);
    // A range of 0 to 0 makes Qt show a busy indicator instead of progress.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedSize(barWidth, 6);
    bar->setAccessibleName(text);
    layout->addWidget(bar, 0, Qt::AlignVCenter);
    auto* label = secondary(text, TextStyle::footnote, row);
    label->setWordWrap(false);
    layout->addWidget(label, 0, Qt::AlignVCenter);
    layout->addStretch(1);
    return row;
}

// A symbol before a text, the symbol as high as the text's line.
QWidget* symbolRow(const std::string& symbol, QLabel* text, ThemedColor tint, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* icon = new QLabel(row);
    const int side = QFontMetrics(text->font()).height();
    icon->setVisible(SymbolIcon::showTinted(icon, symbol, side, std::move(tint)));
    layout->addWidget(icon, 0, Qt::AlignTop);
    text->setParent(row);
    layout->addWidget(text, 1);
    return row;
}

// The enumerators count from 0 in the same order as `MeetingExportSection::order` (summary is at 2
// in both), so walking `sections_` follows the sheet from top to bottom. `firstControl` relies on
// this.
std::size_t indexOf(MeetingExportSection::Kind kind) {
    return std::size_t(kind);
}

} // namespace

MeetingExportView::MeetingExportView(ArchiveEntry entry, CatalogService& service,
                                     RecordingNoteComposer* noteComposer, QWidget* parent)
    : MeetingExportView(std::move(entry), MeetingExportModel::Loaders::of(service), noteComposer, {}, parent) {}

MeetingExportView::MeetingExportView(ArchiveEntry entry, MeetingExportModel::Loaders loaders,
                                     RecordingNoteComposer* noteComposer, Options options, QWidget* parent)
    : QDialog(parent), model_(new MeetingExportModel(std::move(entry), std::move(loaders), noteComposer, this)),
      savePanel_(new MeetingExportSavePanel(this, std::move(options.makePanel))),
      reveal_(std::move(options.reveal)) {
    // An empty function would throw when called, so the file manager is used when the options
    // bring none.
    if (!reveal_) {
        reveal_ = [](const fs::path& file) { FileManagerReveal()({file}); };
    }
    setObjectName("meetingExport");
    setWindowTitle("Export meeting");
    setWindowModality(Qt::WindowModal);
    // The sections scroll between the heading and the buttons, so the
    // sheet may be lower than it would be on a small or scaled screen.
    fitSheetOnScreen(*this, QSize(sheetWidth, sheetHeight), QSize(sheetWidth, 0));
    // The widgets must exist before the connection and the first `refresh`, which uses them
    // without testing for null.
    build();
    connect(model_, &MeetingExportModel::changed, this, &MeetingExportView::refresh);
    refresh();
}

MeetingExportView::~MeetingExportView() {
    cancelTasks();
}

void MeetingExportView::build() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(18);

    auto* header = new QVBoxLayout();
    header->setSpacing(4);
    auto* heading = new QLabel("Export meeting", this);
    heading->setObjectName("meetingExportHeading");
    heading->setFont(textFont(heading->font(), TextStyle::title2, QFont::DemiBold));
    header->addWidget(heading);
    header->addWidget(secondary("Save the sections you choose in a Markdown file.", TextStyle::body, this));
    column->addLayout(header);

    scroll_ = ScrollPane().named("meetingExportScroll").make(this);
    auto* content = new QWidget(scroll_);
    content->setBackgroundRole(QPalette::Window);
    auto* items = new QVBoxLayout(content);
    items->setContentsMargins(0, 0, 0, 0);
    items->setSpacing(18);

    preparing_ = busyRow("Reading saved meeting content", 120, content);
    preparing_->setObjectName("meetingExportPreparing");
    items->addWidget(preparing_);

    title_ = new QLabel(content);
    title_->setObjectName("meetingExportTitle");
    title_->setTextFormat(Qt::PlainText);
    title_->setWordWrap(true);
    title_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    title_->setFont(textFont(title_->font(), TextStyle::headline));
    items->addWidget(title_);

    for (MeetingExportSection::Kind kind : MeetingExportSection::order) {
        auto* section = new QVBoxLayout();
        section->setSpacing(6);
        SectionWidgets& widgets = sections_[indexOf(kind)];
        widgets.box = new QCheckBox(content);
        widgets.box->setObjectName(QString("meetingExportSection%1").arg(int(kind)));
        widgets.line = secondary(QString(), TextStyle::caption, content);
        section->addWidget(widgets.box);
        section->addWidget(widgets.line);
        if (kind == MeetingExportSection::Kind::summary) {
            summaryNote_ = symbolRow("info.circle", secondary(MeetingExportSection::summaryNote, TextStyle::caption, content),
                                     QPalette::PlaceholderText, content);
            summaryNote_->setObjectName("meetingExportSummaryNote");
            section->addWidget(summaryNote_);
        }
        items->addLayout(section);
        // A tick goes to the model first: `choosing` changes this kind's flag in a copy,
        // `setSelection` stores it, and `changed` brings `refresh` back to draw the box from the
        // stored choice. `kind` is captured by value because the loop variable is gone when the
        // user clicks.
        onUserToggled(widgets.box, this, [this, kind](bool checked) {
            model_->setSelection(MeetingExportSection::choosing(model_->selection(), kind, checked));
        });
    }

    footnote_ = secondary("Audio and video are not included. The exported file is saved locally.", TextStyle::caption, content);
    footnote_->setObjectName("meetingExportFootnote");
    items->addWidget(footnote_);

    problem_ = new ProblemLabel(QString(), "exclamationmark.triangle.fill", content);
    problem_->setObjectName("meetingExportProblem");
    problem_->setSelectable(true);
    problem_->setWrapping(true);
    items->addWidget(problem_);

    savedRow_ = new QWidget(content);
    savedRow_->setObjectName("meetingExportSaved");
    auto* savedLayout = new QVBoxLayout(savedRow_);
    savedLayout->setContentsMargins(0, 0, 0, 0);
    savedLayout->setSpacing(8);
    saved_ = new QLabel(savedRow_);
    saved_->setTextFormat(Qt::PlainText);
    saved_->setWordWrap(true);
    savedLayout->addWidget(symbolRow("checkmark.circle", saved_, ThemedColor([](const QPalette&) { return QColor(0x34, 0xC7, 0x59); }), savedRow_));
    showFile_ = new QPushButton(SymbolIcon::icon("folder"), "Show Exported File", savedRow_);
    showFile_->setObjectName("meetingExportShowFile");
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter would then press
    // whichever has the focus. Switching it off on the buttons other than Export… leaves Enter to
    // that one.
    showFile_->setAutoDefault(false);
    connect(showFile_, &QPushButton::clicked, this, [this] {
        if (model_->savedURL()) {
            reveal_(*model_->savedURL());
        }
    });
    savedLayout->addWidget(showFile_, 0, Qt::AlignLeft);
    items->addWidget(savedRow_);
    items->addStretch(1);
    scroll_->setWidget(content);
    column->addWidget(scroll_, 1);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setForegroundRole(QPalette::Mid);
    column->addWidget(divider);

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(8);
    saving_ = busyRow("Saving export", 60, this);
    saving_->setObjectName("meetingExportSaving");
    buttons->addWidget(saving_, 0, Qt::AlignVCenter);
    refresh_ = new QPushButton("Refresh", this);
    refresh_->setObjectName("meetingExportRefresh");
    refresh_->setToolTip("Read the latest saved content and reset export choices");
    refresh_->setAutoDefault(false);
    connect(refresh_, &QPushButton::clicked, this, &MeetingExportView::reload);
    buttons->addWidget(refresh_);
    buttons->addStretch(1);
    cancel_ = new QPushButton("Cancel", this);
    cancel_->setObjectName("meetingExportCancel");
    cancel_->setAutoDefault(false);
    connect(cancel_, &QPushButton::clicked, this, &MeetingExportView::reject);
    buttons->addWidget(cancel_);
    retry_ = new QPushButton("Retry", this);
    retry_->setObjectName("meetingExportRetry");
    retry_->setAutoDefault(false);
    // Does the same as Refresh. The two are never shown together: Retry needs a missing snapshot,
    // Refresh an existing one.
    connect(retry_, &QPushButton::clicked, this, &MeetingExportView::reload);
    buttons->addWidget(retry_);
    export_ = new QPushButton("Export…", this);
    export_->setObjectName("meetingExportExport");
    export_->setDefault(true);
    connect(export_, &QPushButton::clicked, this, &MeetingExportView::requestExport);
    buttons->addWidget(export_);
    column->addLayout(buttons);
}

// `choosingDestination_` is set before the save panel opens and cleared only when the export has
// ended, so it bridges the gap between the panel's closing and the model's own exporting flag.
bool MeetingExportView::isBusy() const {
    return model_->isPreparing() || model_->isExporting() || choosingDestination_;
}

QCheckBox* MeetingExportView::sectionBox(MeetingExportSection::Kind kind) const {
    return sections_[indexOf(kind)].box;
}

QLabel* MeetingExportView::sectionLine(MeetingExportSection::Kind kind) const {
    return sections_[indexOf(kind)].line;
}

// Everything is set on each call, so no caller has to know what changed. Nothing here may change
// the model, or `changed` would call back into this method.
void MeetingExportView::refresh() {
    const MeetingExportModel& model = *model_;
    const bool busy = isBusy();
    const auto& snapshot = model.snapshot();

    preparing_->setVisible(model.isPreparing());
    title_->setVisible(snapshot.has_value());
    footnote_->setVisible(snapshot.has_value());
    summaryNote_->setVisible(false);
    if (snapshot) {
        title_->setText(QString::fromStdString(snapshot->meeting.title()));
    }
    const QLocale locale = QLocale::system();
    for (MeetingExportSection::Kind kind : MeetingExportSection::order) {
        const SectionWidgets& widgets = sections_[indexOf(kind)];
        widgets.box->setVisible(snapshot.has_value());
        widgets.line->setVisible(snapshot.has_value());
        if (!snapshot) {
            continue;
        }
        const MeetingExportSection section =
            MeetingExportSection::of(kind, *snapshot, model.noteSaveProblem(), locale);
        const bool chosen = MeetingExportSection::chosen(model.selection(), kind);
        widgets.box->setText(section.label);
        setCheckedQuietly(widgets.box, chosen);
        // An export reads the content again but keeps the choice, so a ticked section can become
        // unavailable. If the transcripts are gone, available is false and chosen true: the box is
        // usable once nothing runs, and `canExport` is false until it is unticked. After that both
        // are false and the box is disabled.
        FocusKeeper::setEnabled(widgets.box, MeetingExportSection::toggleEnabled(section.available, chosen, busy));
        widgets.line->setText(section.line);
        if (kind == MeetingExportSection::Kind::summary) {
            summaryNote_->setVisible(section.showsSummaryNote);
        }
    }

    // Both must be read before the `setVisible` calls below, which would wipe out the difference.
    // `isHidden` looks at the widget's own flag, so it also works before the sheet is on screen.
    const bool problemAppears = model.problem() && problem_->isHidden();
    const bool savedAppears = model.savedURL() && savedRow_->isHidden();
    problem_->setVisible(model.problem().has_value());
    problem_->setText(QString::fromStdString(model.problem().value_or("")));
    savedRow_->setVisible(model.savedURL().has_value());
    // An outcome that appears below the sections is scrolled into view once
    // the column has been laid out again.
    if (problemAppears || savedAppears) {
        QPointer<QScrollArea> scroll = scroll_;
        // The widget lies inside the scroll area's content and lives as long as that does, so the
        // test of `scroll` covers it too. If both outcomes appear at once, the saved file wins.
        QWidget* shown = savedAppears ? savedRow_ : problem_;
        QTimer::singleShot(0, this, [scroll, shown] {
            if (scroll) {
                scroll->ensureWidgetVisible(shown, 0, 8);
            }
        });
    }
    if (model.savedURL()) {
        saved_->setText("Saved " + QString::fromStdString(model.savedURL()->filename().string()));
    }
    // The focus stays on the button pressed, so a screen reader would not
    // come to the outcome by itself: each new one is told.
    const std::optional<fs::path> outcome = model.savedURL();
    const std::optional<std::string> failure = model.problem();
    // `refresh` runs many times for one outcome, so it is compared with the one told last. A new
    // run clears the model's problem, and an export also the saved file, which resets the
    // remembered values: the same failure twice in a row is announced twice.
    if (outcome && outcome != announcedSave_) {
        Announcement::announce(saved_, saved_->text());
    } else if (failure && failure != announcedProblem_) {
        Announcement::announce(problem_, problem_->text());
    }
    announcedSave_ = outcome;
    announcedProblem_ = failure;

    saving_->setVisible(model.isExporting());
    refresh_->setVisible(snapshot.has_value());
    FocusKeeper::setEnabled(refresh_, !busy);
    cancel_->setText(model.savedURL() ? "Done" : "Cancel");
    // Preparing does not lock this button: a read can be abandoned, while an export in progress
    // has to end first.
    FocusKeeper::setEnabled(cancel_, !model.isExporting() && !choosingDestination_);
    retry_->setVisible(!snapshot && !model.isPreparing());
    export_->setText(model.savedURL() ? "Export again…" : "Export…");
    FocusKeeper::setEnabled(export_, model.canExport() && !choosingDestination_);
    placeFirstFocus();
}

QWidget* MeetingExportView::firstControl() const {
    for (const SectionWidgets& widgets : sections_) {
        if (widgets.box->isVisibleTo(this) && widgets.box->isEnabled()) {
            return widgets.box;
        }
    }
    for (QPushButton* button : {export_, cancel_}) {
        if (button->isVisibleTo(this) && button->isEnabled()) {
            return button;
        }
    }
    return nullptr;
}

void MeetingExportView::placeFirstFocus() {
    if (!isVisible()) {
        return;
    }
    // Until the user moves it, the focus follows the sheet's first control
    // as the preparation makes the sections appear.
    QWidget* now = focusWidget();
    // The focus counts as untouched when it is nowhere, where this method last put it, or on a
    // widget that is disabled, hidden or out of Tab's reach. While the content is read, Cancel may
    // get it; when the boxes appear it is still `placedFocus_` and moves on to the first usable
    // box. Had the user tabbed to another usable control, it would stay there.
    const bool untouched = !now || now == placedFocus_.data() || !now->isEnabled() || !now->isVisible() ||
                           !(now->focusPolicy() & Qt::TabFocus);
    QWidget* first = firstControl();
    if (!untouched || !first || now == first) {
        return;
    }
    // A sheet opened from the keyboard shows where the keys go now.
    FocusRing::give(first);
    placedFocus_ = first;
}

// Must not run during a preparation: the stop would end that one and `prepare` would refuse to
// start another. Refresh is disabled and Retry hidden meanwhile. A stop source cannot be reset, so
// each request gets a new one.
void MeetingExportView::reload() {
    reloadRequest_.request_stop();
    reloadRequest_ = std::stop_source();
    model_->prepare(reloadRequest_.get_token());
}

void MeetingExportView::requestExport() {
    if (!export_->isEnabled()) {
        return;
    }
    exportRequest_.request_stop();
    exportRequest_ = std::stop_source();
    if (!model_->snapshot()) {
        return;
    }
    // Set before the panel opens, so that the redraw disables the sections, Cancel and Export…
    // while the user picks a file.
    choosingDestination_ = true;
    refresh();
    const std::stop_token token = exportRequest_.get_token();
    QPointer<MeetingExportView> self(this);
    // Has to run at the end of either path below; otherwise the flag would stay set, and `reject`
    // and `closeEvent` would keep the sheet open.
    const auto ended = [self] {
        if (self) {
            self->choosingDestination_ = false;
            self->refresh();
        }
    };
    savePanel_->choose(QString::fromStdString(MeetingNotesExport::suggestedFilename(model_->snapshot()->meeting)),
                       "Export meeting", "Choose where to save the Markdown file.",
                       MeetingExportSavePanel::ContentType::markdown(), token,
                       [self, token, ended](std::optional<fs::path> file) {
                           if (!self) {
                               return;
                           }
                           // The tests run from left to right, so `*file` is read only when there
                           // is one. If `exportTo` returns true it calls `ended` itself when the
                           // export is over; otherwise nothing was started and it has to be called
                           // here.
                           if (!file || token.stop_requested() || !self->model_->exportTo(*file, token, ended)) {
                               ended();
                           }
                       });
}

void MeetingExportView::reject() {
    // Escape also arrives here in a QDialog, so disabling Cancel alone would not keep the sheet
    // open during an export.
    if (model_->isExporting() || choosingDestination_) {
        return;
    }
    QDialog::reject();
}

// `QDialog::reject` ends in `done`, so closing with Cancel or Escape stops the running work here.
void MeetingExportView::done(int result) {
    cancelTasks();
    QDialog::done(result);
}

void MeetingExportView::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A dialog can be shown more than once. Reading again each time would reset the user's choice
    // of sections to the default.
    if (!shown_) {
        shown_ = true;
        reload();
    }
    placeFirstFocus();
}

void MeetingExportView::closeEvent(QCloseEvent* event) {
    if (model_->isExporting() || choosingDestination_) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// This only asks: running work ends when it notices its token. Asking again has no effect, so
// `done` and the destructor may both call it.
void MeetingExportView::cancelTasks() {
    reloadRequest_.request_stop();
    exportRequest_.request_stop();
}

} // namespace mirvak
