// Topic trends over small corpora whose meetings carry their feature terms
// and summary topics directly: the meeting bounds, summary keys, titles,
// the trend rule and window, phrase dominance, ordering, related topics and
// samples. Weeks are UTC weeks from Monday.
#include "MirvakCore/explore/ExploreCorpus.h"
#include "MirvakCore/explore/ExploreLanguage.h"
#include "MirvakCore/explore/TopicTrends.h"
#include "MirvakCore/platform/ZonedCalendar.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <string>
#include <vector>

namespace mirvak {
namespace {

using Trend = ExploreTopic::Trend;

constexpr double day = 86'400;
// Wednesday 11 March 2026, 12:00 UTC.
const Date now = Date::parseISO8601("2026-03-11T12:00:00Z");

struct Said {
    std::string key;
    std::int64_t count = 1;
    std::string surface = {};
    std::vector<std::int64_t> utterances = {};
};

// A meeting `daysAgo` before now with the given terms, summary topics and
// `lines` utterances.
ExploreMeeting meeting(std::string id, double daysAgo, const std::vector<Said>& said,
                       const std::vector<std::string>& summaryTopics = {}, int lines = 0) {
    ExploreMeeting fields;
    fields.id = std::move(id);
    fields.title = "Planning";
    fields.startedAt = Date{now.secondsSince1970 - daysAgo * day};
    for (int i = 0; i < lines; ++i) {
        fields.utterances.push_back({"u" + std::to_string(i), "app", i * 10.0, i * 10.0 + 5,
                                     "Line " + std::to_string(i) + " of " + fields.id, "Ana", false});
    }
    if (!summaryTopics.empty()) {
        SummaryDocument summary;
        summary.id = "s";
        for (const std::string& topic : summaryTopics) {
            summary.topics.push_back({topic, {}, std::nullopt, std::nullopt});
        }
        fields.summary = summary;
    }
    std::map<std::string, ExploreFeatures::Term> terms;
    for (const Said& term : said) {
        terms[term.key] = {term.surface.empty() ? term.key : term.surface, term.count, term.utterances};
    }
    ExploreFeatures features;
    features.terms = terms;
    return ExploreMeeting::make(std::move(fields), features);
}

class TopicTrendsTest : public ::testing::Test {
protected:
    std::vector<ExploreTopic> build(std::vector<ExploreMeeting> meetings, std::int64_t weeks = 12,
                                    std::int64_t minimumMeetings = 2, std::int64_t limit = 80) {
        return TopicTrends::build(ExploreCorpus::of(std::move(meetings), {}), now, calendar, weeks, minimumMeetings,
                                  limit);
    }

    static std::vector<std::string> termsOf(const std::vector<ExploreTopic>& topics) {
        std::vector<std::string> result;
        for (const ExploreTopic& topic : topics) {
            result.push_back(topic.term);
        }
        return result;
    }

    static const ExploreTopic* find(const std::vector<ExploreTopic>& topics, const std::string& term) {
        const auto found =
            std::find_if(topics.begin(), topics.end(), [&](const ExploreTopic& topic) { return topic.term == term; });
        return found == topics.end() ? nullptr : &*found;
    }

