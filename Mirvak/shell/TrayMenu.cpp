/*
 * Builds the tray menu in separate steps: facts() copies the state of the recorder and services
 * into plain values, actions() makes the callbacks, and entries() turns both into an ordered list
 * without touching the recorder. The list therefore shows the moment the facts were taken. The
 * callbacks look at the recorder, the calendar and the call list again when they are triggered,
 * because these may have changed while the menu was open. A recording and an idle recorder get
 * different middle sections between the same opening and closing entries.
 */
#include "Mirvak/shell/TrayMenu.h"

#include "Mirvak/detection/DetectionCoordinator.h"
#include "Mirvak/onboarding/OnboardingCoordinator.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/shell/LauncherMenu.h"
#include "Mirvak/shell/MarkMomentMenuButton.h"
#include "Mirvak/detection/PossibleCallSource.h"

#include <QKeySequence>
#include <QPointer>

namespace mirvak {

namespace {

// Compares the store's phase text exactly, so a reworded phase there would leave the recording
// controls enabled during the transition.
bool inTransition(const std::string& phase) { return phase == "Stopping" || phase == "Pausing"; }

void recordingSection(const TrayMenu::Facts& facts, const TrayMenu::Actions& actions,
                      std::vector<MenuEntry>& entries) {
    // In transition, pause, resume and stop stay in the menu but are disabled. With phase
    // "Stopping", not paused and the worker running, settled is false, so both "Pause Recording"
    // and "Stop Recording" are disabled while "Ask About This Call…" stays enabled.
    const bool settled = !inTransition(facts.phase);
    entries.push_back(MenuEntry::text("status", facts.phase));
    if (facts.meetingTitle) {
        entries.push_back(MenuEntry::text("meeting", *facts.meetingTitle));
    }
    if (facts.paused) {
        entries.push_back(MenuEntry::item("resumeRecording", "Resume Recording", settled, actions.resumeRecording));
    } else {
        // Pausing also needs a running worker process; stopping does not.
        entries.push_back(MenuEntry::item("pauseRecording", "Pause Recording", settled && facts.workerRunning,
                                          actions.pauseRecording));
    }
    entries.push_back(MenuEntry::item("stopRecording", "Stop Recording", settled, actions.stopRecording));
    entries.push_back(MenuEntry::item("askAboutCall", "Ask About This Call\u2026", true, actions.askAboutCall,
                                      QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_A)));
    entries.push_back(MenuEntry::item("showLiveInsights", "Show Live Insights", true, actions.showLiveInsights));
    entries.push_back(MenuEntry::item("markMoment", "Mark Moment", facts.canMarkMoment, actions.markMoment,
                                      MarkMomentMenuButton::shortcut(facts.momentShortcut)));
    if (facts.momentFeedback) {
        entries.push_back(MenuEntry::text("momentFeedback", *facts.momentFeedback));
    }
}

void idleSection(const TrayMenu::Facts& facts, const TrayMenu::Actions& actions,
                 std::vector<MenuEntry>& entries) {
    entries.push_back(MenuEntry::item("newRecording", "New Recording\u2026", true, actions.newRecording,
                                      QKeySequence(Qt::CTRL | Qt::Key_N)));
    if (facts.briefTitle) {
        entries.push_back(MenuEntry::item("brief", "Brief for " + *facts.briefTitle + "\u2026", true, actions.openBrief));
    }
    // Without detection neither the status nor a possible call is shown, even if the facts carry
    // them.
    if (!facts.detection) {
        return;
    }
    if (facts.detectionStatus) {
        entries.push_back(MenuEntry::text("detectionStatus", *facts.detectionStatus));
    }
    if (facts.possibleCall) {
        entries.push_back(MenuEntry::separator("possibleCallSeparator"));
        entries.push_back(MenuEntry::text("possibleCall", "Possible call in " + facts.possibleCall->name));
        entries.push_back(MenuEntry::item("recordManually", "Record Manually\u2026", true, actions.recordManually));
        entries.push_back(MenuEntry::item("dismissSuggestion", "Dismiss Suggestion", true, actions.dismissSuggestion));
    }
}

} // namespace

