#include "Mirvak/shell/MirvakApp.h"

#include "Mirvak/settings/GlobalRecordingHotkey.h"

#include "Mirvak/assistant/LiveInsightsSession.h"
#include "Mirvak/calendar-views/CalendarSettingsView.h"
#include "Mirvak/calendar-views/MeetingBriefWindow.h"
#include "Mirvak/calendar/CalendarCoordinator.h"
#include "Mirvak/calendar/MeetingBriefModel.h"
#include "Mirvak/calendar-views/MeetingBriefNotifier.h"
#include "Mirvak/platform/NotificationCenter.h"
#include "MirvakCore/archive/catalog/Catalog.h"
#include "MirvakCore/calendar/MeetingBriefSchedule.h"
#include "Mirvak/detection-views/DetectionSettingsView.h"
#include "Mirvak/detection/DetectionCoordinator.h"
#include "Mirvak/meeting/MomentShortcutSettingsView.h"
#include "Mirvak/onboarding-views/OnboardingWindowController.h"
#include "Mirvak/onboarding/OnboardingCoordinator.h"
#include "Mirvak/processing-views/FileManagerReveal.h"
#include "Mirvak/processing-views/ProcessingSettingsView.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/platform/ToolkitAccessibilityGuard.h"
#include "Mirvak/ui/AccessibleEventFilter.h"
#include "Mirvak/ui/ApplicationAccessible.h"
#include "Mirvak/ui/FocusRing.h"
#include "Mirvak/ui/FocusedValues.h"
#include "Mirvak/review/ReviewView.h"
#include "Mirvak/settings/AISettingsModel.h"
#include "Mirvak/settings/AISettingsView.h"
#include "Mirvak/settings/IntegrationsSettingsModel.h"
#include "Mirvak/settings/IntegrationsSettingsView.h"
#include "Mirvak/recording/MicrophoneSettingsView.h"
#include "Mirvak/search-views/CommandPaletteHost.h"
#include "Mirvak/search-views/CommandPalettePresenter.h"
#include "Mirvak/search-views/QuickOpenCommands.h"
#include "Mirvak/settings-views/AboutPanel.h"
#include "Mirvak/ui/ApplicationIcon.h"
#include "Mirvak/settings/ApplicationSettings.h"
#include "Mirvak/shell/ContentView.h"
#include "Mirvak/shell/DeepLinkRouter.h"
#include "Mirvak/platform/NotificationCenter.h"
#include "Mirvak/shell/DesktopAppearance.h"
#include "Mirvak/settings/AppearanceSettingsView.h"
#include "Mirvak/ui/WallpaperSetting.h"
#include "Mirvak/ui/ApplicationStyle.h"
#include "Mirvak/ui/KeyboardContextMenu.h"
#include "Mirvak/ui/MotionPreference.h"
#include "Mirvak/settings-views/GeneralSettingsView.h"
#include "Mirvak/onboarding-views/PermissionSettingsView.h"
#include "Mirvak/assistant/LiveInsightsWindow.h"
#include "Mirvak/shell/MainWindow.h"
#include "Mirvak/shell/MarkMomentMenuButton.h"
#include "Mirvak/shell/TrayMenu.h"
#include "Mirvak/ui/CommandShortcuts.h"
#include "Mirvak/recording/indicator/RecordingIndicatorPanel.h"
#include "Mirvak/recording/indicator/RecordingTrayIcon.h"
#include "Mirvak/shell/RecordingLibraryPreparation.h"
#include "Mirvak/shell/SingleInstance.h"
#include "Mirvak/search/DesktopSearchActivityInbox.h"
#include "Mirvak/recording/RecordingQualitySettingsView.h"
#include "Mirvak/recording/automation/RecordingAutomation.h"
#include "Mirvak/recording/automation/RecordingAutomationAdaptor.h"
#include "Mirvak/shell/TerminationSignals.h"
#include "Mirvak/ui/SymbolIcon.h"
#include "MirvakCore/platform/UserDefaults.h"

#include <QAction>
#include <QBoxLayout>
#include <QAccessible>
#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QMenu>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace mirvak {

