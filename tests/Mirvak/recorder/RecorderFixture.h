#pragma once

#include "Mirvak/calendar/EvolutionCalendarSource.h"
#include "Mirvak/calendar/CalendarCoordinator.h"
#include "Mirvak/cloud/CloudUploadCoordinator.h"
#include "Mirvak/detection/ChatCapture.h"
#include "Mirvak/detection/DetectionCoordinator.h"
#include "Mirvak/catalog/service/CatalogService.h"
#include "Mirvak/processing/ProcessingCoordinator.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/recorder/TrackerNotifier.h"
#include "Mirvak/search/SavedNoteSearchService.h"
#include "tests/support/app/ScriptedSetupPermissions.h"
#include "MirvakCore/calendar/CalendarMatcher.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "tests/support/MemorySecretStore.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/app/InertCalendarAccounts.h"

#include <gtest/gtest.h>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace mirvak::test {

// Processing that records every captureBusy write and queue scan.
class RecordingProcessing : public ProcessingCoordinator {
public:
    void setCaptureBusy(bool busy) override {
        ProcessingCoordinator::setCaptureBusy(busy);
        captureBusyWrites.push_back(busy);
    }
    void scheduleScan() override { ++scans; }
    void prepareToTrash(const std::string& meetingID, std::function<void()> ready) override {
        preparedTrash.push_back(meetingID);
        ready();
    }
    void finishTrash(const std::optional<std::string>& meetingID) override { finishedTrash.push_back(meetingID); }
    std::vector<bool> captureBusyWrites;
    int scans = 0;
    std::vector<std::string> preparedTrash;
    std::vector<std::optional<std::string>> finishedTrash;
};

// Detection that records what the recorder applies, and whose active
// occurrence the test may script: while one is scripted, the recorder's
// checks see it instead of the detector's.
class RecordingDetection : public DetectionCoordinator {
public:
    using DetectionCoordinator::DetectionCoordinator;
    void updatePreferences(DetectionPreferences preferences) override {
        applied.push_back(preferences);
        DetectionCoordinator::updatePreferences(std::move(preferences));
    }
    void setRecordingReadiness(bool allowed, std::string reason) override {
        readiness.emplace_back(allowed, reason);
        DetectionCoordinator::setRecordingReadiness(allowed, std::move(reason));
    }
    void userResumed() override {
        ++userResumes;
        DetectionCoordinator::userResumed();
    }
    const std::optional<DetectionOccurrence>& active() const override {
        return scripted ? scripted : DetectionCoordinator::active();
    }
    bool automaticTargetIsCurrent(const DetectionOccurrence& occurrence) const override {
        if (!scripted) {
            return DetectionCoordinator::automaticTargetIsCurrent(occurrence);
        }
        return scripted->id == occurrence.id && !readinessReason() && preferences().mode == DetectionMode::automatic
               && scripted->evidence.target == occurrence.evidence.target;
    }
    std::optional<DetectionOccurrence> scripted;
    std::vector<DetectionPreferences> applied;
    std::vector<std::pair<bool, std::string>> readiness;
    int userResumes = 0;
};

// Calendars with scripted events, offered to every meeting.
class ScriptedCalendars : public CalendarCoordinator {
public:
    explicit ScriptedCalendars(const std::filesystem::path& defaultsFile)
        : CalendarCoordinator({}, std::make_shared<UserDefaults>(defaultsFile),
                              std::make_shared<EvolutionCalendarSource>(), test::withInertAccounts()) {}
    bool appleEnabled() const override { return enabled; }
    std::shared_future<void> refresh() override {
        ++refreshes;
        if (running) {
            return *running;
        }
        return CalendarCoordinator::refresh();
    }
    std::vector<CalendarEvent> events(const Meeting&) const override { return scriptedEvents; }
    bool useEventTitles() const override { return useTitles; }

    bool enabled = true;
    bool useTitles = false;
    std::vector<CalendarEvent> scriptedEvents;
    int refreshes = 0;
    // While set, every refresh is this one, running until it is made ready.
    std::optional<std::shared_future<void>> running;
};

// Takes the first candidate.
class FirstEventMatcher : public CalendarMatcher {
public:
    std::optional<CalendarMatch> match(const Meeting&, const std::vector<CalendarEvent>& events) const override {
        if (events.empty()) {
            return std::nullopt;
        }
        return CalendarMatch{events.front(), 1.0};
    }
};

// Cloud backup of the library at `root` over a keyring in memory, never
// started, that records the settled meetings it is handed.
class RecordingCloud : public CloudUploadCoordinator {
public:
    explicit RecordingCloud(const std::filesystem::path& root)
        : CloudUploadCoordinator(standardParts(root, Services{std::make_shared<MemorySecretStore>(), {}, {}, {}})) {}
    Task noteCompletedEntries(std::vector<ArchiveEntry> entries) override {
        batches.push_back(std::move(entries));
        return nullptr;
    }
    std::vector<std::vector<ArchiveEntry>> batches;
};

// Chat capture that counts its starts and stops (GUI thread only).
class RecordingChat : public ChatCapture {
public:
    std::future<void> bind(const std::filesystem::path& directory, const Uuid& generation,
                           const std::optional<MeetingEvidence>& evidence, std::uint32_t windowID) override {
        starts.push_back({directory, generation, evidence, windowID});
        return ChatCapture::bind(directory, generation, evidence, windowID);
    }
    std::future<void> stop(std::function<void()> then) override {
        ++stops;
        return ChatCapture::stop(std::move(then));
    }
    struct Start {
        std::filesystem::path directory;
        Uuid generation;
        std::optional<MeetingEvidence> evidence;
        std::uint32_t windowID;
    };
    std::vector<Start> starts;
    int stops = 0;
};