std::vector<MenuEntry> TrayMenu::entries(const Facts& facts, const Actions& actions) {
    std::vector<MenuEntry> entries;
    entries.push_back(MenuEntry::item("openMirvak", "Open Mirvak", true, actions.openMirvak));
    entries.push_back(MenuEntry::separator("sectionSeparator"));
    if (facts.recording) {
        recordingSection(facts, actions, entries);
    } else {
        idleSection(facts, actions, entries);
    }
    // Shown in both states, after the recording or idle section.
    if (facts.problemTitle) {
        entries.push_back(MenuEntry::separator("problemSeparator"));
        entries.push_back(MenuEntry::text("problem", *facts.problemTitle));
        entries.push_back(MenuEntry::item("showProblemDetails", "Show Details\u2026", true, actions.showProblemDetails));
        entries.push_back(MenuEntry::item("dismissProblem", "Dismiss", true, actions.dismissProblem));
    }
    entries.push_back(MenuEntry::separator("footerSeparator"));
    // The microphone picker: its title, then one line per choice, the
    // recorder's current one checked.
    entries.push_back(MenuEntry::text("microphoneTitle", "Microphone"));
    for (std::size_t index = 0; index < facts.microphones.size(); ++index) {
        const MicrophonePicker::Entry& choice = facts.microphones[index];
        // The index counts separators too, so the names stay unique: a device, a separator and a
        // device become microphone-0, microphone-1 and microphone-2.
        const std::string name = "microphone-" + std::to_string(index);
        if (choice.separator) {
            entries.push_back(MenuEntry::separator(name));
            continue;
        }
        // Copied so that the entry's callback does not depend on the facts or actions still
        // existing when the line is chosen.
        const auto select = actions.selectMicrophone;
        const MicrophoneSelection selection = choice.selection;
        MenuEntry line = MenuEntry::item(name, choice.text, facts.canChangeMicrophone, [select, selection] {
            if (select) {
                select(selection);
            }
        });
        // The check mark does not depend on whether the microphone can be changed, so the current
        // choice stays visible while the lines are disabled.
        line.checked = choice.selection == facts.microphone;
        entries.push_back(std::move(line));
    }
    entries.push_back(MenuEntry::separator("microphoneSeparator"));
    entries.push_back(MenuEntry::item("openSettings", "Settings\u2026", true, actions.settings,
                                      QKeySequence(Qt::CTRL | Qt::Key_Comma)));
    // Offered until setup is completed, but disabled during a recording.
    if (!facts.setupCompleted) {
        entries.push_back(
            MenuEntry::item("recordingSetup", "Recording Setup\u2026", !facts.recording, actions.recordingSetup));
    }
    entries.push_back(MenuEntry::separator("quitSeparator"));
    entries.push_back(MenuEntry::item("quit", "Quit Mirvak", true, actions.quit, QKeySequence(Qt::CTRL | Qt::Key_Q)));
    return entries;
}

TrayMenu::Facts TrayMenu::facts(const RecorderStore& store, const Services& services) {
    Facts facts;
    facts.recording = store.isRecording();
    facts.phase = store.phase();
    facts.paused = store.isPaused();
    facts.workerRunning = store.process() != nullptr;
    // The current notice's title wins; otherwise the selected archive entry supplies it. If
    // neither does, the title stays empty and the recording section leaves out that line.
    if (const auto& notice = store.recordingIndicator().currentNotice()) {
        facts.meetingTitle = notice->meetingTitle;
    } else if (store.selection()) {
        for (const ArchiveEntry& entry : store.entries()) {
            if (entry.id() == *store.selection()) {
                facts.meetingTitle = entry.meeting.title();
                break;
            }
        }
    }
    facts.canMarkMoment = store.canMarkMoment();
    facts.momentShortcut = store.momentShortcut();
    // A problem with marking hides the last marked moment, so the feedback line never shows both.
    if (store.momentProblem()) {
        facts.momentFeedback = *store.momentProblem();
    } else if (store.lastMarkedMoment()) {
        facts.momentFeedback = "Marked at " + store.lastMarkedMoment()->timestamp();
    }
    if (store.problem()) {
        facts.problemTitle = store.problem()->title;
    }
    // The calendar is asked only when a brief could also be opened, so the menu does not offer an
    // entry that leads nowhere.
    if (services.nextEvent && services.openBrief) {
        if (const auto next = services.nextEvent(services.now(), briefHorizon)) {
            facts.briefTitle = next->title;
        }
    }
    facts.detection = store.detection() != nullptr;
    if (facts.detection && services.detectionStatus) {
        facts.detectionStatus = services.detectionStatus();
    }
    // The first call in the list is the one offered, and actions() picks the first again, so both
    // have to keep the same choice.
    if (facts.detection && services.possibleCalls) {
        const auto calls = services.possibleCalls->possibleCalls();
        if (!calls.empty()) {
            facts.possibleCall = calls.front();
        }
    }
    facts.setupCompleted = store.onboarding().configuration().completed;
    facts.microphones = MicrophonePicker::entries(MicrophonePicker::inputsOf(store));
    facts.microphone = store.currentMicrophoneID();
    facts.canChangeMicrophone = store.canChangeMicrophone();
    return facts;
}