bool MirvakApp::isDefaultLaunch(const std::vector<std::string>& arguments) {
    if (!SingleInstance::links(arguments).isEmpty()) {
        return false;
    }
    // A launch for a link or a launcher action shows only what it was started for.
    if (SingleInstance::launcherAction(arguments) || SingleInstance::searchActivity(arguments)) {
        return false;
    }
    return std::find(arguments.begin(), arguments.end(), "--started-at-login") == arguments.end();
}

MirvakApp::MirvakApp(Options options, QObject* parent) : QObject(parent), options_(std::move(options)) {
    if (!options_.defaults) {
        options_.defaults = std::make_shared<UserDefaults>();
    }
    if (!options_.preparation) {
        options_.preparation = std::make_shared<RecordingLibraryPreparation>();
    }
    // Made once, so that every window's browsers share one repository per
    // archive root.
    options_.screens = options_.screens.completed();
    if (QApplication::windowIcon().isNull()) {
        QApplication::setWindowIcon(applicationIcon());
    }
    // Focus the program moves shows its ring after a key, not after a click.
    if (QCoreApplication* application = QCoreApplication::instance()) {
        FocusRing::followInput(*application);
    }
    options_.delegate.arguments = options_.arguments;
    options_.delegate.runningTests = options_.runningTests;
    delegate_ = std::make_unique<AppDelegate>(options_.delegate);
    // A clicked brief notification selects its event, then shows it here.
    if (MeetingBriefNotifier* notifier = delegate_->briefNotifier()) {
        notifier->openWindow = [this] { openMeetingBriefWindow(); };
    }
    startup_ = std::make_unique<RecordingLibraryStartup>(options_.preparation, options_.makeStore);
    settings_ = new ApplicationSettings(options_.defaults, this);
    wallpaper_ = new WallpaperSetting(options_.defaults, this);
    WallpaperSetting::install(wallpaper_);
    if (!options_.scheme || !options_.increasedContrast) {
        appearance_ = new DesktopAppearance(options_.desktopBus.value_or(QDBusConnection::sessionBus()), this);
        connect(appearance_, &DesktopAppearance::changed, this, [this] {
            followDesktopAppearance();
            applyTheme();
        });
    }
    followDesktopAppearance();

    if (!options_.settingsPanes.general) {
        options_.settingsPanes.general = [this](RecorderStore& store, QWidget* parent) -> QWidget* {
            auto* general = new GeneralSettingsView(*settings_, store, theme_, parent);
            // A finished backup copy, selected in the file manager.
            general->showFile = [](const std::filesystem::path& file) { FileManagerReveal()({file}); };
            return general;
        };
    }
    if (!options_.settingsPanes.calendars) {
        options_.settingsPanes.calendars = [](RecorderStore& store, QWidget* parent) -> QWidget* {
            return new CalendarSettingsView(store.calendars(), parent);
        };
    }
    if (!options_.settingsPanes.appearance) {
        options_.settingsPanes.appearance = [this](RecorderStore&, QWidget* parent) -> QWidget* {
            return new AppearanceSettingsView(*wallpaper_, parent);
        };
    }
    if (!options_.settingsPanes.recording) {
        options_.settingsPanes.recording = [](RecorderStore& store, QWidget* parent) -> QWidget* {
            return new RecordingQualitySettingsView(store, parent);
        };
    }
    if (!options_.settingsPanes.audio) {
        options_.settingsPanes.audio = [](RecorderStore& store, QWidget* parent) -> QWidget* {
            return new MicrophoneSettingsView(store, parent);
        };
    }
    if (!options_.settingsPanes.detection) {
        options_.settingsPanes.detection = [](RecorderStore& store, QWidget* parent) -> QWidget* {
            DetectionSettingsView::Blocks blocks;
            blocks.startAtLogin = [&store](QWidget* blockParent) -> QWidget* {
                return new StartAtLoginToggle(store.loginItem(), blockParent);
            };
            blocks.momentShortcutSettings = [&store](QWidget* blockParent) -> QWidget* {
                return new MomentShortcutSettingsView(store, blockParent);
            };
            // Written as the shortcut settings and the hot keys' messages
            // write it ("Shift+Super+K"), not as Qt names the keys.
            blocks.shortcutText = [](const MomentShortcut& shortcut) {
                return GlobalRecordingHotkey::displayText(shortcut.key.empty() ? std::string("m") : shortcut.key,
                                                          GlobalRecordingHotkey::Modifiers{.command = shortcut.command,
                                                                                           .control = shortcut.control,
                                                                                           .option = shortcut.option,
                                                                                           .shift = shortcut.shift});
            };
            blocks.openFolder = &FileManagerReveal::openFolder;
            blocks.permissions = [&store](QWidget* blockParent) -> QWidget* {
                return new PermissionSettingsView(store, blockParent);
            };
            return new DetectionSettingsView(store, std::move(blocks), parent);
        };
    }
    if (!options_.settingsPanes.processing) {
        // The window shows this tab only while the recorder has a coordinator.
        options_.settingsPanes.processing = [](RecorderStore& store, QWidget* parent) -> QWidget* {
            return new ProcessingSettingsView(*store.processing(), store.catalogService(), store.defaults(), {},
                                              parent);
        };
    }
    if (!options_.settingsPanes.ai) {
        options_.settingsPanes.ai = [this](RecorderStore& store, QWidget* parent) -> QWidget* {
            AISettingsModel::Services services = AISettingsModel::Services::standard(store.processing());
            services.defaults = options_.defaults;
            return new AISettingsView(new AISettingsModel(std::move(services)), parent);
        };
    }
    if (!options_.settingsPanes.integrations) {
        options_.settingsPanes.integrations = [](RecorderStore& store, QWidget* parent) -> QWidget* {
            auto* model = new IntegrationsSettingsModel(
                {store.archive().root(), QCoreApplication::applicationDirPath().toStdString(), {}});
            auto follow = [&store, model] { model->setCollections(store.organization().collections.collections); };
            follow();
            QObject::connect(&store, &RecorderStore::changed, model, follow);
            return new IntegrationsSettingsView(model, parent);
        };
    }
    palette_ = new CommandPalettePresenter({}, this);
    QApplication::instance()->installEventFilter(this);
    QApplication::instance()->installEventFilter(new QuickOpenCommands::ShortcutPriority(this));
    KeyboardContextMenu::install(this);
    delegate_->openMainWindow = [this] { openMainWindow(); };
    delegate_->theme = [this] { return theme_; };
    delegate_->possibleCalls = [this](RecorderStore& store) { return trayCallSource(store); };
    delegate_->reduceMotion = [this] { return reduceMotion_; };
    delegate_->windows = [] {
        std::vector<QWidget*> windows;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            windows.push_back(widget);
        }
        return windows;
    };
    connect(settings_, &ApplicationSettings::changed, this, [this](const QString& key) {
        if (key == ApplicationSettings::themeKey) {
            applyTheme();
        } else if (key == WallpaperSetting::key) {
            wallpaper_->reload();
        } else {
            updateTray();
        }
    });
    connect(startup_.get(), &RecordingLibraryStartup::changed, this, &MirvakApp::updateTrayMenu);
    // The recording screens' "Set up detection" opens the settings here, and
    // the browser guide shows the extension folder in the file manager.
    const auto installOpenSettings = [this] {
        RecorderStore* store = startup_->store();
        if (store && !store->onboarding().openFolder) {
            store->onboarding().openFolder = &FileManagerReveal::openFolder;
        }
        if (store && !store->openSettings) {
            QPointer<MirvakApp> self(this);
            store->openSettings = [self](const std::string& tab) {
                if (self) {
                    self->openSettingsWindow()->showTab(tab);
                }
            };
        }
        // The trackers' "Notify me" asks the one notification centre, looked
        // up on each call as it is made during launch.
        if (store && !store->readNotificationAuthorization) {
            QPointer<MirvakApp> self(this);
            store->readNotificationAuthorization = [self](std::function<void(bool)> answer) {
                NotificationCenter* centre = self ? self->delegate_->notificationCenter() : nullptr;
                if (!centre) {
                    answer(false);
                    return;
                }
                centre->readAuthorization(std::move(answer));
            };
            store->openNotificationSettings = &NotificationCenter::openNotificationSettings;
        }
    };
    connect(startup_.get(), &RecordingLibraryStartup::changed, this, installOpenSettings);
    installOpenSettings();
    // The moment shortcut while nothing records goes to every review; only
    // the one in the active window answers, and only while a note can begin.
    connect(delegate_.get(), &AppDelegate::reviewNoteAtPlayheadRequested, this, [this] {
        for (MainWindow* window : mainWindows()) {
            for (ReviewView* review : window->findChildren<ReviewView*>()) {
                review->noteAtPlayheadRequested();
            }
        }
    });
    applyTheme();
}