class RecordingTrackerNotifier : public TrackerNotifier {
public:
    void noteProcessedMeetings(const std::set<std::string>& ids) override { notes.push_back(ids); }
    std::vector<std::set<std::string>> notes;
};

// A note composer whose draft state the test sets.
class ScriptedComposer : public RecordingNoteComposer {
public:
    using RecordingNoteComposer::RecordingNoteComposer;
    bool hasUnsavedChanges() const override { return unsaved; }
    bool isSaving() const override { return saving; }
    bool unsaved = false;
    bool saving = false;
};

// A library, a settings file and the recorder's neighbours in one temporary
// folder. The library is "<folder>/Library", so its support files
// (catalog.sqlite) are in the folder itself.
class RecorderFixture : public testing::Test {
protected:
    RecorderFixture();

    std::filesystem::path libraryRoot() const { return folder.path() / "Library"; }
    std::filesystem::path defaultsFile() const { return folder.path() / "defaults.json"; }
    std::filesystem::path catalogFile() const { return folder.path() / "catalog.sqlite"; }

    // Removes the library, or a folder in it, once detection's journal has
    // written the lines queued so far: the fixture keeps detection (and its
    // journal, which writes into meeting folders) beyond the store.
    void removeFromLibrary(const std::filesystem::path& path);
    void removeLibrary() { removeFromLibrary(libraryRoot()); }

    // A finished (or other-state) meeting written into the library.
    std::filesystem::path addMeeting(const std::string& title, SessionState state, double startOffset = 0);

    RecorderEnvironment environment();
    // A store over the library once its first listing has landed.
    std::unique_ptr<RecorderStore> makeStore(std::shared_ptr<OnboardingCoordinator> onboarding = {});
    // A store whose first listing has landed and whose search index has been
    // refreshed after it: that refresh searches again, which clears hits a
    // test plants, at a moment a loaded machine chooses.
    std::unique_ptr<RecorderStore> makeStoreWithRefreshedCatalog();
    // Reloads the listing and waits until the new rows have landed.
    static void reloadAndWait(RecorderStore& store);
    // Counts the store's changed() signals from now on.
    void countChanges(RecorderStore& store);
    // Saves the default processing settings with automatic processing on
    // or off, as the settings pane would.
    void storeProcessingEnabled(bool enabled);

public:
    // Serves queued calls until `done` holds; false when it never did
    // within a generous bound (a fault, not a speed claim).
    static bool processEventsUntil(const std::function<bool()>& done);

protected:

    // Hands the windows the setup lists over now, or, with holdWindowLists,
    // when releaseWindowLists() is called.
    void releaseWindowLists();

    TemporaryFolder folder;
    std::shared_ptr<UserDefaults> defaults;
    DesktopAccess desktop;
    // What the direct microphone probe answers beyond the sound server.
    bool microphoneAuthorized = true;
    // The recorder's timers, held for the test to fire, with their delays.
    std::vector<std::function<void()>> timers;
    std::vector<std::chrono::milliseconds> timerDelays;
    // What the recorder started detached (the relaunch's shell), in order;
    // such a start throws `detachedStartFailure` when that is set.
    std::vector<ChildProcess::Options> detachedStarts;
    std::exception_ptr detachedStartFailure;
    // The setup's permission checker of the last store made.
    std::shared_ptr<ScriptedSetupPermissions> permissions;
    std::vector<WindowChoice> offeredWindows;
    bool holdWindowLists = false;
    std::vector<std::function<void(std::vector<WindowChoice>)>> heldWindowLists;
    int windowListings = 0;
    std::shared_ptr<RecordingProcessing> processing = std::make_shared<RecordingProcessing>();
    std::shared_ptr<RecordingDetection> detection;
    std::shared_ptr<ScriptedCalendars> calendars =
        std::make_shared<ScriptedCalendars>(folder.path() / "calendar-defaults.json");
    // Set before makeStore to use other calendars than `calendars`.
    std::function<std::shared_ptr<CalendarCoordinator>(const std::filesystem::path& supportRoot)> makeCalendars;
    // Set before makeStore to link with another choice of event.
    std::shared_ptr<CalendarMatcher> calendarMatcher = std::make_shared<FirstEventMatcher>();
    std::shared_ptr<RecordingCloud> cloud = std::make_shared<RecordingCloud>(folder.path() / "Library");
    std::shared_ptr<RecordingTrackerNotifier> tracker = std::make_shared<RecordingTrackerNotifier>();
    std::shared_ptr<RecordingChat> chat = std::make_shared<RecordingChat>();
    int cloudCreations = 0;
    double uptime = 1234.5;
    int uptimeReads = 0; // how often the store read `uptime`
    int changes = 0;
    std::vector<bool> searches; // the flag of every searchScheduled
    // Set before makeStore to replace the standard catalog service, saved
    // note search or note composers.
    std::function<std::shared_ptr<CatalogService>(const Archive&)> makeCatalog;
    std::shared_ptr<SavedNoteSearchService> savedNotes;
    std::function<std::shared_ptr<RecordingNoteComposer>(ArchiveEntry, std::shared_ptr<CatalogService>,
                                                         RecordingNoteComposer::Callbacks)>
        makeComposer;
    // Makes every composer a ScriptedComposer, kept here by meeting id.
    void scriptComposers();
    std::map<std::string, std::shared_ptr<ScriptedComposer>> composers;
    int savedNoteRequests = 0;
};

} // namespace mirvak::test
