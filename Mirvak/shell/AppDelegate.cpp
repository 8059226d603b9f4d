#include "Mirvak/shell/AppDelegate.h"

#include "Mirvak/cloud/CloudUploadCoordinator.h"

#include "Mirvak/assistant/LiveAssistantSession.h"
#include "Mirvak/assistant/LiveAssistantWindow.h"
#include "Mirvak/assistant/LiveInsightsSession.h"
#include "Mirvak/calendar/CalendarCoordinator.h"
#include "Mirvak/detection/DetectionCoordinator.h"
#include "Mirvak/recording/automation/RecordingAutomation.h"
#include "Mirvak/recording/automation/WidgetSnapshotPublisher.h"
#include "Mirvak/onboarding-views/OnboardingWindowController.h"
#include "Mirvak/onboarding/OnboardingCoordinator.h"
#include "Mirvak/processing/ProcessingCoordinator.h"
#include "Mirvak/recorder/MirvakUpdater.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/recorder/TrackerNotifier.h"
#include "Mirvak/search/DesktopSearchActivityInbox.h"
#include "Mirvak/search/DesktopSearchCoordinator.h"
#include "Mirvak/shell/DeepLinkRouter.h"
#include "Mirvak/explore-views/DesktopTrackerNotifier.h"
#include "Mirvak/detection-views/DiagnosticsExportPanel.h"
#include "Mirvak/shell/LauncherMenu.h"
#include "Mirvak/assistant/LiveInsightsWindow.h"
#include "Mirvak/calendar-views/MeetingBriefNotifier.h"
#include "Mirvak/platform/NotificationCenter.h"
#include "Mirvak/recording/indicator/RecordingIndicatorPanel.h"
#include "Mirvak/recording/indicator/RecordingTrayIcon.h"
#include "Mirvak/shell/UpdateAlerts.h"
#include "Mirvak/ui/FocusRing.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "MirvakCore/platform/SystemLog.h"

#include <QApplication>
#include <QWidget>

#include <algorithm>