MirvakApp::~MirvakApp() {
    // The windows that go with it are no user's closing.
    if (QCoreApplication* application = QApplication::instance()) {
        application->removeEventFilter(this);
    }
    for (MainWindow* window : mainWindows()) {
        delete window;
    }
    // Its panes read the recorder this object owns (the permission pane
    // polls it on a timer): the window goes with it.
    delete settingsWindow_.data();
}

void MirvakApp::followDesktopAppearance() {
    theme_.scheme = options_.scheme ? *options_.scheme : appearance_->scheme();
    theme_.increasedContrast = options_.increasedContrast ? *options_.increasedContrast
                                                          : appearance_->increasedContrast();
    reduceMotion_ = options_.reduceMotion ? *options_.reduceMotion : appearance_ && appearance_->reduceMotion();
    MotionPreference::setReduceMotion(reduceMotion_);
    delegate_->recordingTrayIcon().setReduceMotion(reduceMotion_);
    // The tray has no tint of its own: the glyph takes the scheme's text
    // colour.
    delegate_->recordingTrayIcon().setTint(theme_.windowPalette().color(QPalette::WindowText));
    if (OnboardingWindowController* onboarding = delegate_->onboardingWindow()) {
        onboarding->setReduceMotion(reduceMotion_);
    }
}

