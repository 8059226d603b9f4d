// The decisions of the detection views, without a display.
#include "Mirvak/detection-views/DetectionViewRules.h"

#include <gtest/gtest.h>

namespace mirvak {
namespace {

// Builds evidence whose title and reason repeat the meeting id, so an expected text such as
// "reason of abc" shows which meeting it came from. The date is fixed to keep two calls with equal
// arguments equal.
MeetingEvidence evidence(MeetingProvider provider, const std::string& meetingID, MeetingSignal signal,
                         bool tabActive = true) {
    DetectionTarget target;
    target.bundleID = "com.google.Chrome";
    target.tabActive = tabActive;
    return MeetingEvidence("browser:chrome:" + meetingID, provider, meetingID, signal, "Meeting " + meetingID,
                           "meet-dom/2.1.1", "reason of " + meetingID, target, Date{1.8e9});
}

// One row of the table: the candidate, the circumstances around it and the line expected for it.
struct DetailCase {
    std::string name;
    MeetingEvidence candidate;
    bool suppressed;
    bool otherActive;
    std::string text;
};

TEST(DetectionViewRulesTest, CandidateDetailTakesTheFirstRuleThatApplies) {
    const MeetingEvidence joined = evidence(MeetingProvider::meet, "abc", MeetingSignal::joined);
    const MeetingEvidence background = evidence(MeetingProvider::meet, "abc", MeetingSignal::joined, false);
    const MeetingEvidence candidate = evidence(MeetingProvider::zoom, "abc", MeetingSignal::candidate, false);
    // The rows pin the order of the rules. Suppression comes first. A candidate that has not
    // joined shows its reason even though its tab is in the background, so the signal is tested
    // before the tab. The background row also has another meeting active, yet asks for the tab to
    // be selected, so the tab is tested before the other recording.
    const std::vector<DetailCase> cases = {
        {"suppressed, whatever its signal", candidate, true, false, "Stopped by you · automatic restart suppressed"},
        {"not joined shows its reason", candidate, false, false, "reason of abc"},
        {"joined in a background tab", background, false, true,
         "Joined · select this meeting tab to record its window"},
        {"joined in front, nothing active", joined, false, false, "reason of abc"},
        {"joined in front, another meeting active", joined, false, true,
         "Joined · another meeting is being recorded"},
    };
    for (const DetailCase& row : cases) {
        SCOPED_TRACE(row.name);
        std::set<std::string> suppressed;
        if (row.suppressed) {
            // Suppression goes by the meeting key, so the key is taken from the candidate itself.
            suppressed.insert(row.candidate.meetingKey());
        }
        std::optional<DetectionOccurrence> active;
        if (row.otherActive) {
            // The active meeting has another provider and another id, so it cannot be mistaken for
            // the candidate.
            active = DetectionOccurrence("ID-1", evidence(MeetingProvider::teams, "other", MeetingSignal::joined),
                                         DetectionPhase::recording);
        }
        EXPECT_EQ(DetectionViewRules::candidateDetail(row.candidate, suppressed, active), row.text);
    }
}

TEST(DetectionViewRulesTest, TheCountdownRoundsUpAndStopsAtZero) {
    const struct {
        double ahead;
        // Part of a second counts as a whole one: 12.2 shows 13 and 0.01 shows 1, so zero appears
        // when the time is really up. A deadline three seconds past gives 0, not -3.
        std::int64_t seconds;
    } cases[] = {{12.2, 13}, {12.0, 12}, {0.01, 1}, {0.0, 0}, {-3.0, 0}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.ahead);
        EXPECT_EQ(DetectionViewRules::remainingSeconds(1000 + row.ahead, 1000), row.seconds);
    }
    EXPECT_EQ(DetectionViewRules::countdownText(1012.2, 1000), "Waiting for meeting signals · 13s remaining");
}

TEST(DetectionViewRulesTest, TheActiveMeetingIsLeftOutOfTheFourCandidateRows) {
    std::vector<MeetingEvidence> candidates;
    for (const char* id : {"one", "two", "three", "four", "five", "six"}) {
        candidates.push_back(evidence(MeetingProvider::meet, id, MeetingSignal::candidate));
    }
    // The second candidate, "two", is the active one and so falls within the first four.
    const std::optional<DetectionOccurrence> active =
        DetectionOccurrence("ID-1", candidates[1], DetectionPhase::recording);
    std::vector<std::string> shown;
    for (const MeetingEvidence& row : DetectionViewRules::candidateRows(candidates, active)) {
        shown.push_back(row.meetingID);
    }
    // The list is cut to four before the active meeting is removed: one, two, three, four, less
    // two, leaves three rows. "five" does not move up to fill the gap.
    EXPECT_EQ(shown, (std::vector<std::string>{"one", "three", "four"}));
    EXPECT_EQ(DetectionViewRules::candidateRows(candidates, std::nullopt).size(), 4u);
}

TEST(DetectionViewRulesTest, TheEvidenceGroupListsTheFiveNewestAndSummarisesTheNewestEvidence) {
    std::vector<DetectionEvent> events;
    // The front of the list counts as the newest. newestEvents() takes the first five as they
    // stand, event 0 to event 4, and does not sort.
    for (int index = 0; index < 80; ++index) {
        events.push_back(DetectionEvent::make(index, "health", "event " + std::to_string(index)));
    }
    const std::vector<DetectionEvent> newest = DetectionViewRules::newestEvents(events);
    ASSERT_EQ(newest.size(), 5u);
    EXPECT_EQ(newest.front().detail, "event 0");
    EXPECT_EQ(newest.back().detail, "event 4");

    const MeetingEvidence left = evidence(MeetingProvider::meet, "abc", MeetingSignal::left);
    const std::optional<DetectionOccurrence> active = DetectionOccurrence("ID-1", left, DetectionPhase::ending);
    // None of the 80 events carries evidence yet, so without an active meeting there is nothing to
    // summarise.
    EXPECT_EQ(DetectionViewRules::summarisedEvidence(events, std::nullopt), std::nullopt);
    // With an active meeting its own evidence fills in.
    EXPECT_EQ(DetectionViewRules::summarisedEvidence(events, active), left);
    MeetingEvidence candidate = evidence(MeetingProvider::zoom, "z", MeetingSignal::candidate);
    // Evidence on an event takes precedence over that of the active meeting, which is still passed
    // in below.
    events.front().evidence = candidate;
    EXPECT_EQ(DetectionViewRules::summarisedEvidence(events, active), candidate);

    EXPECT_EQ(DetectionViewRules::summaryLine(candidate), "meet-dom/2.1.1 · 35% confidence · candidate");
    EXPECT_EQ(DetectionViewRules::summaryLine(left), "meet-dom/2.1.1 · 98% confidence · left");
    // Active output lifts the same candidate from 35 to 65 percent, with its signal unchanged.
    candidate.outputActive = true;
    EXPECT_EQ(DetectionViewRules::confidencePercent(candidate), 65);
}

TEST(DetectionViewRulesTest, RetryGoesOnlyWithAProblemOfADegradedOccurrenceWithoutCapture) {
    DetectionOccurrence occurrence("ID-1", evidence(MeetingProvider::meet, "abc", MeetingSignal::joined),
                                   DetectionPhase::degraded);
    // Degraded but without a problem, so no retry. Each following step changes one condition,
    // which shows that all three are needed.
    EXPECT_FALSE(DetectionViewRules::offersRetry(occurrence));
    occurrence.problem = "The capture worker stopped";
    EXPECT_TRUE(DetectionViewRules::offersRetry(occurrence));
    occurrence.captureRunning = true;
    EXPECT_FALSE(DetectionViewRules::offersRetry(occurrence));
    // Capture is switched off again so that the phase alone is left to refuse the retry.
    occurrence.captureRunning = false;
    occurrence.phase = DetectionPhase::recovering;
    EXPECT_FALSE(DetectionViewRules::offersRetry(occurrence));
}

TEST(DetectionViewRulesTest, FixedTextsOfTheTab) {
    EXPECT_EQ(DetectionViewRules::bridgeButtonTitle("chrome"), "Install Chrome bridge");
    EXPECT_EQ(DetectionViewRules::bridgeButtonTitle("edge"), "Install Edge bridge");
    EXPECT_EQ(DetectionViewRules::bridgeButtonTitle("brave"), "Install Brave bridge");
    // The start and stop shortcut is fixed text; the argument fills in the one for marking a
    // moment.
    EXPECT_EQ(DetectionViewRules::shortcutNote("Ctrl+M"), "Start/stop: Super+Shift+R · Mark moment: Ctrl+M");
    EXPECT_EQ(DetectionViewRules::microphoneNote(true),
              "Automatic recordings include meeting audio and one selected microphone.");
    EXPECT_EQ(DetectionViewRules::microphoneNote(false), "Automatic recordings include meeting audio only.");
}

} // namespace
} // namespace mirvak