namespace mirvak {

bool bringMainWindowToFront(const std::vector<QWidget*>& windows, const std::function<void()>& fallback) {
    for (QWidget* window : windows) {
        if (!window || !window->isWindow() || window->windowType() == Qt::Tool ||
            !window->objectName().startsWith("main")) {
            continue;
        }
        if (!window->isVisible() && !window->isMinimized()) {
            continue;
        }
        if (window->isMinimized()) {
            window->showNormal();
        }
        window->show();
        window->raise();
        window->activateWindow();
        return true;
    }
    if (fallback) {
        fallback();
    }
    return false;
}

namespace {

// Setup hands over to the main window with the keys on its navigation (the
// list of sections), when nothing there has them yet: a keyboard user who
// pressed Get started would otherwise type into nothing.
void focusMainNavigation(const std::vector<QWidget*>& windows) {
    for (QWidget* window : windows) {
        if (!window || !window->isWindow() || !window->objectName().startsWith("main") || !window->isVisible()) {
            continue;
        }
        if (window->focusWidget()) {
            return;
        }
        auto* navigation = window->findChild<QWidget*>("sidebar");
        if (navigation && navigation->isVisibleTo(window) && navigation->isEnabled()) {
            FocusRing::give(navigation);
        }
        return;
    }
}

} // namespace

// --- The standard wiring --------------------------------------------------------

void AppDelegate::Wiring::configure(ConfigureStep step, RecorderStore& store, AppDelegate& delegate) {
    switch (step) {
    case ConfigureStep::keepStore:
    case ConfigureStep::holdSetupPresentation:
    case ConfigureStep::launchPresentation:
        // The delegate's own steps; nothing more to wire.
        return;
    case ConfigureStep::browserGuide:
        if (std::find(delegate.arguments().begin(), delegate.arguments().end(), "--show-browser-guide") !=
            delegate.arguments().end()) {
            store.presentRecordingSetup();
            store.onboarding().showBrowserGuide();
        }
        return;
    case ConfigureStep::recordingHotkey:
    case ConfigureStep::momentHotkey:
        // The hot keys' actions are the delegate's own (made with the
        // hot keys, holding the delegate weakly).
        return;
    case ConfigureStep::detectionHotkey:
        if (DetectionCoordinator* detection = store.detection()) {
            QPointer<AppDelegate> self(&delegate);
            detection->hotkeyChanged = [self](bool wanted) {
                if (self) {
                    self->registerHotkeys(wanted);
                }
            };
            QObject::connect(&store, &RecorderStore::changed, &delegate, [self] {
                if (self) {
                    self->recordingStateMayHaveChanged();
                }
            });
            // A registration that failed before the coordinator existed.
            delegate.reportHotkeyError();
        }
        return;
    case ConfigureStep::momentShortcut: {
        QPointer<AppDelegate> self(&delegate);
        store.applyMomentShortcut = [self](const MomentShortcut& shortcut) {
            if (self) {
                self->applyMomentShortcut(shortcut);
            }
        };
        return;
    }
    case ConfigureStep::askHotkey:
        // Its action toggles the live assistant's window; the key itself is
        // registered with the others when detection applies its preferences.
        delegate.makeHotkeys();
        return;
    case ConfigureStep::keyboardLayout: {
        // A new layout moves characters to other keys: register again.
        QPointer<AppDelegate> self(&delegate);
        GlobalKeyGrabber::shared()->setLayoutChanged([self] {
            QMetaObject::invokeMethod(
                self.data(),
                [self] {
                    RecorderStore* recorder = self ? self->store() : nullptr;
                    DetectionCoordinator* detection = recorder ? recorder->detection() : nullptr;
                    if (detection && detection->hotkeyChanged) {
                        detection->hotkeyChanged(detection->preferences().globalHotkey);
                    }
                },
                Qt::QueuedConnection);
        });
        return;
    }
    case ConfigureStep::detection:
        // Starting applies the preferences, which registers the hot keys.
        if (DetectionCoordinator* detection = store.detection()) {
            detection->chooseDiagnosticsLocation = [] {
                return DiagnosticsExportPanel::choose(QApplication::activeWindow());
            };
            detection->start();
        }
        return;
    case ConfigureStep::processing:
        if (ProcessingCoordinator* processing = store.processing()) {
            processing->setCaptureBusy(store.isRecording());
            processing->activate(true);
        }
        return;
    case ConfigureStep::liveInsights: {
        // The store keeps its session for its whole life.
        LiveInsightsSession& session = store.liveInsights();
        // A test run keeps its windows to the ones it opens itself.
        if (!delegate.runningTests()) {
            session.presentPanel = [&session] { LiveInsightsWindow::shared().show(session); };
        }
        QPointer<AppDelegate> self(&delegate);
        QObject::connect(&store, &RecorderStore::changed, &delegate, [self] {
            if (self) {
                self->closeRecordingPanelsWhenRecordingEnds();
            }
        });
        return;
    }
    case ConfigureStep::trackerNotifications:
        if (DesktopTrackerNotifier* notifier = delegate.trackerNotifier()) {
            QPointer<DesktopTrackerNotifier> guard(notifier);
            store.environment().trackerNotifier->processed = [guard](const std::set<std::string>& meetingIDs) {
                if (guard) {
                    guard->check(meetingIDs);
                }
            };
            QPointer<AppDelegate> self(&delegate);
            notifier->attach(&store, [self] {
                if (self) {
                    self->activateMainWindow();
                }
            });
        }
        return;
    case ConfigureStep::updates: {
        MirvakUpdater& updates = store.updates();
        QPointer<RecorderStore> recorder(&store);
        updates.canRestart = [recorder] {
            return recorder && !recorder->isRecording() && !recorder->process() && recorder->pendingMomentWrites() == 0
                   && (!recorder->processing() || !recorder->processing()->activeJob());
        };
        UpdateAlerts::install(updates);
        updates.start();
        return;
    }
    case ConfigureStep::onboardingWindow:
        delegate.makeOnboardingWindow(store);
        return;
    case ConfigureStep::automationMainWindowAction: {
        QPointer<AppDelegate> owner(&delegate);
        RecordingAutomation::shared().setPresentMainWindow([owner] {
            if (owner) {
                owner->activateMainWindow();
            }
        });
        return;
    }
    case ConfigureStep::cloudBackup:
        // Its start-up runs on its own; the task is not waited for.
        store.cloudUploads().start();
        return;
    case ConfigureStep::calendars:
        store.calendars().start();
        return;
    case ConfigureStep::widgets:
        delegate.makeWidgetPublisher(store);
        return;
    case ConfigureStep::desktopSearch: {
        DesktopSearchCoordinator& desktopSearch = store.desktopSearch();
        QPointer<RecorderStore> recorder(&store);
        desktopSearch.connect([recorder] { return recorder ? recorder->entries() : std::vector<ArchiveEntry>(); });
        // Every move of the archive revision (a reload of the listing, a
        // rename, a processing action) schedules the debounced refresh.
        auto revision = std::make_shared<std::int64_t>(store.archiveRevision());
        QPointer<DesktopSearchCoordinator> coordinator(&desktopSearch);
        QObject::connect(&store, &RecorderStore::changed, &desktopSearch, [recorder, coordinator, revision] {
            if (!recorder || !coordinator || recorder->archiveRevision() == *revision) {
                return;
            }
            *revision = recorder->archiveRevision();
            coordinator->scheduleRefresh();
        });
        return;
    }
    case ConfigureStep::desktopSearchActivities: {
        QPointer<RecorderStore> recorder(&store);
        QPointer<AppDelegate> owner(&delegate);
        DesktopSearchActivityInbox::shared().connect(
            &store,
            [recorder](const DesktopSearchActivityRoute& route) {
                return recorder && recorder->openDesktopSearchRoute(route);
            },
            [owner] {
                if (owner) {
                    owner->activateMainWindow();
                }
            });
        return;
    }
    case ConfigureStep::recordingTrayIcon:
        delegate.recordingTrayIcon().attach(store, delegate.possibleCalls(store));
        return;
    case ConfigureStep::recordingIndicator: {
        QPointer<AppDelegate> self(&delegate);
        QPointer<RecorderStore> recorder(&store);
        store.recordingIndicator().onChange = [self, recorder](const std::optional<RecordingIndicatorNotice>& notice) {
            if (self && recorder) {
                self->showRecordingIndicator(notice);
            }
        };
        delegate.showRecordingIndicator(store.recordingIndicator().notice());
        return;
    }
    case ConfigureStep::meetingBriefs:
        // The application gives the notifier its openWindow, which opens
        // the brief window on a click.
        if (MeetingBriefNotifier* notifier = delegate.briefNotifier()) {
            notifier->attach(&store);
            notifier->start();
        }
        return;
    case ConfigureStep::onboarding:
        // The first access refresh runs once the launch has settled.
        store.onboarding().start();
        return;
    case ConfigureStep::deepLinks:
        // Last, so that a parked link finds every other service wired.
        delegate.deepLinks().attach(store);
        return;
    }
}

void AppDelegate::Wiring::shutdown(ShutdownStep step, RecorderStore& store) {
    switch (step) {
    case ShutdownStep::cloudBackup:
        // The running upload goes back to pending and the queue file is
        // saved; that work runs off the GUI thread, so waiting here is safe.
        store.cloudUploads().shutdown().wait();
        return;
    case ShutdownStep::liveAssistant:
        store.liveAssistant();
        return;
    case ShutdownStep::liveInsights:
        // The last save reaches the disk before the application goes.
        store.liveInsights().finish().wait();
        return;
    case ShutdownStep::onboarding:
        store.onboarding().shutDown();
        return;
    case ShutdownStep::detection:
        // A detected recording under way goes on as the user's; the quit
        // then stops it like any other.
        if (DetectionCoordinator* detection = store.detection()) {
            detection->stop();
        }
        return;
    case ShutdownStep::processing:
        // No new job starts, and a running worker is told to stop: it hands
        // its job back to the queue with its attempts, to go on next launch.
        if (ProcessingCoordinator* processing = store.processing()) {
            processing->shutdown();
        }
        return;
    }
}

AppDelegate::QuitOperations AppDelegate::QuitOperations::completed() const {
    QuitOperations result = *this;
    if (!result.prepareForQuit) {
        // The recorder's own check: waits for moment and note writes and
        // refuses while a recording note holds an unsaved draft.
        result.prepareForQuit = [](RecorderStore& store, std::function<void(bool)> done) {
            store.prepareToQuit(std::move(done));
        };
    }
    if (!result.requestStop) {
        // The recorder's own request: journalled, sent to the worker, with
        // the stop timeout armed (a paused recording is finalised at once).
        result.requestStop = [](RecorderStore& store, const std::string& reason) {
            store.requestStop(false, reason);
        };
    }
    if (!result.finishLiveAssistant) {
        result.finishLiveAssistant = [](RecorderStore& store, std::function<void()> done) {
            store.liveAssistant().finish(std::move(done));
        };
    }
    return result;
}

// --- Delegate ---------------------------------------------------------------------

AppDelegate::AppDelegate(Options options, QObject* parent)
    : QObject(parent), options_(std::move(options)), recordingTrayIcon_(std::make_unique<RecordingTrayIcon>()) {
    if (!options_.wiring) {
        options_.wiring = std::make_shared<Wiring>();
    }
    options_.quit = options_.quit.completed();
    if (!options_.runningTests) {
        // Made at launch, so that a click on a notification that arrives
        // while the library is being prepared is kept for the recorder.
        notificationCenter_ =
            new NotificationCenter(options_.notificationBus.value_or(QDBusConnection::sessionBus()), this);
        trackerNotifier_ = new DesktopTrackerNotifier(notificationCenter_, {}, this);
    }
    MeetingBriefNotifier::Options briefOptions;
    briefOptions.isEnabled = !options_.runningTests;
    briefNotifier_ = new MeetingBriefNotifier(notificationCenter_, std::move(briefOptions), this);
    if (trackerNotifier_) {
        // The brief notifier keeps a click until the recorder is attached.
        QPointer<MeetingBriefNotifier> briefs(briefNotifier_);
        trackerNotifier_->openBrief = [briefs](const std::string& eventIdentity) {
            if (briefs) {
                briefs->openBrief(eventIdentity);
            }
        };
    }
}

AppDelegate::~AppDelegate() = default;

void AppDelegate::showRecordingIndicator(const std::optional<RecordingIndicatorNotice>& notice) {
    if (notice && !recordingIndicatorPanel_) {
        recordingIndicatorPanel_ = std::make_unique<RecordingIndicatorPanel>();
        QPointer<AppDelegate> self(this);
        recordingIndicatorPanel_->reduceMotion = [self] { return self && self->reduceMotion(); };
    }
    if (!recordingIndicatorPanel_) {
        return;
    }
    recordingIndicatorPanel_->targetWindowID = store_ ? store_->windowID() : std::nullopt;
    recordingIndicatorPanel_->setTheme(theme());
    recordingIndicatorPanel_->display(notice);
}

void AppDelegate::makeWidgetPublisher(RecorderStore& store) {
    widgetPublisher_.reset();
    widgetPublisher_ = std::make_unique<WidgetSnapshotPublisher>(store);
}

void AppDelegate::launchFinished(bool isDefaultLaunch) {
    if (!launchPresentation_.isDefaultLaunch) {
        launchPresentation_.isDefaultLaunch = isDefaultLaunch;
    }
    presentLaunchWindowIfReady();
}

void AppDelegate::setLibraryReady() {
    launchPresentation_.libraryReady = true;
    presentLaunchWindowIfReady();
}

void AppDelegate::presentLaunchWindowIfReady() {
    if (!launchPresentation_.claimPresentation()) {
        return;
    }
    if (store_) {
        store_->setAllowsSetupPresentation(true);
    }
    if (onboardingWindow_) {
        onboardingWindow_->setAllowsPresentation(true);
        if (store_ && store_->onboarding().isPresented()) {
            // The launch presents setup or the main window, not both: a main
            // window opened early for the start-up screen (no tray to reach
            // the application by) goes, and setup opens one when it hands
            // over.
            for (QWidget* window : windows ? windows() : std::vector<QWidget*>{}) {
                if (window && window->isWindow() && window->objectName().startsWith("main") &&
                    window->windowType() != Qt::Tool) {
                    window->close();
                }
            }
            onboardingWindow_->bringForward();
            return;
        }
    }
    // A main window opened earlier (no tray to reach the application by)
    // comes forward instead of a second one.
    bringMainWindowToFront(windows(), openMainWindow);
}

void AppDelegate::configure(RecorderStore& store) {
    if (store_) {
        return;
    }
    Wiring& wiring = *options_.wiring;
    const ConfigureStep steps[] = {
        ConfigureStep::keepStore,        ConfigureStep::holdSetupPresentation, ConfigureStep::automationMainWindowAction,
        ConfigureStep::onboardingWindow, ConfigureStep::launchPresentation,    ConfigureStep::updates,
        ConfigureStep::cloudBackup,      ConfigureStep::calendars,             ConfigureStep::recordingTrayIcon,
        ConfigureStep::widgets,          ConfigureStep::recordingIndicator,    ConfigureStep::liveInsights,
        ConfigureStep::recordingHotkey,  ConfigureStep::detectionHotkey,       ConfigureStep::momentShortcut,
        ConfigureStep::askHotkey,        ConfigureStep::momentHotkey,          ConfigureStep::keyboardLayout,
        ConfigureStep::onboarding,       ConfigureStep::browserGuide,          ConfigureStep::detection,
        ConfigureStep::processing,       ConfigureStep::desktopSearch,             ConfigureStep::desktopSearchActivities,
        ConfigureStep::trackerNotifications, ConfigureStep::meetingBriefs,     ConfigureStep::deepLinks,
    };
    for (ConfigureStep step : steps) {
        switch (step) {
        case ConfigureStep::keepStore:
            store_ = &store;
            // A relaunch that has started the next copy ends this one the
            // way every quit does.
            connect(&store, &RecorderStore::terminationRequested, this, [this] { requestQuit(); },
                    Qt::QueuedConnection);
            break;
        case ConfigureStep::holdSetupPresentation:
            store.setAllowsSetupPresentation(false);
            break;
        case ConfigureStep::launchPresentation:
            launchPresentation_.libraryReady = true;
            break;
        default:
            break;
        }
        wiring.configure(step, store, *this);
        if (step == ConfigureStep::launchPresentation) {
            presentLaunchWindowIfReady();
        }
    }
    if (pendingLauncherAction_) {
        const std::string name = *pendingLauncherAction_;
        pendingLauncherAction_.reset();
        launcherAction(name);
    }
}

DeepLinkRouter& AppDelegate::deepLinks() {
    if (!deepLinks_) {
        QPointer<AppDelegate> self(this);
        deepLinks_ = std::make_unique<DeepLinkRouter>([self] {
            if (self) {
                self->activateMainWindow();
            }
        });
    }
    return *deepLinks_;
}

void AppDelegate::launcherAction(const std::string& name) {
    if (!store_) {
        pendingLauncherAction_ = name;
        return;
    }
    QPointer<AppDelegate> self(this);
    LauncherMenu::activate(
        name, store_.data(), [self] { return self ? self->windows() : std::vector<QWidget*>{}; },
        [self] {
            if (self) {
                self->openMainWindow();
            }
        });
}

void AppDelegate::makeOnboardingWindow(RecorderStore& store) {
    if (onboardingWindow_) {
        return;
    }
    QPointer<AppDelegate> self(this);
    // Setup hands over to the main window that is open, or opens one.
    onboardingWindow_ = std::make_unique<OnboardingWindowController>(
        store, false,
        [self] {
            if (self) {
                self->activateMainWindow();
                focusMainNavigation(self->windows());
            }
        },
        theme(), reduceMotion());
}

void AppDelegate::reopen() {
    if (store_) {
        store_->setAllowsSetupPresentation(true);
    }
    if (onboardingWindow_) {
        onboardingWindow_->reopen();
        return;
    }
    activateMainWindow();
}

void AppDelegate::becameActive() {
    if (store_) {
        store_->onboarding().refresh();
    }
}

void AppDelegate::activateMainWindow() {
    bringMainWindowToFront(windows(), openMainWindow);
    // Setup stays in front of the main window while it is presented.
    if (onboardingWindow_ && store_ && store_->onboarding().isPresented() && onboardingWindow_->isVisible()) {
        onboardingWindow_->bringForward();
    }
}

// --- Quitting ----------------------------------------------------------------------

AppDelegate::TerminateReply AppDelegate::requestQuit() {
    if (finishingQuit_) {
        return TerminateReply::later;
    }
    if (!store_) {
        emit terminationApproved();
        return TerminateReply::now;
    }
    if (!beginQuit()) {
        emit terminationCancelled();
        return TerminateReply::cancel;
    }
    finishingQuit_ = true;
    QMetaObject::invokeMethod(this, &AppDelegate::finishQuit, Qt::QueuedConnection);
    return TerminateReply::later;
}

bool AppDelegate::beginQuit() {
    if (!store_) {
        return true;
    }
    // An update that is about to install restarts the application: not
    // while a recording or a processing job runs. The main window shows
    // which, so there is no message.
    if (store_->updates().installationPending()) {
        if (store_->isRecording()) {
            activateMainWindow();
            return false;
        }
        if (ProcessingCoordinator* processing = store_->processing(); processing && !processing->reserveUpdateRestart()) {
            activateMainWindow();
            return false;
        }
    }
    store_->setIsQuitting(true);
    return true;
}

void AppDelegate::finishQuit() {
    RecorderStore* store = store_.data();
    if (!store) {
        finishingQuit_ = false;
        emit terminationApproved();
        return;
    }
    // The answer may come on a later turn of the event loop (the recorder
    // waits for running writes); every other quit request meanwhile is
    // answered "later" and joins this negotiation.
    const int negotiation = ++quitNegotiation_;
    QPointer<AppDelegate> self(this);
    options_.quit.prepareForQuit(*store, [self, negotiation](bool mayQuit) {
        if (!self || negotiation != self->quitNegotiation_) {
            return;
        }
        // Run outside the recorder's own callback.
        QMetaObject::invokeMethod(
            self.data(), [self, mayQuit] { if (self) self->windDown(mayQuit); }, Qt::QueuedConnection);
    });
}

void AppDelegate::windDown(bool mayQuit) {
    RecorderStore* store = store_.data();
    if (!store) {
        emit terminationApproved();
        return;
    }
    if (!mayQuit) {
        // A restart reserved for the update is released with the quit.
        if (ProcessingCoordinator* processing = store->processing()) {
            processing->releaseUpdateRestart();
        }
        finishingQuit_ = false;
        emit terminationCancelled();
        return;
    }
    liveAssistantFinishing_ = false;
    liveAssistantFinished_ = false;
    for (ShutdownStep step : {ShutdownStep::cloudBackup, ShutdownStep::liveAssistant, ShutdownStep::liveInsights,
                              ShutdownStep::onboarding, ShutdownStep::detection, ShutdownStep::processing}) {
        options_.wiring->shutdown(step, *store);
    }
    if (store->isRecording()) {
        options_.quit.requestStop(*store, "application_quit");
    }
    // The worker's exit and the moment writes' ends reach the store as
    // changes; each one re-checks. The recorder's own stop timeout ends a
    // worker that does not stop.
    quitWatch_ = connect(store, &RecorderStore::changed, this, &AppDelegate::checkQuitComplete);
    checkQuitComplete();
}

void AppDelegate::checkQuitComplete() {
    RecorderStore* store = store_.data();
    if (store && (store->process() || store->pendingMomentWrites() > 0)) {
        return;
    }
    // After the recording has stopped, the live assistant ends its answer
    // and translation and writes its last save before the application
    // goes.
    if (store && !liveAssistantFinished_) {
        if (!liveAssistantFinishing_) {
            liveAssistantFinishing_ = true;
            QPointer<AppDelegate> self(this);
            options_.quit.finishLiveAssistant(*store, [self] {
                if (self) {
                    self->liveAssistantFinished_ = true;
                    self->checkQuitComplete();
                }
            });
        }
        return;
    }
    disconnect(quitWatch_);
    emit terminationApproved();
}

} // namespace mirvak
