/*
 * Takes the library from unopened to a running recorder, one attempt at a time. prepare() starts
 * the background work, and its continuation on the GUI thread hands the resulting root to the
 * factory for a store, or keeps the error's text. The two setters emit changed() only when the
 * value differs. The store reaches the automation before watchers hear of it.
 */
#include "Mirvak/shell/RecordingLibraryStartup.h"

#include "Mirvak/recording/automation/RecordingAutomation.h"

#include "Mirvak/recorder/ContinueOnGuiThread.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/onboarding-views/FloatingGuidePanel.h"
#include "Mirvak/shell/MainWindow.h"
#include "Mirvak/shell/RecordingLibraryPreparation.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/SystemLog.h"

#include <QApplication>

namespace mirvak {

RecordingLibraryStartup::RecordingLibraryStartup(std::shared_ptr<RecordingLibraryPreparing> preparation,
                                                 StoreFactory makeStore, QObject* parent)
    : QObject(parent), preparation_(std::move(preparation)), makeStore_(std::move(makeStore)) {
    if (!makeStore_) {
        makeStore_ = [](const std::filesystem::path& root) {
            // The recorder makes its guide panel lazily, once it exists.
            auto made = std::make_shared<RecorderStore*>(nullptr);
            RecorderEnvironment environment;
            environment.makePermissionGuidePanel = [made]() -> std::shared_ptr<PermissionGuidePanel> {
                return std::make_shared<FloatingGuidePanel>([made] { return *made; }, Theme{}, [] {
                    // Setup while it is on screen, else the main window.
                    QWidget* chosen = nullptr;
                    // Visible setup wins in whatever order the windows come: it replaces a main
                    // window already chosen, and a main window is taken only while nothing is. A
                    // hidden main window counts too, hence show() below.
                    for (QWidget* widget : QApplication::topLevelWidgets()) {
                        if (widget->objectName() == "mirvak.onboarding" && widget->isVisible()) {
                            chosen = widget;
                        } else if (!chosen && qobject_cast<MainWindow*>(widget)) {
                            chosen = widget;
                        }
                    }
                    if (chosen) {
                        chosen->show();
                        chosen->raise();
                        chosen->activateWindow();
                    } });
            };
            // The environment is needed before the store has an address, so the panel's callback
            // reads it from the shared slot filled on the next line.
            auto store = std::make_unique<RecorderStore>(Archive(root), std::move(environment));
            *made = store.get();
            return store;
        };
    }
}

RecordingLibraryStartup::~RecordingLibraryStartup() = default;

void RecordingLibraryStartup::prepare() {
    if (store_ || isPreparing_) {
        return;
    }
    // Clearing the problem first would give watchers a moment with neither a problem nor a
    // preparation, which the start-up screen shows as Open Library.
    setPreparing(true);
    setProblem(std::nullopt);
    continueOnGuiThread(this, preparation_->prepare(), [this](std::future<std::filesystem::path> result) {
        try {
            const std::filesystem::path root = result.get();
            std::unique_ptr<RecorderStore> store = makeStore_(root);
            store->setAllowsSetupPresentation(false);
            SystemLog("Startup").info("Library opened at " + root.string());
            // Set only after the factory has succeeded: if it throws, store_ stays empty and a
            // later prepare() can try again.
            store_ = std::move(store);
            // Scripts and the widget waiting for the recorder go on now.
            RecordingAutomation::shared().setRecorder(store_.get());
            RecordingAutomation::setCurrent(&RecordingAutomation::shared());
            emit changed();
        } catch (const CancellationError&) {
        } catch (const std::exception& error) {
            // mirvak::Error's what() is its user-facing description; a
            // system error's what() is the system's text.
            SystemLog("Startup").error(std::string("The library could not be opened: ") + error.what());
            setProblem(std::string(error.what()));
        }
        // The outcome is in place before the flag drops, and finished() comes last, so its
        // receivers can call prepare() again.
        setPreparing(false);
        emit finished();
    });
}

void RecordingLibraryStartup::setPreparing(bool preparing) {
    if (isPreparing_ != preparing) {
        isPreparing_ = preparing;
        emit changed();
    }
}

void RecordingLibraryStartup::setProblem(std::optional<std::string> problem) {
    if (problem_ != problem) {
        problem_ = std::move(problem);
        emit changed();
    }
}

} // namespace mirvak
