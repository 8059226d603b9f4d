/*
 * Carries meeting evidence from the observers into the detector, machine_, and the detector's
 * actions out to the recorder. Observer callbacks and timers post their work through relay_; the
 * methods they reach feed machine_ and then call synchronize(), which publishes its state,
 * journals its events and queues its actions in pending_. runLoop() carries out that queue one
 * action at a time, and the recorder's completion sets it going again. Observers are created once
 * start() has run and are taken down by stop().
 */
#include "Mirvak/detection/DetectionCoordinator.h"

#include "Mirvak/catalog/ContinueOnGuiThread.h"
#include "Mirvak/detection/AccessibilityMeetingObserver.h"
#include "Mirvak/detection/DetectionTargetChanged.h"
#include "Mirvak/detection/DetectionWindowUnavailable.h"
#include "Mirvak/detection/NativeHostSetup.h"
#include "MirvakCore/detection/BrowserIdentity.h"
#include "MirvakCore/detection/PossibleCallExplanation.h"
#include "MirvakCore/detection/NativeHostInstaller.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/UptimeClock.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "MirvakCore/platform/Uuid.h"
#include "MirvakCore/platform/XdgPaths.h"

#include <QDesktopServices>
#include <QMetaObject>
#include <QTimer>
#include <QUrl>

#include <sys/utsname.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <stdexcept>
#include <utility>

#include <fmt/format.h>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

constexpr const char* browserConnectedStatus = "Connected · recent meeting evidence";
constexpr const char* browserDisabledStatus = "Browser detection disabled";
constexpr const char* nativeDisabledStatus = "Native detection disabled";
// refreshHealth() recognises a failure by this prefix and leaves it in place, so the text built in
// the failure callback of configureBrowserObserver() must begin with it.
constexpr const char* bridgeErrorPrefix = "Bridge error:";
constexpr const char* browserNoEvidenceStatus =
    "Extension optional · no extension evidence received; Google Meet is recognized through Accessibility";
constexpr const char* browserStaleStatus =
    "No recent extension evidence · Google Meet is still recognized through Accessibility";
// The browsers the setup offers a bridge for (Chromium too: on a desktop
// that has no other, it is the browser the user meets in).
const std::set<std::string, std::less<>> setupBrowserKeys{"brave", "chrome", "chromium", "edge"};

// Detection without one of its observers would watch less than the
// preferences say while the statuses read as if it watched: a coordinator
// is never built so.
void requireMaker(bool given, const char* name) {
    if (!given) {
        throw std::invalid_argument(fmt::format("DetectionCoordinator needs Services::{}", name));
    }
}

// A maker that returns nothing breaks the same promise, late.
template <class Observer>
std::shared_ptr<Observer> made(std::shared_ptr<Observer> observer, const char* name) {
    if (!observer) {
        throw std::logic_error(fmt::format("Services::{} returned no observer", name));
    }
    return observer;
}

// The shortest decimal text that reads back exactly, with at least one
// digit after the point ("90.0", "70.5").
std::string decimal(double value) {
    std::string text = fmt::format("{}", value);
    // Text without a point or an exponent gets ".0", so "90" becomes "90.0"; "70.5" and "1e+20"
    // stay as they are, and so do infinity and NaN.
    if (std::isfinite(value) && text.find_first_of(".e") == std::string::npos) {
        text += ".0";
    }
    return text;
}

std::string flag(bool value) { return value ? "true" : "false"; }

// The system's name as os-release gives it, else the kernel's.
std::string operatingSystem() {
    std::ifstream release("/etc/os-release");
    std::string line;
    while (std::getline(release, line)) {
        if (!line.starts_with("PRETTY_NAME=")) {
            continue;
        }
        // 12 is the length of "PRETTY_NAME=". The line PRETTY_NAME="Some Linux" leaves the quoted
        // name, and the pair of equal quotes is then cut off at both ends.
        std::string value = line.substr(12);
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
            value = value.substr(1, value.size() - 2);
        }
        // An empty name counts as none: the search goes on and in the end falls back to uname().
        if (!value.empty()) {
            return value;
        }
    }
    struct utsname name {};
    if (::uname(&name) == 0) {
        return std::string(name.sysname) + " " + name.release;
    }
    return "unknown";
}

// Rethrows the error so that the catch clauses match its type, derived classes included. The
// pointer must not be null, since std::rethrow_exception has no defined result then; failed() gets
// here only after completion() has tested it.
template <class E>
bool isA(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const E&) {
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

// machine_ is built from preferences_, as the parameter has been moved from by then, and it needs
// services.identifiers before services_ takes the struct over. Members are initialised in the
// order of their declaration, so the class must declare preferences_ before machine_ and machine_
// before services_.
DetectionCoordinator::DetectionCoordinator(DetectionPreferences preferences, std::shared_ptr<DetectionJournal> journal,
                                           std::weak_ptr<DetectionRecording> recorder, Services services)
    : preferences_(std::move(preferences)), machine_(preferences_, {}, services.identifiers),
      recorder_(std::move(recorder)), services_(std::move(services)), journal_(std::move(journal)),
      relay_(detail::guiThreadRelay()) {
    requireMaker(static_cast<bool>(services_.makeBrowserObserver), "makeBrowserObserver");
    requireMaker(static_cast<bool>(services_.makeNativeObserver), "makeNativeObserver");
    requireMaker(static_cast<bool>(services_.makePossibleCallObserver), "makePossibleCallObserver");
    // From here on an empty service gets a default, so the other methods use these without a test.
    // savePreferences and screenCaptureAvailable get none and are tested where they are used.
    if (!services_.clock) {
        services_.clock = [] { return hostUptime(); };
    }
    if (!services_.wallClock) {
        services_.wallClock = [] { return Date::now(); };
    }
    if (services_.inboxRoot.empty()) {
        services_.inboxRoot = DetectionInbox::defaultRoot();
    }
    if (services_.configHome.empty()) {
        services_.configHome = xdg::configHome();
    }
    if (services_.dataHome.empty()) {
        services_.dataHome = xdg::dataHome();
    }
    if (!services_.bundle) {
        services_.bundle = ApplicationBundle::running();
    }
    if (!services_.extensionOrigins) {
        // Evaluated at each call and not once here: installBridge() asks for the origins at the
        // moment it installs, with a fresh UserDefaults.
        services_.extensionOrigins = [] { return BrowserIdentity::allowedOrigins(UserDefaults()); };
    }
    if (!services_.openFolder) {
        services_.openFolder = [](const fs::path& folder) {
            QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(folder.string())));
        };
    }
}

DetectionCoordinator::~DetectionCoordinator() = default;

