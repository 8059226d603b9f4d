/*
 * Builds a recorder store over a temporary library, handing it scripted permissions, detection and
 * access checks through a RecorderEnvironment. The factories given to that environment also keep
 * shared pointers in the fixture, so a test can steer the same objects the store uses. The
 * constructor finishes the setup and checks access before the test body runs, and the destructor
 * ends a running capture. Both wait by serving the Qt event loop through serveUntil.
 */
#include "tests/Mirvak/recording/RecordingStoreFixture.h"

#include "Mirvak/detection/ChatCapture.h"
#include "Mirvak/detection/DetectionCoordinator.h"
#include "Mirvak/onboarding/OnboardingCoordinator.h"
#include "Mirvak/processing/ProcessingCoordinator.h"
#include "tests/support/app/InertDetectionObservers.h"

#include <QCoreApplication>
#include <QEventLoop>

namespace mirvak::test {

RecordingStoreFixture::RecordingStoreFixture()
    : defaults(std::make_shared<UserDefaults>(folder.path() / "defaults.json")) {
    variables.set("MIRVAK_FAKE_WORKER", "started");
    std::filesystem::create_directories(library());
    RecorderEnvironment environment;
    environment.defaults = defaults;
    environment.applicationSupportRoot = folder.path() / "support";
    environment.workerExecutable = std::filesystem::path(MIRVAK_BINARY_DIR) / "tests" / "fake-capture-worker";
    environment.captureAccessCheck = [] { return true; };
    environment.microphoneAuthorized = [] { return true; };
    environment.makePermissions = [this] {
        permissions = std::make_shared<ScriptedSetupPermissions>();
        permissions->desktop = [] {
            DesktopAccess access;
            access.screenCapture = true;
            access.soundServer = true;
            access.microphones = {{"mic-a", "Desk microphone"}};
            access.defaultMicrophoneID = "mic-a";
            return access;
        };
        // While holding is set the completion is stored unanswered. Otherwise it is called at
        // once, before the listing call returns.
        permissions->listing = [this](ScreenSourceProbe::Completion completion) {
            if (holding) {
                heldLists.push_back(std::move(completion));
            } else {
                completion(offeredWindows);
            }
        };
        return permissions;
    };
    environment.makeDetection = [this](DetectionPreferences preferences, std::shared_ptr<DetectionJournal> journal,
                                       std::weak_ptr<DetectionRecording> recorder) {
        DetectionCoordinator::Services services = test::withInertObservers();
        // The clock reads the member at each call, so a test moves detection's time by assigning
        // detectionClock.
        services.clock = [this] { return detectionClock; };
        services.inboxRoot = folder.path() / "inbox";
        detection = std::make_shared<ScriptedDetection>(std::move(preferences), std::move(journal),
                                                        std::move(recorder), std::move(services));
        return detection;
    };
    environment.makeProcessing = [] { return std::make_shared<ProcessingCoordinator>(); };
    environment.makeChatCapture = [] { return std::make_shared<ChatCapture>(); };
    store_ = std::make_unique<RecorderStore>(Archive(library()), environment);

    OnboardingConfiguration setup = store_->onboarding().configuration();
    setup.completed = true;
    store_->onboarding().setConfiguration(setup);
    RecordingOptions options;
    options.video = true;
    options.applicationAudio = true;
    store_->setRecordingOptions(options);
    // The setup has listed the desktop's windows once: sources verified.
    bool refreshed = false;
    store_->onboarding().checkAccess(true, [&] { refreshed = true; });
    serveUntil([&] { return refreshed; });
}

RecordingStoreFixture::~RecordingStoreFixture() {
    // The worker process must be gone before the members are destroyed. store_ is declared last
    // and so destroyed first, while the folder and the state captured by the lambdas above still
    // exist.
    if (store_ && store_->process()) {
        store_->stop(false);
        serveUntil([this] { return store_->process() == nullptr; });
    }
}

bool RecordingStoreFixture::serveUntil(const std::function<bool()>& done, std::chrono::seconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    // The condition is tested before the deadline, so one that already holds returns true without
    // serving an event, and one met in the last round still counts.
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

void RecordingStoreFixture::releaseWindowLists() {
    // Cleared before the answers go out, so a listing requested from inside a completion is
    // answered directly. The swap keeps such a call from changing the vector being walked. The
    // windows are those offered at release, not at request.
    holding = false;
    std::vector<ScreenSourceProbe::Completion> held;
    held.swap(heldLists);
    for (auto& deliver : held) {
        deliver(offeredWindows);
    }
}

} // namespace mirvak::test
