#pragma once

#include "MirvakCore/detection/MeetingDetector.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace mirvak::test {

// Evidence of a Google Meet tab in Chrome: browser window 1 at a fixed
// frame unless told otherwise; the reason names the signal.
MeetingEvidence meetTab(const std::string& channel, const std::string& meeting, MeetingSignal signal,
                        bool tabActive = true, std::int64_t browserWindow = 1);
// Evidence of a Zoom meeting window of process 4321, window 88, from an
// accessibility scan that verifies the window (one match, no lobby).
MeetingEvidence zoomWindow(MeetingSignal signal, const std::string& title = "Zoom Meeting");

// Automatic mode with the given grace.
DetectionPreferences automaticPreferences(double grace = 90);

// A detector whose ids (journal entries and occurrences alike) are "ID1",
// "ID2", … in the order asked for, and whose wall clock stands still at
// 2024-05-01T09:30:00Z.
MeetingDetector makeDetector(DetectionPreferences preferences);

// One operation on the detector, named for failure messages.
struct Operation {
    std::string label;
    std::function<void(MeetingDetector&)> run;
};

Operation observe(MeetingEvidence evidence, double now, double age = 0);
Operation tick(double now);
Operation configure(DetectionPreferences preferences, double now);
Operation allowRecording(bool allowed, double now);
Operation manualBusy(bool busy, double now);
// Capture reports for the current occurrence.
Operation started(double now);
Operation paused(double now);
Operation stopped(double now);
Operation failed(const std::string& detail, double now);
Operation health(std::optional<std::string> problem, double now);
// A report for another id.
Operation startedFor(const std::string& id, double now);
Operation retry(double now);
Operation allowMeeting(const std::string& key, double now);
Operation userStop(double now);
Operation userPause(double now);
Operation userResume(double now);

// What one operation produced, one line per item, journal entries first
// ("E kind | detail") and then actions ("A start browser:a", "A stop |
// reason", "A pause hiddenWindow", "A resume browser:a", "A release").
std::vector<std::string> drain(MeetingDetector& detector);

} // namespace mirvak::test