DetectionPreferences DetectionCoordinator::loadPreferences(const UserDefaults& defaults) {
    return DetectionPreferences::load(defaults);
}

void DetectionCoordinator::writePreferences(const DetectionPreferences& preferences, UserDefaults& defaults) {
    try {
        preferences.save(defaults);
    } catch (const std::exception&) {
        // Not stored: the preferences still apply for this run.
    }
}

void DetectionCoordinator::setSetupMessage(std::optional<std::string> message) {
    write(setupMessage_, std::move(message));
}

void DetectionCoordinator::setJournalProblem(std::optional<std::string> problem) {
    write(journalProblem_, std::move(problem));
}

std::optional<std::string> DetectionCoordinator::activeID() const {
    // Asks the detector itself and not the published active_, which lags behind until the next
    // synchronize().
    if (const auto& occurrence = machine_.active()) {
        return occurrence->id;
    }
    return std::nullopt;
}

void DetectionCoordinator::post(std::function<void(DetectionCoordinator&)> work) {
    // weak_from_this() is empty unless a shared_ptr owns the coordinator; posted work would then
    // be dropped without a sign.
    postTo(relay_, weak_from_this(), std::move(work));
}

void DetectionCoordinator::postTo(QObject* relay, std::weak_ptr<DetectionCoordinator> weak,
                                  std::function<void(DetectionCoordinator&)> work) {
    // Queued even when the caller is already on the relay's thread, so the work runs from the
    // event loop and not inside the caller. Nothing here touches the coordinator before lock()
    // succeeds: work for one that is gone is dropped, and otherwise the locked pointer holds it
    // until the work is done.
    QMetaObject::invokeMethod(
        relay,
        [weak, work = std::move(work)] {
            if (auto self = weak.lock()) {
                work(*self);
            }
        },
        Qt::QueuedConnection);
}

// --- Preferences -------------------------------------------------------------------------

void DetectionCoordinator::updatePreferences(DetectionPreferences preferences) {
    // Normalised before anything else, so that storage, detector and observers all get the same
    // values.
    preferences.normalize();
    write(preferences_, preferences);
    if (services_.savePreferences) {
        services_.savePreferences(preferences_);
    }
    machine_.configure(preferences_, now());
    logConfiguration();
    // Old receipts must not outlive the switch. They would make refreshHealth() count evidence
    // from before it, and receive() compares new evidence on the same channel with them.
    if (preferences_.mode == DetectionMode::off || !preferences_.browserDetection) {
        browserReceipts_.clear();
        write(lastBrowserEvidence_, std::nullopt);
    }
    if (preferences_.mode == DetectionMode::off) {
        // A new detector drops whatever the old one gathered from earlier scans and dismissals.
        possibleCallDetector_ = PossibleCallDetector();
        write(possibleCalls_, {});
    } else {
        // Pruned at once. The next audio scan filters by the same rule, but until it comes a
        // suggestion from a source just switched off would stay listed.
        std::vector<PossibleCall> kept = possibleCalls_;
        std::erase_if(kept, [this](const PossibleCall& call) { return !allowsPossibleCall(call); });
        write(possibleCalls_, std::move(kept));
    }
    refreshHealth();
    // Before start() new preferences reach the detector and the statuses, but must not set any
    // observer going.
    if (activated_) {
        configureObservers();
    }
    synchronize();
}

bool DetectionCoordinator::allowsPossibleCall(const PossibleCall& call) const {
    // A call that names no provider is judged by the browser switch and needs at least one enabled
    // provider. One that names its provider needs the native switch and that very provider: with
    // native detection off it is refused, even if browser detection is on.
    if (!call.provider) {
        return preferences_.browserDetection && !preferences_.enabledProviders.empty();
    }
    return preferences_.nativeDetection && preferences_.enabledProviders.contains(*call.provider);
}

void DetectionCoordinator::logConfiguration() {
    std::vector<std::string> names;
    for (MeetingProvider provider : preferences_.enabledProviders) {
        names.emplace_back(toString(provider));
    }
    // Sorted by name, so that the same set of providers gives the same text and record() can
    // recognise a repetition.
    std::sort(names.begin(), names.end());
    std::string providers;
    for (const std::string& name : names) {
        providers += (providers.empty() ? "" : ",") + name;
    }
    record("configuration", "mode=" + std::string(toString(preferences_.mode))
                                + "; native=" + flag(preferences_.nativeDetection)
                                + "; browser=" + flag(preferences_.browserDetection) + "; providers=" + providers
                                + "; graceSeconds=" + decimal(preferences_.graceSeconds)
                                + "; freshnessSeconds=" + decimal(MeetingDetector::freshness));
}

void DetectionCoordinator::setRecordingReadiness(bool allowed, std::string reason) {
    // The reason is dropped when recording is allowed. While it is set and no meeting is active,
    // it outranks every other text in statusText() and decisionText().
    write(readinessReason_, allowed ? std::nullopt : std::optional<std::string>(std::move(reason)));
    machine_.setRecordingAllowed(allowed, now());
    synchronize();
}

// --- Start and stop ----------------------------------------------------------------------

std::string DetectionCoordinator::startupDetail() const {
    return "Mirvak detection started; version=" MIRVAK_VERSION "; os=" + operatingSystem()
           + "; mode=" + std::string(toString(preferences_.mode));
}

void DetectionCoordinator::start() {
    if (activated_) {
        return;
    }
    // Set before synchronize(), because updateTickTimer() creates the tick timer only while this
    // is true.
    write(activated_, true);
    record("startup", startupDetail());
    logConfiguration();
    configureObservers();
    refreshHealth();
    synchronize();
    healthTimer_ = new QTimer(this);
    healthTimer_->setInterval(healthIntervalMilliseconds);
    // The timeout only posts the refresh, so it runs from the queue like the observers' reports,
    // with the coordinator held by postTo().
    connect(healthTimer_, &QTimer::timeout, this,
            [this] { post([](DetectionCoordinator& self) { self.refreshHealth(); }); });
    healthTimer_->start();
    emit changed();
}

