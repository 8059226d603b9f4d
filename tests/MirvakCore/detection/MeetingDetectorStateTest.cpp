#include "MirvakCore/detection/MeetingDetector.h"

#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/Uuid.h"
#include "tests/MirvakCore/detection/DetectorScenarios.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fmt/format.h>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace mirvak {
namespace {

using namespace mirvak::test;
using S = MeetingSignal;

DetectionPreferences monitorPreferences() {
    DetectionPreferences preferences = automaticPreferences();
    preferences.mode = DetectionMode::monitor;
    return preferences;
}

TEST(MeetingDetector, GraceIsClampedOnInitAndConfigure) {
    // given grace, stored grace
    const std::pair<double, double> cases[] = {{30, 60},
                                               {500, 120},
                                               {75, 75},
                                               {std::numeric_limits<double>::infinity(), 90},
                                               {std::numeric_limits<double>::quiet_NaN(), 90}};
    for (const auto& [given, stored] : cases) {
        SCOPED_TRACE(given);
        EXPECT_EQ(makeDetector(automaticPreferences(given)).preferences().graceSeconds, stored);
        MeetingDetector detector = makeDetector(automaticPreferences());
        detector.configure(automaticPreferences(given), 1);
        EXPECT_EQ(detector.preferences().graceSeconds, stored);
    }
}

TEST(MeetingDetector, FreshDetectorIsIdle) {
    MeetingDetector detector = makeDetector(automaticPreferences());
    EXPECT_FALSE(detector.needsClock());
    EXPECT_TRUE(detector.recordingAllowed());
    EXPECT_FALSE(detector.manualCaptureBusy());
    EXPECT_TRUE(detector.candidates().empty());
    EXPECT_TRUE(detector.takeActions().empty());
    EXPECT_TRUE(detector.takeEvents().empty());
}

// The journal of a start, exactly: ids from the injected source in the
// order asked, the injected wall clock, the uptime of the call, and the
// decision context.
TEST(MeetingDetector, JournalEntriesAreExact) {
    MeetingDetector detector = makeDetector(automaticPreferences());
    const MeetingEvidence joined = meetTab("browser:chrome:p:1", "abc-defg-hij", S::joined);
    detector.observe(joined, 100, 4);
    const auto events = detector.takeEvents();
    ASSERT_EQ(events.size(), 2u);
    const nlohmann::json observation = events[0];
    EXPECT_EQ(observation, nlohmann::json::parse(fmt::format(
                               R"({{"id":"ID1","utc":"2024-05-01T09:30:00Z","uptime":100,"kind":"observation",
                                   "detail":"joined","evidence":{}}})",
                               json::compact(nlohmann::json(joined)))));
    const nlohmann::json start = events[1];
    EXPECT_EQ(start["id"], "ID3") << "the occurrence took ID2";
    EXPECT_EQ(start["occurrenceID"], "ID2");
    EXPECT_EQ(start["kind"], "starting");
    EXPECT_EQ(start["context"], nlohmann::json::parse(R"({"evidenceAgeSeconds":4,"graceSeconds":90,
        "lastSignal":"joined","captureRunning":false,"nativeContinuity":"captureNotRunning"})"));
    const auto actions = detector.takeActions();
    ASSERT_EQ(actions.size(), 1u);
    ASSERT_TRUE(detector.active().has_value());
    EXPECT_EQ(actions[0], DetectionAction::start(*detector.active()));
    EXPECT_EQ(detector.active()->id, "ID2");
    EXPECT_EQ(detector.active()->phase, DetectionPhase::starting);
}

TEST(MeetingDetector, SystemSourcesStampEntriesWithUuidsAndTheClock) {
    MeetingDetector detector(automaticPreferences());
    const Date before = Date::now();
    detector.observe(meetTab("browser:chrome:p:1", "abc-defg-hij", S::joined), 5, 0);
    const auto events = detector.takeEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_NE(events[0].id, events[1].id);
    for (const auto& event : events) {
        const auto parsed = Uuid::parse(event.id);
        ASSERT_TRUE(parsed.has_value());
        EXPECT_EQ(parsed->text(), event.id);
        EXPECT_GE(event.utc, before);
    }
    EXPECT_TRUE(Uuid::parse(detector.active()->id).has_value());
}

TEST(MeetingDetector, StoppingEntryShowsTheExpiredDeadline) {
    MeetingDetector detector = makeDetector(automaticPreferences());
    detector.observe(meetTab("browser:chrome:p:1", "abc-defg-hij", S::joined), 0, 0);
    detector.captureStarted(detector.active()->id, 1);
    detector.tick(71);
    detector.tick(161);
    const auto events = detector.takeEvents();
    ASSERT_EQ(events.back().kind, "stopping");
    ASSERT_TRUE(events.back().context.has_value());
    EXPECT_EQ(events.back().context->graceDeadlineUptime, 161);
    EXPECT_EQ(detector.active()->problem, MeetingDetector::graceExpiredReason);
    EXPECT_FALSE(detector.active()->endDeadline.has_value());
    EXPECT_EQ(detector.active()->phase, DetectionPhase::ending);
}