void MirvakApp::applyTheme() {
    theme_ = Theme{settings_->themeSelection(), theme_.scheme, theme_.increasedContrast};
    QApplication::setPalette(theme_.windowPalette());
    // The theme's contrast flag is the desktop's contrast setting here.
    wallpaper_->setAppearance(theme_, theme_.increasedContrast);
    // Every window takes the new palette's colours by itself.
}

std::vector<MainWindow*> MirvakApp::mainWindows() const {
    std::vector<MainWindow*> windows;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<MainWindow*>(widget)) {
            windows.push_back(window);
        }
    }
    return windows;
}

MainWindow* MirvakApp::openMainWindow() {
    auto* window = new MainWindow(*startup_, options_.screens, theme_, &delegate_->deepLinks());
    window->quitRequested = [this] { delegate_->requestQuit(); };
    window->settingsRequested = [this] { openSettingsWindow(); };
    window->meetingBriefRequested = [this] { openMeetingBriefWindow(); };
    window->quickOpenRequested = [this](PaletteReviewContext review) { quickOpen(std::move(review)); };
    window->readyContentAppeared = [this, window] {
        if (RecorderStore* store = startup_->store()) {
            delegate_->configure(*store);
        }
        attachPalette(*window);
    };
    attachPalette(*window);
    window->show();
    window->raise();
    window->activateWindow();
    if (RecorderStore* store = startup_->store()) {
        delegate_->configure(*store);
    }
    return window;
}

void MirvakApp::quickOpen(PaletteReviewContext review) {
    QuickOpenCommands::run(*palette_, std::move(review), [this] { openMainWindow(); });
}

void MirvakApp::attachPalette(MainWindow& window) {
    RecorderStore* store = startup_->store();
    if (!store || !window.content() || window.content()->findChild<CommandPaletteHost*>()) {
        return;
    }
    PaletteAction::Services services;
    services.openSettings = [this] { openSettingsWindow(); };
    services.showAbout = [] { showAboutPanel(); };
    new CommandPaletteHost(*store, *palette_, std::move(services), window.content());
}