void DetectionCoordinator::stop() {
    // Asked before the detector is switched off below, as that may drop the active meeting. The
    // recorder loses its tie to the meeting only if it still works on this one; it is not asked to
    // stop recording here.
    if (const auto id = activeID()) {
        if (auto recorder = recorder_.lock(); recorder && recorder->currentDetectionID() == *id) {
            recorder->clearCurrentDetectionID();
        }
    }
    // Only the detector is given the off mode; preferences_ and the stored settings stay as the
    // user left them.
    DetectionPreferences off = preferences_;
    off.mode = DetectionMode::off;
    machine_.configure(off, now());
    // Actions that switching off brought about are taken and thrown away, and the queue is emptied
    // too, so a loop still running finds no work left over from before the stop.
    machine_.takeActions();
    write(pending_, {});
    record("shutdown", "Detection stopped");
    delete healthTimer_;
    healthTimer_ = nullptr;
    write(activated_, false);
    // The pointer has to be null afterwards: updateTickTimer() creates a timer only when it finds
    // none.
    delete timer_;
    timer_ = nullptr;
    if (nativeObserver_) {
        nativeObserver_->stop();
        nativeObserver_.reset();
    }
    if (browserObserver_) {
        browserObserver_->stop();
        browserObserver_.reset();
    }
    if (possibleCallObserver_) {
        possibleCallObserver_->stop();
        possibleCallObserver_.reset();
    }
    write(possibleCalls_, {});
    if (hotkeyChanged) {
        hotkeyChanged(false);
    }
    emit changed();
}

void DetectionCoordinator::configureObservers() {
    // Runs at start() and after each change of preferences while active. It creates the observers
    // that are now wanted and missing, and stops those no longer wanted, so repeated calls do not
    // create a second one of a kind.
    configurePossibleCallObserver();
    if (hotkeyChanged) {
        hotkeyChanged(preferences_.globalHotkey);
    }
    configureBrowserObserver();
    configureNativeObserver();
}

void DetectionCoordinator::configurePossibleCallObserver() {
    const bool wanted = preferences_.mode != DetectionMode::off
                        && (preferences_.nativeDetection || preferences_.browserDetection);
    if (!wanted) {
        if (possibleCallObserver_) {
            possibleCallObserver_->stop();
            possibleCallObserver_.reset();
        }
        // Suggestions come from this observer's scans; without it none would be renewed or
        // withdrawn.
        write(possibleCalls_, {});
        return;
    }
    if (possibleCallObserver_) {
        return;
    }
    // The coordinator owns the observer, so the callback holds a weak pointer: a strong one would
    // close a cycle and keep both alive. postTo() brings the scan over to the relay's thread,
    // whichever thread the observer reports on.
    PossibleCallObserver::SampleCallback receive = [relay = relay_, weak = weak_from_this()](
                                                       std::vector<AudioProcessSample> samples, double time,
                                                       std::string detail) {
        postTo(relay, weak, [samples = std::move(samples), time, detail = std::move(detail)](DetectionCoordinator& self) {
            self.receiveAudioScan(samples, time, detail);
        });
    };
    possibleCallObserver_ = made(services_.makePossibleCallObserver(std::move(receive)), "makePossibleCallObserver");
    possibleCallObserver_->start();
}

void DetectionCoordinator::configureBrowserObserver() {
    const bool wanted = preferences_.mode != DetectionMode::off && preferences_.browserDetection;
    if (!wanted) {
        if (browserObserver_) {
            browserObserver_->stop();
            browserObserver_.reset();
        }
        // Written even if no observer was running, so that a start with browser detection off
        // shows the right status too.
        write(browserStatus_, browserDisabledStatus);
        record("browser_status", browserDisabledStatus);
        return;
    }
    if (browserObserver_) {
        return;
    }
    BrowserEvidenceObserver::Callbacks callbacks;
    callbacks.record = [relay = relay_, weak = weak_from_this()](StoredDetection record) {
        postTo(relay, weak,
               [record = std::move(record)](DetectionCoordinator& self) { self.receiveBrowserRecord(record); });
    };
    callbacks.failure = [relay = relay_, weak = weak_from_this()](std::string message) {
        postTo(relay, weak, [message = std::move(message)](DetectionCoordinator& self) {
            const std::string status = "Bridge error: " + message;
            // refreshHealth() does not replace an error status. It stays until extension evidence
            // arrives, browser detection is switched off or another failure is reported.
            self.write(self.browserStatus_, status);
            self.record("browser_status", status);
        });
    };
    browserObserver_ = made(services_.makeBrowserObserver(DetectionInbox(services_.inboxRoot), std::move(callbacks)),
                            "makeBrowserObserver");
    browserObserver_->start();
}

void DetectionCoordinator::configureNativeObserver() {
    // Browser detection alone is reason enough for this observer, because Google Meet is also
    // recognised through Accessibility, without the extension.
    const bool wanted = preferences_.mode != DetectionMode::off
                        && (preferences_.nativeDetection || preferences_.browserDetection);
    if (!wanted) {
        if (nativeObserver_) {
            nativeObserver_->stop();
            nativeObserver_.reset();
        }
        setNativeStatus(nativeDisabledStatus);
        return;
    }
    bool created = false;
    if (!nativeObserver_) {
        NativeMeetingObserver::Callbacks callbacks;
        const std::weak_ptr<DetectionCoordinator> weak = weak_from_this();
        callbacks.evidence = [relay = relay_, weak](MeetingEvidence evidence) {
            // Age 0: what this observer reports counts as seen at the moment it is handled.
            // Browser records get their age from receiveBrowserRecord() instead.
            postTo(relay, weak,
                   [evidence = std::move(evidence)](DetectionCoordinator& self) { self.receive(evidence, 0); });
        };
        callbacks.status = [relay = relay_, weak](std::string status) {
            postTo(relay, weak, [status = std::move(status)](DetectionCoordinator& self) {
                self.setNativeStatus(std::move(status));
            });
        };
        callbacks.diagnostic = [relay = relay_, weak](std::string detail) {
            postTo(relay, weak,
                   [detail = std::move(detail)](DetectionCoordinator& self) { self.record("native_scan", detail); });
        };
        nativeObserver_ = made(services_.makeNativeObserver(std::move(callbacks)), "makeNativeObserver");
        created = true;
    }
    // Comes before start(), so that a new observer begins with the right switches. One that is
    // already running gets refresh() instead, to look again under the changed ones.
    nativeObserver_->configure(preferences_.nativeDetection, preferences_.browserDetection);
    if (created) {
        nativeObserver_->start();
    } else {
        nativeObserver_->refresh();
    }
}

// --- Synchronisation and the clock ------------------------------------------------------