TEST(MeetingDetector, KeepsTheNewest256Events) {
    MeetingDetector detector = makeDetector(monitorPreferences());
    for (int index = 0; index < 300; ++index) {
        detector.observe(meetTab("browser:chrome:p:1", fmt::format("meeting-{}", index), S::candidate),
                         static_cast<double>(index), 0);
    }
    const auto events = detector.takeEvents();
    ASSERT_EQ(events.size(), 256u);
    EXPECT_EQ(events.front().uptime, 44);
    EXPECT_EQ(events.back().uptime, 299);
}

std::string channel(int index) {
    return fmt::format("browser:chrome:p:{:03}", index);
}

TEST(MeetingDetector, HoldsAtMost128Channels) {
    MeetingDetector detector = makeDetector(monitorPreferences());
    for (int index = 0; index < 128; ++index) {
        detector.observe(meetTab(channel(index), "abc-defg-hij", S::candidate), 100, 0);
    }
    EXPECT_EQ(detector.candidates().size(), 128u);
    // Observed 60 s ago, older than every channel held: dropped at once.
    detector.observe(meetTab(channel(200), "abc-defg-hij", S::candidate), 100, 60);
    auto held = detector.candidates();
    ASSERT_EQ(held.size(), 128u);
    EXPECT_EQ(held.front().channelID, channel(0));
    EXPECT_EQ(held.back().channelID, channel(127));
    // A current one takes the place of the oldest (the first in order
    // among equal times).
    detector.observe(meetTab(channel(201), "abc-defg-hij", S::candidate), 101, 0);
    held = detector.candidates();
    ASSERT_EQ(held.size(), 128u);
    EXPECT_EQ(held.front().channelID, channel(1));
    EXPECT_EQ(held.back().channelID, channel(201));
}

TEST(MeetingDetector, CandidatesAreFreshMeetingsInFileBrowserOrder) {
    MeetingDetector detector = makeDetector(monitorPreferences());
    const auto titled = [](const std::string& channelID, const std::string& title, MeetingSignal signal) {
        MeetingEvidence evidence = meetTab(channelID, "abc-defg-hij", signal);
        evidence.title = title;
        return evidence;
    };
    detector.observe(titled("browser:chrome:p:1", "Meeting 10", S::joined), 100, 0);
    detector.observe(titled("browser:chrome:p:2", "meeting 2", S::candidate), 100, 0);
    detector.observe(titled("browser:chrome:p:3", "Meeting 9", S::reconnecting), 100, 0);
    detector.observe(titled("browser:chrome:p:4", "A left call", S::left), 100, 0);
    detector.observe(titled("browser:chrome:p:5", "An absent tab", S::absent), 100, 0);
    detector.observe(titled("browser:chrome:p:6", "Old", S::joined), 100, 40);
    std::vector<std::string> titles;
    for (const auto& evidence : detector.candidates()) {
        titles.push_back(evidence.title);
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"meeting 2", "Meeting 9", "Meeting 10", "Old"}));
    detector.tick(131); // "Old" was seen at 60
    EXPECT_EQ(detector.candidates().size(), 3u);
}

TEST(MeetingDetector, TickForgetsChannelsBeyondRetention) {
    MeetingDetector detector = makeDetector(monitorPreferences());
    detector.observe(meetTab("browser:chrome:p:1", "abc-defg-hij", S::candidate), 80, 0);
    detector.observe(meetTab("browser:chrome:p:2", "abc-defg-hij", S::candidate), 81, 0);
    EXPECT_TRUE(detector.needsClock());
    detector.tick(std::numeric_limits<double>::quiet_NaN());
    detector.tick(300); // retention 70 + 90 + 60 = 220: time 80 goes, 81 stays
    EXPECT_TRUE(detector.needsClock());
    detector.configure(automaticPreferences(), 300);
    detector.tick(301);
    EXPECT_FALSE(detector.needsClock());
}

TEST(MeetingDetector, LeftEvidenceLiftsSuppressionWithoutAnOccurrence) {
    MeetingDetector detector = makeDetector(automaticPreferences());
    detector.observe(meetTab("browser:chrome:p:1", "abc-defg-hij", S::joined), 0, 0);
    detector.captureStarted(detector.active()->id, 1);
    detector.userStopped(2);
    EXPECT_EQ(detector.suppressedKeys(), (std::set<std::string>{"meet:abc-defg-hij"}));
    detector.captureStopped(detector.active()->id, 3);
    EXPECT_FALSE(detector.active().has_value());
    detector.configure(monitorPreferences(), 4);
    EXPECT_EQ(detector.suppressedKeys().size(), 1u) << "monitor keeps suppressions";
    detector.observe(meetTab("browser:chrome:p:9", "abc-defg-hij", S::left), 5, 0);
    EXPECT_TRUE(detector.suppressedKeys().empty());
}

} // namespace
} // namespace mirvak
