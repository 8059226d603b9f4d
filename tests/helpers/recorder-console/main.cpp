// recorder-console: drives one RecorderStore over a library from the command
// line, for tests that want the recorder as a separate process.
//
//   recorder-console --library DIR [--setup-complete] [--deny-screen]
//                    [--deny-microphone] [--automatic] [--trust-accessibility]
//                    [--worker PATH] [--application PATH]
//
// Reads one command a line on standard input and answers each with one
// line of compact JSON, a snapshot of the recorder:
//   state                 the snapshot alone
//   reload                reloads the archive, then the snapshot
//   options [FLAG...]     records with exactly these inputs (video,
//                         microphone, applicationAudio, transcription); the
//                         snapshot carries "recordingOptions"
//   setup-problem         the snapshot carries "setupProblem" (null: none)
//   start [--window ID] [--title WORDS...] [--options FLAG...]
//                         a manual start (no setup is presented: a refusal
//                         is the snapshot's "problem"); with a window, it is
//                         offered and chosen, titled WORDS when given
//   pause, resume, stop   the user's Pause, Resume and Stop
//   wait-phase TEXT SECONDS
//                         serves the recorder until its phase is TEXT (which
//                         may hold spaces) or has been TEXT since the
//                         previous answer (a passing phase such as
//                         "Recording · verifying" may last one message);
//                         "timedOut" tells whether it was not within SECONDS
//   wait-live-rows COUNT SECONDS
//                         serves the recorder until its live transcript
//                         holds COUNT rows ("liveRows"; "timedOut" as above)
//   worker-pid            the snapshot carries "workerPID" (null: none)
//   search TEXT           sets the search text and serves until both
//                         searches are done
//   section NAME          meetings, trash, collections, dashboard,
//                         actionItems, weeklyDigest or collection:ID
//   open ID               opens the meeting for review, the visible rows
//                         as its sequence
//   next                  steps the review to the next meeting
//   deeplink meeting ID [OFFSET] | search TEXT | new | browse
//                         the snapshot carries "deepLinkResult"
//   rename ID TITLE...    the snapshot carries "renameWarning" or "error"
//   trash ID              moves the meeting to the Trash (undo kept here)
//   undo                  undoes the last move and serves until restored
//   restore PATH          restores the Trash row of that folder
//   collection-create NAME ID
//                         a new collection holding the meeting
//   mark                  marks a moment now and waits for the write
//   prepare-quit          the snapshot carries "mayQuit"
//   relaunch              relaunches (the program started again is PATH of
//                         --application, else this program) and serves until
//                         it asked to terminate or called quitting off;
//                         "terminationRequested" tells which. The console
//                         goes on until "quit".
//   windows               looks at the desktop's windows and microphones
//                         afresh (the recorder's source refresh); the
//                         snapshot carries "captureWindows", the X server's
//                         client windows as detection matches them
//   verify-window ID [TITLE...]
//                         the recording setup's check of window ID (a
//                         number, 0x for hex) before a start; "error" is
//                         its refusal (null: verified)
//   mic off|default|ID    switches the microphone (a refusal is the
//                         snapshot's "problem")
//   detect-start [--window ID] [--pid P] [--bundle B] [--title T...]
//                         detection's automatic start of a meeting whose
//                         target is that window, process, application
//                         (WM_CLASS class) and title (also the evidence's
//                         title); the occurrence becomes detection's active
//                         one. "error" is the refusal or failure
//   detect-pause REASON   pauses the detected recording (manual,
//                         hiddenWindow or retarget)
//   detect-resume [--window ID] [--pid P] [--bundle B] [--title T...]
//                         resumes it with the occurrence's target moved to
//                         that window (of the same application unless
//                         --bundle says otherwise)
//   detect-stop TEXT      stops it with the reason TEXT
//   detection-evidence JSON
//                         hands detection one piece of evidence, as its
//                         observers would: an inbox record (a JSON object
//                         with "evidence") as the browser observer reads
//                         it, else meeting evidence just observed, as the
//                         native observer reports it; then serves until
//                         detection's actions are carried out. The snapshot
//                         carries "detection"
//   detection-state       the snapshot carries "detection": its mode, the
//                         active occurrence, the queued actions, the
//                         retries and the recent events' kinds (newest
//                         first)
//   detection-export FILE writes detection's diagnostics report to FILE;
//                         "error" is its failure (null: none)
//   setup-test ID         presents the setup and runs its test recording of
//                         window ID; "isSetupTest" and "lastSetupTestID"
//                         follow it
//   assistant-state       the snapshot carries "assistant": the live
//                         assistant's document (null: none), draft,
//                         streaming exchange, pending consent (its provider
//                         and purpose), problems, live translation and its
//                         translations
//   assistant-ask TEXT... asks the live assistant TEXT, then serves until no
//                         answer streams; "assistant" as above
//   assistant-quick ACTION
//                         the quick action (translate, explain, summarize,
//                         suggestReply), served like assistant-ask
//   consent approve|decline
//                         answers the pending consent, served like
//                         assistant-ask
//   live-translation on|off
//                         switches live translation; "assistant" as above
//   insights-state        the snapshot carries "insights": the live
//                         insights document (null: none), whether a
//                         refresh runs, the problems, whether the loop runs
//   insights-refresh      a manual refresh, served until it has ended;
//                         "insights" as above
//   insights-status ID done|open|dismissed
//                         sets the status of the item ID (saved in the
//                         background); "insights" as above
//   insights-copy         the snapshot carries "markdown", what Copy All
//                         copies
//   quit                  ends the program (no answer)
// An unknown command answers {"error": "..."}; the program goes on.
// --automatic sets the setup's detection mode to automatic (with
// --setup-complete, detection may then start recordings, which also needs
// accessibility: --trust-accessibility counts it as allowed, as on a
// desktop whose user switched it on). Detection is the real coordinator,
// started as the application starts it; the detect-* verbs script its
// active occurrence instead, so that they drive the recorder's detection
// operations one by one.
//
// Worker messages and exits are served before each command and while
// waiting. The capture worker is PATH (given --worker), else this program,
// which cannot record.
//
// The settings file is "defaults.json" in the library's support folder, so
// nothing touches the user's own settings. Access to the screen and the
// sound server is measured on the desktop as it is, minus what the --deny
// flags take away.
#include "Mirvak/assistant/LiveAssistantSession.h"
#include "Mirvak/assistant/LiveInsightsSession.h"
#include "Mirvak/onboarding/OnboardingConfiguration.h"
#include "Mirvak/onboarding/OnboardingCoordinator.h"
#include "Mirvak/onboarding/SystemSetupPermissions.h"
#include "Mirvak/platform/DesktopAccess.h"
#include "Mirvak/detection/DetectionCoordinator.h"
#include "Mirvak/detection/DetectionJournal.h"
#include "Mirvak/platform/CaptureWindowList.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/recorder/UndoRegistrar.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/UptimeClock.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "MirvakCore/detection/StoredDetection.h"
#include "tests/support/app/InertDetectionObservers.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <future>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

