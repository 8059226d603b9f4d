#include "Mirvak/shell/ContentView.h"

#include "Mirvak/ui/TextStyle.h"

#include "Mirvak/archive/ArchiveBrowserView.h"
#include "Mirvak/archive/ArchiveTrashView.h"
#include "Mirvak/explore-views/ExploreView.h"
#include "Mirvak/insights/WeeklyDigestView.h"
#include "Mirvak/meeting/ActionItemsArchiveView.h"
#include "Mirvak/archive/ArchiveSidebarView.h"
#include "Mirvak/archive/ArchiveWorkspaceModel.h"
#include "Mirvak/detection/DetectionCoordinator.h"

#include "Mirvak/recorder/MirvakUpdater.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/review/ReviewPlaybackSpeedControls.h"
#include "Mirvak/archive/ArchiveProblemsView.h"
#include "Mirvak/archive/ArchiveCommandKeys.h"
#include "Mirvak/review/ReviewCommandKeys.h"
#include "Mirvak/detection-views/PossibleCallSidebarView.h"
#include "Mirvak/review/ReviewDeepLinkModifier.h"
#include "Mirvak/review/ReviewView.h"
#include "Mirvak/review/ReviewToolbarPreference.h"
#include "Mirvak/ui/RetainedSizeLayout.h"
#include "Mirvak/catalog/CollectionsView.h"
#include "Mirvak/ui/AccessibleEventFilter.h"
#include "Mirvak/ui/DelayedLoadingPresence.h"
#include "Mirvak/ui/IndeterminateLoadingBar.h"
#include "Mirvak/ui/FocusRing.h"
#include "Mirvak/ui/SectionFocus.h"
#include "Mirvak/ui/SelectedWallpaperView.h"
#include "Mirvak/ui/SidebarUpdateButton.h"
#include "Mirvak/ui/WallpaperBackground.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QSplitter>
#include <QVBoxLayout>

