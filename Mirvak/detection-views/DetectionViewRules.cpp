#include "Mirvak/detection-views/DetectionViewRules.h"

#include <cctype>
#include <cmath>
#include <limits>

#include <fmt/format.h>

namespace mirvak {

namespace {

constexpr const char* separator = " · ";

} // namespace

std::string DetectionViewRules::candidateDetail(const MeetingEvidence& candidate,
                                                const std::set<std::string>& suppressedKeys,
                                                const std::optional<DetectionOccurrence>& active) {
    if (suppressedKeys.contains(candidate.meetingKey())) {
        return "Stopped by you · automatic restart suppressed";
    }
    if (candidate.signal != MeetingSignal::joined) {
        return candidate.reason;
    }
    if (candidate.target.tabActive == false) {
        return "Joined · select this meeting tab to record its window";
    }
    if (!active) {
        return candidate.reason;
    }
    return "Joined · another meeting is being recorded";
}

std::int64_t DetectionViewRules::remainingSeconds(double deadline, double now) {
    const double left = std::ceil(deadline - now);
    if (!(left > 0)) {
        return 0;
    }
    if (left >= static_cast<double>(std::numeric_limits<std::int64_t>::max())) {
        return std::numeric_limits<std::int64_t>::max();
    }
    return static_cast<std::int64_t>(left);
}

std::string DetectionViewRules::countdownText(double deadline, double now) {
    return fmt::format("Waiting for meeting signals · {}s remaining", remainingSeconds(deadline, now));
}

std::vector<MeetingEvidence> DetectionViewRules::candidateRows(const std::vector<MeetingEvidence>& candidates,
                                                               const std::optional<DetectionOccurrence>& active) {
    std::vector<MeetingEvidence> rows;
    const std::size_t count = std::min(candidates.size(), candidateLimit);
    for (std::size_t index = 0; index < count; ++index) {
        if (active && candidates[index].meetingKey() == active->evidence.meetingKey()) {
            continue;
        }
        rows.push_back(candidates[index]);
    }
    return rows;
}

std::vector<DetectionEvent> DetectionViewRules::newestEvents(const std::vector<DetectionEvent>& events) {
    return {events.begin(), events.begin() + static_cast<std::ptrdiff_t>(std::min(events.size(), eventLimit))};
}

std::optional<MeetingEvidence> DetectionViewRules::summarisedEvidence(
    const std::vector<DetectionEvent>& events, const std::optional<DetectionOccurrence>& active) {
    if (!events.empty() && events.front().evidence) {
        return events.front().evidence;
    }
    if (active) {
        return active->evidence;
    }
    return std::nullopt;
}

std::int64_t DetectionViewRules::confidencePercent(const MeetingEvidence& evidence) {
    return static_cast<std::int64_t>(std::lround(evidence.confidence() * 100));
}

std::string DetectionViewRules::summaryLine(const MeetingEvidence& evidence) {
    return fmt::format("{}{}{}% confidence · {}", evidence.adapter, separator, confidencePercent(evidence),
                       toString(evidence.signal));
}

bool DetectionViewRules::offersRetry(const DetectionOccurrence& occurrence) {
    return occurrence.problem && occurrence.phase == DetectionPhase::degraded && !occurrence.captureRunning;
}

std::string DetectionViewRules::bridgeButtonTitle(const std::string& browser) {
    std::string shown = browser;
    if (!shown.empty()) {
        shown[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(shown[0])));
    }
    return "Install " + shown + " bridge";
}

std::string DetectionViewRules::shortcutNote(const std::string& markMomentText) {
    return "Start/stop: Super+Shift+R · Mark moment: " + markMomentText;
}

std::string DetectionViewRules::microphoneNote(bool includeMicrophone) {
    return includeMicrophone ? "Automatic recordings include meeting audio and one selected microphone."
                             : "Automatic recordings include meeting audio only.";
}

} // namespace mirvak