using namespace mirvak;

// The real coordinator, whose active occurrence the detect-* verbs may
// script: while one is scripted, the recorder's checks see it.
class ConsoleDetection : public DetectionCoordinator {
public:
    using DetectionCoordinator::DetectionCoordinator;
    const std::optional<DetectionOccurrence>& active() const override {
        return scripted ? scripted : DetectionCoordinator::active();
    }
    bool automaticTargetIsCurrent(const DetectionOccurrence& occurrence) const override {
        if (!scripted) {
            return DetectionCoordinator::automaticTargetIsCurrent(occurrence);
        }
        return scripted->id == occurrence.id && scripted->evidence.target == occurrence.evidence.target;
    }
    std::optional<DetectionOccurrence> scripted;
};

struct Arguments {
    std::filesystem::path library;
    bool setupComplete = false;
    bool denyScreen = false;
    bool denyMicrophone = false;
    bool automatic = false;
    bool trustAccessibility = false;
    std::filesystem::path worker;
    std::filesystem::path application;
};

// The desktop's checker with accessibility counted as allowed: the test
// session has no accessibility bus to switch on.
class TrustedAccessibility : public SetupPermissionAccess {
public:
    explicit TrustedAccessibility(std::shared_ptr<SetupPermissionAccess> desktop) : desktop_(std::move(desktop)) {}

    std::optional<bool> observedScreenGrant() const override { return desktop_->observedScreenGrant(); }
    bool preflightScreenGrant() const override { return desktop_->preflightScreenGrant(); }
    bool accessibilityTrusted() const override { return true; }
    int microphoneStatus() const override { return desktop_->microphoneStatus(); }
    std::vector<MicrophoneChoice> availableMicrophones() const override { return desktop_->availableMicrophones(); }
    std::optional<std::string> systemMicrophoneID() const override { return desktop_->systemMicrophoneID(); }
    void refreshScreenAccess(std::function<void()> done) override { desktop_->refreshScreenAccess(std::move(done)); }
    void request(SetupPermission permission, std::function<void()> done) override {
        desktop_->request(permission, std::move(done));
    }
    void probeScreenSources(ScreenSourceProbe::Completion completion) override {
        desktop_->probeScreenSources(std::move(completion));
    }
    bool openSettings(SetupPermission permission) override { return desktop_->openSettings(permission); }

private:
    std::shared_ptr<SetupPermissionAccess> desktop_;
};

int usage() {
    std::cerr << "usage: recorder-console --library DIR [--setup-complete] [--deny-screen] [--deny-microphone]"
                 " [--automatic] [--trust-accessibility] [--worker PATH] [--application PATH]\n";
    return 64;
}

