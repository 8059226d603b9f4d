/*
 * Wires a recorder store to the fixture's own fields, so a test steers detection, permissions and
 * browser setup by changing members. makeStore fills an environment with factories, and the store
 * calls them to create its coordinators; along the way they fill in `detection`, `permissions` and
 * `native`. withDetection and browserBackend are read when the factories run, so they must be set
 * before makeStore, while clock and browserConnected are read at each query and can change later.
 * savePicture and serve then render widgets over that state.
 */
#include "tests/Mirvak/detection-views/DetectionViewsFixture.h"

#include "Mirvak/detection/ChatCapture.h"
#include "Mirvak/onboarding/OnboardingCoordinator.h"
#include "Mirvak/processing/ProcessingCoordinator.h"
#include "tests/support/app/TestArtifacts.h"
#include "tests/support/app/InertDetectionObservers.h"

#include <QApplication>
#include <QEventLoop>
#include <QPixmap>

namespace mirvak::test {

// `folder` is declared before `defaults`, so its path exists when this initializer reads it. The
// reverse order on destruction also lets the store go before its folder does.
DetectionViewsFixture::DetectionViewsFixture()
    : defaults(std::make_shared<UserDefaults>(folder.path() / "defaults.json")) {}

void DetectionViewsFixture::makeStore() {
    std::filesystem::create_directories(folder.path() / "Library");
    RecorderEnvironment environment;
    environment.defaults = defaults;
    environment.applicationSupportRoot = folder.path() / "support";
    environment.workerExecutable = std::filesystem::path(MIRVAK_BINARY_DIR) / "tests" / "fake-capture-worker";
    environment.captureAccessCheck = [] { return true; };
    environment.microphoneAuthorized = [] { return true; };
    environment.makePermissions = [this] {
        // Each call replaces the fixture's pointer, so `permissions` names the set made last.
        permissions = std::make_shared<ScriptedSetupPermissions>();
        permissions->desktop = [] {
            DesktopAccess access;
            access.screenCapture = true;
            access.soundServer = true;
            access.microphones = {{"mic-a", "Desk microphone"}};
            access.defaultMicrophoneID = "mic-a";
            return access;
        };
        return permissions;
    };
    // The permissions factory is captured by value, so this lambda does not depend on the local
    // `environment`.
    environment.makeOnboarding = [this, makePermissions = environment.makePermissions](
                                     std::shared_ptr<UserDefaults> stored) -> std::shared_ptr<OnboardingCoordinator> {
        std::shared_ptr<OnboardingCoordinator> onboarding = OnboardingCoordinator::standard(
            std::move(stored), makePermissions(), [this](const std::string& browser) -> std::optional<BrowserConnection> {
                if (!browserConnected) {
                    return std::nullopt;
                }
                return BrowserConnection{1, browser, "2.1.1", Date::now()};
            });
        if (browserBackend) {
            onboarding->setBrowserSetupBackend(browserBackend);
        }
        return onboarding;
    };
    environment.makeDetection = [this](DetectionPreferences preferences, std::shared_ptr<DetectionJournal> journal,
                                       std::weak_ptr<DetectionRecording> recorder)
        -> std::shared_ptr<DetectionCoordinator> {
        if (!withDetection) {
            return nullptr;
        }
        DetectionCoordinator::Services services = test::withInertObservers();
        // The init-capture copies the inert factory before the assignment replaces it. Calling
        // through `services` instead would not reach that earlier factory.
        services.makeNativeObserver = [this, inert = services.makeNativeObserver](
                                          NativeMeetingObserver::Callbacks callbacks) {
            // Copied first, because the next line moves from the parameter. Tests call this copy
            // to play the part of the observer.
            native = callbacks;
            return inert(std::move(callbacks));
        };
        services.clock = [this] { return clock; };
        services.inboxRoot = folder.path() / "inbox";
        services.configHome = folder.path() / "config";
        services.dataHome = folder.path() / "data";
        services.screenCaptureAvailable = [] { return true; };
        // Written to the same defaults the test holds, so a test can load the preferences back and
        // compare them.
        services.savePreferences = [this](const DetectionPreferences& saved) {
            DetectionCoordinator::writePreferences(saved, *defaults);
        };
        detection = std::make_shared<ScriptedDetection>(std::move(preferences), std::move(journal),
                                                        std::move(recorder), std::move(services));
        return detection;
    };
    environment.makeProcessing = [] { return std::make_shared<ProcessingCoordinator>(); };
    environment.makeChatCapture = [] { return std::make_shared<ChatCapture>(); };
    store_ = std::make_unique<RecorderStore>(Archive(folder.path() / "Library"), environment);
    OnboardingConfiguration setup = store_->onboarding().configuration();
    setup.completed = true;
    store_->onboarding().setConfiguration(setup);
    serve();
    // The recorder's readiness is its own concern; these views show
    // detection as it is once recording is allowed.
    if (detection) {
        // `detection` stays null when withDetection is false, hence the check.
        detection->setRecordingReadiness(true, {});
    }
}

void DetectionViewsFixture::savePicture(QWidget& widget, int width, const std::string& name) {
    // heightForWidth gives -1 for a widget whose height does not depend on its width; the size
    // hint's height is used then.
    widget.resize(width, widget.heightForWidth(width) > 0 ? widget.heightForWidth(width)
                                                          : widget.sizeHint().height());
    widget.show();
    serve();
    widget.grab().save(QString::fromStdString(testArtifact(name).string()));
}

void DetectionViewsFixture::serve() {
    // Handling one event can post another, such as a repaint after a layout, so the queue is
    // drained three times. This does not wait for timers that are not yet due.
    for (int round = 0; round < 3; ++round) {
        QApplication::processEvents(QEventLoop::AllEvents);
    }
}

// The meeting ID goes into the source, the title and the description, so different IDs give
// distinguishable evidence: "abc-defg-hij" is described as "Design review abc-defg-hij".
MeetingEvidence meetEvidence(const std::string& meetingID, MeetingSignal signal, bool tabActive) {
    DetectionTarget target;
    target.bundleID = "com.google.Chrome";
    target.browserWindowID = 7;
    target.title = "Meet - " + meetingID;
    target.tabActive = tabActive;
    return MeetingEvidence("browser:chrome:" + meetingID, MeetingProvider::meet, meetingID, signal,
                           "Design review " + meetingID, "meet-dom/2.1.1", "In-call controls are visible", target,
                           Date::now());
}

} // namespace mirvak::test
