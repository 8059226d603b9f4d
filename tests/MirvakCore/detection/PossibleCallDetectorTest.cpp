/*
 * Checks how audio input activity is turned into suggestions of a possible call. First a process
 * identity is mapped to its application, then whole timelines of polls are played through one
 * detector, whose memory of earlier polls and dismissals decides what it suggests. Times are plain
 * numbers passed in by the test, so no real waiting is involved.
 */
#include "MirvakCore/detection/PossibleCallDetector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace mirvak {
namespace {

// The last member says that the process is using audio input; the timelines also pass false and no
// value there, neither of which leads to a suggestion.
AudioProcessSample active(std::string bundleID, std::int32_t pid = 1) {
    return AudioProcessSample{pid, std::move(bundleID), true};
}

// Keeps the detector's order, so comparing the lists also checks the sorting.
std::vector<std::string> suggested(const std::vector<PossibleCall>& calls) {
    std::vector<std::string> out;
    for (const PossibleCall& call : calls) {
        out.push_back(call.bundleID);
    }
    return out;
}

TEST(PossibleCallDetector, ApplicationOfAProcess) {
    // Columns: process identity, application row ("" = none).
    const std::vector<std::pair<std::string, std::string>> cases{
        {"us.zoom.xos", "us.zoom.xos"},
        {"us.zoom.caphost", "us.zoom.xos"},
        {"US.ZOOM.CAPHOST", "us.zoom.xos"},
        {"com.google.Chrome.renderer", "com.google.Chrome"},
        {"com.google.chrome.canary", "com.google.Chrome"},
        {"com.microsoft.teams2.renderer", "com.microsoft.teams2"},
        {"com.microsoft.teams", "com.microsoft.teams"},
        {"org.chromium.Chromium", "org.chromium.Chromium"},
        {"com.google.Chromex", ""},
        {"com.apple.FaceTime", ""},
    };
    // Letter case is ignored and a longer identity matches at a dot: com.google.chrome.canary
    // belongs to Chrome, com.google.Chromex to nothing. Teams and teams2 stay separate rows.
    for (const auto& [process, row] : cases) {
        SCOPED_TRACE(process);
        const std::optional<PossibleCall> call = PossibleCallDetector::app(process);
        EXPECT_EQ(call ? call->bundleID : "", row);
    }
    // A browser carries no provider, since its identity does not tell which service is in use; the
    // Zoom application does.
    EXPECT_EQ(PossibleCallDetector::app("com.google.Chrome.beta"),
              (PossibleCall{"com.google.Chrome", "Google Chrome", std::nullopt}));
    EXPECT_EQ(PossibleCallDetector::app("org.chromium.Chromium"),
              (PossibleCall{"org.chromium.Chromium", "Chromium", std::nullopt}));
    EXPECT_EQ(PossibleCallDetector::app("us.zoom.xos"), (PossibleCall{"us.zoom.xos", "Zoom", MeetingProvider::zoom}));
}

// One poll of a timeline: its time, the samples, and what is suggested.
struct Poll {
    double now;
    std::vector<AudioProcessSample> samples;
    std::vector<std::string> expected;
    // Applied after the poll's result has been compared, so it affects the polls that follow. Rows
    // without a dismissal leave it out.
    std::optional<std::string> dismissAfter = std::nullopt;
};

TEST(PossibleCallDetector, Timelines) {
    // One active Zoom process. A first poll suggests nothing; a later one does if the stretch has
    // held. In the gap row 3 to 15 is 12 s, over the limit of 10, so 15 starts anew and 18
    // suggests again.
    const auto zoom = [] { return std::vector<AudioProcessSample>{active("us.zoom.xos")}; };
    const std::vector<std::pair<std::string, std::vector<Poll>>> timelines{
        {"polls every 3 s", {{0, zoom(), {}}, {3, zoom(), {"us.zoom.xos"}}, {6, zoom(), {"us.zoom.xos"}}}},
        {"input unknown never counts",
         {{0, {AudioProcessSample{1, "us.zoom.xos", std::nullopt}}, {}},
          {3, {AudioProcessSample{1, "us.zoom.xos", std::nullopt}}, {}},
          {6, {AudioProcessSample{1, "us.zoom.xos", false}}, {}}}},
        {"two chrome processes give one call",
         {{0, {active("com.google.Chrome", 1), active("com.google.Chrome.helper", 2)}, {}},
          {3, {active("com.google.Chrome", 1), active("com.google.Chrome.helper", 2)}, {"com.google.Chrome"}}}},
        {"gap over 10 s restarts the stretch",
         {{0, zoom(), {}}, {3, zoom(), {"us.zoom.xos"}}, {15, zoom(), {}}, {18, zoom(), {"us.zoom.xos"}}}},
        {"a poll without the application suggests nothing",
         {{0, zoom(), {}}, {3, zoom(), {"us.zoom.xos"}}, {4, {}, {}}, {5, zoom(), {"us.zoom.xos"}}}},
        {"dismissal survives a gap under 20 s",
         {{0, zoom(), {}},
          {3, zoom(), {"us.zoom.xos"}, "us.zoom.xos"},
          {15, zoom(), {}},
          {18, zoom(), {}},
          {40, zoom(), {}},
          {43, zoom(), {"us.zoom.xos"}}}},
        {"clock going backwards forgets",
         {{10, zoom(), {}}, {13, zoom(), {"us.zoom.xos"}}, {5, zoom(), {}}, {7, zoom(), {"us.zoom.xos"}}}},
        {"sorted by identity",
         {{0, {active("us.zoom.xos"), active("com.google.Chrome")}, {}},
          {3, {active("us.zoom.xos"), active("com.google.Chrome")}, {"com.google.Chrome", "us.zoom.xos"}}}},
        {"not a number changes nothing",
         {{0, zoom(), {}}, {NAN, zoom(), {}}, {INFINITY, zoom(), {}}, {2, zoom(), {"us.zoom.xos"}}}},
        {"dismissing another key does nothing",
         {{0, zoom(), {}, "US.ZOOM.XOS"}, {3, zoom(), {"us.zoom.xos"}}}},
    };
    for (const auto& [name, polls] : timelines) {
        SCOPED_TRACE(name);
        // One detector per timeline, because stretches and dismissals must last across its polls
        // but not reach the next row. In the dismissal row the 12 s gap restarts the stretch yet
        // keeps the dismissal, so 18 stays empty; the 22 s from 18 to 40 drop it, and 43 suggests
        // again.
        PossibleCallDetector detector;
        for (const Poll& poll : polls) {
            SCOPED_TRACE(poll.now);
            // Polls at NaN or infinity must leave no trace: had infinity been remembered, the poll
            // at 2 would look like a clock running backwards and start over.
            EXPECT_EQ(suggested(detector.observe(poll.samples, poll.now)), poll.expected);
            if (poll.dismissAfter) {
                // The key is compared exactly, unlike the process lookup: dismissing US.ZOOM.XOS
                // leaves us.zoom.xos suggested.
                detector.dismiss(*poll.dismissAfter);
            }
        }
    }
}

} // namespace
} // namespace mirvak
