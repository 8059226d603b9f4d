/*
 * Lays out the rows of the desktop search settings once and afterwards only changes their text,
 * checks, enabled state and visibility. Widget signals call the coordinator, and the coordinator's
 * `changed` signal leads back into `refresh`, which reads its state again and rewrites the rows.
 * The same refresh runs at the end of construction and whenever the section is shown. Rows that do
 * not apply are hidden rather than removed, so the widget pointers stay valid between refreshes.
 */
#include "Mirvak/search-views/DesktopSearchSettingsSection.h"

#include "Mirvak/search-views/DesktopSearchSettingsRules.h"
#include "Mirvak/search/DesktopSearchCoordinator.h"
#include "Mirvak/settings/SettingsPaneStyle.h"
#include "Mirvak/ui/SymbolIcon.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace mirvak {

// The coordinator is held by reference and must outlive this widget, because the button, the
// checkboxes and `refresh` reach it later. `this` is the context of each connection, so Qt drops
// them when the section is destroyed.
DesktopSearchSettingsSection::DesktopSearchSettingsSection(DesktopSearchCoordinator& desktopSearch, QWidget* parent)
    : QWidget(parent), desktopSearch_(desktopSearch) {
    setObjectName("desktopSearchSettings");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    QVBoxLayout* rows = nullptr;
    // `section` hands back the layout for the rows through `rows`; everything below is added to
    // it, while `box` is the widget put into the column.
    QWidget* box = settings_style::section("Desktop Search", this, rows);
    column->addWidget(box);

    enabled_ = new QCheckBox("Show meetings in desktop search", box);
    enabled_->setObjectName("spotlightEnabled");
    enabled_->setToolTip("Find meetings by title, summary, or anything said, from the desktop\u2019s search (Super).");
    connect(enabled_, &QCheckBox::toggled, this, [this](bool on) { desktopSearch_.setEnabled(on); });
    rows->addWidget(enabled_);

    transcript_ = new QCheckBox("Include transcript text", box);
    transcript_->setObjectName("spotlightIncludeTranscript");
    connect(transcript_, &QCheckBox::toggled, this, [this](bool on) { desktopSearch_.setIncludesTranscript(on); });
    auto* indented = new QHBoxLayout();
    indented->setContentsMargins(20, 0, 0, 0);
    indented->addWidget(transcript_);
    indented->addStretch();
    rows->addLayout(indented);

    rows->addWidget(settings_style::caption(
        "Titles, summaries and transcript text are indexed locally by Mirvak for the desktop\u2019s search; nothing "
        "leaves your computer. Turning this off removes everything Mirvak added to the desktop\u2019s search.",
        box));

    notice_ = settings_style::symbolLine("exclamationmark.triangle",
                                         "Desktop search indexing isn\u2019t available on this computer.", box);
    notice_->setObjectName("spotlightUnavailable");
    rows->addWidget(notice_);

    // A widget of its own rather than a bare layout, so one `setVisible` in `refresh` hides label,
    // spinner and text together.
    statusRow_ = new QWidget(box);
    auto* statusLine = new QHBoxLayout(statusRow_);
    statusLine->setContentsMargins(0, 0, 0, 0);
    statusLine->setSpacing(12);
    statusLine->addWidget(new QLabel("Status", statusRow_));
    auto* statusValue = new QHBoxLayout();
    statusValue->setSpacing(6);
    spinner_ = new QProgressBar(statusRow_);
    spinner_->setObjectName("spotlightProgress");
    // No range: a small busy indicator.
    spinner_->setRange(0, 0);
    spinner_->setTextVisible(false);
    spinner_->setFixedSize(48, 10);
    statusValue->addWidget(spinner_, 0, Qt::AlignVCenter);
    status_ = new QLabel(statusRow_);
    status_->setObjectName("spotlightStatus");
    statusValue->addWidget(status_, 0, Qt::AlignVCenter);
    statusLine->addStretch();
    statusLine->addLayout(statusValue);
    rows->addWidget(statusRow_);

    problemRow_ = settings_style::symbolLine("exclamationmark.triangle", QString(), box);
    problemRow_->setObjectName("spotlightProblem");
    // The label is looked up by the object name `text`, which `symbolLine` has to give it; the two
    // calls below and every refresh use the pointer.
    problem_ = problemRow_->findChild<QLabel*>("text");
    problem_->setWordWrap(true);
    problem_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A long problem wraps across the row, beside its symbol at the top.
    if (auto* line = qobject_cast<QHBoxLayout*>(problemRow_->layout())) {
        line->setStretchFactor(problem_, 1);
        line->setAlignment(Qt::AlignTop);
    }
    rows->addWidget(problemRow_);

    rebuild_ = new QPushButton(SymbolIcon::icon("arrow.clockwise"), "Rebuild Desktop Search Index", box);
    rebuild_->setObjectName("spotlightRebuild");
    rebuild_->setToolTip("Remove Mirvak\u2019s desktop search items and index every meeting again.");
    connect(rebuild_, &QPushButton::clicked, this, [this] { desktopSearch_.rebuild(); });
    rows->addWidget(rebuild_, 0, Qt::AlignLeft);

    connect(&desktopSearch_, &DesktopSearchCoordinator::changed, this, &DesktopSearchSettingsSection::refresh);
    // Comes last, since `refresh` uses the row widgets created above; before it runs, the
    // checkboxes and the status text do not show the coordinator's state.
    refresh();
}

void DesktopSearchSettingsSection::showEvent(QShowEvent* event) {
    // The relative date moves on while the window is closed.
    refresh();
    QWidget::showEvent(event);
}

void DesktopSearchSettingsSection::refresh() {
    const DesktopSearchSettingsRules shown = DesktopSearchSettingsRules::of(desktopSearch_.hasIndexer(), desktopSearch_.isEnabled(), desktopSearch_.isIndexing(),
                            desktopSearch_.status(), desktopSearch_.problem(), Date::now());
    // Both blockers last until the function returns. Without them a `setChecked` that changes the
    // box would emit `toggled`, and the value just read from the coordinator would be sent back to
    // it as if the user had clicked.
    const QSignalBlocker enabledBlocker(enabled_);
    const QSignalBlocker transcriptBlocker(transcript_);
    enabled_->setChecked(desktopSearch_.isEnabled());
    transcript_->setChecked(desktopSearch_.includesTranscript());
    enabled_->setEnabled(shown.togglesEnabled);
    transcript_->setEnabled(shown.transcriptToggleEnabled);
    notice_->setVisible(shown.noticeShown);
    statusRow_->setVisible(shown.statusShown);
    spinner_->setVisible(shown.spinnerShown);
    status_->setText(QString::fromStdString(shown.statusLine));
    problemRow_->setVisible(shown.problemShown);
    // Having no problem gives an empty text, which also clears whatever an earlier refresh left in
    // the label.
    problem_->setText(QString::fromStdString(desktopSearch_.problem().value_or("")));
    rebuild_->setVisible(shown.rebuildShown);
    rebuild_->setEnabled(shown.rebuildEnabled);
}

} // namespace mirvak