nlohmann::json snapshot(const RecorderStore& store) {
    nlohmann::json result = nlohmann::json::object();
    result["phase"] = store.phase();
    result["isRecording"] = store.isRecording();
    result["isPaused"] = store.isPaused();
    result["workerGeneration"] = store.workerGeneration().text();
    result["activeDirectory"] = store.activeDirectory() ? nlohmann::json(store.activeDirectory()->string()) : nullptr;
    nlohmann::json entries = nlohmann::json::array();
    for (const ArchiveEntry& entry : store.entries()) {
        entries.push_back({{"id", entry.id()},
                           {"title", entry.meeting.title()},
                           {"state", toString(entry.meeting.state)},
                           {"duration", entry.durationSeconds},
                           {"bytes", entry.totalMediaBytes}});
    }
    result["entries"] = std::move(entries);
    result["archiveProblems"] = store.archiveProblems();
    result["catalogProblem"] = store.catalogProblem() ? nlohmann::json(*store.catalogProblem()) : nullptr;
    nlohmann::json visible = nlohmann::json::array();
    for (const ArchiveEntry& entry : store.visibleEntries()) {
        visible.push_back(entry.id());
    }
    result["visible"] = std::move(visible);
    nlohmann::json hits = nlohmann::json::array();
    for (const TranscriptSearchHit& hit : store.searchHits()) {
        hits.push_back({{"meetingID", hit.meetingID}, {"start", hit.start}, {"text", hit.text}});
    }
    result["searchHits"] = std::move(hits);
    result["selection"] = store.selection() ? nlohmann::json(*store.selection()) : nullptr;
    if (store.playbackRequest()) {
        result["playbackRequest"] = {{"meetingID", store.playbackRequest()->meetingID},
                                     {"sourceID", store.playbackRequest()->sourceID},
                                     {"start", store.playbackRequest()->start}};
    } else {
        result["playbackRequest"] = nullptr;
    }
    result["momentsRevision"] = store.momentsRevision();
    result["momentProblem"] = store.momentProblem() ? nlohmann::json(*store.momentProblem()) : nullptr;
    result["isQuitting"] = store.isQuitting();
    nlohmann::json windows = nlohmann::json::array();
    for (const WindowChoice& window : store.windows()) {
        windows.push_back({{"id", window.id}, {"title", window.title}, {"app", window.app}});
    }
    result["windows"] = std::move(windows);
    result["windowID"] = store.windowID() ? nlohmann::json(*store.windowID()) : nullptr;
    result["title"] = store.title();
    nlohmann::json microphones = nlohmann::json::array();
    for (const MicrophoneChoice& microphone : store.microphones()) {
        microphones.push_back({{"id", microphone.id}, {"name", microphone.name}});
    }
    result["microphones"] = std::move(microphones);
    result["microphoneNames"] = store.microphoneNames();
    result["selectedMics"] = store.selectedMics();
    result["primaryMic"] = store.primaryMic();
    const MicrophoneSelection current = store.currentMicrophoneID();
    switch (current.kind) {
    case MicrophoneSelection::Kind::off:
        result["currentMicrophone"] = "off";
        break;
    case MicrophoneSelection::Kind::systemDefault:
        result["currentMicrophone"] = "default";
        break;
    case MicrophoneSelection::Kind::device:
        result["currentMicrophone"] = current.deviceID;
        break;
    }
    result["currentDetectionID"] = store.currentDetectionID() ? nlohmann::json(*store.currentDetectionID()) : nullptr;
    result["isSetupTest"] = store.isSetupTest();
    result["lastSetupTestID"] = store.lastSetupTestID() ? nlohmann::json(*store.lastSetupTestID()) : nullptr;
    if (store.problem()) {
        result["problem"] = {{"title", store.problem()->title}, {"message", store.problem()->message}};
    } else {
        result["problem"] = nullptr;
    }
    return result;
}

// Serves the queued calls that are ready (results of the catalog service
// that have arrived), without waiting for more.
void serveReadyCalls() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

std::optional<RecordingOptions> parseOptions(const std::vector<std::string>& flags, std::string& error) {
    RecordingOptions options;
    for (const std::string& flag : flags) {
        if (flag == "video") {
            options.video = true;
        } else if (flag == "microphone") {
            options.microphone = true;
        } else if (flag == "applicationAudio") {
            options.applicationAudio = true;
        } else if (flag == "transcription") {
            options.transcription = true;
        } else {
            error = "unknown option " + flag;
            return std::nullopt;
        }
    }
    return options;
}

std::vector<std::string> rest(std::istringstream& words) {
    std::vector<std::string> result;
    std::string word;
    while (words >> word) {
        result.push_back(word);
    }
    return result;
}

nlohmann::json start(RecorderStore& store, const std::vector<std::string>& words) {
    std::optional<std::uint32_t> window;
    std::string title;
    std::optional<RecordingOptions> options;
    for (std::size_t index = 0; index < words.size(); ++index) {
        if (words[index] == "--window" && index + 1 < words.size()) {
            window = static_cast<std::uint32_t>(std::stoul(words[++index]));
        } else if (words[index] == "--title") {
            while (index + 1 < words.size() && !words[index + 1].starts_with("--")) {
                title += (title.empty() ? "" : " ") + words[++index];
            }
        } else if (words[index] == "--options") {
            std::vector<std::string> flags;
            while (index + 1 < words.size() && !words[index + 1].starts_with("--")) {
                flags.push_back(words[++index]);
            }
            std::string error;
            options = parseOptions(flags, error);
            if (!options) {
                return {{"error", error}};
            }
        } else {
            return {{"error", "unknown start argument " + words[index]}};
        }
    }
    if (window) {
        store.setWindows({WindowChoice{*window, title.empty() ? "Window" : title, "console"}});
        store.setWindowID(window);
    }
    store.setTitle(title);
    store.startRecording(false, options, false);
    return snapshot(store);
}

// Every phase the recorder took since the previous answer.
std::vector<std::string>& phasesSeen() {
    static std::vector<std::string> phases;
    return phases;
}

bool reached(const RecorderStore& store, const std::string& phase) {
    return store.phase() == phase
           || std::find(phasesSeen().begin(), phasesSeen().end(), phase) != phasesSeen().end();
}

// Serves the recorder until it reached `phase` or `seconds` have passed.
nlohmann::json waitPhase(RecorderStore& store, const std::vector<std::string>& words) {
    if (words.size() < 2) {
        return {{"error", "usage: wait-phase TEXT SECONDS"}};
    }
    std::string phase;
    for (std::size_t index = 0; index + 1 < words.size(); ++index) {
        phase += (index == 0 ? "" : " ") + words[index];
    }
    const auto bound = std::chrono::milliseconds(static_cast<long long>(std::stod(words.back()) * 1000));
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!reached(store, phase) && std::chrono::steady_clock::now() < deadline) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    nlohmann::json result = snapshot(store);
    result["timedOut"] = !reached(store, phase);
    return result;
}

// Serves until the live transcript holds at least COUNT rows, or SECONDS
// pass: the worker's rows come on their own line after its "started", so a
// phase reached says nothing of them.
nlohmann::json waitLiveRows(RecorderStore& store, const std::vector<std::string>& words) {
    if (words.size() != 2) {
        return {{"error", "usage: wait-live-rows COUNT SECONDS"}};
    }
    const auto count = static_cast<std::size_t>(std::stoul(words[0]));
    const auto bound = std::chrono::milliseconds(static_cast<long long>(std::stod(words[1]) * 1000));
    const auto deadline = std::chrono::steady_clock::now() + bound;
    const auto arrived = [&] { return store.liveTranscript().rows.size() >= count; };
    while (!arrived() && std::chrono::steady_clock::now() < deadline) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    nlohmann::json result = snapshot(store);
    result["liveRows"] = store.liveTranscript().rows.size();
    result["timedOut"] = !arrived();
    return result;
}