SettingsWindow* MirvakApp::openSettingsWindow() {
    if (!settingsWindow_) {
        settingsWindow_ = new SettingsWindow(*startup_, options_.settingsPanes, theme_);
        settingsWindow_->setAttribute(Qt::WA_DeleteOnClose);
        // Quick Open works from the settings window too: the palette shows
        // in a main window.
        auto* quickOpen = new QAction("Quick Open\u2026", settingsWindow_);
        quickOpen->setObjectName("quickOpen");
        quickOpen->setShortcut(QKeySequence(CommandShortcuts::quickOpen));
        connect(quickOpen, &QAction::triggered, this, [this] { this->quickOpen({}); });
        settingsWindow_->addAction(quickOpen);
        settingsWindow_->tabsAppeared = [this] {
            if (RecorderStore* store = startup_->store()) {
                delegate_->configure(*store);
            }
        };
        if (RecorderStore* store = startup_->store()) {
            delegate_->configure(*store);
        }
        // On the screen the user works on: the one of the main window.
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<MainWindow*>(widget) && widget->isVisible()) {
                settingsWindow_->placeOn(widget->screen());
                break;
            }
        }
    }
    settingsWindow_->show();
    settingsWindow_->raise();
    settingsWindow_->activateWindow();
    return settingsWindow_;
}

MeetingBriefWindow* MirvakApp::openMeetingBriefWindow() {
    RecorderStore* store = startup_->store();
    if (!store) {
        return nullptr;
    }
    if (!briefWindow_) {
        MeetingBriefWindow::Services services;
        QPointer<MirvakApp> self(this);
        if (NotificationCenter* center = delegate_->notificationCenter()) {
            QPointer<NotificationCenter> notifications(center);
            services.notifications.readAuthorization = [notifications](std::function<void(bool)> answer) {
                if (notifications) {
                    notifications->readAuthorization(std::move(answer));
                }
            };
        }
        services.notifications.openNotificationSettings = [] { NotificationCenter::openNotificationSettings(); };
        services.bringMainWindowToFront = [self] {
            if (self) {
                self->delegate_->activateMainWindow();
            }
        };
        briefWindow_ = new MeetingBriefWindow(*store, std::move(services));
        briefWindow_->setObjectName("meeting-brief");
        briefWindow_->setWindowFlag(Qt::Window);
        briefWindow_->setAttribute(Qt::WA_DeleteOnClose);
        // On the screen the user works on: the one of the main window.
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<MainWindow*>(widget) && widget->isVisible() && widget->screen()) {
                const QRect area = widget->screen()->availableGeometry();
                QRect frame = briefWindow_->geometry();
                frame.moveCenter(area.center());
                briefWindow_->setGeometry(frame);
                break;
            }
        }
    }
    briefWindow_->show();
    briefWindow_->raise();
    briefWindow_->activateWindow();
    return briefWindow_;
}

bool MirvakApp::trayIconShown() const {
    return tray_ && options_.trayAvailable.value_or(QSystemTrayIcon::isSystemTrayAvailable());
}

void MirvakApp::tellTrayState() {
    if (RecorderStore* store = startup_->store()) {
        store->setTrayIconShown(trayIconShown());
    }
}

bool MirvakApp::windowsLeft(const QWidget* closing) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = widget->windowType();
        if (widget != closing && widget->isVisible() && (type == Qt::Window || type == Qt::Dialog)) {
            return true;
        }
    }
    return false;
}