void DetectionCoordinator::synchronize() {
    // Decided from machine_ directly, because active_ and candidates_ still hold the previous
    // state at this point.
    updateRecordingDecision();

    std::vector<MeetingEvidence> seen = machine_.candidates();
    const auto recorder = recorder_.lock();
    if (recorder && recorder->isRecording()) {
        // A suggestion asks the user to look after a call; beside a running recording none is
        // shown. receiveAudioScan() keeps to the same rule.
        write(possibleCalls_, {});
    } else if (!possibleCalls_.empty()) {
        std::vector<PossibleCall> kept = possibleCalls_;
        // An app with a confirmed meeting needs no suggestion: the call for a bundle goes as soon
        // as a candidate of the same bundle carries the joined signal. A candidate with another
        // signal leaves it standing.
        std::erase_if(kept, [&seen](const PossibleCall& call) {
            return std::any_of(seen.begin(), seen.end(), [&call](const MeetingEvidence& evidence) {
                return evidence.signal == MeetingSignal::joined && evidence.target.bundleID == call.bundleID;
            });
        });
        write(possibleCalls_, std::move(kept));
    }

    write(active_, machine_.active());
    write(candidates_, std::move(seen));
    write(suppressedKeys_, machine_.suppressedKeys());

    for (DetectionEvent& event : machine_.takeEvents()) {
        // The folder is looked up by the event's own occurrence, not the active one: an event can
        // concern a meeting that has just ended, whose folder is still found in
        // sessionDirectories_.
        const std::optional<fs::path> folder =
            event.occurrenceID ? meetingFolder(*event.occurrenceID) : std::optional<fs::path>();
        journal_->append(event, folder);
        pushRecentEvent(std::move(event));
    }

    std::vector<DetectionAction> actions = machine_.takeActions();
    if (!actions.empty()) {
        // Appended behind what already waits, so actions are carried out in the order the detector
        // gave them.
        pending_.insert(pending_.end(), std::make_move_iterator(actions.begin()),
                        std::make_move_iterator(actions.end()));
        emit changed();
    }
    updateTickTimer();
    // isExecuting_ stays true until runLoop() finds the queue empty or the recorder gone. A
    // synchronize() in between, such as the one in handled(), therefore only adds to the queue and
    // does not start a second loop.
    if (!pending_.empty() && !isExecuting_) {
        write(isExecuting_, true);
        startActionLoop();
    }
}

void DetectionCoordinator::pushRecentEvent(DetectionEvent event) {
    // Newest first, so that the resize below drops the oldest events from the end.
    recentEvents_.insert(recentEvents_.begin(), std::move(event));
    if (recentEvents_.size() > recentEventLimit) {
        recentEvents_.resize(recentEventLimit);
    }
    emit changed();
}

void DetectionCoordinator::updateTickTimer() {
    // The timer exists only while the detector has something to wait for. Creating it needs
    // activated_ as well; removing it does not.
    if (activated_ && machine_.needsClock() && !timer_) {
        timer_ = new QTimer(this);
        timer_->setInterval(tickIntervalMilliseconds);
        connect(timer_, &QTimer::timeout, this, [this] { post([](DetectionCoordinator& self) { self.tick(); }); });
        timer_->start();
        emit changed();
    } else if (!machine_.needsClock() && timer_) {
        // Can be deleted directly although tick() leads here: the timeout only posts tick(), so
        // the timer is not inside its own signal at this moment.
        delete timer_;
        timer_ = nullptr;
        emit changed();
    }
}

void DetectionCoordinator::tick() {
    machine_.tick(now());
    // failed() sets this deadline after a window error. It is cleared before the retry, so one
    // deadline gives one retry, and a failure of that attempt can set the next.
    if (retryDeadline_ && *retryDeadline_ <= now()) {
        write(retryDeadline_, std::nullopt);
        machine_.retry(now());
    }
    synchronize();
}

// --- Health and status -------------------------------------------------------------------

std::vector<std::string> DetectionCoordinator::installedBridges() const {
    std::vector<std::string> keys;
    for (const auto& [browser, folder] : NativeHostInstaller::locations()) {
        if (setupBrowserKeys.contains(browser) && NativeHostInstaller::isInstalled(browser, services_.configHome)) {
            keys.push_back(browser);
        }
    }
    // Sorted, because refreshHealth() joins the keys into a text that record() compares with the
    // previous one.
    std::sort(keys.begin(), keys.end());
    return keys;
}

std::optional<double> DetectionCoordinator::newestBrowserReceipt() const {
    // Receipts are uptime values, so the largest is the latest. The result stays empty if no
    // channel has a receipt.
    std::optional<double> newest;
    for (const auto& [channel, time] : browserReceipts_) {
        newest = newest ? std::max(*newest, time) : time;
    }
    return newest;
}

bool DetectionCoordinator::accessibilityBusSilent() const {
    return nativeStatus_ == AccessibilityMeetingObserver::silentBusStatus;
}

void DetectionCoordinator::setNativeStatus(std::string status) {
    // Taken before the write, so that the health and the callback follow a change between silent
    // and answering bus, and not each status that repeats the same state.
    const bool wasSilent = accessibilityBusSilent();
    write(nativeStatus_, status);
    record("native_status", status);
    if (accessibilityBusSilent() != wasSilent) {
        refreshHealth();
        if (accessibilityBusChanged) {
            accessibilityBusChanged();
        }
    }
}

void DetectionCoordinator::refreshHealth() {
    std::vector<std::string> issues;
    const bool detecting = preferences_.mode != DetectionMode::off;
    if (preferences_.mode == DetectionMode::off) {
        issues.emplace_back("Meeting detection is off. Enable monitoring or automatic recording.");
    } else if (preferences_.mode == DetectionMode::monitor) {
        issues.emplace_back("Monitor only is enabled. Meetings will be shown but will not record automatically.");
    }
    if (preferences_.enabledProviders.empty()) {
        issues.emplace_back("All meeting providers are disabled.");
    }
    // A callback that was not set counts as missing access, for this and for the screen capture
    // below.
    const bool trusted = accessibilityTrusted && accessibilityTrusted();
    const bool screenCapture = services_.screenCaptureAvailable && services_.screenCaptureAvailable();
    const bool watching = preferences_.nativeDetection || preferences_.browserDetection;
    if (watching && accessibilityBusSilent()) {
        // Before everything else: nothing of the other issues helps
        // detection while the bus does not answer, and no access can be
        // granted on it.
        issues.insert(issues.begin(), silentBusIssue);
    } else if (watching && !trusted) {
        issues.emplace_back("Grant Accessibility access for confirmed Zoom, Teams and Google Meet detection.");
    }
    if (!screenCapture) {
        issues.emplace_back("Prepare Screen & System Audio Recording access before recording.");
    }
    const std::vector<std::string> bridges = installedBridges();
    if (preferences_.browserDetection && bridges.empty()) {
        issues.emplace_back("Optional: install the browser bridge and load the extension for Meet speaker tags and "
                            "background-tab signals.");
    }
    const std::optional<double> newest = newestBrowserReceipt();
    // Strict, like the age limit in receive(): evidence exactly freshness seconds old is stale in
    // both places.
    const bool fresh = newest && now() - *newest < MeetingDetector::freshness;
    // This block only lowers the status. The connected text is written by receive(), so fresh
    // evidence needs nothing here, and a bridge error is kept because it says more than the
    // absence of evidence.
    if (detecting && preferences_.browserDetection && !browserStatus_.starts_with(bridgeErrorPrefix)) {
        if (!newest) {
            write(browserStatus_, browserNoEvidenceStatus);
            record("browser_status", browserNoEvidenceStatus);
        } else if (!fresh) {
            write(browserStatus_, browserStaleStatus);
            record("browser_status", browserStaleStatus);
        }
    }
    write(setupIssues_, std::move(issues));
    std::string joined;
    for (const std::string& key : bridges) {
        joined += (joined.empty() ? "" : ",") + key;
    }
    // The health timer brings this line up again and again; record() drops it while it is
    // unchanged and the last one is recent.
    record("health", "mode=" + std::string(toString(preferences_.mode)) + "; accessibility=" + flag(trusted)
                         + "; screenCapture=" + flag(screenCapture) + "; bridges=" + joined
                         + "; browserEvidenceFresh=" + flag(fresh));
}