// The undo steps of the console's one window.
class UndoStack : public UndoRegistrar {
public:
    void registerUndo(std::string, std::function<void()> handler) override { steps.push_back(std::move(handler)); }
    std::vector<std::function<void()>> steps;
};

UndoStack& undoStack() {
    static UndoStack stack;
    return stack;
}

// Serves the recorder until `done` holds (at most a minute).
bool serveUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return done();
}

std::optional<ArchiveEntry> listed(const RecorderStore& store, const std::string& id) {
    for (const ArchiveEntry& entry : store.entries()) {
        if (entry.id() == id) {
            return entry;
        }
    }
    return std::nullopt;
}

std::string joined(const std::vector<std::string>& words, std::size_t from) {
    std::string text;
    for (std::size_t index = from; index < words.size(); ++index) {
        text += (index == from ? "" : " ") + words[index];
    }
    return text;
}

std::optional<ArchiveSection> parseSection(const std::string& name) {
    using Kind = ArchiveSection::Kind;
    if (name.starts_with("collection:")) {
        return ArchiveSection::collection(name.substr(11));
    }
    const std::map<std::string, Kind> kinds = {{"meetings", Kind::meetings},       {"trash", Kind::trash},
                                               {"collections", Kind::collections}, {"dashboard", Kind::dashboard},
                                               {"actionItems", Kind::actionItems}, {"weeklyDigest", Kind::weeklyDigest}};
    const auto kind = kinds.find(name);
    if (kind == kinds.end()) {
        return std::nullopt;
    }
    return ArchiveSection::of(kind->second);
}

nlohmann::json runArchiveCommand(RecorderStore& store, const std::string& command,
                                 const std::vector<std::string>& words, bool& handled) {
    handled = true;
    if (command == "search") {
        store.setSearch(joined(words, 0));
        serveUntil([&] { return !store.transcriptSearchPending() && !store.isSearchingSavedNotes(); });
        return snapshot(store);
    }
    if (command == "section") {
        const auto section = words.empty() ? std::nullopt : parseSection(words[0]);
        if (!section) {
            return {{"error", "unknown section"}};
        }
        store.setArchiveSection(*section);
        store.scheduleSearch(true);
        return snapshot(store);
    }
    if (command == "open" || command == "rename" || command == "trash" || command == "collection-create") {
        const std::string id = command == "collection-create" ? (words.size() > 1 ? words.back() : "")
                                                               : (words.empty() ? "" : words[0]);
        const auto entry = listed(store, id);
        if (!entry) {
            return {{"error", "no listed meeting " + id}};
        }
        if (command == "open") {
            store.openReview(*entry, store.visibleEntries());
            return snapshot(store);
        }
        bool done = false;
        nlohmann::json extra = nlohmann::json::object();
        if (command == "rename") {
            store.rename(*entry, joined(words, 1), [&](std::optional<std::string> warning, std::exception_ptr failure) {
                extra["renameWarning"] = warning ? nlohmann::json(*warning) : nullptr;
                if (failure) {
                    extra["error"] = describe(failure);
                }
                done = true;
            });
        } else if (command == "trash") {
            store.moveToTrash(*entry, &undoStack(), [&] { done = true; });
        } else {
            store.createCollection(joined(std::vector<std::string>(words.begin(), words.end() - 1), 0), *entry,
                                   [&](std::exception_ptr failure) {
                                       if (failure) {
                                           extra["error"] = describe(failure);
                                       }
                                       done = true;
                                   });
        }
        serveUntil([&] { return done; });
        nlohmann::json result = snapshot(store);
        result.update(extra);
        return result;
    }
    if (command == "next") {
        if (store.reviewSequence()) {
            const ReviewMeetingSequence sequence = *store.reviewSequence();
            store.reviewAdjacent(ReviewMeetingDirection::next, sequence.id, sequence.currentID);
        }
        return snapshot(store);
    }
    if (command == "undo") {
        if (undoStack().steps.empty()) {
            return {{"error", "nothing to undo"}};
        }
        auto step = std::move(undoStack().steps.back());
        undoStack().steps.pop_back();
        bool started = false;
        bool ended = false;
        auto watch = QObject::connect(&store, &RecorderStore::changed, [&] {
            started = started || store.restoringMeetingID().has_value();
            ended = started && !store.restoringMeetingID();
        });
        step();
        serveUntil([&] { return ended; });
        QObject::disconnect(watch);
        return snapshot(store);
    }
    if (command == "restore") {
        const std::string path = joined(words, 0);
        for (const ArchiveEntry& row : store.organization().trash) {
            if (row.directory == path) {
                bool done = false;
                store.restoreFromTrash(row, [&] { done = true; });
                serveUntil([&] { return done; });
                return snapshot(store);
            }
        }
        return {{"error", "no Trash row at " + path}};
    }
    if (command == "deeplink") {
        const std::string kind = words.empty() ? "" : words[0];
        std::optional<MirvakDeepLink> link;
        if (kind == "meeting" && words.size() >= 2) {
            link = MirvakDeepLink::meeting(words[1], words.size() >= 3 ? std::optional(std::stod(words[2])) : std::nullopt);
        } else if (kind == "search") {
            link = MirvakDeepLink::search(joined(words, 1));
        } else if (kind == "new") {
            link = MirvakDeepLink::newRecording();
        } else if (kind == "browse") {
            link = MirvakDeepLink::browse();
        } else {
            return {{"error", "usage: deeplink meeting|search|new|browse [ARG] [OFFSET]"}};
        }
        const int code = store.handleDeepLink(*link);
        nlohmann::json result = snapshot(store);
        result["deepLinkResult"] = code;
        return result;
    }
    if (command == "mark") {
        std::optional<std::string> failure;
        bool done = false;
        store.markMomentAndWait(hostUptime(), [&](std::exception_ptr error) {
            if (error) {
                failure = describe(error);
            }
            done = true;
        });
        serveUntil([&] { return done; });
        nlohmann::json result = snapshot(store);
        if (failure) {
            result["error"] = *failure;
        }
        return result;
    }
    if (command == "prepare-quit") {
        std::optional<bool> mayQuit;
        store.prepareToQuit([&](bool answer) { mayQuit = answer; });
        serveUntil([&] { return mayQuit.has_value(); });
        nlohmann::json result = snapshot(store);
        result["mayQuit"] = mayQuit ? nlohmann::json(*mayQuit) : nullptr;
        return result;
    }
    if (command == "relaunch") {
        bool terminationRequested = false;
        auto watch = QObject::connect(&store, &RecorderStore::terminationRequested,
                                      [&] { terminationRequested = true; });
        store.relaunch();
        serveUntil([&] { return terminationRequested || !store.isQuitting(); });
        QObject::disconnect(watch);
        nlohmann::json result = snapshot(store);
        result["terminationRequested"] = terminationRequested;
        return result;
    }
    handled = false;
    return nullptr;
}

