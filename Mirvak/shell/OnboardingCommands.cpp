/*
 * Keeps the Help menu's welcome item in step with the recorder: changes of the start-up and of its
 * store both lead to a refresh that recomputes whether the item is enabled.
 */
#include "Mirvak/shell/OnboardingCommands.h"

#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/shell/RecordingLibraryStartup.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace mirvak {

OnboardingCommands::OnboardingCommands(QMenuBar& bar, RecordingLibraryStartup& startup, QObject* parent)
    : QObject(parent), startup_(&startup) {
    help_ = bar.addMenu("&Help");
    help_->setObjectName("helpMenu");
    welcome_ = help_->addAction(welcomeTitle);
    welcome_->setObjectName("welcomeToMirvak");
    connect(welcome_, &QAction::triggered, this, &OnboardingCommands::run);
    connect(&startup, &RecordingLibraryStartup::changed, this, &OnboardingCommands::refresh);
    refresh();
}

void OnboardingCommands::refresh() {
    RecorderStore* store = startup_ ? startup_->store() : nullptr;
    // The store may not exist at construction, so the first refresh that finds one subscribes. The
    // kept connection stops later refreshes from subscribing again and multiplying the calls.
    if (store && !following_) {
        following_ = connect(store, &RecorderStore::changed, this, &OnboardingCommands::refresh);
    }
    welcome_->setEnabled(store && !store->isRecording());
}

void OnboardingCommands::run() {
    if (RecorderStore* store = startup_ ? startup_->store() : nullptr) {
        store->reopenIntroduction();
    }
}

} // namespace mirvak
