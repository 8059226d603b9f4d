/*
 * Fills the gaps in the recorder's surroundings with the application's standard choices and leaves
 * what the caller set alone. completed() works through a copy from top to bottom: settings, clock,
 * paths and probes come first, then factories that copy some of those values into their captures.
 * A factory builds nothing until it is called, while the calendar matcher and the tracker notifier
 * are made at once. Factories for the live assistant, insights and briefs take the store by
 * reference and follow it from then on.
 */
#include "Mirvak/recorder/RecorderEnvironment.h"

#include "Mirvak/calendar/RemoteCalendarAccountSource.h"
#include "MirvakCore/calendar/CurlCalendarHTTPClient.h"

#include "Mirvak/assistant/LiveAssistantSession.h"
#include "Mirvak/assistant/LiveInsightsSession.h"
#include "Mirvak/calendar/EvolutionCalendarSource.h"
#include "Mirvak/calendar/CalendarCoordinator.h"
#include "Mirvak/calendar/MeetingBriefModel.h"
#include "Mirvak/recorder/MeetingBriefEnhancerSource.h"
#include "MirvakCore/explore/LocalUserNames.h"
#include "Mirvak/catalog/service/CatalogService.h"
#include "Mirvak/cloud/CloudUploadCoordinator.h"
#include "Mirvak/detection/AccessibilityMeetingObserver.h"
#include "Mirvak/detection/AudioPossibleCallObserver.h"
#include "Mirvak/detection/BrowserInboxObserver.h"
#include "Mirvak/detection/AccessibilityWindowWalk.h"
#include "Mirvak/detection/ChatCaptureCoordinator.h"
#include "Mirvak/detection/DetectionCoordinator.h"
#include "Mirvak/explore/ExploreModel.h"
#include "Mirvak/platform/DesktopAccess.h"
#include "Mirvak/platform/PulseAudioProcessObjects.h"
#include "Mirvak/processing/ProcessingCoordinator.h"
#include "Mirvak/recorder/BootClockTimer.h"
#include "Mirvak/recorder/ContinueOnGuiThread.h"
#include "Mirvak/recorder/FeedUpdateEngine.h"
#include "Mirvak/recorder/MirvakUpdater.h"
#include "Mirvak/recorder/RecorderLiveAssistantRecording.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/recorder/SpeakerCaptureCoordinator.h"
#include "Mirvak/recorder/TrackerNotifier.h"
#include "Mirvak/search/SavedNoteSearchService.h"
#include "Mirvak/search/SemanticSearchModel.h"
#include "Mirvak/search/DesktopSearchCoordinator.h"
#include "MirvakCore/calendar/CalendarMatcher.h"
#include "MirvakCore/platform/UptimeClock.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "MirvakCore/platform/XdgPaths.h"

#include <system_error>

#include <unistd.h>