std::uint32_t windowNumber(const std::string& text) {
    return static_cast<std::uint32_t>(std::stoul(text, nullptr, 0));
}

// Serves the recorder until an operation with a completion has ended; the
// snapshot carries "error", its failure's description (null: none).
nlohmann::json awaitCompletion(RecorderStore& store,
                               const std::function<void(RecorderStore::Completion)>& operation) {
    bool done = false;
    std::exception_ptr failure;
    operation([&](std::exception_ptr error) {
        failure = error;
        done = true;
    });
    serveUntil([&] { return done; });
    nlohmann::json result = snapshot(store);
    result["error"] = failure ? nlohmann::json(describe(failure)) : (done ? nullptr : nlohmann::json("timed out"));
    return result;
}

// --- The live assistant and live insights ------------------------------------------------

nlohmann::json assistantState(RecorderStore& store) {
    LiveAssistantSession& assistant = store.liveAssistant();
    nlohmann::json state;
    state["document"] = assistant.document() ? assistant.document()->toJSON() : nlohmann::json(nullptr);
    state["draft"] = assistant.draft();
    state["streamingID"] = assistant.streamingID() ? nlohmann::json(*assistant.streamingID()) : nullptr;
    if (const auto& request = assistant.consentRequest()) {
        state["consentRequest"] = {
            {"provider", request->provider},
            {"purpose", request->purpose == LiveAssistantConsentRequest::Purpose::ask ? "ask" : "liveTranslation"}};
    } else {
        state["consentRequest"] = nullptr;
    }
    const auto optional = [](const std::optional<std::string>& value) {
        return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
    };
    state["providerProblem"] = optional(assistant.providerProblem());
    state["storageProblem"] = optional(assistant.storageProblem());
    state["translationProblem"] = optional(assistant.translationProblem());
    state["liveTranslationEnabled"] = assistant.liveTranslationEnabled();
    state["translations"] = assistant.translations();
    state["canAsk"] = assistant.canAsk();
    return state;
}

nlohmann::json insightsState(RecorderStore& store) {
    LiveInsightsSession& insights = store.liveInsights();
    const auto optional = [](const std::optional<std::string>& value) {
        return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
    };
    nlohmann::json state;
    state["meetingID"] = optional(insights.meetingID());
    state["document"] = insights.document() ? insights.document()->toJSON() : nlohmann::json(nullptr);
    state["isRefreshing"] = insights.isRefreshing();
    state["loopRunning"] = insights.loopRunning();
    state["engineProblem"] = optional(insights.engineProblem());
    state["refreshProblem"] = optional(insights.refreshProblem());
    state["storageProblem"] = optional(insights.storageProblem());
    return state;
}

// The meeting's assistant document, loaded in the background.
void assistantLoaded(RecorderStore& store) {
    LiveAssistantSession& assistant = store.liveAssistant();
    assistant.sync();
    if (!store.activeDirectory()) {
        return; // no meeting: nothing loads
    }
    serveUntil([&] { return assistant.document() != nullptr || assistant.storageProblem().has_value(); });
}

std::size_t exchangeCount(const LiveAssistantSession& assistant) {
    return assistant.document() ? assistant.document()->exchanges.size() : 0;
}

// Serves until the request that began with `exchanges` exchanges has an
// outcome: a provider problem, a consent question, or a new exchange whose
// answer no longer streams.
nlohmann::json assistantSettled(RecorderStore& store, std::size_t exchanges) {
    LiveAssistantSession& assistant = store.liveAssistant();
    serveUntil([&] {
        return !assistant.streamingID() && (assistant.providerProblem() || assistant.consentRequest() ||
                                            exchangeCount(assistant) != exchanges);
    });
    nlohmann::json result = snapshot(store);
    result["assistant"] = assistantState(store);
    return result;
}