    ZonedCalendar calendar = ZonedCalendar::gregorian("UTC");
};

TEST_F(TopicTrendsTest, AnEmptyCorpusHasNoTopics) {
    EXPECT_TRUE(build({}).empty());
}

TEST_F(TopicTrendsTest, MeetingBounds) {
    // name | meetings | meetings saying the term | listed
    const struct {
        const char* name;
        int meetings;
        int saying;
        bool listed;
    } cases[] = {
        {"10 meetings, in 8", 10, 8, true},
        {"10 meetings, in 9", 10, 9, false},
        {"6 meetings, in 4", 6, 4, true},
        {"6 meetings, in 5", 6, 5, false},
        {"5 meetings, in all", 5, 5, true},
        {"5 meetings, in 1", 5, 1, false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        std::vector<ExploreMeeting> meetings;
        for (int i = 0; i < row.meetings; ++i) {
            std::vector<Said> said = {{"filler" + std::to_string(i)}};
            if (i < row.saying) {
                said.push_back({"budget", i == 0 ? 50 : 1});
            }
            meetings.push_back(meeting("m" + std::to_string(i), i, said));
        }
        EXPECT_EQ(find(build(meetings), "budget") != nullptr, row.listed);
    }
}

TEST_F(TopicTrendsTest, APersonsNameIsNeverATopic) {
    // Each name is known as a person in one meeting only (an entity, a
    // speaker, an attendee) and said as a plain word in all three.
    const std::vector<Said> said{{"alice"}, {"bob"}, {"carol"}, {"budget"}, {"carol budget"}, {"room"}};
    ExploreMeeting mentioned = meeting("m1", 1, said);
    mentioned.features.entities.push_back({"Alice", ExploreEntityKind::person, 0});
    ExploreMeeting spoken = meeting("m2", 2, said, {}, 1);
    spoken.utterances.front().speaker = "Bob Smith";
    ExploreMeeting invited = meeting("m3", 3, said);
    invited.attendees.push_back({std::string("Carol Diaz"), std::nullopt, false});
    invited.attendees.push_back({std::string("Room 4"), std::nullopt, false});
    EXPECT_EQ(termsOf(build({mentioned, spoken, invited})), (std::vector<std::string>{"budget", "room"}));
}

TEST_F(TopicTrendsTest, AWordSaidAsTheNameOfAPersonOfTheMeetingIsNoTopicThere) {
    // The key is the word's lemma ("mile"), what was said its plural
    // ("miles"): in the two meetings where Miles is a person the plural
    // counts for nothing; in the two where nobody is called so it is a
    // distance and counts.
    const std::vector<Said> said{{"mile", 4, "miles"}, {"budget", 2}};
    std::vector<ExploreMeeting> meetings;
    for (int i = 0; i < 2; ++i) {
        ExploreMeeting addressed = meeting("addressed" + std::to_string(i), i + 1, said);
        addressed.features.entities.push_back({"Miles", ExploreEntityKind::person, 0});
        meetings.push_back(std::move(addressed));
    }
    EXPECT_EQ(termsOf(build(meetings)), (std::vector<std::string>{"budget"}));

    meetings.push_back(meeting("run0", 3, said));
    meetings.push_back(meeting("run1", 4, said));
    const std::vector<ExploreTopic> topics = build(meetings);
    const ExploreTopic* mile = find(topics, "mile");
    ASSERT_NE(mile, nullptr);
    EXPECT_EQ(mile->mentions, 8);
    EXPECT_THAT(mile->meetingIDs, testing::UnorderedElementsAre("run0", "run1"));
}

TEST_F(TopicTrendsTest, AnAddressedPersonsNameIsNoTopicOfTheirMeetingsAsExploreReadsThem) {
    // Two meetings as the casing writes them, read by Explore's language
    // features: Miles is addressed and spoken of, and the distance said
    // once; the budget is the topic.
    std::vector<ExploreMeeting> meetings;
    for (int m = 0; m < 2; ++m) {
        ExploreMeeting fields;
        fields.id = "m" + std::to_string(m);
        fields.title = "Planning";
        fields.startedAt = Date{now.secondsSince1970 - (m + 1) * day};
        int at = 0;
        for (const char* text : {"Well Miles can you check the route?", "Thanks Miles that helps.",
                                 "Miles said the office is two miles away.", "Then Miles joined the call.",
                                 "The budget is ready.", "The budget is late."}) {
            fields.utterances.push_back({"u" + std::to_string(at), "app", at * 10.0, at * 10.0 + 5, text, "Ana", false});
            ++at;
        }
        const ExploreFeatures features = ExploreLanguage::features(fields.utterances);
        ASSERT_TRUE(features.terms.contains("mile"));
        meetings.push_back(ExploreMeeting::make(std::move(fields), features));
    }
    const std::vector<std::string> terms = termsOf(build(meetings));
    EXPECT_THAT(terms, testing::Contains("budget"));
    EXPECT_THAT(terms, testing::Not(testing::Contains("mile")));
}

TEST_F(TopicTrendsTest, SummaryTopicsGiveKeysOfThreeWords) {
    const auto topics =
        build({meeting("m1", 1, {}, {"Budget review for marketing"}),
               meeting("m2", 2, {}, {"Budget review for marketing", "budget, review; for marketing!", "AI", "Go"}),
               meeting("m3", 3, {{"budget review marketing", 1, "budget review and marketing"}})});
    ASSERT_EQ(termsOf(topics), std::vector<std::string>{"budget review marketing"});
    const ExploreTopic& topic = topics[0];
    EXPECT_EQ(topic.mentions, 3 + 6 + 1) << "3 per claim, two claims of one key in m2";
    EXPECT_TRUE(topic.fromSummary);
    EXPECT_EQ(topic.title, "budget review for marketing") << "9 mentions against 1 of the feature's surface";
    EXPECT_EQ(topic.meetingIDs, (std::vector<std::string>{"m1", "m2", "m3"}));
    EXPECT_TRUE(topic.samples.empty()) << "no feature term names an utterance";

    const auto known = build({meeting("m1", 1, {{"budget review marketing", 2, "budget review in marketing"}},
                                      {"Budget review for marketing"}),
                              meeting("m2", 2, {{"budget review marketing", 2, "budget review in marketing"}})});
    ASSERT_EQ(known.size(), 1u);
    EXPECT_EQ(known[0].title, "budget review in marketing") << "a key the features know keeps their surface";
}

TEST_F(TopicTrendsTest, EqualSurfaceCountsTakeTheSmallerString) {
    const auto topics = build({meeting("m1", 1, {{"roadmap", 2, "roadmaps"}}), meeting("m2", 2, {{"roadmap", 2}})});
    ASSERT_EQ(topics.size(), 1u);
    EXPECT_EQ(topics[0].title, "roadmap");
}

TEST_F(TopicTrendsTest, TrendRule) {
    const std::vector<std::int64_t> risingWeeks = {1, 0, 1, 0, 1, 0, 1, 0, 1, 1, 1, 1};
    // name | weekly counts | first seen (days before now) | trend
    const struct {
        const char* name;
        std::vector<std::int64_t> weekly;
        double firstSeen;
        Trend trend;
    } cases[] = {
        {"first seen 13 days ago", {0, 0, 0, 0, 0, 0, 0, 0, 9, 0, 0, 0}, 13, Trend::newTopic},
        {"first seen 14 days ago", risingWeeks, 14, Trend::rising},
        {"rising: 4 against 4", risingWeeks, 60, Trend::rising},
        {"never rising without earlier weeks", {0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 2, 2}, 60, Trend::steady},
        {"rising needs 3 recent", {1, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0}, 60, Trend::steady},
        {"fading: 24 against 4", {3, 3, 3, 3, 3, 3, 3, 3, 1, 1, 1, 1}, 60, Trend::fading},
        {"steady: 2 against 0", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0}, 60, Trend::steady},
        {"five weeks", {9, 9, 9, 0, 0}, 60, Trend::steady},
        {"six weeks", {9, 9, 0, 0, 0, 0}, 60, Trend::fading},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(TopicTrends::trend(row.weekly, Date{now.secondsSince1970 - row.firstSeen * day}, now), row.trend);
    }
}

TEST_F(TopicTrendsTest, WeeklyCountsAndTheTrendWindow) {
    // The oldest meeting lies in the third calendar week before the
    // current one: the trend reads 4 weeks, too few for anything but steady.
    // Wednesday now: 0 days is this week, 2 days back is Monday of it.
    const auto young = build({meeting("m1", 0, {{"budget", 2}}), meeting("m2", 2, {{"budget", 1}}),
                              meeting("m3", 8, {{"budget", 4}}), meeting("m4", 23, {{"budget", 9}})});
    ASSERT_EQ(young.size(), 1u);
    EXPECT_EQ(young[0].weekly, (std::vector<std::int64_t>{0, 0, 0, 0, 0, 0, 0, 0, 9, 0, 4, 3}));
    EXPECT_EQ(young[0].trend, Trend::steady);
    EXPECT_EQ(young[0].firstSeen, Date{now.secondsSince1970 - 23 * day});
    EXPECT_EQ(young[0].lastSeen, now);

    // Nine mentions 4 weeks back and one now: 5 weeks are too few to fade;
    // two older meetings widen the window to 8.
    const auto windowed = build({meeting("m1", 0, {{"budget", 1}}), meeting("m2", 30, {{"budget", 9}})});
    EXPECT_EQ(find(windowed, "budget")->trend, Trend::steady);
    const auto widened = build({meeting("m1", 0, {{"budget", 1}}), meeting("m2", 30, {{"budget", 9}}),
                                meeting("m0", 50, {{"other", 1}}), meeting("m5", 51, {{"other", 1}})});
    EXPECT_EQ(find(widened, "budget")->trend, Trend::fading);

    const auto later = build({meeting("future", -8, {{"budget", 5}}), meeting("m1", 1, {{"budget", 1}}),
                              meeting("gone", 200, {{"budget", 7}})});
    ASSERT_EQ(later.size(), 1u);
    EXPECT_EQ(later[0].mentions, 13) << "meetings outside the weeks still count";
    EXPECT_EQ(later[0].weekly.back(), 1);
    EXPECT_EQ(std::accumulate(later[0].weekly.begin(), later[0].weekly.end(), std::int64_t{0}), 1);
    EXPECT_EQ(later[0].meetingIDs, (std::vector<std::string>{"future", "m1", "gone"}));

    EXPECT_EQ(build({meeting("m1", 1, {{"budget"}}), meeting("m2", 2, {{"budget"}})}, 0)[0].weekly.size(), 0u);
}

TEST_F(TopicTrendsTest, PhrasesDominateTheirWords) {
    // phrase mentions | word listed
    const struct {
        std::int64_t phrase;
        bool wordListed;
    } cases[] = {{8, false}, {7, true}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.phrase);
        const auto topics =
            build({meeting("m1", 1, {{"budget", 5}, {"budget review", row.phrase - 4}, {"x1"}}),
                   meeting("m2", 2, {{"budget", 5}, {"budget review", 4}, {"x2"}}), meeting("m3", 3, {{"x3"}}),
                   meeting("m4", 4, {{"x4"}}), meeting("m5", 5, {{"x5"}}), meeting("m6", 6, {{"x6"}})});
        EXPECT_NE(find(topics, "budget review"), nullptr);
        EXPECT_EQ(find(topics, "budget") != nullptr, row.wordListed);
    }
}

TEST_F(TopicTrendsTest, ScoresAndOrder) {
    const auto topics = build({meeting("m1", 1, {{"zeta", 2}, {"alpha", 2}, {"launch plan", 4}, {"hiring", 3}}),
                               meeting("m2", 2, {{"zeta", 2}, {"alpha", 2}, {"launch plan", 4}, {"hiring", 3}}),
                               meeting("m3", 3, {{"launch plan", 1}}), meeting("m4", 4, {})});
    // Four meetings, no upper bound. alpha and zeta tie, the phrase gains
    // 1.4, more mentions gain ln(count) + 1 per meeting.
    EXPECT_EQ(termsOf(topics), (std::vector<std::string>{"launch plan", "hiring", "alpha", "zeta"}));
    const double alpha = 2 * (std::log(4.0 / 2.0) + 0.2) * (std::log(2.0) + 1);
    EXPECT_DOUBLE_EQ(find(topics, "alpha")->score, alpha);
    EXPECT_DOUBLE_EQ(find(topics, "launch plan")->score,
                     1.4 * ((std::log(4.0 / 3.0) + 0.2) * (2 * (std::log(4.0) + 1) + 1)));
    EXPECT_EQ(termsOf(build({meeting("m1", 1, {{"zeta", 2}, {"alpha", 2}, {"launch plan", 4}, {"hiring", 3}}),
                             meeting("m2", 2, {{"zeta", 2}, {"alpha", 2}, {"launch plan", 4}, {"hiring", 3}})},
                            12, 2, 2)),
              (std::vector<std::string>{"launch plan", "hiring"}));
    EXPECT_TRUE(build({meeting("m1", 1, {{"alpha"}}), meeting("m2", 2, {{"alpha"}})}, 12, 2, 0).empty());
}

TEST_F(TopicTrendsTest, RelatedTopics) {
    // alpha in m1 and m2; beta in m2, m3 and m4 (Jaccard 1/4); gamma in m3
    // and m4 (none with alpha).
    const auto pair = build({meeting("m1", 1, {{"alpha"}}), meeting("m2", 2, {{"alpha"}, {"beta"}}),
                             meeting("m3", 3, {{"beta"}, {"gamma"}}), meeting("m4", 4, {{"beta"}, {"gamma"}}),
                             meeting("m5", 5, {})});
    EXPECT_EQ(find(pair, "alpha")->related, std::vector<std::string>{"beta"});
    EXPECT_EQ(find(pair, "gamma")->related, std::vector<std::string>{"beta"}) << "2 of 3";
    EXPECT_EQ(find(pair, "beta")->related, (std::vector<std::string>{"gamma", "alpha"}));

    std::vector<Said> eight;
    for (const char* term : {"t1", "t2", "t3", "t4", "t5", "t6", "t7", "t8"}) {
        eight.push_back({term});
    }
    const auto crowd = build({meeting("m1", 1, eight), meeting("m2", 2, eight), meeting("m3", 3, {})});
    ASSERT_EQ(crowd.size(), 8u);
    EXPECT_EQ(crowd[0].term, "t1");
    EXPECT_EQ(crowd[0].related, (std::vector<std::string>{"t2", "t3", "t4", "t5", "t6", "t7"}));
    for (const ExploreTopic& topic : crowd) {
        EXPECT_EQ(std::count(topic.related.begin(), topic.related.end(), topic.title), 0);
    }
}

TEST_F(TopicTrendsTest, EightSamplesFromTheFirstMeetings) {
    std::vector<ExploreMeeting> meetings;
    for (int i = 0; i < 20; ++i) {
        // The second meeting names an utterance it does not have.
        // 16 of the 20 meetings say it: the most 20 meetings allow.
        const std::int64_t first = i == 1 ? 7 : 1;
        std::vector<Said> said;
        if (i < 16) {
            said.push_back({"budget", 1, "", {first, 2}});
        }
        meetings.push_back(meeting("m" + std::to_string(100 + i), i, said, {}, 3));
    }
    const auto topics = build(meetings, 12, 2, 80);
    ASSERT_EQ(topics.size(), 1u);
    ASSERT_EQ(topics[0].samples.size(), 8u);
    std::vector<std::string> sampled;
    for (const ExploreMoment& sample : topics[0].samples) {
        sampled.push_back(sample.meetingID);
        EXPECT_EQ(sample.text, "Line 1 of " + sample.meetingID);
        EXPECT_EQ(sample.offset, 10);
    }
    EXPECT_EQ(sampled, (std::vector<std::string>{"m100", "m102", "m103", "m104", "m105", "m106", "m107", "m108"}));
}

TEST_F(TopicTrendsTest, MentionsOfAMeeting) {
    const ExploreMeeting loaded = meeting("m1", 1, {{"budget", 2, "budgets", {0}}, {"launch", 1, "", {9}}},
                                          {"Budget for the launch", "Hiring plan"}, 2);
    ASSERT_TRUE(loaded.prepared.topics);
    EXPECT_EQ(*loaded.prepared.topics, TopicTrends::mentions(loaded));
    EXPECT_EQ(*loaded.prepared.topics, (std::vector<ExploreTopicMention>{
                                           {"budget", "budgets", 2, false, 0},
                                           {"budget launch", "budget for the launch", 3, true, std::nullopt},
                                           {"hiring plan", "hiring plan", 3, true, std::nullopt},
                                           {"launch", "launch", 1, false, std::nullopt},
                                       }));
}

} // namespace
} // namespace mirvak