namespace mirvak {
namespace {

// /proc/self/exe is Linux's link to the running program's file. The error_code overload reports a
// failed read without throwing, and the empty path returned then leaves the caller's member empty.
std::filesystem::path ownExecutable() {
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : path;
}

} // namespace

// Each block tests `result`, so a member already set is kept, and a second call keeps what the
// first one filled. makePermissions, makeProcessing, indicatorTimers and makePermissionGuidePanel
// are not filled here: they leave as they came, so their users must expect them empty, as the
// onboarding factory below does.
RecorderEnvironment RecorderEnvironment::completed() const {
    RecorderEnvironment result = *this;
    // Must stay above the factories: detection, calendars, both searches, the updater and explore
    // copy this pointer when their lambda is created. A factory moved above this block would hold
    // a null pointer for good.
    if (!result.defaults) {
        result.defaults = std::make_shared<UserDefaults>();
    }
    // The same order matters here, since chat capture and detection copy the clock into their
    // captures; taken too early, they would get an empty function, which throws when called.
    if (!result.uptime) {
        result.uptime = &hostUptime;
    }
    if (result.workerExecutable.empty()) {
        result.workerExecutable = ownExecutable();
    }
    // Chat capture, onboarding and detection work out their "Detection/Bridge" folder from this
    // root during completion. Changing the root on the completed environment later would not move
    // them.
    if (result.applicationSupportRoot.empty()) {
        result.applicationSupportRoot = Archive::applicationSupportRoot();
    }
    // Stores the probe, not its answer, so each call asks the desktop again and sees access
    // granted or lost in the meantime. The microphone check below works the same way.
    if (!result.captureAccessCheck) {
        result.captureAccessCheck = &DesktopAccess::screenCaptureAvailable;
    }
    if (!result.microphoneAuthorized) {
        result.microphoneAuthorized = &DesktopAccess::soundServerAnswers;
    }
    // Looked up separately from workerExecutable, so a caller who replaces the capture worker
    // still relaunches the real application, and the other way round.
    if (result.applicationExecutable.empty()) {
        result.applicationExecutable = ownExecutable();
    }
    if (!result.startDetached) {
        result.startDetached = &ChildProcess::startDetached;
    }
    if (!result.startTimer) {
        result.startTimer = [](std::chrono::milliseconds delay, QObject* owner, std::function<void()> then) {
            BootClockTimer::start(delay, owner, std::move(then));
        };
    }
    // Unlike the factories below, this one captures nothing and reads root and clock from the
    // environment it is called with. That has to be a completed one: with an empty root the inbox
    // path would become the relative "Detection/Bridge".
    if (!result.makeSpeakerCapture) {
        result.makeSpeakerCapture = [](const RecorderEnvironment& environment) {
            return std::make_shared<SpeakerCaptureCoordinator>(
                DetectionInbox(environment.applicationSupportRoot / "Detection" / "Bridge"), environment.uptime,
                [](SpeakerCaptureCoordinator::Status) {});
        };
    }
    if (!result.makeChatCapture) {
        result.makeChatCapture = [clock = result.uptime,
                                  bridge = result.applicationSupportRoot / "Detection" / "Bridge"]()
            -> std::shared_ptr<ChatCapture> {
            // The coordinator and the native chat reader get the same clock, so their times can be
            // compared. The windows are listed anew at each call of the lambda.
            return std::make_shared<ChatCaptureCoordinator>(
                DetectionInbox(bridge), clock, [] { return AccessibilityWindowWalk::capturableWindows(); },
                [](ChatCaptureCoordinator::Status) {}, NativeChatReader::make(clock));
        };
    }
    if (!result.makeOnboarding) {
        // Copies makePermissions as it is, perhaps empty; the call below then passes a null
        // checker on to the standard coordinator.
        result.makeOnboarding = [makePermissions = result.makePermissions,
                                 bridge = result.applicationSupportRoot / "Detection" / "Bridge"](
                                    std::shared_ptr<UserDefaults> defaults) {
            // The extension announces itself in the same inbox detection reads.
            auto browserConnection = [bridge](const std::string& browser) -> std::optional<BrowserConnection> {
                // A failure to read the inbox counts as no connection, so the setup sees a browser
                // that has not announced itself instead of an exception. The inbox is opened for
                // each question, with the current time.
                try {
                    return DetectionInbox(bridge).browserConnection(browser, Date::now());
                } catch (const std::exception&) {
                    return std::nullopt;
                }
            };
            return std::shared_ptr<OnboardingCoordinator>(OnboardingCoordinator::standard(
                std::move(defaults), makePermissions ? makePermissions() : nullptr, std::move(browserConnection)));
        };
    }
    if (!result.makeDetection) {
        result.makeDetection = [defaults = result.defaults, clock = result.uptime,
                                bridge = result.applicationSupportRoot / "Detection" / "Bridge"](
                                   DetectionPreferences preferences, std::shared_ptr<DetectionJournal> journal,
                                   std::weak_ptr<DetectionRecording> recorder) {
            DetectionCoordinator::Services services;
            services.clock = clock;
            // The same folder as in the onboarding factory and the capture leases; the browser's
            // messages are found only while these paths agree.
            services.inboxRoot = bridge;
            services.makePossibleCallObserver = [](PossibleCallObserver::SampleCallback receive) {
                return std::make_shared<AudioPossibleCallObserver>(std::make_shared<PulseAudioProcessObjects>(),
                                                                   std::move(receive));
            };
            services.makeNativeObserver = [](NativeMeetingObserver::Callbacks callbacks) {
                return AccessibilityMeetingObserver::make(std::move(callbacks));
            };
            services.makeBrowserObserver = [](DetectionInbox inbox, BrowserEvidenceObserver::Callbacks callbacks) {
                return BrowserInboxObserver::make(
                    std::make_shared<BrowserInboxObserver::FolderInbox>(std::move(inbox)), std::move(callbacks));
            };
            services.screenCaptureAvailable = [] { return DesktopAccess::screenCaptureAvailable(); };
            // Holds a share of the settings, so they stay alive as long as the coordinator may
            // still save.
            services.savePreferences = [defaults](const DetectionPreferences& saved) {
                DetectionCoordinator::writePreferences(saved, *defaults);
            };
            return std::make_shared<DetectionCoordinator>(std::move(preferences), std::move(journal),
                                                          std::move(recorder), std::move(services));
        };
    }
    if (!result.makeCalendars) {
        result.makeCalendars = [defaults = result.defaults](const std::filesystem::path& supportRoot) {
            auto apple = std::make_shared<EvolutionCalendarSource>();
            CalendarCoordinator::Options options;
            // The callback shares the source that the coordinator itself is given below, so change
            // notices come from the very object whose events are read.
            options.observeChanges = [apple](std::function<void()> changed) {
                apple->observeChanges(std::move(changed));
            };
            // The connected accounts read their calendars over the network
            // through one transport, shared with the connections.
            options.http = std::make_shared<CurlCalendarHTTPClient>();
            // The capture copies options.http, so the transport must be assigned before this line;
            // otherwise each account source would be handed a null client.
            options.makeAccountSource = [http = options.http](const CalendarAccount& account,
                                                              const CalendarOAuthConfiguration& configuration,
                                                              const std::filesystem::path& cacheFile,
                                                              std::shared_ptr<CalendarTokenStore> tokens) {
                return std::make_shared<RemoteCalendarAccountSource>(configuration, account.id, http,
                                                                     std::move(tokens), cacheFile);
            };
            return std::make_shared<CalendarCoordinator>(supportRoot, defaults, apple, std::move(options));
        };
    }
    // Made here and not by a factory, so copies of the completed environment share one matcher.
    if (!result.calendarMatcher) {
        result.calendarMatcher = std::make_shared<CalendarMatcher>();
    }
    if (!result.makeDesktopSearch) {
        // The index location follows the support root fixed at completion, while the searched
        // library is the archive given at the call.
        result.makeDesktopSearch = [defaults = result.defaults, supportRoot = result.applicationSupportRoot](
                                   const Archive& archive) {
            return std::make_shared<DesktopSearchCoordinator>(archive.root(), DesktopSearchCoordinator::makeIndex(supportRoot),
                                                          defaults);
        };
    }
    if (!result.makeSavedNoteSearch) {
        result.makeSavedNoteSearch = [](const std::filesystem::path& root) {
            return std::make_shared<SavedNoteSearchService>(root);
        };
    }
    if (!result.makeCatalogService) {
        result.makeCatalogService = [](const Archive& archive) { return std::make_shared<CatalogService>(archive); };
    }
    if (!result.momentPlayback) {
        result.momentPlayback = [](const MomentMarker& marker, const Meeting& meeting, const std::string& microphone) {
            // The empty second argument stands for the transcript suggestion, which the recorder
            // does not have at this point.
            return MomentPlayback(marker, std::nullopt, meeting, microphone);
        };
    }
    if (!result.makeNoteComposer) {
        result.makeNoteComposer = [](ArchiveEntry entry, std::shared_ptr<CatalogService> catalog,
                                     RecordingNoteComposer::Callbacks callbacks) {
            return std::make_shared<RecordingNoteComposer>(std::move(entry), std::move(catalog), std::move(callbacks));
        };
    }
    if (!result.makeUpdater) {
        // The feed file is read when the updater is made, not during completion. Engine and
        // updater get the same address, since the updater checks each download against it; the
        // engine therefore has to be built after options.feed is set.
        result.makeUpdater = [defaults = result.defaults] {
            FeedUpdateEngine::Options options;
            options.feed = MirvakUpdater::bundleFeedURL();
            options.currentVersion = MIRVAK_VERSION;
            options.cacheFolder = xdg::cacheHome() / "Mirvak" / "Updates";
            return std::make_shared<MirvakUpdater>(defaults, options.feed, std::make_shared<FeedUpdateEngine>(options));
        };
    }
    if (!result.trackerNotifier) {
        result.trackerNotifier = std::make_shared<TrackerNotifier>();
    }
    if (!result.makeCloudUploads) {
        // The whole cloud backup of the library, made without touching
        // anything; the application starts it while configuring.
        result.makeCloudUploads = [](const std::filesystem::path& root) { return CloudUploadCoordinator::make(root); };
    }
    if (!result.makeSemanticSearch) {
        // The library's own engine, over the application's settings.
        result.makeSemanticSearch = [defaults = result.defaults](const std::filesystem::path& root) {
            return std::make_shared<SemanticSearchModel>(root, nullptr, defaults);
        };
    }
    if (!result.makeExplore) {
        // Over the library's own cache file, beside the application's other caches.
        result.makeExplore = [defaults = result.defaults](const std::filesystem::path& root) {
            return std::make_shared<ExploreModel>(
                defaults, ExploreClipPlayer::Services::standard(),
                std::make_shared<ExploreService>(0, root, ExploreService::defaultCacheFile(root)));
        };
    }
    if (!result.makeLiveAssistant) {
        // Over the store, with the store's settings; told of every change of
        // the store, since what it offers follows the recording.
        result.makeLiveAssistant = [](RecorderStore& store) {
            LiveAssistantSession::Options options;
            options.defaults = store.environment().defaults;
            auto session = std::make_shared<LiveAssistantSession>(
                std::make_shared<RecorderLiveAssistantRecording>(store), std::move(options));
            // With the session as receiver, Qt drops the connection when the session is destroyed,
            // so a later change of the store never reaches a dead object.
            QObject::connect(&store, &RecorderStore::changed, session.get(), &LiveAssistantSession::recorderChanged);
            return session;
        };
    }
    if (!result.makeLiveInsights) {
        result.makeLiveInsights = [](RecorderStore& store) {
            // The store owns the session and outlives it, so the session
            // may read it through these for its whole life.
            LiveInsightsRecorder recorder;
            recorder.activeMeeting = [&store]() -> std::optional<LiveInsightsRecorder::Meeting> {
                // Takes the entry once and reads both ID and folder from that copy, so the two
                // belong to the same meeting.
                const std::optional<ArchiveEntry> entry = store.activeEntry();
                if (!entry) {
                    return std::nullopt;
                }
                return LiveInsightsRecorder::Meeting{entry->id(), entry->directory};
            };
            recorder.isRecording = [&store] { return store.isRecording(); };
            recorder.isPaused = [&store] { return store.isPaused(); };
            recorder.isSetupTest = [&store] { return store.isSetupTest(); };
            recorder.rows = [&store] { return store.liveTranscript().rows; };
            // Insights are written in the live assistant's language.
            recorder.languageCode = [&store] { return store.liveAssistant().language().code; };
            // The settings go over as a bare pointer that owns nothing; the store's environment
            // must keep them alive while the session uses them.
            auto session =
                std::make_shared<LiveInsightsSession>(std::move(recorder), store.environment().defaults.get());
            // The lambda captures the bare pointer on purpose of lifetime: a shared one would sit
            // in the connection and keep the session alive. The bare one cannot dangle, because
            // the session is also the connection's context and its end removes the lambda.
            QObject::connect(&store, &RecorderStore::changed, session.get(),
                             [insights = session.get()] { insights->recorderChanged(); });
            return session;
        };
    }
    if (!result.makeBriefs) {
        result.makeBriefs = [](RecorderStore& store) {
            // The store owns the model and outlives it, so the model may
            // read it through these for its whole life.
            MeetingBriefModel::Options options;
            options.defaults = store.environment().defaults;
            for (const std::string& name : localUserNames()) {
                options.selfNames.insert(name);
            }
            // Evaluated at each call, so the enhancer is chosen from the settings as they are
            // then.
            options.enhancerSource = [defaults = store.environment().defaults] {
                return defaultMeetingBriefEnhancer(*defaults);
            };
            // The explicit return type matters: without it the lambda would return a copy of the
            // whole entry list. The reference is only good until the store changes its entries.
            options.recorder.entries = [&store]() -> const std::vector<ArchiveEntry>& { return store.entries(); };
            options.recorder.archiveRevision = [&store] { return store.archiveRevision(); };
            options.recorder.momentsRevision = [&store] { return store.momentsRevision(); };
            options.recorder.isRecording = [&store] { return store.isRecording(); };
            options.recorder.activeEntry = [&store] { return store.activeEntry(); };
            return std::make_shared<MeetingBriefModel>(std::move(options));
        };
    }
    return result;
}

} // namespace mirvak
