/*
 * Builds the recorder's surroundings for a test: a RecorderEnvironment whose callbacks lead back
 * into the fixture's own fields. A test sets those fields, makes a store over the library in the
 * temporary folder, then reads the counters and lists the callbacks filled in. Fields tested while
 * environment() runs have to be set before the store is made; those read inside a callback may
 * change later. Listings and reloads land through the Qt event loop, so the helpers serve events
 * until a flag turns true.
 */
#include "tests/Mirvak/recorder/RecorderFixture.h"

#include "MirvakCore/processing/ProcessingPreferences.h"
#include "tests/support/RemoveAfterWriters.h"
#include "tests/support/app/InertDetectionObservers.h"
#include "tests/support/qt/ProcessEvents.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <chrono>

namespace mirvak::test {

// Starts with access granted, so a test only takes away what it wants missing. defaultsFile()
// reads `folder`, which therefore has to stay declared before `defaults`.
RecorderFixture::RecorderFixture() : defaults(std::make_shared<UserDefaults>(defaultsFile())) {
    desktop.screenCapture = true;
    desktop.soundServer = true;
    desktop.microphones = {{"mic-a", "Desk microphone"}, {"mic-b", "Headset"}};
    desktop.defaultMicrophoneID = "mic-a";
}

void RecorderFixture::removeFromLibrary(const std::filesystem::path& path) {
    // The lambda looks at `detection` when it is called, since the field stays null until a store
    // has asked for its detection.
    removeAfterWriters(path, {[this] {
                           if (detection) {
                               detection->journal()->waitForWrites();
                           }
                       }});
}

std::filesystem::path RecorderFixture::addMeeting(const std::string& title, SessionState state, double startOffset) {
    Meeting meeting(title, 10, {{"microphone", "Microphone", "microphone"}}, "microphone");
    // The offset is in seconds: -60 makes a meeting that started a minute earlier, which lets a
    // test fix the order of several.
    meeting.startedAt = Date{meeting.startedAt.secondsSince1970 + startOffset};
    meeting.state = state;
    std::filesystem::create_directories(libraryRoot());
    return Archive(libraryRoot()).create(meeting);
}

// The callbacks capture the fixture itself, so nothing that holds this environment may call them
// after the fixture is gone.
RecorderEnvironment RecorderFixture::environment() {
    RecorderEnvironment environment;
    environment.defaults = defaults;
    environment.uptime = [this] {
        ++uptimeReads;
        return uptime;
    };
    environment.applicationSupportRoot = folder.path() / "support";
    environment.captureAccessCheck = [this] { return desktop.screenCapture; };
    environment.microphoneAuthorized = [this] { return desktop.soundServer && microphoneAuthorized; };
    environment.makePermissions = [this] {
        permissions = std::make_shared<ScriptedSetupPermissions>();
        permissions->desktop = [this] { return desktop; };
        permissions->listing = [this](ScreenSourceProbe::Completion completion) {
            // Counted before the hold is considered, so a held request counts too.
            ++windowListings;
            // The windows are passed in at delivery rather than captured, so a held request
            // receives what `offeredWindows` contains at its release.
            auto deliver = [completion = std::move(completion)](std::vector<WindowChoice> windows) {
                completion(std::move(windows));
            };
            if (holdWindowLists) {
                heldWindowLists.push_back(std::move(deliver));
            } else {
                deliver(offeredWindows);
            }
        };
        return permissions;
    };
    environment.makeDetection = [this](DetectionPreferences preferences, std::shared_ptr<DetectionJournal> journal,
                                       std::weak_ptr<DetectionRecording> recorder) {
        DetectionCoordinator::Services services = test::withInertObservers();
        services.clock = [this] { return uptime; };
        services.savePreferences = [this](const DetectionPreferences& saved) {
            DetectionCoordinator::writePreferences(saved, *defaults);
        };
        services.inboxRoot = folder.path() / "inbox";
        // Each store made replaces this field; scripting or inspecting it reaches the latest
        // store's detection only.
        detection = std::make_shared<RecordingDetection>(std::move(preferences), std::move(journal),
                                                         std::move(recorder), std::move(services));
        return detection;
    };
    environment.makeProcessing = [this] { return processing; };
    environment.makeCalendars = makeCalendars ? makeCalendars : [this](const std::filesystem::path&) {
        return std::shared_ptr<CalendarCoordinator>(calendars);
    };
    environment.calendarMatcher = calendarMatcher;
    environment.makeCloudUploads = [this](const std::filesystem::path&) {
        ++cloudCreations;
        return cloud;
    };
    environment.trackerNotifier = tracker;
    // Assigned only when the test supplied one; otherwise the environment keeps its own default.
    if (makeCatalog) {
        environment.makeCatalogService = makeCatalog;
    }
    if (savedNotes) {
        environment.makeSavedNoteSearch = [this](const std::filesystem::path&) { return savedNotes; };
    }
    if (makeComposer) {
        environment.makeNoteComposer = makeComposer;
    }
    environment.makeChatCapture = [this] { return chat; };
    environment.applicationExecutable = "/usr/bin/mirvak-under-test";
    environment.startDetached = [this](ChildProcess::Options options) -> pid_t {
        // Thrown before the options are recorded, so a failed start leaves no entry in
        // `detachedStarts`.
        if (detachedStartFailure) {
            std::rethrow_exception(detachedStartFailure);
        }
        detachedStarts.push_back(std::move(options));
        return 4242;
    };
    // No time passes here: a callback runs only when the test calls it, and its delay has the same
    // index in `timerDelays`. The QObject is not kept, so destroying it does not remove the
    // callback.
    environment.startTimer = [this](std::chrono::milliseconds delay, QObject*, std::function<void()> then) {
        timerDelays.push_back(delay);
        timers.push_back(std::move(then));
    };
    return environment;
}

void RecorderFixture::releaseWindowLists() {
    std::vector<std::function<void(std::vector<WindowChoice>)>> held;
    // Emptied before delivering, because a completion may ask for windows again; that request
    // would otherwise grow the vector being walked. With the hold still on, it waits for the next
    // release.
    held.swap(heldWindowLists);
    for (auto& deliver : held) {
        deliver(offeredWindows);
    }
}

std::unique_ptr<RecorderStore> RecorderFixture::makeStore(std::shared_ptr<OnboardingCoordinator> onboarding) {
    auto store = std::make_unique<RecorderStore>(Archive(libraryRoot()), environment(), std::move(onboarding));
    // The library is listed off the GUI thread; the tests start from the
    // listed rows, as a window does once they land.
    EXPECT_TRUE(processEventsUntil([&] { return store->archiveLoaded(); }));
    return store;
}

std::unique_ptr<RecorderStore> RecorderFixture::makeStoreWithRefreshedCatalog() {
    auto store = std::make_unique<RecorderStore>(Archive(libraryRoot()), environment(), nullptr);
    // Connected before any event is served, so the refresh cannot pass
    // unseen; only the refresh schedules a search that keeps saved notes.
    bool refreshed = false;
    // The flag latches: signals of true, false, true leave it set from the second one on.
    QObject::connect(store.get(), &RecorderStore::searchScheduled,
                     [&refreshed](bool refreshingSavedNotes) { refreshed = refreshed || !refreshingSavedNotes; });
    EXPECT_TRUE(processEventsUntil([&] { return store->archiveLoaded() && refreshed; }));
    // The slot refers to a local variable, so it has to go before returning. The null receiver
    // drops every connection to this signal, so a test connects its own afterwards.
    QObject::disconnect(store.get(), &RecorderStore::searchScheduled, nullptr, nullptr);
    return store;
}

void RecorderFixture::reloadAndWait(RecorderStore& store) {
    bool landed = false;
    store.reloadArchive(false, [&landed] { landed = true; });
    EXPECT_TRUE(processEventsUntil([&] { return landed; }));
}

void RecorderFixture::scriptComposers() {
    makeComposer = [this](ArchiveEntry entry, std::shared_ptr<CatalogService> catalog,
                          RecordingNoteComposer::Callbacks callbacks) {
        // Taken first, since `entry` is moved from on the next line. A second composer for the
        // same meeting replaces the first in the map.
        const std::string id = entry.id();
        auto composer = std::make_shared<ScriptedComposer>(std::move(entry), std::move(catalog), std::move(callbacks));
        composers[id] = composer;
        return composer;
    };
}

// Call once per store: a second call resets the counts but adds another set of connections, and
// each signal would then count twice.
void RecorderFixture::countChanges(RecorderStore& store) {
    changes = 0;
    searches.clear();
    savedNoteRequests = 0;
    QObject::connect(&store, &RecorderStore::savedNoteSearchRequested, [this] { ++savedNoteRequests; });
    QObject::connect(&store, &RecorderStore::changed, [this] { ++changes; });
    QObject::connect(&store, &RecorderStore::searchScheduled, [this](bool refreshing) { searches.push_back(refreshing); });
}

void RecorderFixture::storeProcessingEnabled(bool enabled) {
    ProcessingPreferences preferences;
    preferences.enabled = enabled;
    preferences.save(*defaults);
}

bool RecorderFixture::processEventsUntil(const std::function<bool()>& done) {
    return test::processEventsUntil(done, std::chrono::seconds(20));
}

} // namespace mirvak::test