bool MirvakApp::eventFilter(QObject* watched, QEvent* event) {
    // Only the user's closing, from the window's close button or the
    // desktop: the application's own closing of a window hands over to
    // another one (setup to the main window, a sheet to its window).
    if (event->type() != QEvent::Close || !event->spontaneous() || !watched->isWidgetType()) {
        return false;
    }
    auto* widget = static_cast<QWidget*>(watched);
    const Qt::WindowType kind = widget->windowType();
    if (!widget->isWindow() || (kind != Qt::Window && kind != Qt::Dialog) || trayIconShown() ||
        delegate_->isFinishingQuit() || windowsLeft(widget)) {
        return false;
    }
    const RecorderStore* store = startup_->store();
    if (store && store->isRecording()) {
        event->ignore();
        widget->showMinimized();
        return true;
    }
    if (!windowsCheckPending_) {
        windowsCheckPending_ = true;
        QTimer::singleShot(0, this, [this] { checkWindowsLeft(false); });
    }
    return false;
}

void MirvakApp::checkWindowsLeft(bool confirming) {
    if (trayIconShown() || delegate_->isFinishingQuit() || windowsLeft()) {
        windowsCheckPending_ = false;
        return;
    }
    if (!confirming) {
        QTimer::singleShot(0, this, [this] { checkWindowsLeft(true); });
        return;
    }
    windowsCheckPending_ = false;
    const RecorderStore* store = startup_->store();
    if (store && store->isRecording()) {
        return;
    }
    delegate_->requestQuit();
}

void MirvakApp::updateTray() {
    const bool wanted = settings_->showsMenuBarExtra();
    if (!wanted) {
        delete tray_;
        tray_ = nullptr;
        tellTrayState();
        return;
    }
    if (!tray_) {
        tray_ = new QSystemTrayIcon(this);
        trayMenu_ = new QMenu();
        tray_->setContextMenu(trayMenu_);
        connect(tray_, &QObject::destroyed, trayMenu_, &QObject::deleteLater);
        connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Trigger) {
                delegate_->activateMainWindow();
            }
        });
        // The tool tip and the picture follow the icon's status; a frame
        // of the animation changes the picture alone.
        RecordingTrayIcon& icon = delegate_->recordingTrayIcon();
        const auto showStatus = [this] {
            tray_->setToolTip(QString::fromUtf8(title(delegate_->recordingTrayIcon().status()).data()));
        };
        connect(&icon, &RecordingTrayIcon::statusChanged, tray_, showStatus);
        connect(&icon, &RecordingTrayIcon::imageChanged, tray_,
                [this] { tray_->setIcon(delegate_->recordingTrayIcon().image()); });
        showStatus();
        tray_->setIcon(icon.image());
        updateTrayMenu();
        tray_->show();
    }
    tellTrayState();
}

void MirvakApp::updateTrayMenu() {
    if (!tray_) {
        return;
    }
    RecorderStore* store = startup_->store();
    if (!store) {
        std::vector<MenuEntry> entries;
        entries.push_back(MenuEntry::text("startupStatus", startup_->problem() ? "Your Library Needs Attention"
                                                                               : "Preparing Your Recording Library\u2026"));
        entries.push_back(MenuEntry::item("openMirvak", "Open Mirvak", true, [this] { delegate_->activateMainWindow(); }));
        entries.push_back(MenuEntry::item("openSettings", "Settings\u2026", true, [this] { openSettingsWindow(); }));
        entries.push_back(MenuEntry::separator("quitSeparator"));
        entries.push_back(MenuEntry::item(
            "quit", "Quit Mirvak", true, [this] { delegate_->requestQuit(); },
            QKeySequence(Qt::CTRL | Qt::Key_Q)));
        syncMenu(*trayMenu_, entries);
        return;
    }
    syncMenu(*trayMenu_, TrayMenu::build(*store, trayServices(*store)));
    if (!storeFollowing_) {
        // The menu follows the recorder, its status line detection's
        // changes (the icon follows them on its own), and its brief item
        // the calendar's events.
        storeFollowing_ = connect(store, &RecorderStore::changed, this, &MirvakApp::updateTrayMenu);
        if (DetectionCoordinator* detection = store->detection()) {
            connect(detection, &DetectionCoordinator::changed, this, &MirvakApp::updateTrayMenu);
        }
        trayBrief_ = {};
        // The brief is worked out again for the new events (first, so the
        // menu built next sees them).
        connect(&store->calendars(), &CalendarCoordinator::changed, this, [this] { trayBrief_ = {}; });
        connect(&store->calendars(), &CalendarCoordinator::changed, this, &MirvakApp::updateTrayMenu);
    }
}