std::string DetectionCoordinator::statusText() const {
    const std::optional<DetectionOccurrence>& current = active();
    // Missing readiness outranks the mode and the candidates, but not an active meeting, whose
    // phase is shown instead.
    if (readinessReason_ && !current) {
        return *readinessReason_;
    }
    if (preferences_.mode == DetectionMode::off) {
        return "Detection off";
    }
    if (!current) {
        const bool monitor = preferences_.mode == DetectionMode::monitor;
        if (candidates().empty()) {
            return monitor ? "Monitoring meetings" : "Waiting for a joined meeting";
        }
        return monitor ? "Meeting detected · monitor only" : "Meeting candidates";
    }
    std::string phase(toString(current->phase));
    if (!phase.empty()) {
        // The cast to unsigned char is needed because toupper() is undefined for negative values,
        // which a plain char can hold.
        phase[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(phase[0])));
    }
    return std::string(name(current->evidence.provider)) + " · " + phase;
}

void DetectionCoordinator::updateRecordingDecision() {
    write(recordingBlockReason_, decisionText());
    record("recording_decision", recordingBlockReason_);
}

std::string DetectionCoordinator::decisionText() const {
    // The order of the tests is a ranking, and the first that applies gives the text: missing
    // readiness, then the mode, then the reason why no meeting is active. Only with an active
    // meeting in automatic mode does its own pause, tab and phase count.
    const std::optional<DetectionOccurrence>& current = machine_.active();
    if (readinessReason_ && !current) {
        return *readinessReason_;
    }
    if (preferences_.mode == DetectionMode::off) {
        return "Detection is off";
    }
    if (preferences_.mode == DetectionMode::monitor) {
        return "Monitor only; automatic recording is disabled";
    }
    if (!current) {
        const std::shared_ptr<DetectionRecording> recorder = recorder_.lock();
        // No meeting is active in the detector at this point, so a recorder at work must be busy
        // with something else.
        if (recorder && recorder->isRecording()) {
            return "Another recording is active";
        }
        const std::vector<MeetingEvidence> seen = machine_.candidates();
        const std::set<std::string> suppressed = machine_.suppressedKeys();
        // Comes before the test for an inactive tab, as both can hold for the same meeting; the
        // user's own stop is then the reason given.
        if (std::any_of(seen.begin(), seen.end(),
                        [&](const MeetingEvidence& evidence) { return suppressed.contains(evidence.meetingKey()); })) {
            return "Recording was stopped by you; automatic restart is suppressed";
        }
        if (std::any_of(seen.begin(), seen.end(), [](const MeetingEvidence& evidence) {
                return evidence.signal == MeetingSignal::joined && evidence.target.tabActive == false;
            })) {
            return "Joined meeting tab is inactive";
        }
        if (possibleCalls_.empty()) {
            return "Waiting for confirmed joined meeting evidence";
        }
        // With several suggestions the first one is explained.
        return waitingText(possibleCalls_.front());
    }
    if (current->pause == DetectionPause::manual) {
        return "Paused by you";
    }
    // An inactive tab explains a capture that is not running. One that still runs is described by
    // its phase below.
    if (!current->captureRunning && current->evidence.target.tabActive == false) {
        return "Meeting tab is inactive";
    }
    if (current->phase == DetectionPhase::degraded) {
        return current->captureRunning ? "Recording with track warnings; check recording health"
                                       : "Capture failed; check the recording error and retry";
    }
    return "Meeting capture: " + std::string(toString(current->phase));
}

std::string DetectionCoordinator::waitingText(const PossibleCall& call) const {
    std::optional<std::string> observed;
    // The first candidate of the same app supplies what was observed; without one the explanation
    // is asked for with no observation.
    for (const MeetingEvidence& evidence : machine_.candidates()) {
        if (evidence.target.bundleID == call.bundleID) {
            observed = evidence.reason;
            break;
        }
    }
    return possibleCallExplanation(readinessReason_, preferences_.mode, observed, call.provider);
}

void DetectionCoordinator::dismissPossibleCall(const std::string& bundleID) {
    // The detector is told as well as the list, since the next audio scan replaces the list with
    // what the detector suggests.
    possibleCallDetector_.dismiss(bundleID);
    std::vector<PossibleCall> kept = possibleCalls_;
    std::erase_if(kept, [&](const PossibleCall& call) { return call.bundleID == bundleID; });
    write(possibleCalls_, std::move(kept));
    // The decision may have been explained by the suggestion that has just gone.
    updateRecordingDecision();
}

// --- Setup actions ----------------------------------------------------------------------

void DetectionCoordinator::installBridge(const std::string& browser) {
    try {
        const NativeHostSetup setup{*services_.bundle, services_.configHome, services_.dataHome,
                                    services_.extensionOrigins()};
        setup.install(browser, "App executable is unavailable");
        std::string shown = browser;
        if (!shown.empty()) {
            shown[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(shown[0])));
        }
        setSetupMessage("Native bridge installed for " + shown
                        + ". Load the bundled extension in that browser, then check its popup for connection status.");
    } catch (const std::exception& error) {
        // A failed installation ends as the setup message and is not thrown on to the caller.
        setSetupMessage(describe(error));
    }
}

