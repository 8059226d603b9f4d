#pragma once

#include "Mirvak/detection/AccessibilityDesktop.h"
#include "Mirvak/detection/NativeMeetingObserver.h"
#include "Mirvak/detection/ProcessAudioActivity.h"
#include "Mirvak/platform/AccessibilityThread.h"
#include "Mirvak/platform/AudioProcessObjects.h"
#include "MirvakCore/archive/library/manifest/MeetingEvidence.h"
#include "MirvakCore/archive/library/detection/NativeDetectionDiagnostics.h"
#include "MirvakCore/detection/CaptureWindowDescriptor.h"
#include "MirvakCore/detection/NativeAXWindowIdentity.h"
#include "MirvakCore/platform/Date.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace mirvak {

// The native meeting observer: the windows of the Zoom and Teams
// applications and the Meet tabs of the supported browsers, read through
// the accessibility bus and turned into evidence by the core classifier.
//
// A scan: with the accessibility switch off, the known evidence is sent
// again as unavailable every 10 seconds. Otherwise it lists the watched
// applications (identity from their windows' WM_CLASS, else their
// executable), reads each application's windows (the first 8, windows
// that were ever joined first; 9 or more mark the application failed),
// matches each to a capturable window, walks it (1000 nodes, 1200 queued,
// 0.35 s for a desktop application; 2500, 3000, 0.6 s for a Meet page; a
// browser window showing another page is not walked but keeps a joined
// tab reported while the browser holds the microphone), classifies it and
// reports the evidence; windows no longer found go through the core's
// reconciliation. A known window's process that still runs but is not on
// the bus (it stayed on a bus that was lost and replaced, which it never
// joins again) counts as running there: its window is reconciled as still
// on screen or gone, never as a process that ended. Then it reports
//   "accessibility=true; apps=<n>; windows=<walked>; controls=<n>;
//    incomplete=<n>; failedApps=<n>; axErrors=<codes, ascending, by ",">;
//    joined=<n>"
// and a status for people, and arms the next scan: 2 s while a meeting is
// joined or reconnecting, 3 s while evidence comes from a browser, 8 s
// otherwise, none without a watched application or a known window.
// Events of the watched applications and of the workspace, and changes of
// their audio, ask for a scan 150 ms later; requests in between are
// absorbed.
//
// Threads. All state lives on the AccessibilityThread, where scans and the
// callbacks run; `start`, `stop`, `configure` and `refresh` post there and
// return at once, in order. Hold it in a `std::shared_ptr` (`make`): queued
// work holds it weakly, a pending debounced scan strongly.
class AccessibilityMeetingObserver : public NativeMeetingObserver,
                                     public std::enable_shared_from_this<AccessibilityMeetingObserver> {
public:
    static constexpr std::chrono::milliseconds debounce{150};
    static constexpr std::size_t windowsScanned = 8;
    static constexpr std::size_t failedWindowCount = 9;
    static constexpr double joinedInterval = 2;
    static constexpr double browserInterval = 3;
    static constexpr double idleInterval = 8;
    static constexpr double permissionInterval = 10;

    // Each empty member takes the standard choice.
    struct Options {
        // AccessibilityThread::shared().
        std::shared_ptr<AccessibilityThread> thread;
        // The AT-SPI desktop on that thread.
        std::shared_ptr<AccessibilityDesktop> desktop;
        // Whether the accessibility switch is on, measured at every scan on
        // the thread; AccessibilityBusStatus::enabled().
        std::function<bool()> trusted;
        // Every client window of the X server, shown or not (empty when the
        // list is unavailable); CaptureWindowList::all().
        std::function<std::vector<CaptureWindowDescriptor>()> windows;
        // The stored identity of a process without a listed window, from
        // its executable; ApplicationIdentity over /proc/<pid>/exe.
        std::function<std::optional<std::string>(std::int32_t processID)> executableIdentity;
        // Whether the process runs (a zombie does not): /proc/<pid>/stat.
        std::function<bool(std::int32_t processID)> processRuns;
        // The sound server's audio processes; PulseAudioProcessObjects.
        std::shared_ptr<AudioProcessObjects> audio;
        // When evidence is observed; Date::now.
        std::function<Date()> wallClock;
        // Multiplies the intervals of the timed scans (tests shorten them).
        double timerScale = 1;
    };

    static std::shared_ptr<AccessibilityMeetingObserver> make(Callbacks callbacks);
    static std::shared_ptr<AccessibilityMeetingObserver> make(Callbacks callbacks, Options options);
    ~AccessibilityMeetingObserver() override;

    void configure(bool desktopApps, bool browsers) override;
    void start() override;
    void refresh() override;
    void stop() override;

    // Waits until everything posted before has run. Never from the
    // accessibility thread.
    void flush();

    // "Observing 1 application for meeting windows", "Observing 2
    // applications …", or the waiting text for none.
    static std::string statusText(std::size_t applications);
    // The status while a bus is named but does not answer: nothing of
    // other applications can be read, and this application cannot be read
    // by screen readers either.
    static constexpr const char* silentBusStatus =
        "The accessibility bus does not answer · screen readers and Zoom, Teams and Google Meet detection have no "
        "access";

private:
    struct Application {
        std::int32_t processID = 0;
        std::string bundleID;
        AccessibilityElementRef element;
    };
    // The working sets of one scan.
    struct Scan;

    AccessibilityMeetingObserver(Callbacks callbacks, Options options);

    void post(std::function<void(AccessibilityMeetingObserver&)> work);
    void enable();
    void disable();
    void scheduleScan();
    void armTimer(std::optional<double> seconds);
    void heard(std::int32_t processID, AccessibilityDesktop::Event event);
    ProcessAudioActivity& audio();
    void scan();
    // The known meetings become unavailable, and the next look comes after
    // `permissionInterval`.
    void scanWithoutAccess(const std::string& diagnostic, const std::string& status, const std::string& reason);
    bool watches(const std::string& bundleID) const;
    std::vector<Application> watchedApplications(const std::vector<CaptureWindowDescriptor>& windows);
    std::set<std::int32_t> runningOffTheBus(const std::set<std::int32_t>& onTheBus) const;
    void scanApplication(const Application& application, Scan& scan);
    void scanWindow(const Application& application, const AccessibilityElementRef& window, bool browser,
                    const ProcessAudioActivity::Activity& activity, Scan& scan);
    void record(const MeetingEvidence& evidence, const NativeAXWindowIdentity& identity, bool classified,
                Scan& scan);
    void reconcile(Scan& scan);
    std::optional<std::uint32_t> previousWindowID(const NativeAXWindowIdentity& identity) const;

    Callbacks callbacks_;
    Options options_;

    // The thread's state.
    bool enabled_ = false;
    std::set<std::int32_t> observers_; // processes whose events count
    std::set<std::int32_t> browserProcesses_;
    bool subscribed_ = false;
    std::uint32_t timer_ = 0;
    bool scheduled_ = false;
    std::map<std::string, MeetingEvidence> known_;
    std::map<std::string, NativeAXWindowIdentity> knownAXIdentities_;
    std::set<std::size_t> joinedWindowHashes_;
    bool desktopApps_ = true;
    bool browsers_ = true;
    std::shared_ptr<ProcessAudioActivity> audio_;
};

} // namespace mirvak