TrayMenu::Services MirvakApp::trayServices(RecorderStore& store) {
    TrayMenu::Services services;
    QPointer<MirvakApp> self(this);
    services.bringMainWindowToFront = [self] {
        if (self) {
            self->delegate_->activateMainWindow();
        }
    };
    services.openSettings = [self] {
        if (self) {
            self->openSettingsWindow();
        }
    };
    services.quit = [self] {
        if (self) {
            self->delegate_->requestQuit();
        }
    };
    services.showLiveAssistant = [self](RecorderStore&) {
        if (self) {
            self->delegate_->showLiveAssistant();
        }
    };
    services.possibleCalls = trayCallSource(store);
    services.detectionStatus = [&store]() -> std::optional<std::string> {
        if (const DetectionCoordinator* detection = store.detection()) {
            return detection->statusText();
        }
        return std::nullopt;
    };
    services.showLiveInsights = [](RecorderStore& recorder) {
        LiveInsightsWindow::shared().show(recorder.liveInsights());
    };
    services.nextEvent = [self, &store](Date now, double horizon) -> std::optional<CalendarEvent> {
        if (!self) {
            return MeetingBriefSchedule::next(store.calendars().events(), now, horizon);
        }
        return self->trayBrief(store, now, horizon);
    };
    services.openBrief = [self, &store](const CalendarEvent& event) {
        if (self) {
            store.briefs().setSelectedEventIdentity(event.identity());
            self->openMeetingBriefWindow();
        }
    };
    return services;
}

std::optional<CalendarEvent> MirvakApp::trayBrief(RecorderStore& store, Date now, double horizon) {
    const auto minute = static_cast<std::int64_t>(std::floor(now.secondsSince1970 / 60));
    if (trayBrief_.store != &store || trayBrief_.minute != minute || trayBrief_.horizon != horizon) {
        trayBrief_ = {&store, minute, horizon, MeetingBriefSchedule::next(store.calendars().events(), now, horizon)};
    }
    return trayBrief_.next;
}

PossibleCallSource* MirvakApp::trayCallSource(RecorderStore& store) {
    // One source for the tray's menu and icon, asked of detection once per
    // recorder.
    if (trayCallsStore_ != &store) {
        trayCallsStore_ = &store;
        trayCalls_ = options_.screens.possibleCalls ? options_.screens.possibleCalls(store) : nullptr;
    }
    return trayCalls_;
}

void MirvakApp::follow(SingleInstance& instance) {
    connect(&instance, &SingleInstance::activateRequested, this, [this] { delegate_->reopen(); });
    connect(&instance, &SingleInstance::openRequested, this, [this](const QStringList& uris) {
        for (const QString& uri : uris) {
            delegate_->deepLinks().open(uri.toStdString());
        }
    });
    connect(&instance, &SingleInstance::actionRequested, this, [this](const QString& name, const QVariantList& parameter) {
        if (name == QLatin1String(SingleInstance::searchActivityAction)) {
            // From any peer of the session bus: the inbox's route checks
            // decide what, if anything, it opens.
            if (parameter.size() == 2 && parameter[0].typeId() == QMetaType::QString
                && parameter[1].typeId() == QMetaType::QString) {
                DesktopSearchActivityInbox::shared().handle(parameter[0].toString().toStdString(),
                                                        parameter[1].toString().toStdString());
            }
            return;
        }
        delegate_->launcherAction(name.toStdString());
    });
}

void MirvakApp::launch() {
    if (launched_) {
        return;
    }
    launched_ = true;
    updateTray();
    const bool trayShown = trayIconShown();
    delegate_->launchFinished(isDefaultLaunch(options_.arguments));
    // Without a tray icon to reach the application by, the main window
    // opens at once, showing the start-up screen until the recorder exists;
    // also for a launch that is not a default one, which would otherwise
    // leave a running application nobody can reach.
    if (!trayShown) {
        openMainWindow();
    }
    connect(startup_.get(), &RecordingLibraryStartup::finished, this, &MirvakApp::launchFinished,
            Qt::SingleShotConnection);
    startup_->prepare();
}

