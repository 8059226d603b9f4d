#include "MirvakCore/search/SilenceSkipPlanner.h"

#include "MirvakCore/archive/library/manifest/Meeting.h"
#include "MirvakCore/archive/transcripts/TranscriptDocument.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <unordered_set>
#include <vector>

namespace mirvak {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();
using Intervals = std::vector<SilenceSkipInterval>;

TEST(SilenceSkipInterval, MergeJoinsOverlappingAndTouchingIntervals) {
    const struct {
        const char* name;
        Intervals input;
        Intervals merged;
    } cases[] = {
        {"empty", {}, {}},
        {"unsorted disjoint", {{5, 6}, {1, 2}}, {{1, 2}, {5, 6}}},
        {"overlap", {{1, 4}, {3, 6}}, {{1, 6}}},
        {"touching", {{1, 3}, {3, 5}}, {{1, 5}}},
        {"contained", {{1, 10}, {2, 3}}, {{1, 10}}},
        {"same start, longer later", {{1, 2}, {1, 5}}, {{1, 5}}},
        {"chain across tracks", {{8, 9}, {0, 2}, {1.5, 4}, {4, 7.5}}, {{0, 7.5}, {8, 9}}},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        EXPECT_EQ(SilenceSkipInterval::merged(item.input), item.merged);
    }
}

TEST(SilenceSkipInterval, ContainsAndHashing) {
    const SilenceSkipInterval interval{2, 4};
    EXPECT_TRUE(interval.contains(2));
    EXPECT_FALSE(interval.contains(4));
    EXPECT_FALSE(interval.contains(nan));
    const std::hash<SilenceSkipInterval> hash;
    EXPECT_EQ(hash({0.0, 1}), hash({-0.0, 1}));
    EXPECT_EQ(hash({1, 0.0}), hash({1, -0.0}));
    EXPECT_NE(hash({1, 2}), hash({2, 1})) << "start and end are not interchangeable";
    std::unordered_set<SilenceSkipInterval> set{{0.0, 1}, {-0.0, 1}, {1, 2}};
    EXPECT_EQ(set.size(), 2U);
}

struct SpeechCase {
    const char* name;
    Intervals speech;
    double duration;
    SilenceSkipPlanner::Configuration configuration;
    Intervals silent;
};

TEST(SilenceSkipPlanner, SpeechTable) {
    using Configuration = SilenceSkipPlanner::Configuration;
    const Configuration standard = Configuration::standard();
    const std::vector<SpeechCase> cases = {
        // name                                   speech                 duration configuration silent
        {"one utterance", {{5, 10}}, 30, standard, {{0, 4.6}, {10.4, 30}}},
        {"gap exactly the minimum silence", {{5, 10}, {12, 20}}, 30, standard, {{0, 4.6}, {10.4, 11.6}, {20.4, 30}}},
        {"gap below the minimum silence", {{5, 10}, {11, 20}}, 30, standard, {{0, 4.6}, {20.4, 30}}},
        {"touching utterances merge", {{5, 10}, {10, 20}}, 30, standard, {{0, 4.6}, {20.4, 30}}},
        {"overlapping utterances merge", {{5, 12}, {10, 20}}, 30, standard, {{0, 4.6}, {20.4, 30}}},
        {"no speech on 2 s", {}, 2, standard, {{0, 2}}},
        {"no speech on 1.5 s", {}, 1.5, standard, {}},
        {"invalid speech is dropped", {{nan, 3}, {1, infinity}, {4, 4}, {6, 5}}, 10, standard, {{0, 10}}},
        {"speech clamped to the timeline", {{-5, 3}, {8, 40}}, 10, standard, {{3.4, 7.6}}},
        {"speech at the very start", {{0, 3}}, 10, standard, {{3.4, 10}}},
        {"speech to the very end", {{5, 10}}, 10, standard, {{0, 4.6}}},
        {"padded gap too short to skip", {{5, 10}, {12, 20}}, 20, {2, 0.9, 0.3}, {{0, 4.1}}},
        {"negative padding is none", {{5, 10}}, 12, {2, -1, 0.3}, {{0, 5}, {10, 12}}},
        {"NaN padding is none", {{5, 10}}, 12, {2, nan, 0.3}, {{0, 5}, {10, 12}}},
        {"zero minimum skip is 0.001", {{5, 10}, {10.8, 12}}, 12, {0.8, 0.4, 0}, {{0, 4.6}}},
        {"tiny positive gaps with zero minimum silence", {{1, 2}, {2.01, 3}}, 3, {0, 0, 0}, {{0, 1}, {2, 2.01}}},
        {"zero duration", {{1, 2}}, 0, standard, {}},
        {"NaN duration", {{1, 2}}, nan, standard, {}},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        const SilenceSkipPlan plan = SilenceSkipPlanner::plan(item.speech, item.duration, item.configuration);
        ASSERT_EQ(plan.intervals.size(), item.silent.size());
        for (std::size_t i = 0; i < item.silent.size(); ++i) {
            EXPECT_NEAR(plan.intervals[i].start, item.silent[i].start, 1e-9) << i;
            EXPECT_NEAR(plan.intervals[i].end, item.silent[i].end, 1e-9) << i;
        }
        EXPECT_TRUE(plan.hasTranscript);
        EXPECT_TRUE(plan.untranscribedSourceIDs.empty());
        EXPECT_EQ(plan.duration, std::isfinite(item.duration) && item.duration > 0 ? item.duration : 0);
    }
}

TEST(SilenceSkipPlan, LookupAndListeningTime) {
    const SilenceSkipPlan plan{{{0, 4.6}, {10.4, 11.6}, {20.4, 30}}, 30, {}, true};
    EXPECT_NEAR(plan.skippedDuration(), 4.6 + 1.2 + 9.6, 1e-9);
    const struct {
        const char* name;
        double t;
        std::optional<SilenceSkipInterval> interval;
    } lookups[] = {
        {"start of the first", 0, SilenceSkipInterval{0, 4.6}},
        {"end of the first is outside", 4.6, std::nullopt},
        {"between", 7, std::nullopt},
        {"inside the middle", 11, SilenceSkipInterval{10.4, 11.6}},
        {"inside the last", 29.99, SilenceSkipInterval{20.4, 30}},
        {"beyond", 30, std::nullopt},
        {"negative", -1, std::nullopt},
        {"NaN", nan, std::nullopt},
    };
    for (const auto& item : lookups) {
        SCOPED_TRACE(item.name);
        EXPECT_EQ(plan.interval(item.t), item.interval);
    }
    EXPECT_EQ(SilenceSkipPlan::empty().interval(1), std::nullopt);

    const double heard = 30 - plan.skippedDuration();
    EXPECT_DOUBLE_EQ(plan.listeningDuration(1, false), 30);
    EXPECT_DOUBLE_EQ(plan.listeningDuration(2, false), 15);
    EXPECT_DOUBLE_EQ(plan.listeningDuration(2, true), heard / 2);
    EXPECT_DOUBLE_EQ(plan.timeSaved(2, false), 15);
    EXPECT_DOUBLE_EQ(plan.timeSaved(1, true), 30 - heard);
    for (double rate : {0.0, -1.0, nan}) {
        SCOPED_TRACE(rate);
        EXPECT_DOUBLE_EQ(plan.listeningDuration(rate, true), heard);
    }
    EXPECT_EQ(plan.timeSaved(0.5, false), 0) << "slower than normal saves nothing, never a negative amount";
}

// A meeting with an application-audio track, two microphones and video,
// each recorded from 0 to 60 s, to plan against transcripts.
class SilenceSkipMeeting : public ::testing::Test {
protected:
    SilenceSkipMeeting()
        : meeting("Weekly sync", 0,
                  {{"screen", "Screen", "video"}, {"app", "Zoom audio", "audio"}, {"mic-a", "Mic A", "microphone"},
                   {"mic-b", "Mic B", "microphone"}}) {
        for (const auto* source : {"screen", "app", "mic-a", "mic-b"}) {
            meeting.segments.push_back(Segment{std::string(source) + "-1", source, "x.mov", 0, 60, 1, ""});
        }
    }