std::optional<std::filesystem::path> DetectionCoordinator::extensionResourceFolder() const {
    if (!services_.bundle->resourcesFolder) {
        return std::nullopt;
    }
    const fs::path folder = *services_.bundle->resourcesFolder / "BrowserExtension";
    std::error_code error;
    // The error_code overload returns false and does not throw when the path cannot be examined,
    // so such a folder counts as absent.
    if (!fs::exists(folder / "manifest.json", error)) {
        return std::nullopt;
    }
    return folder;
}

void DetectionCoordinator::showBrowserExtensionFolder() {
    const std::optional<fs::path> folder = extensionResourceFolder();
    if (!folder) {
        setSetupMessage("This copy of Mirvak does not include the browser extension.");
        return;
    }
    services_.openFolder(*folder);
}

void DetectionCoordinator::exportDiagnostics() {
    // Comes first, so that a change in health is journalled before the journal is exported.
    refreshHealth();
    if (!chooseDiagnosticsLocation) {
        return;
    }
    const std::optional<fs::path> location = chooseDiagnosticsLocation();
    if (!location || location->empty()) {
        return;
    }
    // The export can outlast the coordinator. The continuation therefore hangs on relay_, holds a
    // weak pointer and carries its own copy of the file name; if the coordinator is gone, the
    // result is dropped.
    continueOnGuiThread(relay_, journal_->exportDiagnostics(*location),
                        [weak = weak_from_this(), name = location->filename().string()](std::future<void> done) {
                            auto self = weak.lock();
                            if (!self) {
                                return;
                            }
                            try {
                                // Rethrows a failure of the export, which then becomes the setup
                                // message.
                                done.get();
                                self->setSetupMessage("Diagnostics exported to " + name + ".");
                            } catch (const std::exception& error) {
                                self->setSetupMessage("Diagnostic export failed: " + describe(error));
                            }
                        });
}

// --- Reports and commands ---------------------------------------------------------------

void DetectionCoordinator::captureStarted(const std::string& occurrenceID) {
    // The reports and commands from here on share one pattern: tell the detector, with the current
    // uptime, then call synchronize(). Without the second step the events and actions that follow
    // from the report would lie in the detector until something else synchronises.
    machine_.captureStarted(occurrenceID, now());
    synchronize();
}

void DetectionCoordinator::captureHealth(const std::string& occurrenceID, const std::optional<std::string>& problem) {
    machine_.captureHealth(occurrenceID, problem, now());
    synchronize();
}

void DetectionCoordinator::capturePaused(const std::string& occurrenceID) {
    machine_.capturePaused(occurrenceID, now());
    synchronize();
}

void DetectionCoordinator::captureStopped(const std::string& occurrenceID) {
    machine_.captureStopped(occurrenceID, now());
    // A capture that has ended closes its round of window retries: no deadline may fire
    // afterwards, and the count begins at zero again.
    write(retryDeadline_, std::nullopt);
    write(windowRetries_, 0);
    synchronize();
}

void DetectionCoordinator::captureFailed(const std::string& occurrenceID, const std::string& detail) {
    machine_.captureFailed(occurrenceID, detail, now());
    synchronize();
}

void DetectionCoordinator::setManualCaptureBusy(bool busy) {
    machine_.setManualCaptureBusy(busy, now());
    synchronize();
}

void DetectionCoordinator::userPaused() {
    machine_.userPaused(now());
    synchronize();
}

void DetectionCoordinator::userStopped() {
    machine_.userStopped(now());
    synchronize();
}

void DetectionCoordinator::userResumed() {
    machine_.userResumed(now());
    synchronize();
}

void DetectionCoordinator::allowRecording(const std::string& key) {
    machine_.allowMeeting(key, now());
    synchronize();
}

void DetectionCoordinator::retryCapture() {
    // A retry by hand gives the full number of window retries back. It also takes the place of a
    // scheduled one, whose deadline would otherwise bring a second retry soon after.
    write(windowRetries_, 0);
    write(retryDeadline_, std::nullopt);
    machine_.retry(now());
    synchronize();
}

bool DetectionCoordinator::canCaptureAutomatically(const std::string& occurrenceID) const {
    // Asks the detector's present state, because an action may have waited in the queue while the
    // meeting ended, the mode changed or readiness was lost. The phase must be starting or
    // recovering, so an occurrence in another phase is refused as well.
    const auto& occurrence = machine_.active();
    return occurrence && occurrence->id == occurrenceID && machine_.recordingAllowed()
           && machine_.preferences().mode == DetectionMode::automatic
           && (occurrence->phase == DetectionPhase::starting || occurrence->phase == DetectionPhase::recovering)
           && occurrence->evidence.target.tabActive;
}

bool DetectionCoordinator::automaticTargetIsCurrent(const DetectionOccurrence& occurrence) const {
    // The first call is true only if an occurrence is active, so active() may be dereferenced
    // after the &&.
    return canCaptureAutomatically(occurrence.id) && machine_.active()->evidence.target == occurrence.evidence.target;
}

std::optional<fs::path> DetectionCoordinator::meetingFolder(const std::string& occurrenceID) const {
    // The recorder is asked first: sessionDirectories_ gets its entry only when the start has
    // completed, and until then the recorder alone can name the folder.
    if (const auto recorder = recorder_.lock(); recorder && recorder->currentDetectionID() == occurrenceID) {
        return recorder->activeDirectory();
    }
    const auto found = sessionDirectories_.find(occurrenceID);
    if (found == sessionDirectories_.end()) {
        return std::nullopt;
    }
    // A folder removed since takes no more lines: the journal would report
    // it missing, and the daily file has them anyway.
    std::error_code error;
    // If the check itself fails, error is set and the folder is kept; only one that is known to be
    // missing is given up.
    if (!fs::exists(found->second, error) && !error) {
        return std::nullopt;
    }
    return found->second;
}

// --- Diagnostics --------------------------------------------------------------------------

void DetectionCoordinator::record(const std::string& kind, const std::string& detail) {
    const double time = now();
    const std::optional<std::string> occurrenceID = activeID();
    // Repetition is judged per kind and per meeting. The same health text is written again once a
    // meeting becomes active, because "health:idle" and "health:" with the meeting's id are
    // different keys.
    const std::string key = kind + ":" + occurrenceID.value_or("idle");
    // An equal detail is dropped until repetitionSeconds have passed since it was last written; a
    // different one passes at once. A dropped detail does not renew the time, so a steady state
    // still appears once per period.
    if (const auto found = diagnosticValues_.find(key);
        found != diagnosticValues_.end() && found->second.detail == detail
        && time - found->second.time < repetitionSeconds) {
        return;
    }
    // Keys contain occurrence ids and so pile up with the meetings. Clearing the map costs no more
    // than an entry repeated early, and it never holds more than diagnosticValueLimit + 1 keys.
    if (diagnosticValues_.size() > diagnosticValueLimit) {
        diagnosticValues_.clear();
    }
    diagnosticValues_[key] = Diagnostic{detail, time};
    DetectionEvent event{Uuid::random().text(), services_.wallClock(), time, kind, detail, occurrenceID, {}, {}};
    // The journal gets the event first, as the next call moves it away.
    journal_->append(event, occurrenceID ? meetingFolder(*occurrenceID) : std::nullopt);
    pushRecentEvent(std::move(event));
    // The detail may name a meeting: it stays out of the system log.
    log_.info(kind);
}

