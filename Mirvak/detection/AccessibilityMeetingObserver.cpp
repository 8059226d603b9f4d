#include "Mirvak/detection/AccessibilityMeetingObserver.h"

#include "Mirvak/detection/AccessibilityWindowWalk.h"
#include "Mirvak/detection/AtspiDesktop.h"
#include "Mirvak/platform/AccessibilityBusStatus.h"
#include "Mirvak/platform/CaptureWindowList.h"
#include "Mirvak/platform/PulseAudioProcessObjects.h"
#include "MirvakCore/detection/NativeMeetingClassifier.h"
#include "MirvakCore/detection/NativeMeetingSnapshot.h"
#include "MirvakCore/detection/NativeWindowMatching.h"
#include "MirvakCore/detection/NativeWindowReconciliation.h"
#include "MirvakCore/platform/ApplicationIdentity.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <fstream>
#include <future>
#include <system_error>
#include <utility>

namespace mirvak {

namespace {

std::optional<std::string> identityOfExecutable(std::int32_t processID) {
    std::error_code error;
    const std::filesystem::path executable =
        std::filesystem::read_symlink("/proc/" + std::to_string(processID) + "/exe", error);
    if (error) {
        return std::nullopt;
    }
    return ApplicationIdentity::bundleIDForExecutable(executable.string());
}

// A process that has exited but is not yet reaped is listed as a zombie
// ("Z"), one being torn down as dead ("X"): neither runs.
bool processRuns(std::int32_t processID) {
    if (processID <= 0) {
        return false;
    }
    std::ifstream stat("/proc/" + std::to_string(processID) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) {
        return false;
    }
    // "<pid> (<command, any bytes>) <state> …": the command may hold
    // spaces and parentheses, the state follows the last ")".
    const auto close = line.rfind(')');
    if (close == std::string::npos || close + 2 >= line.size()) {
        return false;
    }
    const char state = line[close + 2];
    return state != 'Z' && state != 'X';
}

std::vector<CaptureWindowDescriptor> allWindows() {
    try {
        return CaptureWindowList::all();
    } catch (const std::exception&) {
        return {};
    }
}

std::string joinedCodes(const std::set<std::int32_t>& codes) {
    std::string result;
    for (const std::int32_t code : codes) {
        if (!result.empty()) {
            result += ',';
        }
        result += std::to_string(code);
    }
    return result;
}

} // namespace

struct AccessibilityMeetingObserver::Scan {
    std::set<std::int32_t> runningPIDs;
    std::set<std::int32_t> failedPIDs;
    std::set<NativeAXWindowIdentity> enumerated;
    std::map<NativeAXWindowIdentity, NativeDetectionDiagnostics> observedDiagnostics;
    std::map<std::int32_t, std::vector<std::int32_t>> errorsByProcess;
    std::set<std::int32_t> allErrors;
    std::set<std::size_t> allWindowHashes;
    std::map<std::string, MeetingEvidence> nextKnown;
    std::map<std::string, NativeAXWindowIdentity> nextIdentities;
    std::vector<CaptureWindowDescriptor> captureWindows;
    std::int64_t walkedWindows = 0;
    std::int64_t controlsFound = 0;
    std::int64_t incompleteWalks = 0;
    Date now;
};

std::shared_ptr<AccessibilityMeetingObserver> AccessibilityMeetingObserver::make(Callbacks callbacks) {
    return make(std::move(callbacks), Options());
}

std::shared_ptr<AccessibilityMeetingObserver> AccessibilityMeetingObserver::make(Callbacks callbacks,
                                                                                 Options options) {
    return std::shared_ptr<AccessibilityMeetingObserver>(
        new AccessibilityMeetingObserver(std::move(callbacks), std::move(options)));
}

AccessibilityMeetingObserver::AccessibilityMeetingObserver(Callbacks callbacks, Options options)
    : callbacks_(std::move(callbacks)), options_(std::move(options)) {
    if (!options_.thread) {
        options_.thread = AccessibilityThread::shared();
    }
    if (!options_.desktop) {
        options_.desktop = std::make_shared<AtspiDesktop>(options_.thread);
    }
    if (!options_.trusted) {
        options_.trusted = [] { return AccessibilityBusStatus::enabled(); };
    }
    if (!options_.windows) {
        options_.windows = &allWindows;
    }
    if (!options_.executableIdentity) {
        options_.executableIdentity = &identityOfExecutable;
    }
    if (!options_.processRuns) {
        options_.processRuns = &processRuns;
    }
    if (!options_.audio) {
        options_.audio = std::make_shared<PulseAudioProcessObjects>();
    }
    if (!options_.wallClock) {
        options_.wallClock = &Date::now;
    }
}

AccessibilityMeetingObserver::~AccessibilityMeetingObserver() {
    // Released without stop(): what listens for this object ends on the
    // thread, which outlives it through its own reference.
    options_.thread->cancel(timer_);
    auto finish = [desktop = options_.desktop, audio = audio_, subscribed = subscribed_] {
        if (subscribed) {
            desktop->unsubscribe();
        }
        if (audio) {
            audio->stopWatching();
        }
    };
    if (options_.thread->isCurrent()) {
        finish();
    } else {
        options_.thread->post(std::move(finish));
    }
}

void AccessibilityMeetingObserver::post(std::function<void(AccessibilityMeetingObserver&)> work) {
    options_.thread->post([weak = weak_from_this(), work = std::move(work)] {
        if (auto self = weak.lock()) {
            work(*self);
        }
    });
}

void AccessibilityMeetingObserver::configure(bool desktopApps, bool browsers) {
    post([desktopApps, browsers](AccessibilityMeetingObserver& self) {
        self.desktopApps_ = desktopApps;
        self.browsers_ = browsers;
    });
}

void AccessibilityMeetingObserver::start() {
    post([](AccessibilityMeetingObserver& self) { self.enable(); });
}

void AccessibilityMeetingObserver::refresh() {
    post([](AccessibilityMeetingObserver& self) { self.scheduleScan(); });
}

void AccessibilityMeetingObserver::stop() {
    post([](AccessibilityMeetingObserver& self) { self.disable(); });
}

void AccessibilityMeetingObserver::flush() { options_.thread->flush(); }

std::string AccessibilityMeetingObserver::statusText(std::size_t applications) {
    if (applications == 0) {
        return "Ready · waiting for Zoom, Teams or a Google Meet tab";
    }
    return "Observing " + std::to_string(applications) + " application" + (applications == 1 ? "" : "s") +
           " for meeting windows";
}

ProcessAudioActivity& AccessibilityMeetingObserver::audio() {
    if (!audio_) {
        std::weak_ptr<AccessibilityThread> thread = options_.thread;
        audio_ = ProcessAudioActivity::make(
            [thread](std::function<void()> task) {
                const std::shared_ptr<AccessibilityThread> alive = thread.lock();
                if (!alive) {
                    return false;
                }
                alive->post(std::move(task));
                return true;
            },
            options_.audio);
    }
    return *audio_;
}

void AccessibilityMeetingObserver::enable() {
    if (enabled_) {
        return;
    }
    enabled_ = true;
    std::weak_ptr<AccessibilityMeetingObserver> weak = weak_from_this();
    audio().changed = [weak] {
        if (auto self = weak.lock()) {
            self->post([](AccessibilityMeetingObserver& observer) { observer.scheduleScan(); });
        }
    };
    options_.desktop->subscribe([weak](std::int32_t processID, AccessibilityDesktop::Event event) {
        if (auto self = weak.lock()) {
            self->heard(processID, event);
        }
    });
    subscribed_ = true;
    scan();
}

void AccessibilityMeetingObserver::disable() {
    enabled_ = false;
    armTimer(std::nullopt);
    observers_.clear();
    browserProcesses_.clear();
    if (subscribed_) {
        options_.desktop->unsubscribe();
        subscribed_ = false;
    }
    known_.clear();
    knownAXIdentities_.clear();
    audio().stopWatching();
}

void AccessibilityMeetingObserver::heard(std::int32_t processID, AccessibilityDesktop::Event event) {
    using Event = AccessibilityDesktop::Event;
    if (event == Event::workspace) {
        scheduleScan();
        return;
    }
    if (!observers_.contains(processID)) {
        return;
    }
    // A browser's pages change all the time; only its windows count.
    if (browserProcesses_.contains(processID) && event == Event::tree) {
        return;
    }
    scheduleScan();
}

void AccessibilityMeetingObserver::scheduleScan() {
    if (!enabled_ || scheduled_) {
        return;
    }
    scheduled_ = true;
    options_.thread->after(debounce, [self = shared_from_this()] {
        self->scheduled_ = false;
        self->scan();
    });
}

void AccessibilityMeetingObserver::armTimer(std::optional<double> seconds) {
    options_.thread->cancel(timer_);
    timer_ = 0;
    if (!seconds) {
        return;
    }
    const auto delay =
        std::chrono::milliseconds(static_cast<std::int64_t>(*seconds * options_.timerScale * 1000.0));
    timer_ = options_.thread->after(delay, [weak = weak_from_this()] {
        if (auto self = weak.lock()) {
            self->timer_ = 0;
            self->scan();
        }
    });
}

void AccessibilityMeetingObserver::scanWithoutAccess(const std::string& diagnostic, const std::string& status,
                                                     const std::string& reason) {
    callbacks_.diagnostic(diagnostic);
    callbacks_.status(status);
    const Date now = options_.wallClock();
    for (const auto& [key, evidence] : known_) {
        MeetingEvidence copy = evidence;
        copy.signal = MeetingSignal::unavailable;
        copy.reason = reason;
        copy.observedAt = now;
        if (copy.nativeDiagnostics) {
            NativeDetectionDiagnostics diagnostics;
            diagnostics.windowStatus = NativeWindowStatus::unavailable;
            diagnostics.captureMappingChanged = copy.nativeDiagnostics->captureMappingChanged;
            copy.nativeDiagnostics = diagnostics;
        }
        callbacks_.evidence(std::move(copy));
    }
    armTimer(permissionInterval);
}

bool AccessibilityMeetingObserver::watches(const std::string& bundleID) const {
    return (desktopApps_ && NativeMeetingClassifier::providers().contains(bundleID)) ||
           (browsers_ && NativeMeetingClassifier::isBrowser(bundleID));
}

// A client that connected to a bus keeps that connection: when the bus
// dies and the launcher starts another, the clients already running stay
// on the dead one and the new bus never lists them. Their windows are
// still on screen and their calls go on, so their processes count as
// running, as long as they run and are still watched.
std::set<std::int32_t> AccessibilityMeetingObserver::runningOffTheBus(const std::set<std::int32_t>& onTheBus) const {
    std::set<std::int32_t> result;
    for (const auto& [key, evidence] : known_) {
        const std::int32_t pid = evidence.target.processID.value_or(0);
        if (pid > 0 && !onTheBus.contains(pid) && !result.contains(pid) && watches(evidence.target.bundleID) &&
            options_.processRuns(pid)) {
            result.insert(pid);
        }
    }
    return result;
}

std::vector<AccessibilityMeetingObserver::Application>
AccessibilityMeetingObserver::watchedApplications(const std::vector<CaptureWindowDescriptor>& windows) {
    std::vector<Application> result;
    for (const AccessibilityDesktop::Application& running : options_.desktop->applications()) {
        std::optional<std::string> bundleID;
        for (const CaptureWindowDescriptor& window : windows) {
            if (window.processID == running.processID && !window.bundleID.empty()) {
                bundleID = window.bundleID;
                break;
            }
        }
        if (!bundleID) {
            bundleID = options_.executableIdentity(running.processID);
        }
        if (!bundleID || bundleID->empty()) {
            continue;
        }
        if (watches(*bundleID)) {
            result.push_back(Application{running.processID, *bundleID, running.element});
        }
    }
    return result;
}

void AccessibilityMeetingObserver::scan() {
    if (!enabled_) {
        return;
    }
    // The thread looks for a silent bus again by itself; a scan after it
    // answers finds it connected.
    if (options_.thread->bus() == AccessibilityThread::Bus::silent) {
        scanWithoutAccess("accessibilityBus=silent; scanSkipped=true", silentBusStatus,
                          "Accessibility bus does not answer");
        return;
    }
    if (!options_.trusted()) {
        scanWithoutAccess("accessibility=false; scanSkipped=true",
                          "Accessibility permission is required for Zoom, Teams and Google Meet detection",
                          "Accessibility permission unavailable");
        return;
    }
    Scan scan;
    scan.now = options_.wallClock();
    const std::vector<CaptureWindowDescriptor> windows = options_.windows();
    const std::vector<Application> applications = watchedApplications(windows);
    for (const Application& application : applications) {
        scan.runningPIDs.insert(application.processID);
    }
    // Processes no longer watched stop counting.
    for (auto it = observers_.begin(); it != observers_.end();) {
        it = scan.runningPIDs.contains(*it) ? std::next(it) : observers_.erase(it);
    }
    std::map<std::int32_t, std::string> followed;
    for (const Application& application : applications) {
        followed.emplace(application.processID, application.bundleID);
    }
    audio().watch(followed);
    scan.captureWindows = AccessibilityWindowWalk::capturableWindows(windows);

    for (const Application& application : applications) {
        scanApplication(application, scan);
    }
    const std::set<std::int32_t> offTheBus = runningOffTheBus(scan.runningPIDs);
    scan.runningPIDs.insert(offTheBus.begin(), offTheBus.end());
    reconcile(scan);

    std::int64_t joined = 0;
    for (const auto& [key, evidence] : scan.nextKnown) {
        joined += evidence.signal == MeetingSignal::joined ? 1 : 0;
    }
    callbacks_.diagnostic("accessibility=true; apps=" + std::to_string(applications.size()) +
                          "; windows=" + std::to_string(scan.walkedWindows) +
                          "; controls=" + std::to_string(scan.controlsFound) +
                          "; incomplete=" + std::to_string(scan.incompleteWalks) +
                          "; failedApps=" + std::to_string(scan.failedPIDs.size()) +
                          "; axErrors=" + joinedCodes(scan.allErrors) + "; joined=" + std::to_string(joined));

    known_ = std::move(scan.nextKnown);
    knownAXIdentities_ = std::move(scan.nextIdentities);
    for (auto it = joinedWindowHashes_.begin(); it != joinedWindowHashes_.end();) {
        it = scan.allWindowHashes.contains(*it) ? std::next(it) : joinedWindowHashes_.erase(it);
    }

    callbacks_.status(statusText(applications.size() + offTheBus.size()));

    // A window known off the bus is looked at on the timer alone: nothing
    // of its application reaches the bus to ask for a scan.
    if (applications.empty() && known_.empty()) {
        armTimer(std::nullopt);
        return;
    }
    const bool live = std::any_of(known_.begin(), known_.end(), [](const auto& entry) {
        return entry.second.signal == MeetingSignal::joined || entry.second.signal == MeetingSignal::reconnecting;
    });
    const bool browser = std::any_of(known_.begin(), known_.end(),
                                     [](const auto& entry) { return entry.second.browserHosted(); });
    armTimer(live ? joinedInterval : browser ? browserInterval
                                             : idleInterval);
}

void AccessibilityMeetingObserver::scanApplication(const Application& application, Scan& scan) {
    const std::int32_t pid = application.processID;
    observers_.insert(pid);
    const bool browser = NativeMeetingClassifier::isBrowser(application.bundleID);
    if (browser) {
        browserProcesses_.insert(pid);
    } else {
        browserProcesses_.erase(pid);
    }

    const AccessibilityElement::Read read = application.element->attribute("AXWindows");
    if (read.error != axerror::success || !read.value ||
        !std::holds_alternative<std::vector<AccessibilityElementRef>>(*read.value)) {
        scan.allErrors.insert(read.error);
        scan.failedPIDs.insert(pid);
        scan.errorsByProcess[pid] = {read.error};
        return;
    }
    std::vector<AccessibilityElementRef> windows = std::get<std::vector<AccessibilityElementRef>>(*read.value);
    if (windows.size() >= failedWindowCount) {
        scan.failedPIDs.insert(pid);
    }
    for (const AccessibilityElementRef& window : windows) {
        scan.allWindowHashes.insert(window->hash());
        scan.enumerated.insert(NativeAXWindowIdentity{pid, window->hash()});
    }
    std::stable_sort(windows.begin(), windows.end(), [this](const auto& left, const auto& right) {
        return joinedWindowHashes_.contains(left->hash()) && !joinedWindowHashes_.contains(right->hash());
    });
    const ProcessAudioActivity::Activity activity = audio().activity(pid);
    const std::size_t count = std::min(windows.size(), windowsScanned);
    for (std::size_t index = 0; index < count; ++index) {
        scanWindow(application, windows[index], browser, activity, scan);
    }
}

std::optional<std::uint32_t> AccessibilityMeetingObserver::previousWindowID(
    const NativeAXWindowIdentity& identity) const {
    for (const auto& [key, known] : knownAXIdentities_) {
        if (known != identity) {
            continue;
        }
        const auto evidence = known_.find(key);
        if (evidence == known_.end() || !evidence->second.target.windowID) {
            continue;
        }
        const auto& diagnostics = evidence->second.nativeDiagnostics;
        if (diagnostics && diagnostics->captureMappingChanged == true) {
            continue;
        }
        return evidence->second.target.windowID;
    }
    return std::nullopt;
}

void AccessibilityMeetingObserver::scanWindow(const Application& application, const AccessibilityElementRef& window,
                                              bool browser, const ProcessAudioActivity::Activity& activity,
                                              Scan& scan) {
    const std::int32_t pid = application.processID;
    const std::string title = AccessibilityWindowWalk::plainAXString(*window, "AXTitle");
    const std::optional<WindowBounds> bounds = AccessibilityWindowWalk::axFrame(*window);
    const NativeAXWindowIdentity identity{pid, window->hash()};

    const std::vector<CaptureWindowDescriptor> candidates = NativeWindowMatching::candidates(
        scan.captureWindows, pid, bounds, title, previousWindowID(identity));
    std::optional<std::uint32_t> windowID;
    std::string token = std::to_string(identity.windowHash);
    if (candidates.size() == 1) {
        windowID = candidates.front().id;
        token = std::to_string(*windowID);
    }

    std::optional<std::string> documentURL;
    if (const AccessibilityElement::Read document = window->attribute("AXDocument");
        document.error == axerror::success && document.value && std::holds_alternative<std::string>(*document.value)) {
        documentURL = std::get<std::string>(*document.value);
    }

    std::int64_t maxNodes = 1000;
    std::int64_t maxQueued = 1200;
    double budget = 0.35;
    if (browser) {
        if (!NativeMeetingClassifier::browserMeeting(documentURL)) {
            // Another page in front: a joined Meet tab of this window stays
            // reported while the browser keeps its microphone.
            const std::string key = "native:" + std::to_string(pid) + ":" + token;
            if (const auto earlier = known_.find(key); earlier != known_.end()) {
                if (auto evidence =
                        NativeMeetingClassifier::backgroundBrowserTab(earlier->second, activity.input, scan.now)) {
                    record(*evidence, identity, false, scan);
                }
            }
            return;
        }
        maxNodes = 2500;
        maxQueued = 3000;
        budget = 0.6;
    }

    const NativeWindowWalkResult walk = AccessibilityWindowWalk::walkAXTree(window, maxNodes, maxQueued, budget);
    scan.walkedWindows += 1;
    scan.controlsFound += static_cast<std::int64_t>(walk.controls.size());
    scan.incompleteWalks += walk.complete ? 0 : 1;
    scan.allErrors.insert(walk.axErrorCodes.begin(), walk.axErrorCodes.end());

    const NativeMeetingSnapshot snapshot(application.bundleID, pid, windowID, token, title, bounds, walk.controls,
                                         walk.statusTexts, documentURL, walk.complete,
                                         static_cast<std::int64_t>(candidates.size()), walk.visitedNodes,
                                         walk.axErrorCodes, walk.scanDurationMilliseconds);
    if (auto evidence = NativeMeetingClassifier::classify(snapshot, activity.input, activity.output, scan.now)) {
        record(*evidence, identity, true, scan);
    }
}

void AccessibilityMeetingObserver::record(const MeetingEvidence& evidence, const NativeAXWindowIdentity& identity,
                                          bool classified, Scan& scan) {
    scan.nextIdentities[evidence.channelID] = identity;
    if (evidence.nativeDiagnostics) {
        scan.observedDiagnostics[identity] = *evidence.nativeDiagnostics;
    } else {
        scan.observedDiagnostics.erase(identity);
    }
    scan.nextKnown[evidence.channelID] = evidence;
    callbacks_.evidence(evidence);
    if (classified && evidence.signal == MeetingSignal::joined) {
        joinedWindowHashes_.insert(identity.windowHash);
    }
}

void AccessibilityMeetingObserver::reconcile(Scan& scan) {
    for (const auto& [key, old] : known_) {
        if (scan.nextKnown.contains(key)) {
            continue;
        }
        std::optional<NativeAXWindowIdentity> identity;
        if (const auto found = knownAXIdentities_.find(key); found != knownAXIdentities_.end()) {
            identity = found->second;
        }
        std::optional<NativeDetectionDiagnostics> observed;
        if (identity) {
            if (const auto found = scan.observedDiagnostics.find(*identity); found != scan.observedDiagnostics.end()) {
                observed = found->second;
            }
        }
        std::vector<std::int32_t> errors;
        if (const auto found = scan.errorsByProcess.find(old.target.processID.value_or(0));
            found != scan.errorsByProcess.end()) {
            errors = found->second;
        }
        MeetingEvidence result =
            NativeWindowReconciliation::missing(old, identity, scan.runningPIDs, scan.failedPIDs, scan.enumerated,
                                                observed, errors, scan.captureWindows, scan.now);
        if (result.signal == MeetingSignal::absent || result.signal == MeetingSignal::unavailable) {
            scan.nextKnown[key] = result;
            if (identity) {
                scan.nextIdentities[key] = *identity;
            } else {
                scan.nextIdentities.erase(key);
            }
        }
        callbacks_.evidence(std::move(result));
    }
}

} // namespace mirvak
