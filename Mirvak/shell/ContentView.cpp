#include "Mirvak/shell/ContentView.h"

#include "Mirvak/recorder/MirvakUpdater.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/review/ReviewPlaybackSpeedControls.h"
#include "Mirvak/shell/ArchiveProblemsView.h"
#include "Mirvak/review/FocusedValues.h"
#include "Mirvak/shell/PossibleCallSidebarView.h"
#include "Mirvak/review/ReviewDeepLinkModifier.h"
#include "Mirvak/shell/RetainedSizeLayout.h"
#include "Mirvak/shell/SidebarUpdateButton.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QSplitter>
#include <QVBoxLayout>

namespace mirvak {

namespace {

struct SidebarRow {
    const char* title;
    std::optional<ArchiveSection::Kind> section; // none: the new-recording screen
};

const SidebarRow sidebarRows[] = {
    {"New Recording", std::nullopt},
    {"Dashboard", ArchiveSection::Kind::dashboard},
    {"Meetings", ArchiveSection::Kind::meetings},
    {"Collections", ArchiveSection::Kind::collections},
    {"Action Items", ArchiveSection::Kind::actionItems},
    {"Weekly Digest", ArchiveSection::Kind::weeklyDigest},
    {"Trash", ArchiveSection::Kind::trash},
};

// Meetings and every collection share one browser; each other section
// kind has its own view.
bool sameSectionView(const ArchiveSection& a, const ArchiveSection& b) {
    auto browser = [](const ArchiveSection& s) {
        return s.kind == ArchiveSection::Kind::meetings || s.kind == ArchiveSection::Kind::collection;
    };
    if (browser(a) && browser(b)) {
        return true;
    }
    return a.kind == b.kind && (a.kind == ArchiveSection::Kind::explore || a.payload == b.payload);
}

} // namespace

namespace {

// The Playback menu of the window acts on the review's speed row: its
// commands go into the window's focused values whenever they change, and
// leave with the row.
void publishReviewPlayback(ReviewPlaybackSpeedControls& row) {
    QPointer<FocusedValues> values = FocusedValues::of(&row);
    if (!values) {
        return;
    }
    const void* owner = &row;
    QObject::connect(&row, &ReviewPlaybackSpeedControls::commandsChanged, values, [values, row = &row] {
        values->publishReviewPlayback(row, row->playbackCommand(), row->speedCommand());
    });
    QObject::connect(&row, &QObject::destroyed, values, [values, owner] { values->withdraw(owner); });
    values->publishReviewPlayback(owner, row.playbackCommand(), row.speedCommand());
}

} // namespace

ContentView::ContentView(RecorderStore& store, MainWindowSlots screens, QWidget* parent)
    : QWidget(parent), store_(store), screens_(screens.completed()) {
    setObjectName("contentView");
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    splitter_ = new QSplitter(Qt::Horizontal, this);
    splitter_->setChildrenCollapsible(false);
    root->addWidget(splitter_);

    // The sidebar column: the sections, and below them the possible-call
    // card, which takes no space while there is no suggestion.
    auto* sidebarColumn = new QWidget(splitter_);
    sidebarColumn->setObjectName("sidebarColumn");
    sidebarColumn->setMinimumWidth(240);
    sidebarColumn->setMaximumWidth(330);
    auto* sidebarLayout = new QVBoxLayout(sidebarColumn);
    sidebarLayout->setContentsMargins(0, 0, 0, 0);
    sidebarLayout->setSpacing(0);
    sidebar_ = new QListWidget(sidebarColumn);
    sidebar_->setObjectName("sidebar");
    sidebarLayout->addWidget(sidebar_, 1);
    possibleCallCard_ =
        new PossibleCallSidebarView(screens_.possibleCalls ? screens_.possibleCalls(store_) : nullptr, sidebarColumn);
    sidebarLayout->addWidget(possibleCallCard_);
    auto* updateRow = new QHBoxLayout();
    updateRow->setContentsMargins(12, 8, 12, 12);
    updateButton_ = new SidebarUpdateButton([this] { store_.updates().checkForUpdates(true); }, sidebarColumn);
    updateRow->addWidget(updateButton_);
    updateRow->addStretch(1);
    sidebarLayout->addLayout(updateRow);
    connect(&store_.updates(), &MirvakUpdater::changed, this, &ContentView::updateUpdateButton);
    updateUpdateButton();
    sidebar_->setFrameShape(QFrame::NoFrame);
    sidebar_->setStyleSheet(
        "QListWidget { padding: 10px 8px; border: none; }"
        "QListWidget::item { padding: 6px 8px; border-radius: 6px; }"
        "QListWidget::item:selected { background: palette(highlight); color: palette(highlighted-text); }");
    for (const SidebarRow& row : sidebarRows) {
        sidebar_->addItem(row.title);
    }
    connect(sidebar_, &QListWidget::currentRowChanged, this, &ContentView::sidebarActivated);

    auto* detail = new QWidget(splitter_);
    detail->setObjectName("detail");
    auto* detailColumn = new QVBoxLayout(detail);
    detailColumn->setContentsMargins(0, 0, 0, 0);
    detailColumn->setSpacing(0);
    auto* header = new QWidget(detail);
    auto* headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(20, 12, 20, 8);
    headerColumn->setSpacing(2);
    title_ = new QLabel(header);
    title_->setObjectName("windowTitle");
    QFont titleFont = title_->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.25);
    titleFont.setWeight(QFont::DemiBold);
    title_->setFont(titleFont);
    subtitle_ = new QLabel(header);
    subtitle_->setObjectName("windowSubtitle");
    headerColumn->addWidget(title_);
    headerColumn->addWidget(subtitle_);
    detailColumn->addWidget(header);