// --- Evidence -----------------------------------------------------------------------------

void DetectionCoordinator::receive(const MeetingEvidence& evidence, double age) {
    // Read once, so that the order check, the receipt and the observation below all rest on the
    // same moment.
    const double time = now();
    const auto reject = [this](const char* reason) { record("evidence_rejected", reason); };
    if (preferences_.mode == DetectionMode::off) {
        return reject("Detection is off");
    }
    if (!preferences_.enabledProviders.contains(evidence.provider)) {
        return reject("Provider disabled");
    }
    // The switch depends on where the meeting runs and not on which observer saw it: a meeting in
    // a browser needs browser detection even if the evidence came through Accessibility.
    if (!(evidence.browserHosted() ? preferences_.browserDetection : preferences_.nativeDetection)) {
        return reject("Adapter disabled");
    }
    // Minus zero compares equal to zero, so it passes.
    if (!std::isfinite(age) || age < 0 || age >= MeetingDetector::freshness) {
        return reject("Stale or invalid evidence age");
    }
    // time - age is the moment the evidence was seen. With a receipt of 100, evidence handled at
    // 103 with age 5 was seen at 98 and is refused; with age 3 it was seen at 100, which is equal
    // and passes.
    if (const auto receipt = browserReceipts_.find(evidence.channelID);
        receipt != browserReceipts_.end() && time - age < receipt->second) {
        return reject("Out-of-order browser evidence");
    }
    // Only evidence whose adapter name contains "-dom/" leaves a receipt and sets the connected
    // status. Evidence of other adapters goes to the detector without touching either.
    if (evidence.adapter.find("-dom/") != std::string::npos) {
        // Keeps the table bounded. The receipt stored right after clearing is a recent one, so
        // refreshHealth() still finds fresh evidence.
        if (browserReceipts_.size() >= browserReceiptLimit) {
            browserReceipts_.clear();
        }
        browserReceipts_[evidence.channelID] = time - age;
        // Set back by the age like the receipt, so the date tells when the evidence was seen and
        // not when it arrived.
        write(lastBrowserEvidence_, Date{services_.wallClock().secondsSince1970 - age});
        write(browserStatus_, browserConnectedStatus);
        record("browser_status", browserConnectedStatus);
    }
    machine_.observe(evidence, time, age);
    synchronize();
}

void DetectionCoordinator::receiveBrowserRecord(const StoredDetection& record) {
    // The age is measured by two clocks and the larger counts. Uptime 500 against 490 gives 10 and
    // dates 12 seconds apart give 12, so the age is 12. After a reboot, uptime 50 against a stored
    // 9000 gives -8950, and the date decides.
    const double byUptime = now() - record.uptime;
    const double byDate = services_.wallClock().secondsSince1970 - record.evidence.observedAt.secondsSince1970;
    double age = std::max(byUptime, byDate);
    // Negative on both clocks means a record that seems to come from the future. It is taken as
    // seen now, since receive() refuses a negative age.
    if (age < 0) {
        age = 0;
    }
    receive(record.evidence, age);
}

void DetectionCoordinator::receiveAudioScan(const std::vector<AudioProcessSample>& samples, double time,
                                            const std::string& detail) {
    // A scan posted before stop() can still arrive after it and must not bring suggestions back.
    if (!activated_ || preferences_.mode == DetectionMode::off) {
        return;
    }
    record("audio_scan", detail);
    std::vector<AudioProcessSample> kept;
    // Filtered before the detector sees them, so that an unknown app, or one the preferences
    // exclude, does not count towards a suggestion.
    for (const AudioProcessSample& sample : samples) {
        const auto call = PossibleCallDetector::app(sample.bundleID);
        if (call && allowsPossibleCall(*call)) {
            kept.push_back(sample);
        }
    }
    // Called even while something is being recorded, so the detector keeps getting the scans; only
    // the outcome is emptied then.
    std::vector<PossibleCall> suggestions = possibleCallDetector_.observe(kept, time);
    const auto recorder = recorder_.lock();
    if (recorder && recorder->isRecording()) {
        suggestions.clear();
    } else {
        // The same rule as in synchronize(), and both are needed: here a scan can suggest an app
        // whose meeting is already confirmed, there new evidence can confirm one that is already
        // suggested.
        std::erase_if(suggestions, [this](const PossibleCall& call) {
            return std::any_of(candidates_.begin(), candidates_.end(), [&call](const MeetingEvidence& evidence) {
                return evidence.signal == MeetingSignal::joined && evidence.target.bundleID == call.bundleID;
            });
        });
    }
    write(possibleCalls_, std::move(suggestions));
    // The meeting detector was not touched, so a full synchronize() is not needed, but the
    // decision text may depend on the first suggestion.
    updateRecordingDecision();
    record("possible_call", "suggestions=" + std::to_string(possibleCalls_.size()));
}

// --- The action loop ----------------------------------------------------------------------

void DetectionCoordinator::startActionLoop() {
    // Posted, so that the recorder is not called from inside the synchronize() that queued the
    // action.
    post([](DetectionCoordinator& self) { self.executePending(); });
}

void DetectionCoordinator::executePending() { runLoop(); }

// Runs actions until one waits for the recorder; its completion runs the
// loop again. A completion that comes inside the recorder's call is taken
// by the loop that is already running.
void DetectionCoordinator::runLoop() {
    // Tells handled() and skipped() that a loop is already on the stack. They then only clear
    // awaiting_, and the while condition carries on; without this flag each immediate completion
    // would nest another loop inside the last.
    looping_ = true;
    while (!awaiting_) {
        if (pending_.empty()) {
            write(isExecuting_, false);
            break;
        }
        // Copied and taken off the queue before it is carried out, because carryOut() can lead to
        // a synchronize() that appends to pending_ and so may move its elements.
        const DetectionAction action = pending_.front();
        pending_.erase(pending_.begin());
        emit changed();
        const auto recorder = recorder_.lock();
        if (!recorder) {
            // With the recorder gone nothing queued can be carried out, so the queue is dropped
            // and a later action starts a new loop.
            write(pending_, {});
            write(isExecuting_, false);
            break;
        }
        // Must be set before the call: a completion that comes inside carryOut() clears it, and
        // setting it afterwards would leave the loop waiting for good.
        awaiting_ = true;
        carryOut(action, recorder);
    }
    looping_ = false;
}