nlohmann::json runLiveCommand(RecorderStore& store, const std::string& command, const std::vector<std::string>& words,
                              bool& handled) {
    handled = true;
    LiveAssistantSession& assistant = store.liveAssistant();
    if (command == "assistant-state") {
        assistantLoaded(store);
        nlohmann::json result = snapshot(store);
        result["assistant"] = assistantState(store);
        return result;
    }
    if (command == "assistant-ask") {
        if (words.empty()) {
            return {{"error", "usage: assistant-ask TEXT..."}};
        }
        assistantLoaded(store);
        const std::size_t before = exchangeCount(assistant);
        assistant.ask(LiveAssistantAction::question, joined(words, 0));
        return assistantSettled(store, before);
    }
    if (command == "assistant-quick") {
        const auto action = words.size() == 1 ? parseLiveAssistantAction(words[0]) : std::nullopt;
        if (!action || *action == LiveAssistantAction::question) {
            return {{"error", "usage: assistant-quick translate|explain|summarize|suggestReply"}};
        }
        assistantLoaded(store);
        const std::size_t before = exchangeCount(assistant);
        assistant.ask(*action, std::nullopt);
        return assistantSettled(store, before);
    }
    if (command == "consent") {
        if (words.size() != 1 || (words[0] != "approve" && words[0] != "decline")) {
            return {{"error", "usage: consent approve|decline"}};
        }
        const auto request = assistant.consentRequest();
        if (!request) {
            return {{"error", "no consent is asked for"}};
        }
        const std::size_t before = exchangeCount(assistant);
        if (words[0] == "approve") {
            assistant.approveConsent(*request);
            return assistantSettled(store, before);
        }
        assistant.declineConsent();
        nlohmann::json result = snapshot(store);
        result["assistant"] = assistantState(store);
        return result;
    }
    if (command == "live-translation") {
        if (words.size() != 1 || (words[0] != "on" && words[0] != "off")) {
            return {{"error", "usage: live-translation on|off"}};
        }
        assistantLoaded(store);
        assistant.setLiveTranslation(words[0] == "on");
        nlohmann::json result = snapshot(store);
        result["assistant"] = assistantState(store);
        return result;
    }
    LiveInsightsSession& insights = store.liveInsights();
    if (command == "insights-state") {
        nlohmann::json result = snapshot(store);
        result["insights"] = insightsState(store);
        return result;
    }
    if (command == "insights-refresh") {
        // The meeting's insights load in the background before a refresh
        // can merge into them.
        insights.sync();
        if (store.activeDirectory()) {
            serveUntil([&] { return insights.document().has_value() || insights.storageProblem().has_value(); });
        }
        insights.refresh(true, true);
        serveUntil([&] { return !insights.isRefreshing(); });
        nlohmann::json result = snapshot(store);
        result["insights"] = insightsState(store);
        return result;
    }
    if (command == "insights-status") {
        const auto status = words.size() == 2 ? parseLiveInsightStatus(words[1]) : std::nullopt;
        if (!status) {
            return {{"error", "usage: insights-status ID done|open|dismissed"}};
        }
        const auto& document = insights.document();
        const LiveInsight* item = nullptr;
        if (document) {
            for (const LiveInsight& candidate : document->board.items) {
                if (candidate.id == words[0]) {
                    item = &candidate;
                }
            }
        }
        if (item == nullptr) {
            return {{"error", "no live insight " + words[0]}};
        }
        insights.setStatus(*status, LiveInsight(*item));
        nlohmann::json result = snapshot(store);
        result["insights"] = insightsState(store);
        return result;
    }
    if (command == "insights-copy") {
        nlohmann::json result = snapshot(store);
        result["markdown"] = insights.followUpsMarkdown();
        return result;
    }
    handled = false;
    return nullptr;
}

nlohmann::json runSourceCommand(RecorderStore& store, const std::string& command,
                                const std::vector<std::string>& words, bool& handled) {
    handled = true;
    if (command == "windows") {
        bool done = false;
        store.refreshSources([&] { done = true; });
        serveUntil([&] { return done; });
        nlohmann::json result = snapshot(store);
        nlohmann::json listed = nlohmann::json::array();
        try {
            for (const CaptureWindowDescriptor& window : CaptureWindowList::all()) {
                listed.push_back({{"id", window.id},
                                  {"processID", window.processID},
                                  {"bundleID", window.bundleID},
                                  {"title", window.title},
                                  {"bounds",
                                   {window.bounds.x, window.bounds.y, window.bounds.width, window.bounds.height}}});
            }
            result["captureWindows"] = std::move(listed);
        } catch (const std::exception& error) {
            result["captureWindows"] = nullptr;
            result["error"] = error.what();
        }
        return result;
    }
    if (command == "verify-window") {
        if (words.empty()) {
            return {{"error", "usage: verify-window ID [TITLE...]"}};
        }
        const std::uint32_t window = windowNumber(words[0]);
        const std::string title = joined(words, 1);
        return awaitCompletion(store, [&](RecorderStore::Completion done) {
            store.verifySelectedWindow(window, title, std::nullopt, std::move(done));
        });
    }
    if (command == "mic") {
        if (words.size() != 1) {
            return {{"error", "usage: mic off|default|ID"}};
        }
        store.selectMicrophone(words[0] == "off"       ? MicrophoneSelection::off()
                               : words[0] == "default" ? MicrophoneSelection::systemDefault()
                                                       : MicrophoneSelection::device(words[0]));
        return snapshot(store);
    }
    if (command == "setup-test") {
        if (words.size() != 1) {
            return {{"error", "usage: setup-test ID"}};
        }
        store.presentRecordingSetup();
        bool done = false;
        store.startSetupTest(windowNumber(words[0]), [&] { done = true; });
        serveUntil([&] { return done; });
        return snapshot(store);
    }
    handled = false;
    return nullptr;
}

// A detected meeting's target from the console's words; `bundleID` unless
// --bundle names another.
std::optional<DetectionTarget> consoleTarget(const std::vector<std::string>& words, std::string bundleID,
                                             std::string& error) {
    DetectionTarget target;
    target.bundleID = std::move(bundleID);
    target.tabActive = true;
    for (std::size_t index = 0; index < words.size(); ++index) {
        const bool hasValue = index + 1 < words.size();
        if (words[index] == "--window" && hasValue) {
            target.windowID = windowNumber(words[++index]);
        } else if (words[index] == "--pid" && hasValue) {
            target.processID = static_cast<std::int32_t>(std::stol(words[++index]));
        } else if (words[index] == "--bundle" && hasValue) {
            target.bundleID = words[++index];
        } else if (words[index] == "--title") {
            std::string title;
            while (index + 1 < words.size() && !words[index + 1].starts_with("--")) {
                title += (title.empty() ? "" : " ") + words[++index];
            }
            target.title = title;
        } else {
            error = "unknown target argument " + words[index];
            return std::nullopt;
        }
    }
    return target;
}

