/*
 * Builds the panels for one recorded meeting once and then moves them between a wide and a compact
 * layout. The constructor creates the main column, the notes pane and both empty layouts, then has
 * setCompact() fill the wide one. Later each resize passes the new width through isCompact() to
 * setCompact(), which acts only when the answer differs from compact_. That flag therefore has to
 * tell which layout holds the panels at the moment.
 */
#include "Mirvak/recording/RecordingWorkspaceView.h"

#include "Mirvak/assistant/LiveAssistantPanel.h"
#include "Mirvak/assistant/LiveAssistantSession.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/detection-views/DetectionStatusView.h"
#include "Mirvak/recording/HealthView.h"
#include "Mirvak/recording/RecordingControlPanel.h"
#include "Mirvak/recording/RecordingNotesPanel.h"
#include "Mirvak/recording/RecordingSessionDetails.h"
#include "Mirvak/recording/RecordingSessionHeader.h"
#include "Mirvak/recording/RecordingStyle.h"
#include "Mirvak/ui/TextStyle.h"
#include "Mirvak/recording/RecordingTranscriptStatusView.h"
#include "Mirvak/ui/ScrollPane.h"

#include <QFrame>
#include <QResizeEvent>
#include <QScrollArea>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

namespace mirvak {

// The entry is moved into entry_ before the body runs, so the panels below are given entry_ and
// not the parameter.
RecordingWorkspaceView::RecordingWorkspaceView(RecorderStore& store, ArchiveEntry entry, RecordingWorkspaceSlots panels,
                                               QWidget* parent)
    : QWidget(parent), store_(store), entry_(std::move(entry)) {
    setObjectName("recording-workspace");
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    auto* headerBox = new QWidget(this);
    auto* headerLayout = new QVBoxLayout(headerBox);
    headerLayout->setContentsMargins(24, 24, 24, 24);
    headerLayout->addWidget(new RecordingSessionHeader(store_, entry_, headerBox));
    root->addWidget(headerBox);
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFixedHeight(1);
    divider->setStyleSheet("color: palette(mid);");
    root->addWidget(divider);
    body_ = new QVBoxLayout();
    body_->setContentsMargins(0, 0, 0, 0);
    // The stretch gives the body all height that the header and the divider leave.
    root->addLayout(body_, 1);

    // The main column.
    mainColumn_ = new QWidget();
    // Made without a parent: setCompact() puts it into a scroll area, which then owns it.
    mainColumn_->setObjectName("recording-main-column");
    auto* column = new QVBoxLayout(mainColumn_);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(24);
    column->addWidget(new RecordingControlPanel(store_, entry_, mainColumn_));
    // An empty slot adds nothing; calling an empty std::function would throw.
    if (panels.brief) {
        column->addWidget(panels.brief(store_, entry_, mainColumn_));
    }
    column->addWidget(new RecordingTranscriptStatusView(store_, mainColumn_));
    if (panels.liveInsights) {
        column->addWidget(panels.liveInsights(store_, mainColumn_));
    }
    column->addWidget(new LiveAssistantPanel(store_.liveAssistant(), true, mainColumn_));
    diagnosticsToggle_ = new QToolButton(mainColumn_);
    diagnosticsToggle_->setObjectName("recording-diagnostics-toggle");
    diagnosticsToggle_->setText("Recording details && diagnostics"); // "&&" is a literal ampersand on a button
    diagnosticsToggle_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    diagnosticsToggle_->setArrowType(Qt::RightArrow);
    diagnosticsToggle_->setCheckable(true);
    diagnosticsToggle_->setAutoRaise(true);
    diagnosticsToggle_->setFont(textFont(font(), TextStyle::callout));
    column->addWidget(diagnosticsToggle_, 0, Qt::AlignLeft);
    diagnostics_ = new QWidget(mainColumn_);
    diagnostics_->setObjectName("recording-diagnostics");
    auto* diagnosticsColumn = new QVBoxLayout(diagnostics_);
    diagnosticsColumn->setContentsMargins(0, 12, 0, 0);
    diagnosticsColumn->setSpacing(16);
    diagnosticsColumn->addWidget(new RecordingSessionDetails(store_, entry_, diagnostics_));
    diagnosticsColumn->addWidget(new HealthView(store_, diagnostics_));
    // A null result means there is no detection status to show, and the group goes without it.
    if (auto* detection = DetectionStatusView::forRecorder(store_, diagnostics_)) {
        detection->setObjectName("recording-workspace-detection");
        diagnosticsColumn->addWidget(detection);
    }
    // Matches the toggle's starting state, unchecked with the arrow to the right; the toggled
    // signal comes only with a change.
    diagnostics_->setVisible(false);
    column->addWidget(diagnostics_);
    column->addStretch(1);
    connect(diagnosticsToggle_, &QToolButton::toggled, this, [this](bool open) {
        diagnosticsToggle_->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        diagnostics_->setVisible(open);
    });

    // The notes: the recording notes panel with the store's composer for
    // this meeting, unless the caller puts another pane in its place.
    notes_ = panels.notes ? panels.notes(store_, entry_, nullptr)
                          : new RecordingNotesPanel(store_, entry_, store_.noteComposer(entry_));

    // Wide: the main column scrolls on the left, the notes sit beside it.
    split_ = new QSplitter(Qt::Horizontal, this);
    split_->setObjectName("recording-workspace-split");
    // Neither side can be dragged down to nothing, so the notes cannot vanish behind the splitter
    // handle.
    split_->setChildrenCollapsible(false);
    wideScroll_ = ScrollPane().named("recording-main-scroll").overWallpaper().make(split_);
    wideScroll_->setMinimumWidth(340);
    split_->addWidget(wideScroll_);
    // Extra width goes to the main column. The notes get their factor in setCompact(), since they
    // are not in the splitter yet.
    split_->setStretchFactor(0, 1);
    // Narrow: one scrolling column.
    compactScroll_ = ScrollPane().named("recording-compact-scroll").overWallpaper().make(this);
    compactColumn_ = new QWidget();
    auto* compactLayout = new QVBoxLayout(compactColumn_);
    // Only the bottom has a margin, because the main column brings its own 24 on each side.
    compactLayout->setContentsMargins(0, 0, 0, 24);
    compactLayout->setSpacing(24);
    compactScroll_->setWidget(compactColumn_);
    body_->addWidget(split_);
    body_->addWidget(compactScroll_);
    // The first frame is always the wide layout.
    compact_ = true;
    // The flag was set to the opposite value just before, as setCompact() returns at once when the
    // layout seems unchanged and would leave the panels without a place.
    setCompact(false);
}

// Moves the main column and the notes to the other layout. Each must be released by its old
// container before or while the new one takes it, and the containers are swapped last.
void RecordingWorkspaceView::setCompact(bool compact) {
    // Most resizes keep the layout. Returning here also keeps the splitter sizes the user has
    // dragged.
    if (compact == compact_) {
        return;
    }
    compact_ = compact;
    auto* compactLayout = static_cast<QVBoxLayout*>(compactColumn_->layout());
    if (compact) {
        // Taking the widget out hands over its ownership, so the wide scroll area no longer
        // manages a column that lives elsewhere.
        wideScroll_->takeWidget();
        // Position 0 keeps the main column above the notes.
        compactLayout->insertWidget(0, mainColumn_);
        if (notes_) {
            // In one column the notes need a height of their own, and the width limits of the wide
            // layout are lifted.
            notes_->setMinimumSize(0, 420);
            notes_->setMaximumWidth(QWIDGETSIZE_MAX);
            compactLayout->addWidget(notes_);
        }
        split_->hide();
        compactScroll_->show();
    } else {
        // On the first call, from the constructor, the column is not in this layout yet and the
        // removal does nothing.
        compactLayout->removeWidget(mainColumn_);
        wideScroll_->setWidget(mainColumn_);
        if (notes_) {
            compactLayout->removeWidget(notes_);
            notes_->setMinimumSize(300, 0);
            notes_->setMaximumWidth(520);
            // Adding the notes makes them the splitter's second pane, so the stretch factor for
            // index 1 and the sizes can only be set after this.
            split_->addWidget(notes_);
            split_->setStretchFactor(1, 0);
            // The notes start at 370 and the main column gets the rest: 450 of a width of 820.
            // Under 710, as may be before the first real resize, the main column is held at its
            // minimum of 340.
            split_->setSizes({std::max(340, width() - 370), 370});
        }
        compactScroll_->hide();
        split_->show();
    }
    // Qt hides a widget that changes its parent, so both panels must be shown again after the
    // move.
    mainColumn_->show();
    if (notes_) {
        notes_->show();
    }
}

void RecordingWorkspaceView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Uses the event's new width: 819 gives the compact layout, 820 the wide one.
    setCompact(isCompact(event->size().width()));
}

} // namespace mirvak