void DetectionCoordinator::handled() {
    // Comes before the loop goes on, so that actions which follow from the outcome are already
    // queued when runLoop() looks. In the other order it could find the queue empty and end.
    synchronize();
    awaiting_ = false;
    if (!looping_) {
        runLoop();
    }
}

void DetectionCoordinator::skipped() {
    // For an action that no longer applies: the detector was told nothing, so there is nothing to
    // synchronise and the loop just moves on.
    awaiting_ = false;
    if (!looping_) {
        runLoop();
    }
}

// Builds the callback for one action. An error goes to failed(), a success runs the given function
// if there is one, and both end in handled(). Until the recorder calls it, awaiting_ stays true
// and later actions wait. The strong pointer also keeps the `this` inside the success functions
// valid.
DetectionRecording::Completion DetectionCoordinator::completion(std::function<void()> success,
                                                                std::string occurrenceID) {
    // The loop holds the coordinator while the recorder works.
    return [self = shared_from_this(), success = std::move(success),
            occurrenceID = std::move(occurrenceID)](std::exception_ptr error) {
        if (error) {
            self->failed(occurrenceID, error);
        } else if (success) {
            success();
        }
        self->handled();
    };
}

void DetectionCoordinator::carryOut(const DetectionAction& action,
                                    const std::shared_ptr<DetectionRecording>& recorder) {
    // Each branch has to end in handled(), skipped() or a completion given to the recorder; one
    // that did not would leave awaiting_ set and stall the queue.
    if (const auto* start = std::get_if<DetectionAction::Start>(&action.value)) {
        startOrResume(start->occurrence, false, recorder);
    } else if (const auto* resume = std::get_if<DetectionAction::Resume>(&action.value)) {
        startOrResume(resume->occurrence, true, recorder);
    } else if (const auto* pause = std::get_if<DetectionAction::Pause>(&action.value)) {
        // The meeting may have ended or been replaced while the pause waited in the queue.
        if (activeID() != pause->occurrenceID) {
            return skipped();
        }
        recorder->pauseForDetection(pause->occurrenceID, pause->pause, completion({}, pause->occurrenceID));
    } else if (const auto* stop = std::get_if<DetectionAction::Stop>(&action.value)) {
        // Unlike a pause, a stop goes to the recorder without asking whether the meeting is still
        // active, since a recording can outlast its occurrence in the detector.
        const std::string id = stop->occurrenceID;
        recorder->stopForDetection(id, stop->reason, completion([this, id] {
                                       // The detector may have dropped or replaced
                                       // the occurrence meanwhile.
                                       if (activeID() == id) {
                                           machine_.captureStopped(id, now());
                                       }
                                   },
                                                                id));
    } else if (const auto* release = std::get_if<DetectionAction::ReleaseToManual>(&action.value)) {
        // Only the tie between recording and meeting is cut, and only if the recorder still holds
        // this meeting; the recording is not stopped. No completion is involved, so handled() is
        // called directly.
        if (recorder->currentDetectionID() == release->occurrenceID) {
            recorder->clearCurrentDetectionID();
        }
        handled();
    }
}

void DetectionCoordinator::startOrResume(const DetectionOccurrence& occurrence, bool resumeOnly,
                                         const std::shared_ptr<DetectionRecording>& recorder) {
    // Tested when the action is carried out and not when it was queued, as the meeting may have
    // gone or changed phase in between.
    if (!canCaptureAutomatically(occurrence.id)) {
        return skipped();
    }
    // The detector's present occurrence takes the place of the queued copy, so that the recorder
    // gets the target as it is now. The test above has made sure that both have the same id.
    const DetectionOccurrence target = machine_.active() ? *machine_.active() : occurrence;
    // A start for a meeting the recorder is already recording becomes a resume, so the same
    // meeting is not begun twice.
    const bool resumes =
        resumeOnly || (recorder->isRecording() && recorder->currentDetectionID() == target.id);
    if (resumes) {
        recorder->resumeForDetection(target, completion({}, occurrence.id));
        return;
    }
    // The recorder may keep the completion, and a strong pointer in it would then keep the
    // recorder alive through itself.
    std::weak_ptr<DetectionRecording> weakRecorder = recorder;
    const std::string id = occurrence.id;
    const MeetingEvidence evidence = occurrence.evidence;
    recorder->startDetectedRecording(
        target, completion(
                    [this, weakRecorder, id, evidence] {
                        const auto recorder = weakRecorder.lock();
                        if (recorder) {
                            if (const auto folder = recorder->activeDirectory()) {
                                // meetingFolder() reads this map, so later events of the meeting
                                // still find their folder when the recorder has moved on to
                                // another.
                                auto directories = sessionDirectories_;
                                directories[id] = *folder;
                                write(sessionDirectories_, std::move(directories));
                            }
                        }
                        // Goes straight to the journal and not through record(), so it cannot be
                        // dropped as a repetition; it does not appear in recentEvents_ either.
                        const DetectionEvent event{Uuid::random().text(), services_.wallClock(), now(),
                                                   "capture_requested", "Automatic capture requested", id, evidence,
                                                   std::nullopt};
                        journal_->append(event, recorder ? recorder->activeDirectory() : std::nullopt);
                    },
                    id));
}

void DetectionCoordinator::failed(const std::string& occurrenceID, const std::exception_ptr& error) {
    machine_.captureFailed(occurrenceID, describe(error), now());
    // Count and deadline belong to one meeting: the first failure of another one starts from zero
    // and cancels what was scheduled for the old one.
    if (retryOccurrenceID_ != occurrenceID) {
        write(retryOccurrenceID_, occurrenceID);
        write(windowRetries_, 0);
        write(retryDeadline_, std::nullopt);
    }
    // Only these two errors schedule a retry here, as a window may come back or settle within a
    // short wait. Any other failure leaves the deadline as it is.
    const bool aboutTheWindow = isA<DetectionWindowUnavailable>(error) || isA<DetectionTargetChanged>(error);
    // The first tick() at or after the deadline retries. When the limit is used up no further
    // deadline is set, until retryCapture(), captureStopped() or a failure of another meeting
    // resets the count.
    if (aboutTheWindow && windowRetries_ < windowRetryLimit) {
        write(windowRetries_, windowRetries_ + 1);
        write(retryDeadline_, now() + windowRetryDelay);
    }
}

} // namespace mirvak
