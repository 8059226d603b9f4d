#pragma once

#include "Mirvak/recording/MicrophonePicker.h"
#include "Mirvak/recorder/MomentShortcut.h"
#include "Mirvak/ui/MenuEntry.h"
#include "MirvakCore/archive/library/manifest/CalendarEvent.h"
#include "MirvakCore/detection/PossibleCall.h"
#include "MirvakCore/platform/Date.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace mirvak {

class PossibleCallSource;
class RecorderStore;

// The tray icon's menu once the recorder exists: "Open Mirvak", then the
// recording section while recording (status, meeting, pause or resume,
// stop, the live panels, Mark Moment and its feedback) or the idle section
// (New Recording…, the next brief, detection's status and its first
// suggested call), the current problem, and the footer (Settings…,
// Recording Setup… until setup is completed, Quit Mirvak). It keeps no
// state: it is rebuilt from the recorder on each of its changes. Tray menus
// take no keyboard focus, so the shortcuts are shown only.
struct TrayMenu {
    // What the rules read, taken from the recorder and its neighbours.
    struct Facts {
        bool recording = false;
        std::string phase;
        bool paused = false;
        bool workerRunning = false;
        std::optional<std::string> meetingTitle; // the recording's notice, else the selected listed meeting
        bool canMarkMoment = false;
        MomentShortcut momentShortcut;
        std::optional<std::string> momentFeedback; // the moment problem, else "Marked at <time>"
        std::optional<std::string> problemTitle;
        std::optional<std::string> briefTitle; // the first upcoming event within 12 hours
        bool detection = false;
        std::optional<std::string> detectionStatus;
        std::optional<PossibleCall> possibleCall; // the first suggested call
        bool setupCompleted = false;
        // The microphone picker's lines and the recorder's choice.
        std::vector<MicrophonePicker::Entry> microphones;
        MicrophoneSelection microphone;
        bool canChangeMicrophone = false;
    };

    // What the items do.
    struct Actions {
        std::function<void()> openMirvak, newRecording, openBrief, recordManually, dismissSuggestion;
        std::function<void()> pauseRecording, resumeRecording, stopRecording, askAboutCall, showLiveInsights;
        std::function<void()> markMoment, showProblemDetails, dismissProblem, settings, recordingSetup, quit;
        std::function<void(const MicrophoneSelection&)> selectMicrophone;
    };

    static std::vector<MenuEntry> entries(const Facts& facts, const Actions& actions);

    // The recorder's neighbours the menu reaches; an absent one leaves its
    // items out (or, for the live panels, makes them do nothing).
    struct Services {
        // Brings the main window forward, opening one when none exists.
        std::function<void()> bringMainWindowToFront;
        std::function<void()> openSettings;
        std::function<void()> quit;
        // The meeting-brief window, and the nearest upcoming event it
        // offers within `horizon` seconds of `now`. The menu asks for it
        // at every change of the recorder, on the GUI thread: it must
        // answer without ordering every event.
        std::function<void(const CalendarEvent&)> openBrief;
        std::function<std::optional<CalendarEvent>(Date now, double horizon)> nextEvent;
        std::function<void(RecorderStore&)> showLiveAssistant;
        std::function<void(RecorderStore&)> showLiveInsights;
        std::function<std::optional<std::string>()> detectionStatus;
        PossibleCallSource* possibleCalls = nullptr;
        std::function<Date()> now = [] { return Date::now(); };
    };
    static constexpr double briefHorizon = 43200; // 12 hours

    static Facts facts(const RecorderStore& store, const Services& services);
    static Actions actions(RecorderStore& store, const Services& services);
    static std::vector<MenuEntry> build(RecorderStore& store, const Services& services) {
        return entries(facts(store, services), actions(store, services));
    }
};

} // namespace mirvak
