#pragma once

#include "Mirvak/onboarding/OnboardingCoordinator.h"
#include "Mirvak/recorder/RecordingNoteComposer.h"
#include "MirvakCore/archive/library/manifest/Meeting.h"
#include "MirvakCore/artifacts/MomentMarker.h"
#include "MirvakCore/artifacts/MomentPlayback.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/detection/DetectionPreferences.h"
#include "MirvakCore/platform/ChildProcess.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>

#include <sys/types.h>

class QObject;

namespace mirvak {

class CalendarCoordinator;
class PermissionGuidePanel;
class CatalogService;
class ChatCapture;
class SpeakerCaptureCoordinator;
class CalendarMatcher;
class CloudUploadCoordinator;
class DetectionCoordinator;
class DetectionJournal;
class DetectionRecording;
class ExploreModel;
class LiveAssistantSession;
class LiveInsightsSession;
class MeetingBriefModel;
class MirvakUpdater;
class NoticeTimers;
class ProcessingCoordinator;
class RecorderStore;
class SavedNoteSearchService;
class SemanticSearchModel;
class DesktopSearchCoordinator;
class TrackerNotifier;
class UserDefaults;

// Everything the recorder takes from its surroundings, chosen by whoever
// builds it: the settings file, the clocks and probes, the executable it
// starts as its capture worker, and how the neighbouring subsystems'
// coordinators are made. A member left empty takes the application's
// standard choice (`completed()`); tests fill in their own.
struct RecorderEnvironment {
    // The user's settings; the standard defaults file when empty.
    std::shared_ptr<UserDefaults> defaults;
    // Host uptime in seconds; hostUptime() when empty.
    std::function<double()> uptime;
    // The program started with "--capture-worker"; this process's own
    // executable when empty.
    std::filesystem::path workerExecutable;
    // Where the detection journal lives ("Detection/Journal" below it);
    // Archive::applicationSupportRoot() when empty.
    std::filesystem::path applicationSupportRoot;

    // Whether window capture is possible now (no prompt); the desktop probe
    // when empty.
    std::function<bool()> captureAccessCheck;
    // Whether microphones may be recorded now (no prompt): the sound
    // server answers. The desktop probe when empty.
    std::function<bool()> microphoneAuthorized;
    // The setup's permission checker: what it measures about the desktop
    // and the windows it lists for recording; the desktop's own checker
    // when empty.
    std::function<std::shared_ptr<SetupPermissionAccess>()> makePermissions;

    // Runs `then` once after `delay` on the boot clock, on the GUI thread,
    // unless `owner` is gone by then; BootClockTimer when empty.
    std::function<void(std::chrono::milliseconds delay, QObject* owner, std::function<void()> then)> startTimer;

    // Neighbours made at construction.
    std::function<std::shared_ptr<OnboardingCoordinator>(std::shared_ptr<UserDefaults>)> makeOnboarding;
    // Detection's coordinator over the stored preferences, the journal and
    // the recorder (held weakly); the standard one saves its preferences in
    // `defaults` and reads `uptime`.
    std::function<std::shared_ptr<DetectionCoordinator>(DetectionPreferences, std::shared_ptr<DetectionJournal>,
                                                        std::weak_ptr<DetectionRecording>)>
        makeDetection;
    // The processing coordinator; empty: the library's own queue and
    // worker runner.
    std::function<std::shared_ptr<ProcessingCoordinator>()> makeProcessing;
    std::function<std::shared_ptr<CalendarCoordinator>(const std::filesystem::path& supportRoot)> makeCalendars;
    std::shared_ptr<CalendarMatcher> calendarMatcher;
    std::function<std::shared_ptr<DesktopSearchCoordinator>(const Archive&)> makeDesktopSearch;
    // The clock the recording indicator's notices end on; single-shot
    // monotonic timers when empty.
    std::shared_ptr<NoticeTimers> indicatorTimers;
    std::function<std::shared_ptr<SavedNoteSearchService>(const std::filesystem::path& root)> makeSavedNoteSearch;
    std::function<std::shared_ptr<MirvakUpdater>()> makeUpdater;
    std::shared_ptr<TrackerNotifier> trackerNotifier;
    // The catalog service over the library; the standard service when
    // empty.
    std::function<std::shared_ptr<CatalogService>(const Archive&)> makeCatalogService;
    // Which track plays a marked moment, as the recorder asks for it (no
    // transcript suggestion at hand); the meeting artifacts' rule without a
    // suggestion when empty.
    std::function<MomentPlayback(const MomentMarker& marker, const Meeting& meeting, const std::string& microphone)>
        momentPlayback;
    // The note composer of one meeting; the base composer when empty.
    std::function<std::shared_ptr<RecordingNoteComposer>(ArchiveEntry, std::shared_ptr<CatalogService>,
                                                         RecordingNoteComposer::Callbacks)>
        makeNoteComposer;
    // The browser captures of a recording: speaker tags (its lease in
    // "Detection/Bridge" below the support root, on the uptime clock) and
    // chat capture (the chat lease in the same folder, the native chat
    // reader, the capturable windows).
    std::function<std::shared_ptr<SpeakerCaptureCoordinator>(const RecorderEnvironment&)> makeSpeakerCapture;
    std::function<std::shared_ptr<ChatCapture>()> makeChatCapture;

    // The program a relaunch starts again; this process's own executable
    // when empty.
    std::filesystem::path applicationExecutable;
    // Starts the relaunch's shell so that it outlives this process and
    // returns its id, throwing when it cannot; ChildProcess::startDetached
    // when empty.
    std::function<pid_t(ChildProcess::Options)> startDetached;

    // The floating guide panel, made on its first showing; no panel when
    // empty.
    std::function<std::shared_ptr<PermissionGuidePanel>()> makePermissionGuidePanel;

    // Neighbours made on first use.
    std::function<std::shared_ptr<CloudUploadCoordinator>(const std::filesystem::path& root)> makeCloudUploads;
    std::function<std::shared_ptr<SemanticSearchModel>(const std::filesystem::path& root)> makeSemanticSearch;
    std::function<std::shared_ptr<ExploreModel>(const std::filesystem::path& root)> makeExplore;
    std::function<std::shared_ptr<LiveAssistantSession>(RecorderStore&)> makeLiveAssistant;
    std::function<std::shared_ptr<LiveInsightsSession>(RecorderStore&)> makeLiveInsights;
    std::function<std::shared_ptr<MeetingBriefModel>(RecorderStore&)> makeBriefs;

    // This environment with every empty member set to the standard choice.
    RecorderEnvironment completed() const;
};

} // namespace mirvak
