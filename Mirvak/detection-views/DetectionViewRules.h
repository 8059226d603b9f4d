#pragma once

#include "MirvakCore/archive/library/detection/DetectionOccurrence.h"
#include "MirvakCore/archive/library/manifest/MeetingEvidence.h"
#include "MirvakCore/detection/DetectionEvent.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace mirvak {

// The decisions of the detection status, health and settings views, as
// plain functions so that they are tested without a display.
struct DetectionViewRules {
    static constexpr std::size_t candidateLimit = 4;
    static constexpr std::size_t eventLimit = 5;

    // The line under a candidate row: a stopped meeting first, then a
    // signal other than joined, a tab in the background, and whether
    // another meeting is being recorded.
    static std::string candidateDetail(const MeetingEvidence& candidate, const std::set<std::string>& suppressedKeys,
                                       const std::optional<DetectionOccurrence>& active);

    // Whole seconds left until `deadline`, rounded up; 0 once it passed.
    static std::int64_t remainingSeconds(double deadline, double now);
    // "Waiting for meeting signals · 13s remaining".
    static std::string countdownText(double deadline, double now);

    // The rows of the candidate list: the first four candidates, those of
    // the active meeting left out (they still count towards the four).
    static std::vector<MeetingEvidence> candidateRows(const std::vector<MeetingEvidence>& candidates,
                                                      const std::optional<DetectionOccurrence>& active);

    // The five newest events (the list is newest first).
    static std::vector<DetectionEvent> newestEvents(const std::vector<DetectionEvent>& events);

    // The evidence the summary line describes: the newest event's, else the
    // active occurrence's.
    static std::optional<MeetingEvidence> summarisedEvidence(const std::vector<DetectionEvent>& events,
                                                             const std::optional<DetectionOccurrence>& active);
    // The signal's confidence as a whole percentage.
    static std::int64_t confidencePercent(const MeetingEvidence& evidence);
    // "<adapter> · 98% confidence · joined".
    static std::string summaryLine(const MeetingEvidence& evidence);

    // Whether "Retry Recording" goes with the occurrence's problem.
    static bool offersRetry(const DetectionOccurrence& occurrence);

    // "Install Chrome bridge" for "chrome".
    static std::string bridgeButtonTitle(const std::string& browser);
    // The start/stop part is fixed; the mark-moment part is the user's
    // shortcut in the desktop's notation.
    static std::string shortcutNote(const std::string& markMomentText);
    static std::string microphoneNote(bool includeMicrophone);
};

} // namespace mirvak