void MirvakApp::launchFinished() {
    if (RecorderStore* store = startup_->store()) {
        delegate_->configure(*store);
        // Once configured, like any later change: a change of the recorder
        // while it is being made would present setup before the launch
        // decides between it and the main window.
        tellTrayState();
    } else {
        delegate_->setLibraryReady();
    }
}

int runInteractiveApplication(int argc, char** argv, const std::vector<std::string>& arguments, bool runningTests) {
    // Before any thread exists, so that every thread inherits the mask and
    // the signals arrive only through the signalfd.
    TerminationSignals::blockInThisThread();
    ToolkitAccessibilityGuard toolkitAccessibility;
    QApplication application(argc, argv);
    ApplicationAccessible::install();
    AccessibleEventFilter::install();
    // Qt makes its accessibility bridge, which reads the guard's variables,
    // on the first question about it: asked now, while they hold.
    QAccessible::isActive();
    toolkitAccessibility.restore();
    QApplication::setApplicationName("Mirvak");
    QApplication::setDesktopFileName("local.mirvak.Recorder");
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setStyle(new ApplicationStyle);
    SymbolIcon::installFallbackTheme();

    SingleInstance instance(QDBusConnection::sessionBus());
    // Served beside org.freedesktop.Application once the name is ours;
    // calls made before the library is ready wait for it.
    new RecordingAutomationAdaptor(&instance, RecordingAutomation::shared(), QDBusConnection::sessionBus());
    if (instance.claim(arguments) == SingleInstance::Claim::forwarded) {
        // Connecting to the session bus from here left QtDBus a queued
        // call, held by an object of its own, that turns the connection's
        // message delivery on once the event loop runs. This copy runs
        // none, so the object was left behind at exit (LeakSanitizer said
        // so now and then): the call runs here, and its object goes.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return 0;
    }

    // The services end after the loop has returned, and what they hand to
    // deleteLater meanwhile (from any thread) is freed before the
    // application object goes: it would drop those requests unserved.
    struct DeferredDeletions {
        DeferredDeletions() = default;
        DeferredDeletions(const DeferredDeletions&) = delete;
        DeferredDeletions& operator=(const DeferredDeletions&) = delete;
        ~DeferredDeletions() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    } deferredDeletions;
    MirvakApp::Options options;
    options.arguments = arguments;
    options.runningTests = runningTests;
    MirvakApp app(std::move(options));

    TerminationSignals terminationSignals;
    QObject::connect(&terminationSignals, &TerminationSignals::received, &app, [&app](int) { app.delegate().requestQuit(); });
    QObject::connect(&application, &QGuiApplication::commitDataRequest, &app,
                     [&app](QSessionManager&) { app.delegate().requestQuit(); });
    QObject::connect(&app.delegate(), &AppDelegate::terminationApproved, &application, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    app.follow(instance);

    QObject::connect(&application, &QGuiApplication::applicationStateChanged, &app,
                     [&app](Qt::ApplicationState state) {
                         if (state == Qt::ApplicationActive) {
                             app.delegate().becameActive();
                         }
                     });

    QTimer::singleShot(0, &app, [&app, &arguments] {
        app.launch();
        // This copy's own links and launcher action, as a later copy would
        // have handed them over.
        for (const QString& uri : SingleInstance::links(arguments)) {
            app.delegate().deepLinks().open(uri.toStdString());
        }
        if (const auto action = SingleInstance::launcherAction(arguments)) {
            app.delegate().launcherAction(*action);
        }
        // Waits in the inbox until the recorder is connected.
        if (const auto activity = SingleInstance::searchActivity(arguments)) {
            DesktopSearchActivityInbox::shared().handle(activity->first, activity->second);
        }
    });
    const int status = QApplication::exec();
    // The services end with `app`: their catalogs then close without
    // copying their logs back, which the next start does instead.
    Catalog::applicationEnds();
    return status;
}

} // namespace mirvak