namespace mirvak {

namespace {

// Meetings and every collection share one browser, and every Explore page
// one Explore screen (it switches its page itself, without a reload); each
// other section kind has its own view.
bool sameSectionView(const ArchiveSection& a, const ArchiveSection& b) {
    auto browser = [](const ArchiveSection& s) {
        return s.kind == ArchiveSection::Kind::meetings || s.kind == ArchiveSection::Kind::collection;
    };
    if (browser(a) && browser(b)) {
        return true;
    }
    if (a.kind == ArchiveSection::Kind::explore && b.kind == ArchiveSection::Kind::explore) {
        return true;
    }
    return a == b;
}

} // namespace

namespace {

// The Playback menu of the window acts on the review's speed row: its
// commands go into the window's focused values whenever they change, and
// leave with the row.
// The row's playback and speed commands, as one change of the values.
void publishPlaybackCommands(FocusedValues& values, const void* owner, const ReviewPlaybackSpeedControls& row) {
    const FocusedValues::ChangeGroup group(values);
    values.publish(ReviewKeys::playback, owner, row.playbackCommand());
    values.publish(ReviewKeys::playbackSpeed, owner, row.speedCommand());
}

void publishReviewPlayback(ReviewPlaybackSpeedControls& row) {
    QPointer<FocusedValues> values = FocusedValues::of(&row);
    if (!values) {
        return;
    }
    const void* owner = &row;
    QObject::connect(&row, &ReviewPlaybackSpeedControls::commandsChanged, values, [values, row = &row] {
        publishPlaybackCommands(*values, row, *row);
    });
    QObject::connect(&row, &QObject::destroyed, values, [values, owner] { values->withdraw(owner); });
    publishPlaybackCommands(*values, owner, row);
}

// The window's toolbar follows the review's record: what it holds now, every
// change, and its withdrawal when the review goes.
void publishReviewToolbar(ReviewView& review, ReviewToolbarPreference& preference) {
    QObject::connect(&review, &ReviewView::toolbarContextChanged, &preference,
                     [publisher = &review, &preference](const std::optional<ReviewToolbarContext>& context) {
                         preference.publish(publisher, context);
                     });
    QObject::connect(&review, &QObject::destroyed, &preference,
                     [publisher = &review, &preference] { preference.withdraw(publisher); });
    preference.publish(&review, review.toolbarContext());
}

} // namespace

ContentView::ContentView(RecorderStore& store, MainWindowSlots screens, QWidget* parent)
    : QWidget(parent), store_(store), screens_(screens.completed()) {
    setObjectName("contentView");
    reviewToolbar_ = new ReviewToolbarPreference(this);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    splitter_ = new QSplitter(Qt::Horizontal, this);
    splitter_->setChildrenCollapsible(false);
    root->addWidget(splitter_);

    // The sidebar column: the sections, below them the possible-call card
    // (which takes no space while there is no suggestion) and the update
    // banner pinned to the bottom.
    viewMode_ = ArchiveViewModeSetting::read(store_.defaults());
    sidebar_ = new ArchiveSidebarView(store_, viewMode_, splitter_);
    sidebar_->setObjectName("sidebarColumn");
    sidebar_->setMinimumWidth(240);
    sidebar_->setMaximumWidth(330);
    possibleCallCard_ =
        new PossibleCallSidebarView(screens_.possibleCalls ? screens_.possibleCalls(store_) : nullptr, sidebar_);
    sidebar_->setAccessory(possibleCallCard_);
    // The card follows detection's suggestions as they come and go.
    if (DetectionCoordinator* detection = store_.detection()) {
        connect(detection, &DetectionCoordinator::changed, possibleCallCard_, &PossibleCallSidebarView::refresh);
        // Its suggestions go with it (the window may outlive the recorder).
        connect(detection, &QObject::destroyed, possibleCallCard_,
                [card = possibleCallCard_] { card->setSource(nullptr); });
    }

    auto* detail = new QWidget(splitter_);
    detail->setObjectName("detail");
    auto* detailColumn = new QVBoxLayout(detail);
    detailColumn->setContentsMargins(0, 0, 0, 0);
    detailColumn->setSpacing(0);
    auto* header = new QWidget(detail);
    titleHeader_ = header;
    auto* headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(20, 12, 20, 0);
    headerColumn->setSpacing(2);
    title_ = new QLabel(header);
    title_->setObjectName("windowTitle");
    QFont titleFont = textFont(title_->font(), TextStyle::title3, QFont::DemiBold);
    title_->setFont(titleFont);
    subtitle_ = new QLabel(header);
    subtitle_->setObjectName("windowSubtitle");
    headerColumn->addWidget(title_);
    headerColumn->addWidget(subtitle_);
    detailColumn->addWidget(header);

    // The layers share one cell; later ones lie on top.
    layers_ = new QWidget(detail);
    auto* grid = new QGridLayout(layers_);
    grid->setContentsMargins(0, 0, 0, 0);
    archiveHost_ = new QWidget(layers_);
    archiveHost_->setObjectName("archiveHost");
    retainedLayout_ = new RetainedSizeLayout(archiveHost_);
    grid->addWidget(archiveHost_, 0, 0);
    detailColumn->addWidget(layers_, 1);

    splitter_->addWidget(sidebar_);
    splitter_->addWidget(detail);
    splitter_->setStretchFactor(0, 0);
    splitter_->setStretchFactor(1, 1);
    splitter_->setSizes({270, 910});

    // The user's wallpaper lies under the sidebar, the header and the
    // layers; those paint no background of their own while it shows.
    new SelectedWallpaperView(this);
    WallpaperBackground::apply(this, false);
    WallpaperBackground::apply(sidebar_, false);
    WallpaperBackground::applyToScrollArea(sidebar_->list());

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

SidebarUpdateButton* ContentView::updateButton() const { return sidebar_->updateButton(); }

void ContentView::setViewMode(ArchiveViewMode mode) {
    ArchiveViewModeSetting::write(store_.defaults(), mode);
    if (viewMode_ == mode) {
        // The menu's toggle unticks itself when chosen again: tick it back.
        publishArchiveValues(true);
        return;
    }
    viewMode_ = mode;
    sidebar_->setMode(mode);
    if (auto* browser = qobject_cast<ArchiveBrowserView*>(sectionView_)) {
        browser->refresh();
    }
    emit viewModeChanged(mode);
    publishArchiveValues(true);
}

void ContentView::refresh() {
    mode_ = MainWindowMode::of(MainWindowMode::inputsOf(store_));
    title_->setText(QString::fromStdString(mode_.title));
    subtitle_->setText(QString::fromStdString(mode_.subtitle));
    subtitle_->setVisible(!mode_.subtitle.empty());
    updateArchivePane();
    updateMeetingLayer();
    publishArchiveValues();
    // The archive browser, the collections page, the Trash, the action
    // items, the weekly digest and the Explore screen head their pages
    // themselves.
    const bool headedPage = qobject_cast<ArchiveBrowserView*>(sectionView_) || qobject_cast<CollectionsView*>(sectionView_) ||
                            qobject_cast<ArchiveTrashView*>(sectionView_) ||
                            qobject_cast<ActionItemsArchiveView*>(sectionView_) ||
                            qobject_cast<WeeklyDigestView*>(sectionView_) || qobject_cast<ExploreView*>(sectionView_);
    titleHeader_->setVisible(
        !(headedPage && mode_.archiveVisible && mode_.meetingLayer == MainWindowMode::MeetingLayer::none));
    sidebar_->refresh();
    possibleCallCard_->refresh();
    emit titleChanged(QString::fromStdString(mode_.title), QString::fromStdString(mode_.subtitle));
    if (sectionFocusPending_) {
        sectionFocusPending_ = false;
        // On a later turn: the layout shows a new section's view then, and
        // the view has filled itself in. Asked while a review still shows
        // (a meeting moved to the Trash is told before the review has
        // closed), the focus waits for the refresh that shows the list.
        QPointer<ContentView> self(this);
        QMetaObject::invokeMethod(
            this, [self] {
                if (!self) {
                    return;
                }
                if (self->sectionView_ && self->mode_.archiveVisible &&
                    self->mode_.meetingLayer == MainWindowMode::MeetingLayer::none) {
                    SectionFocus::enter(self->sectionView_);
                } else {
                    self->sectionFocusPending_ = true;
                }
            },
            Qt::QueuedConnection);
    }
    if (recordingFocusPending_ && mode_.meetingLayer == MainWindowMode::MeetingLayer::recording && meetingLayer_) {
        recordingFocusPending_ = false;
        // On a later turn, once the screen is laid out; the ring shows as
        // the user's last input (a key or a click) calls for.
        QPointer<QWidget> layer = meetingLayer_;
        QMetaObject::invokeMethod(
            this, [layer] {
                if (layer && layer->isVisible() && !layer->isAncestorOf(QApplication::focusWidget())) {
                    FocusRing::give(SectionFocus::target(layer));
                }
            },
            Qt::QueuedConnection);
    }
}

void ContentView::focusSectionWhenShown() {
    sectionFocusPending_ = true;
    scheduleRefresh();
}

void ContentView::focusRecordingWhenShown() {
    recordingFocusPending_ = true;
    scheduleRefresh();
}

void ContentView::publishArchiveValues(bool force) {
    FocusedValues* focused = FocusedValues::of(this);
    if (!focused) {
        return;
    }
    // The view mode while the archive is shown; the menu's toggles write
    // through here, so the browser and the sidebar follow.
    if (!mode_.archiveVisible) {
        focused->withdraw(&viewMode_);
    } else if (force || !focused->value(ArchiveKeys::viewMode)) {
        QPointer<ContentView> self(this);
        focused->publish(ArchiveKeys::viewMode, &viewMode_, ArchiveViewModeBinding{[self] { return self ? self->viewMode_ : ArchiveViewMode::timeline; }, [self](ArchiveViewMode mode) {
                                                            if (self) {
                                                                self->setViewMode(mode);
                                                            } }});
    }
    auto* browser = mode_.archiveVisible ? qobject_cast<ArchiveBrowserView*>(sectionView_) : nullptr;
    focused->publish(ArchiveKeys::organizationEditorPresented,
                     &sectionShown_, browser ? std::optional(browser->organizationEditorPresented()) : std::nullopt);
}

void ContentView::buildArchivePane() {
    archivePane_ = new QWidget(archiveHost_);
    archivePane_->setObjectName("archivePane");
    archiveColumn_ = new QVBoxLayout(archivePane_);
    archiveColumn_->setContentsMargins(0, 0, 0, 0);
    archiveColumn_->setSpacing(0);
    // Always in the column, so the pane does not shift when the bar shows.
    updatingArchive_ = new DelayedLoadingPresence(
        std::chrono::milliseconds(300),
        [](QWidget* parent) { return new IndeterminateLoadingBar("Updating archive", parent); }, archivePane_);
    updatingArchive_->setFixedHeight(3);
    archiveColumn_->addWidget(updatingArchive_);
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
    AccessibleEventFilter::leaving(archivePane_);
    delete retainedLayout_->takeAt(0);
    delete archivePane_;
    archivePane_ = nullptr;
    problemsView_ = nullptr;
    updatingArchive_ = nullptr;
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

    updatingArchive_->setActive(store_.organizationLoading());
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
        if (sectionView_) {
            AccessibleEventFilter::leaving(sectionView_);
        }
        delete sectionView_;
        sectionView_ = screens_.archiveSection(store_, section, archivePane_);
        archiveColumn_->addWidget(sectionView_, 1);
        if (auto* browser = qobject_cast<ArchiveBrowserView*>(sectionView_)) {
            // The browser's picker stores the setting itself.
            connect(browser, &ArchiveBrowserView::viewModeChosen, this, [this](ArchiveViewMode mode) {
                viewMode_ = mode;
                sidebar_->setMode(mode);
                emit viewModeChanged(mode);
                publishArchiveValues(true);
            });
            connect(browser, &ArchiveBrowserView::organizationEditorChanged, this, [this] { publishArchiveValues(); });
            // The tag editor and the save-search sheet follow the workspace.
            connect(&browser->workspace(), &ArchiveWorkspaceModel::changed, this, [this] { publishArchiveValues(); });
        }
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
    if (meetingLayer_) {
        AccessibleEventFilter::leaving(meetingLayer_);
    }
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
    if (reviewed) {
        meetingLayer_->setAutoFillBackground(true);
    } else {
        // The recording screens lie on the window's wallpaper, as the
        // header above them does; no archive is kept beneath them (the
        // recording layer never shares the window with it), so nothing but
        // the wallpaper shows through.
        WallpaperBackground::apply(meetingLayer_);
    }
    static_cast<QGridLayout*>(layers_->layout())->addWidget(meetingLayer_, 0, 0);
    if (auto* row = meetingLayer_->findChild<ReviewPlaybackSpeedControls*>()) {
        publishReviewPlayback(*row);
    }
    auto* review = qobject_cast<ReviewView*>(meetingLayer_);
    if (!review) {
        review = meetingLayer_->findChild<ReviewView*>();
    }
    if (review) {
        publishReviewToolbar(*review, *reviewToolbar_);
    }
    meetingLayer_->raise();
    meetingLayer_->show();
}

} // namespace mirvak