    TranscriptDocument transcript(const std::string& sourceID, double created, Intervals utterances,
                                  std::string meetingID = {}) const {
        TranscriptDocument document;
        document.id = sourceID + std::to_string(created);
        document.meetingID = meetingID.empty() ? meeting.id() : meetingID;
        document.sourceID = sourceID;
        document.createdAt = Date{created};
        for (const auto& interval : utterances) {
            TranscriptUtterance utterance;
            utterance.start = interval.start;
            utterance.end = interval.end;
            document.utterances.push_back(utterance);
        }
        return document;
    }

    Meeting meeting;
};

TEST_F(SilenceSkipMeeting, NoTranscriptSkipsNothing) {
    const auto plan = SilenceSkipPlanner::plan(meeting, {}, std::nullopt, SilenceSkipPlanner::Configuration::standard());
    EXPECT_TRUE(plan.intervals.empty());
    EXPECT_FALSE(plan.hasTranscript);
    EXPECT_EQ(plan.duration, 60);
    EXPECT_EQ(plan.untranscribedSourceIDs, std::vector<std::string>{"app"});

    Meeting bare("Empty", 0, {{"app", "App", "audio"}});
    const auto emptyPlan = SilenceSkipPlanner::plan(bare, {}, std::nullopt, SilenceSkipPlanner::Configuration::standard());
    EXPECT_EQ(emptyPlan, SilenceSkipPlan::empty()) << "an untranscribed source without segments is not listed";
}

TEST_F(SilenceSkipMeeting, SourcesAndRevisions) {
    const auto standard = SilenceSkipPlanner::Configuration::standard();
    const struct {
        const char* name;
        std::vector<TranscriptDocument> transcripts;
        std::optional<std::string> microphone;
        Intervals silent;
        std::vector<std::string> untranscribed;
    } cases[] = {
        {"untranscribed application audio is speech throughout",
         {transcript("mic-a", 1, {{5, 10}})}, "mic-a", {}, {"app"}},
        {"transcribed application audio with the chosen microphone",
         {transcript("app", 1, {{5, 10}}), transcript("mic-a", 1, {{20, 25}})}, "mic-a",
         {{0, 4.6}, {10.4, 19.6}, {25.4, 60}}, {}},
        {"the chosen microphone without a transcript is speech",
         {transcript("app", 1, {{5, 10}})}, "mic-b", {}, {"mic-b"}},
        {"another microphone never counts",
         {transcript("app", 1, {{5, 10}})}, "mic-a-other", {{0, 4.6}, {10.4, 60}}, {}},
        {"no microphone id counts no microphone",
         {transcript("app", 1, {{5, 10}})}, std::nullopt, {{0, 4.6}, {10.4, 60}}, {}},
        {"the newer revision of a source wins",
         {transcript("app", 2, {{5, 10}}), transcript("app", 1, {{30, 40}})}, std::nullopt,
         {{0, 4.6}, {10.4, 60}}, {}},
        {"between equal times the later in the list wins",
         {transcript("app", 1, {{30, 40}}), transcript("app", 1, {{5, 10}})}, std::nullopt,
         {{0, 4.6}, {10.4, 60}}, {}},
        {"another meeting's transcript is ignored",
         {transcript("app", 1, {{5, 10}}), transcript("app", 9, {{30, 40}}, "OTHER")}, std::nullopt,
         {{0, 4.6}, {10.4, 60}}, {}},
        {"a transcript of a source the manifest lacks still gives speech",
         {transcript("app", 1, {{5, 10}}), transcript("gone", 1, {{30, 40}})}, std::nullopt,
         {{0, 4.6}, {10.4, 29.6}, {40.4, 60}}, {}},
        {"a transcript without utterances skips the whole timeline",
         {transcript("app", 1, {})}, std::nullopt, {{0, 60}}, {}},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        const auto plan = SilenceSkipPlanner::plan(meeting, item.transcripts, item.microphone, standard);
        EXPECT_TRUE(plan.hasTranscript);
        EXPECT_EQ(plan.duration, 60);
        EXPECT_EQ(plan.untranscribedSourceIDs, item.untranscribed);
        ASSERT_EQ(plan.intervals.size(), item.silent.size());
        for (std::size_t i = 0; i < item.silent.size(); ++i) {
            EXPECT_NEAR(plan.intervals[i].start, item.silent[i].start, 1e-9) << i;
            EXPECT_NEAR(plan.intervals[i].end, item.silent[i].end, 1e-9) << i;
        }
    }
}

TEST_F(SilenceSkipMeeting, UnusableSegmentsOfAnUntranscribedSourceAreNotSpeech) {
    meeting.segments.erase(meeting.segments.begin() + 1); // the application audio's only segment
    meeting.segments.push_back(Segment{"bad-1", "app", "x.mov", nan, 5, 1, ""});
    meeting.segments.push_back(Segment{"bad-2", "app", "x.mov", 1, 0, 1, ""});
    const auto plan = SilenceSkipPlanner::plan(meeting, {transcript("mic-a", 1, {{5, 10}})}, "mic-a",
                                               SilenceSkipPlanner::Configuration::standard());
    EXPECT_TRUE(plan.untranscribedSourceIDs.empty());
    EXPECT_EQ(plan.intervals.size(), 2U);
}

} // namespace
} // namespace mirvak