// The callbacks copy the members of services they need, so that struct may go away afterwards. The
// possible-call source is kept as a plain pointer and has to outlive the callbacks.
TrayMenu::Actions TrayMenu::actions(RecorderStore& store, const Services& services) {
    QPointer<RecorderStore> weak(&store);
    const auto front = services.bringMainWindowToFront;
    // Wraps an action on the recorder into a callback without arguments that does nothing once the
    // recorder is destroyed.
    auto with = [weak](auto action) {
        return [weak, action] {
            if (weak) {
                action(*weak);
            }
        };
    };
    Actions actions;
    actions.openMirvak = with([front](RecorderStore& recorder) {
        // Comes before present(), and is set even during a recording, when setup is not presented.
        recorder.setAllowsSetupPresentation(true);
        if (!recorder.isRecording()) {
            OnboardingCoordinator& onboarding = recorder.onboarding();
            const OnboardingConfiguration& configuration = onboarding.configuration();
            // A dismissal that was never recorded counts as not dismissed, so the introduction
            // appears until it is dismissed or setup is completed.
            if (!onboarding.isPresented() && !configuration.introductionDismissed.value_or(false) &&
                !configuration.completed) {
                onboarding.present();
            }
        }
        // Setup shows in the main window here, so each path ends with it
        // in front.
        if (front) {
            front();
        }
    });
    actions.newRecording = with([front](RecorderStore& recorder) {
        // During a recording the selection, archive and setup are left alone and the window merely
        // comes to the front.
        if (!recorder.isRecording()) {
            recorder.setSelection(std::nullopt);
            recorder.setArchivePresented(false);
            recorder.onboarding().dismiss();
        }
        if (front) {
            front();
        }
    });
    const auto nextEvent = services.nextEvent;
    const auto openBrief = services.openBrief;
    const auto now = services.now;
    // Looks up the next event again, so the brief opened can differ from the title in an older
    // menu. If no event lies within the horizon any more, nothing opens.
    actions.openBrief = [nextEvent, openBrief, now] {
        if (!nextEvent || !openBrief) {
            return;
        }
        if (const auto next = nextEvent(now(), briefHorizon)) {
            openBrief(*next);
        }
    };
    PossibleCallSource* calls = services.possibleCalls;
    // Returns a copy, so the call stays usable after dismissPossibleCall() changes the list. A
    // result also proves that calls is not null, which the callers below rely on.
    const auto firstCall = [calls]() -> std::optional<PossibleCall> {
        if (!calls) {
            return std::nullopt;
        }
        const auto list = calls->possibleCalls();
        return list.empty() ? std::nullopt : std::optional<PossibleCall>(list.front());
    };
    // The suggestion is dismissed before manual setup opens, so it is not offered again beside the
    // recording the user starts. Without a suggestion, or without a source, the window still comes
    // to the front.
    actions.recordManually = [calls, firstCall, front] {
        if (const auto call = firstCall()) {
            calls->dismissPossibleCall(*call);
        }
        if (calls) {
            if (const auto open = calls->openManualSetup()) {
                open();
            }
        }
        if (front) {
            front();
        }
    };
    actions.dismissSuggestion = [calls, firstCall] {
        if (const auto call = firstCall()) {
            calls->dismissPossibleCall(*call);
        }
    };
    // Pausing and stopping share stop(); the argument is true for a pause and false for the end of
    // the recording.
    actions.pauseRecording = with([](RecorderStore& recorder) { recorder.stop(true); });
    actions.resumeRecording = with([](RecorderStore& recorder) { LauncherMenu::resumeRecording(recorder); });
    actions.stopRecording = with([](RecorderStore& recorder) { recorder.stop(false); });
    const auto assistant = services.showLiveAssistant;
    // The presenter is copied from services and may be empty, in which case the entry does
    // nothing.
    actions.askAboutCall = with([assistant](RecorderStore& recorder) {
        if (assistant) {
            assistant(recorder);
        }
    });
    const auto insights = services.showLiveInsights;
    actions.showLiveInsights = with([insights](RecorderStore& recorder) {
        if (insights) {
            insights(recorder);
        }
    });
    actions.markMoment = with([](RecorderStore& recorder) { LauncherMenu::markMoment(recorder); });
    // The main window shows the problem's alert.
    actions.showProblemDetails = [front] {
        if (front) {
            front();
        }
    };
    actions.dismissProblem = with([](RecorderStore& recorder) { recorder.setProblem(std::nullopt); });
    // Passed on as it is, since opening the settings needs no recorder; quit below is treated the
    // same way.
    actions.settings = services.openSettings;
    actions.recordingSetup = with([](RecorderStore& recorder) { recorder.presentRecordingSetup(); });
    // Takes the chosen microphone as an argument, which with() cannot pass on, so it tests the
    // recorder's pointer itself.
    actions.selectMicrophone = [weak](const MicrophoneSelection& selection) {
        if (weak) {
            weak->selectMicrophone(selection);
        }
    };
    actions.quit = services.quit;
    return actions;
}

} // namespace mirvak
