// The application delegate's global hot keys: start or stop a recording,
// mark a moment and show the assistant, from whatever application is
// frontmost.
#include "Mirvak/shell/AppDelegate.h"

#include "Mirvak/assistant/LiveAssistantSession.h"
#include "Mirvak/assistant/LiveAssistantWindow.h"
#include "Mirvak/assistant/LiveInsightsWindow.h"
#include "Mirvak/detection/DetectionCoordinator.h"
#include "Mirvak/onboarding/OnboardingCoordinator.h"
#include "Mirvak/platform/NotificationCenter.h"
#include "MirvakCore/platform/SystemLog.h"
#include "MirvakCore/platform/UptimeClock.h"

#include <QGuiApplication>
#include <QPointer>
#include <QWidget>

#include <algorithm>

namespace mirvak {

namespace {

GlobalRecordingHotkey::Modifiers modifiersOf(const MomentShortcut& shortcut) {
    return GlobalRecordingHotkey::Modifiers{.command = shortcut.command,
                                            .control = shortcut.control,
                                            .option = shortcut.option,
                                            .shift = shortcut.shift};
}

} // namespace

void AppDelegate::makeHotkeys() {
    if (hotkey_) {
        return;
    }
    // Presses arrive on the key grabber's thread; they run here on the GUI
    // thread, and not at all once the delegate is gone.
    QPointer<AppDelegate> self(this);
    auto post = [self](std::function<void()> work) {
        if (self) {
            QMetaObject::invokeMethod(self.data(), std::move(work), Qt::QueuedConnection);
        }
    };
    hotkey_ = std::make_unique<GlobalRecordingHotkey>(GlobalRecordingHotkey::Kind::recording, post);
    momentHotkey_ = std::make_unique<GlobalRecordingHotkey>(GlobalRecordingHotkey::Kind::moment, post);
    askHotkey_ = std::make_unique<GlobalRecordingHotkey>(GlobalRecordingHotkey::Kind::ask, post);
    hotkey_->action = [self] {
        if (self) {
            self->recordingHotkeyPressed();
        }
    };
    momentHotkey_->action = [self] {
        if (self) {
            self->momentHotkeyPressed();
        }
    };
    askHotkey_->action = [self] {
        if (self) {
            self->askHotkeyPressed();
        }
    };
}

bool AppDelegate::hotkeysWanted() const {
    const DetectionCoordinator* detection = store_ ? store_->detection() : nullptr;
    return detection != nullptr && detection->preferences().globalHotkey;
}

bool AppDelegate::recordingKeysWanted(bool wanted) const {
    // The moment and ask keys (Ctrl+M, Ctrl+Alt+A) are combinations other
    // applications use (Ctrl+M is a terminal's Return): they are taken from
    // the whole desktop only while there is a recording to act on. Inside
    // Mirvak's windows the menus carry them at all times.
    return wanted && store_ && store_->isRecording();
}

void AppDelegate::recordingStateMayHaveChanged() {
    const bool recording = store_ && store_->isRecording();
    if (recording == recordingKeysTaken_) {
        return;
    }
    recordingKeysTaken_ = recording;
    registerHotkeys(hotkeysWanted());
}

void AppDelegate::closeRecordingPanelsWhenRecordingEnds() {
    const bool recording = store_ && store_->isRecording();
    const bool ended = panelsRecording_ && !recording;
    panelsRecording_ = recording;
    if (!ended) {
        return;
    }
    // Both panels work on the live transcript of the recording that ended:
    // left open they would answer about a call that is over.
    if (QWidget* insights = LiveInsightsWindow::shared().window()) {
        insights->hide();
    }
    if (liveAssistantWindow_) {
        liveAssistantWindow_->hide();
    }
}

void AppDelegate::registerHotkeys(bool wanted) {
    makeHotkeys();
    const bool duringRecording = recordingKeysWanted(wanted);
    // Every failure is logged; the setup message shows the recording or
    // moment key's failure first, and the ask key's only when those two
    // registered, so a more important message is never overwritten.
    const SystemLog log("Hotkeys");
    std::optional<std::string> failure;
    std::optional<std::string> askFailure;
    try {
        hotkey_->update(wanted);
    } catch (const std::exception& error) {
        log.error(error.what());
        failure = error.what();
    }
    try {
        if (store_) {
            const MomentShortcut& shortcut = store_->momentShortcut();
            momentHotkey_->update(duringRecording, shortcut.key, modifiersOf(shortcut));
        } else {
            momentHotkey_->update(duringRecording);
        }
    } catch (const std::exception& error) {
        log.error(error.what());
        failure = error.what();
    }
    try {
        askHotkey_->update(duringRecording);
    } catch (const std::exception& error) {
        log.error(error.what());
        askFailure = error.what();
    }
    lastHotkeyError_ = failure ? failure : askFailure;
    reportHotkeyError();
}

void AppDelegate::reportHotkeyError() {
    DetectionCoordinator* detection = store_ ? store_->detection() : nullptr;
    // Without a coordinator yet the error waits for it (see configure).
    if (detection && lastHotkeyError_) {
        detection->setSetupMessage(*lastHotkeyError_);
    }
}

void AppDelegate::applyMomentShortcut(const MomentShortcut& shortcut) {
    shortcut.validate();
    makeHotkeys();
    momentHotkey_->update(recordingKeysWanted(hotkeysWanted()), shortcut.key, modifiersOf(shortcut));
}

void AppDelegate::recordingHotkeyPressed() {
    RecorderStore* store = store_.data();
    if (!store) {
        return;
    }
    if (store->isRecording()) {
        store->stop(false);
        return;
    }
    const SetupReadiness readiness = store->onboarding().setupSnapshot();
    const SetupRequirements& requirements = readiness.requirements;
    const SetupAccess& access = readiness.access;
    const bool screenNeeded = requirements.includeScreenCapture.value_or(true);
    if (!readiness.completed() || (screenNeeded && !(access.screenCapture() && access.sourcesVerified())) ||
        (requirements.includeMicrophone && !(access.microphoneAuthorized() && access.selectedMicrophoneAvailable))) {
        // Setup comes first: the recording setup is shown instead.
        store->setAllowsSetupPresentation(true);
        store->onboarding().present();
        activateMainWindow();
        return;
    }
    if (store->windowID()) {
        QPointer<AppDelegate> self(this);
        store->startRecordingOfChosenWindow([self](const std::string& reason) {
            if (self) {
                self->recordingHotkeyRefused(reason);
            }
        });
        return;
    }
    // Nothing chosen to record yet: the recording screen, with the hint how
    // to start once a window is chosen.
    store->setSelection(std::nullopt);
    store->setArchivePresented(false);
    store->onboarding().dismiss();
    store->setShowsStartShortcutHint(true);
    activateMainWindow();
}

void AppDelegate::recordingHotkeyRefused(const std::string& reason) {
    RecorderStore* store = store_.data();
    if (!store) {
        return;
    }
    QPointer<AppDelegate> self(this);
    // In the main window: the New Recording screen, where a window is
    // chosen, with the reason in front of it.
    const auto inWindow = [self, reason] {
        RecorderStore* recorder = self ? self->store_.data() : nullptr;
        if (!recorder) {
            return;
        }
        recorder->setSelection(std::nullopt);
        recorder->setArchivePresented(false);
        recorder->onboarding().dismiss();
        recorder->setShowsStartShortcutHint(true);
        recorder->setProblem(MirvakProblem::make(std::string(RecorderStore::refusedStartTitle), reason));
        self->activateMainWindow();
    };
    const std::vector<QWidget*> shown = windows();
    const bool mainWindowShown = std::any_of(shown.begin(), shown.end(), [](QWidget* window) {
        return window && window->isWindow() && window->windowType() != Qt::Tool &&
               window->objectName().startsWith("main") && window->isVisible() && !window->isMinimized();
    });
    if (mainWindowShown || !notificationCenter_) {
        inWindow();
        return;
    }
    // No window of Mirvak is in sight: the desktop tells, and a desktop
    // that takes no notification gets the window back instead.
    NotificationCenter::Content content;
    content.key = "recording-hotkey-refused";
    content.title = QString::fromUtf8(RecorderStore::refusedStartTitle.data(),
                                      static_cast<int>(RecorderStore::refusedStartTitle.size()));
    content.body = QString::fromStdString(reason);
    notificationCenter_->post(content, [inWindow](bool accepted) {
        if (!accepted) {
            inWindow();
        }
    });
}

void AppDelegate::momentHotkeyPressed() {
    RecorderStore* store = store_.data();
    if (!store) {
        return;
    }
    if (store->canMarkMoment()) {
        store->markMoment(hostUptime());
        return;
    }
    if (QGuiApplication::applicationState() == Qt::ApplicationActive) {
        emit reviewNoteAtPlayheadRequested();
    }
}

LiveAssistantWindow* AppDelegate::liveAssistantWindow() {
    if (!liveAssistantWindow_ && store_) {
        liveAssistantWindow_ = std::make_unique<LiveAssistantWindow>(store_->liveAssistant());
    }
    return liveAssistantWindow_.get();
}

void AppDelegate::askHotkeyPressed() {
    if (!store_ || !store_->isRecording()) {
        return;
    }
    if (LiveAssistantWindow* window = liveAssistantWindow()) {
        window->toggle(true);
    }
}

void AppDelegate::showLiveAssistant() {
    if (LiveAssistantWindow* window = liveAssistantWindow()) {
        window->present();
    }
}

} // namespace mirvak