    searchField_ = new QLineEdit(detail);
    searchField_->setObjectName("archiveSearch");
    searchField_->setPlaceholderText("Search meetings");
    searchField_->setClearButtonEnabled(true);
    connect(searchField_, &QLineEdit::textEdited, this,
            [this](const QString& text) { store_.setSearch(text.toStdString()); });
    auto* searchRow = new QWidget(detail);
    auto* searchLayout = new QVBoxLayout(searchRow);
    searchLayout->setContentsMargins(20, 0, 20, 8);
    searchLayout->addWidget(searchField_);
    detailColumn->addWidget(searchRow);

    // The layers share one cell; later ones lie on top.
    layers_ = new QWidget(detail);
    auto* grid = new QGridLayout(layers_);
    grid->setContentsMargins(0, 0, 0, 0);
    archiveHost_ = new QWidget(layers_);
    archiveHost_->setObjectName("archiveHost");
    retainedLayout_ = new RetainedSizeLayout(archiveHost_);
    grid->addWidget(archiveHost_, 0, 0);
    detailColumn->addWidget(layers_, 1);

    splitter_->addWidget(sidebarColumn);
    splitter_->addWidget(detail);
    splitter_->setStretchFactor(0, 0);
    splitter_->setStretchFactor(1, 1);
    splitter_->setSizes({270, 910});

    // The recorder notifies once per field; one navigation writes several
    // (showArchive clears the selection, then presents the archive). The
    // window follows once per turn of the event loop, so that no passing
    // state tears down the archive pane.
    connect(&store_, &RecorderStore::changed, this, &ContentView::scheduleRefresh);
    refresh();
}

void ContentView::scheduleRefresh() {
    if (refreshScheduled_) {
        return;
    }
    refreshScheduled_ = true;
    QMetaObject::invokeMethod(
        this, [this] {
            refreshScheduled_ = false;
            refresh();
        },
        Qt::QueuedConnection);
}

ContentView::~ContentView() = default;

void ContentView::updateUpdateButton() {
    const MirvakUpdater& updates = store_.updates();
    updateButton_->setVisible(updates.availableVersion().has_value());
    updateButton_->setEnabled(!store_.isRecording() && updates.canCheckForUpdates());
}

void ContentView::refresh() {
    mode_ = MainWindowMode::of(MainWindowMode::inputsOf(store_));
    title_->setText(QString::fromStdString(mode_.title));
    subtitle_->setText(QString::fromStdString(mode_.subtitle));
    subtitle_->setVisible(!mode_.subtitle.empty());
    searchField_->parentWidget()->setVisible(mode_.searchField);
    if (mode_.searchField && searchField_->text().toStdString() != store_.search()) {
        searchField_->setText(QString::fromStdString(store_.search()));
    }
    updateArchivePane();
    updateMeetingLayer();
    updateSidebarSelection();
    possibleCallCard_->refresh();
    updateUpdateButton();
    emit titleChanged(QString::fromStdString(mode_.title), QString::fromStdString(mode_.subtitle));
}

void ContentView::buildArchivePane() {
    archivePane_ = new QWidget(archiveHost_);
    archivePane_->setObjectName("archivePane");
    archiveColumn_ = new QVBoxLayout(archivePane_);
    archiveColumn_->setContentsMargins(0, 0, 0, 0);
    archiveColumn_->setSpacing(0);
    problemsView_ = new ArchiveProblemsView(archivePane_);
    archiveColumn_->addWidget(problemsView_);
    organizationProblems_ = new QWidget(archivePane_);
    new QVBoxLayout(organizationProblems_);
    organizationProblems_->layout()->setContentsMargins(0, 0, 0, 0);
    archiveColumn_->addWidget(organizationProblems_);
    retainedLayout_->addWidget(archivePane_);
    shownOrganizationProblems_.clear();
    sectionShown_.reset();
    ++archivePaneBuilds_;
}

void ContentView::destroyArchivePane() {
    if (!archivePane_) {
        return;
    }
    delete retainedLayout_->takeAt(0);
    delete archivePane_;
    archivePane_ = nullptr;
    problemsView_ = nullptr;
    organizationProblems_ = nullptr;
    sectionView_ = nullptr;
    sectionShown_.reset();
}

