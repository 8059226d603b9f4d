/*
 * Sets up a real RecorderStore over a meeting library on disk, with fixed clocks and access checks
 * that answer no. Tests write meetings through Archive with addMeeting(), then call makeStore(),
 * which returns after waiting for the first listing. reload() asks an existing store for a new
 * listing and waits for its callback. The store, the library and the settings file all live under
 * one temporary folder, so they share the fixture's lifetime.
 */
#include "tests/Mirvak/search-views/PaletteStoreFixture.h"

#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/library/manifest/SessionState.h"
#include "tests/support/app/ScriptedSetupPermissions.h"
#include "tests/support/qt/ProcessEvents.h"
#include "tests/support/app/InertDetectionObservers.h"

#include <chrono>

namespace mirvak::test {

PaletteStoreFixture::PaletteStoreFixture()
    : defaults(std::make_shared<UserDefaults>(folder.path() / "defaults.json")) {
    std::filesystem::create_directories(libraryRoot());
}

PaletteStoreFixture::~PaletteStoreFixture() = default;

std::filesystem::path PaletteStoreFixture::addMeeting(const std::string& title, double startOffset,
                                                      const std::function<void(Meeting&)>& edit) {
    Meeting meeting(title, 10, {{"microphone", "Microphone", "microphone"}}, "microphone");
    // A negative offset dates the meeting before base: -3600 gives one that started an hour
    // earlier.
    meeting.startedAt = Date{base + startOffset};
    meeting.state = SessionState::finalized;
    // The edit runs last, so it can override any default above, and before create() writes the
    // meeting. Calling an empty std::function would throw, hence the test.
    if (edit) {
        edit(meeting);
    }
    return Archive(libraryRoot()).create(meeting);
}

std::unique_ptr<RecorderStore> PaletteStoreFixture::makeStore() {
    RecorderEnvironment environment;
    environment.defaults = defaults;
    environment.uptime = [] { return 1234.5; };
    environment.applicationSupportRoot = folder.path() / "support";
    environment.captureAccessCheck = [] { return false; };
    environment.microphoneAuthorized = [] { return false; };
    environment.makePermissions = [] { return std::make_shared<ScriptedSetupPermissions>(); };
    // The lambda captures the fixture, so the fixture must outlive the store's use of it. The
    // detection member stays null until the recorder calls this factory.
    environment.makeDetection = [this](DetectionPreferences preferences, std::shared_ptr<DetectionJournal> journal,
                                       std::weak_ptr<DetectionRecording> recorder) {
        DetectionCoordinator::Services services = test::withInertObservers();
        services.clock = [] { return 1000.0; };
        services.inboxRoot = folder.path() / "inbox";
        detection = std::make_shared<CountingDetection>(std::move(preferences), std::move(journal),
                                                        std::move(recorder), std::move(services));
        return detection;
    };
    auto store = std::make_unique<RecorderStore>(Archive(libraryRoot()), environment);
    // A timeout records a failure but still returns the store; gtest's ASSERT macros cannot be
    // used in a function that returns a value.
    EXPECT_TRUE(serveUntil([&] { return store->archiveLoaded(); }));
    return store;
}

void PaletteStoreFixture::reload(RecorderStore& store) {
    bool done = false;
    store.reloadArchive(false, [&] { done = true; });
    EXPECT_TRUE(serveUntil([&] { return done; }));
}

bool PaletteStoreFixture::serveUntil(const std::function<bool()>& done) {
    return processEventsUntil(done, std::chrono::seconds(20));
}

} // namespace mirvak::test