nlohmann::json detectionState(const DetectionCoordinator& detection) {
    nlohmann::json state = nlohmann::json::object();
    state["mode"] = toString(detection.preferences().mode);
    state["activated"] = detection.activated();
    if (const auto& occurrence = detection.active()) {
        state["active"] = {{"id", occurrence->id},
                           {"phase", toString(occurrence->phase)},
                           {"pause", occurrence->pause ? nlohmann::json(toString(*occurrence->pause)) : nullptr},
                           {"captureRunning", occurrence->captureRunning},
                           {"problem", occurrence->problem ? nlohmann::json(*occurrence->problem) : nullptr}};
    } else {
        state["active"] = nullptr;
    }
    state["pending"] = detection.pending().size();
    state["isExecuting"] = detection.isExecuting();
    state["windowRetries"] = detection.windowRetries();
    state["suppressedKeys"] = detection.suppressedKeys();
    state["readinessReason"] = detection.readinessReason() ? nlohmann::json(*detection.readinessReason()) : nullptr;
    nlohmann::json kinds = nlohmann::json::array();
    for (const DetectionEvent& event : detection.recentEvents()) {
        kinds.push_back(event.kind);
    }
    state["recentKinds"] = std::move(kinds);
    return state;
}

// One piece of evidence as an observer hands it over, then the actions it
// caused, carried out.
nlohmann::json detectionEvidence(RecorderStore& store, DetectionCoordinator& detection, const std::string& text) {
    try {
        const nlohmann::json value = json::parse(text);
        if (value.is_object() && value.contains("evidence")) {
            detection.receiveBrowserRecord(StoredDetection::fromJSON(value));
        } else {
            detection.receive(MeetingEvidence::fromJSON(value), 0);
        }
    } catch (const std::exception& error) {
        return {{"error", std::string("invalid evidence: ") + error.what()}};
    }
    serveUntil([&] { return !detection.isExecuting() && detection.pending().empty(); });
    nlohmann::json result = snapshot(store);
    result["detection"] = detectionState(detection);
    return result;
}