void ContentView::updateArchivePane() {
    if (!mode_.archiveLayer) {
        destroyArchivePane();
        archiveHost_->setVisible(false);
        return;
    }
    if (!archivePane_) {
        buildArchivePane();
    }
    archiveHost_->setVisible(true);
    retainedLayout_->setRetainsSize(!mode_.archiveVisible);
    archivePane_->setVisible(mode_.archiveVisible);
    archivePane_->setAttribute(Qt::WA_TransparentForMouseEvents, !mode_.archiveVisible);

    problemsView_->setProblems(store_.archiveProblems());
    problemsView_->setVisible(!store_.archiveProblems().empty());
    if (shownOrganizationProblems_ != store_.organization().problems) {
        shownOrganizationProblems_ = store_.organization().problems;
        QLayout* labels = organizationProblems_->layout();
        while (QLayoutItem* item = labels->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        for (const std::string& problem : shownOrganizationProblems_) {
            labels->addWidget(makeOrganizationProblemLabel(problem, organizationProblems_));
        }
        organizationProblems_->setVisible(!shownOrganizationProblems_.empty());
    }

    const ArchiveSection& section = store_.archiveSection();
    if (!sectionShown_ || !sameSectionView(*sectionShown_, section)) {
        delete sectionView_;
        sectionView_ = screens_.archiveSection(store_, section, archivePane_);
        archiveColumn_->addWidget(sectionView_, 1);
    }
    sectionShown_ = section;
}

void ContentView::updateMeetingLayer() {
    std::string key;
    const ArchiveEntry* reviewed = nullptr;
    if (mode_.meetingLayer == MainWindowMode::MeetingLayer::review) {
        for (const ArchiveEntry& entry : store_.entries()) {
            if (store_.selection() && entry.meeting.id() == *store_.selection()) {
                reviewed = &entry;
                break;
            }
        }
        key = "review:" + (reviewed ? reviewed->meeting.id() : std::string());
    } else if (mode_.meetingLayer == MainWindowMode::MeetingLayer::recording) {
        // One layer for both states: the recording screen swaps its own
        // pages, so the setup page survives its start until it finishes.
        key = "recording";
    }
    if (key == meetingLayerKey_) {
        return;
    }
    meetingLayerKey_ = key;
    delete meetingLayer_;
    meetingLayer_ = nullptr;
    if (key.empty()) {
        return;
    }
    meetingLayer_ = reviewed ? screens_.review(store_, *reviewed, layers_) : screens_.recording(store_, layers_);
    if (reviewed && !meetingLayer_->findChild<ReviewDeepLinkModifier*>()) {
        // A review screen that offers no link copies of its own still
        // serves the copy commands: at the place the review was asked to
        // show, or at the meeting alone.
        QPointer<RecorderStore> store(&store_);
        const std::string meetingID = reviewed->meeting.id();
        new ReviewDeepLinkModifier(meetingLayer_, meetingID, reviewed->meeting.title(), true,
                                   [store, meetingID]() -> std::optional<double> {
                                       if (store && store->playbackRequest() &&
                                           store->playbackRequest()->meetingID == meetingID) {
                                           return store->playbackRequest()->start;
                                       }
                                       return std::nullopt;
                                   });
    }
    meetingLayer_->setAutoFillBackground(true);
    static_cast<QGridLayout*>(layers_->layout())->addWidget(meetingLayer_, 0, 0);
    if (auto* row = meetingLayer_->findChild<ReviewPlaybackSpeedControls*>()) {
        publishReviewPlayback(*row);
    }
    meetingLayer_->raise();
    meetingLayer_->show();
}

void ContentView::updateSidebarSelection() {
    int row = -1;
    if (mode_.meetingLayer == MainWindowMode::MeetingLayer::recording && !store_.isRecording()) {
        row = 0;
    } else if (mode_.archiveVisible && mode_.meetingLayer == MainWindowMode::MeetingLayer::none) {
        for (int i = 1; i < static_cast<int>(std::size(sidebarRows)); ++i) {
            if (sidebarRows[i].section == store_.archiveSection().kind) {
                row = i;
            }
        }
    }
    updatingSidebar_ = true;
    sidebar_->setCurrentRow(row);
    if (row < 0) {
        sidebar_->clearSelection();
    }
    updatingSidebar_ = false;
}

void ContentView::sidebarActivated(int row) {
    if (updatingSidebar_ || row < 0 || row >= static_cast<int>(std::size(sidebarRows))) {
        return;
    }
    // The keyboard focus entering the list makes its first row current
    // without choosing it; only a row the user chose moves the window.
    if (!sidebar_->item(row)->isSelected()) {
        return;
    }
    if (store_.isRecording()) {
        updateSidebarSelection();
        return;
    }
    if (!sidebarRows[row].section) {
        store_.setSelection(std::nullopt);
        store_.setArchivePresented(false);
        return;
    }
    store_.setArchiveSection(ArchiveSection{*sidebarRows[row].section, {}});
    store_.showArchive();
}

} // namespace mirvak