nlohmann::json runDetectionCommand(RecorderStore& store, const std::string& command,
                                   const std::vector<std::string>& words, bool& handled) {
    handled = true;
    auto& detection = static_cast<ConsoleDetection&>(*store.detection());
    if (command == "detect-start") {
        std::string error;
        const auto target = consoleTarget(words, "console", error);
        if (!target) {
            return {{"error", error}};
        }
        static int occurrences = 0;
        MeetingEvidence evidence("app:" + target->bundleID, MeetingProvider::zoom, "console", MeetingSignal::joined,
                                 target->title, "console", "joined", *target, Date::now());
        const DetectionOccurrence occurrence("console-occurrence-" + std::to_string(++occurrences),
                                             std::move(evidence), DetectionPhase::starting);
        detection.scripted = occurrence;
        return awaitCompletion(store, [&](RecorderStore::Completion done) {
            store.startDetectedRecording(occurrence, std::move(done));
        });
    }
    const std::string detectionID = detection.active() ? detection.active()->id : std::string();
    if (command == "detect-pause") {
        const auto reason = words.size() == 1 ? parseDetectionPause(words[0]) : std::nullopt;
        if (!reason) {
            return {{"error", "usage: detect-pause manual|hiddenWindow|retarget"}};
        }
        return awaitCompletion(store, [&](RecorderStore::Completion done) {
            store.pauseForDetection(detectionID, *reason, std::move(done));
        });
    }
    if (command == "detect-resume") {
        if (!detection.active()) {
            return {{"error", "detect-resume needs a detect-start first"}};
        }
        DetectionOccurrence occurrence = *detection.active();
        std::string error;
        const auto target = consoleTarget(words, occurrence.evidence.target.bundleID, error);
        if (!target) {
            return {{"error", error}};
        }
        occurrence.evidence.target = *target;
        occurrence.phase = DetectionPhase::paused;
        detection.scripted = occurrence;
        return awaitCompletion(store, [&](RecorderStore::Completion done) {
            store.resumeForDetection(occurrence, std::move(done));
        });
    }
    if (command == "detect-stop") {
        const std::string reason = joined(words, 0);
        return awaitCompletion(store, [&](RecorderStore::Completion done) {
            store.stopForDetection(detectionID, reason, std::move(done));
        });
    }
    if (command == "detection-evidence") {
        return detectionEvidence(store, detection, joined(words, 0));
    }
    if (command == "detection-state") {
        nlohmann::json result = snapshot(store);
        result["detection"] = detectionState(detection);
        return result;
    }
    if (command == "detection-export") {
        if (words.size() != 1) {
            return {{"error", "usage: detection-export FILE"}};
        }
        std::future<void> written = detection.journal()->exportDiagnostics(words[0]);
        serveUntil([&] { return written.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
        nlohmann::json result = snapshot(store);
        try {
            written.get();
            result["error"] = nullptr;
        } catch (...) {
            result["error"] = describe(std::current_exception());
        }
        return result;
    }
    handled = false;
    return nullptr;
}

nlohmann::json run(RecorderStore& store, const std::string& line) {
    std::istringstream words(line);
    std::string command;
    words >> command;
    if (command == "state") {
        return snapshot(store);
    }
    if (command == "reload") {
        bool landed = false;
        store.reloadArchive(false, [&landed] { landed = true; });
        serveUntil([&landed] { return landed; });
        return snapshot(store);
    }
    if (command == "options") {
        std::string error;
        const auto options = parseOptions(rest(words), error);
        if (!options) {
            return {{"error", error}};
        }
        store.setRecordingOptions(*options);
        nlohmann::json result = snapshot(store);
        result["recordingOptions"] = store.recordingOptions();
        return result;
    }
    if (command == "setup-problem") {
        nlohmann::json result = snapshot(store);
        const auto problem = store.recordingSetupProblem(store.recordingOptions());
        result["setupProblem"] = problem ? nlohmann::json(*problem) : nullptr;
        return result;
    }
    if (command == "start") {
        return start(store, rest(words));
    }
    if (command == "pause" || command == "stop") {
        store.stop(command == "pause");
        return snapshot(store);
    }
    if (command == "resume") {
        store.resumeRecording();
        return snapshot(store);
    }
    if (command == "wait-phase") {
        return waitPhase(store, rest(words));
    }
    if (command == "wait-live-rows") {
        return waitLiveRows(store, rest(words));
    }
    if (command == "worker-pid") {
        nlohmann::json result = snapshot(store);
        result["workerPID"] = store.process() ? nlohmann::json(store.process()->pid()) : nullptr;
        return result;
    }
    const std::vector<std::string> arguments = rest(words);
    bool handled = false;
    nlohmann::json answer = runSourceCommand(store, command, arguments, handled);
    if (handled) {
        return answer;
    }
    answer = runDetectionCommand(store, command, arguments, handled);
    if (handled) {
        return answer;
    }
    answer = runArchiveCommand(store, command, arguments, handled);
    if (handled) {
        return answer;
    }
    answer = runLiveCommand(store, command, arguments, handled);
    if (handled) {
        return answer;
    }
    return {{"error", "unknown command " + command}};
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    Arguments arguments;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--library" && i + 1 < argc) {
            arguments.library = argv[++i];
        } else if (argument == "--setup-complete") {
            arguments.setupComplete = true;
        } else if (argument == "--deny-screen") {
            arguments.denyScreen = true;
        } else if (argument == "--deny-microphone") {
            arguments.denyMicrophone = true;
        } else if (argument == "--automatic") {
            arguments.automatic = true;
        } else if (argument == "--trust-accessibility") {
            arguments.trustAccessibility = true;
        } else if (argument == "--worker" && i + 1 < argc) {
            arguments.worker = argv[++i];
        } else if (argument == "--application" && i + 1 < argc) {
            arguments.application = argv[++i];
        } else {
            return usage();
        }
    }
    if (arguments.library.empty()) {
        return usage();
    }

    const std::filesystem::path support = Archive::supportRoot(arguments.library);
    RecorderEnvironment environment;
    environment.defaults = std::make_shared<UserDefaults>(support / "defaults.json");
    environment.applicationSupportRoot = support;
    environment.workerExecutable = arguments.worker;
    environment.applicationExecutable = arguments.application;
    // The desktop's own checker, with a grant taken away where asked.
    environment.makePermissions = [arguments] {
        SystemSetupPermissions::Options options;
        options.inProcessScreenCheck = [deny = arguments.denyScreen] {
            return !deny && DesktopAccess::screenCaptureAvailable();
        };
        options.soundServer = [deny = arguments.denyMicrophone] {
            DesktopAccess access = DesktopAccess::probeSoundServer();
            if (deny) {
                access.soundServer = false;
            }
            return access;
        };
        std::shared_ptr<SetupPermissionAccess> desktop =
            std::make_shared<SystemSetupPermissions>(QDBusConnection::sessionBus(), std::move(options));
        if (arguments.trustAccessibility) {
            desktop = std::make_shared<TrustedAccessibility>(std::move(desktop));
        }
        return desktop;
    };
    environment.captureAccessCheck = [deny = arguments.denyScreen] {
        return !deny && DesktopAccess::screenCaptureAvailable();
    };
    if (arguments.setupComplete || arguments.automatic) {
        OnboardingConfiguration setup = OnboardingConfiguration::load(*environment.defaults);
        setup.completed = setup.completed || arguments.setupComplete;
        if (arguments.automatic) {
            setup.mode = DetectionMode::automatic;
        }
        OnboardingConfiguration::save(setup, *environment.defaults);
    }

    environment.makeDetection = [defaults = environment.defaults](DetectionPreferences preferences,
                                                                 std::shared_ptr<DetectionJournal> journal,
                                                                 std::weak_ptr<DetectionRecording> recorder) {
        // The detect-* verbs script what detection sees, so its observers
        // watch nothing.
        DetectionCoordinator::Services services = mirvak::test::withInertObservers();
        services.savePreferences = [defaults](const DetectionPreferences& saved) {
            DetectionCoordinator::writePreferences(saved, *defaults);
        };
        return std::make_shared<ConsoleDetection>(std::move(preferences), std::move(journal), std::move(recorder),
                                                  std::move(services));
    };
    RecorderStore store(Archive(arguments.library), environment);
    // Commands start from the listed library.
    serveUntil([&store] { return store.archiveLoaded(); });
    // As the application does once its recorder exists.
    store.detection()->start();
    QObject::connect(&store, &RecorderStore::changed, [&store] {
        if (phasesSeen().empty() || phasesSeen().back() != store.phase()) {
            phasesSeen().push_back(store.phase());
        }
    });
    // As the application does at launch: the setup measures the desktop
    // and lists its windows before the first command.
    store.onboarding().start();
    bool measured = false;
    store.onboarding().refresh([&measured] { measured = true; });
    while (!measured) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line == "quit") {
            break;
        }
        if (line.empty()) {
            continue;
        }
        serveReadyCalls();
        std::cout << json::compact(run(store, line)) << '\n' << std::flush;
        phasesSeen().clear();
    }
    return 0;
}
