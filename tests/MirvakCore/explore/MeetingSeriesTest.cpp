/*
 * Drives whole builds of meeting series from small made-up meetings and checks what comes out:
 * grouping, cadence, the next expected date, carried-over items, topics, people and order. Most
 * tests make meetings with Fields, pass them through seriesOf, which makes the corpus and its
 * question ledger, and compare the resulting series. The clock is a parameter and the calendar is
 * fixed to Lisbon, so results do not depend on when or where the tests run. The ledger given to a
 * build has to come from the same corpus as its meetings.
 */
#include "MirvakCore/explore/MeetingSeriesBuilder.h"

#include "MirvakCore/explore/QuestionLedger.h"
#include "MirvakCore/platform/ZonedCalendar.h"
#include "tests/MirvakCore/explore/BoardMeetings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mirvak {
namespace {

using namespace boards;
using Cadence = ExploreSeries::Cadence;
using Status = ExploreSeries::Status;

const ZonedCalendar& lisbon() {
    static const ZonedCalendar calendar = ZonedCalendar::make("Europe/Lisbon", "en_GB");
    return calendar;
}

// The corpus is held in a local because both the ledger and the build read it. A minimum of 2
// leaves out titles met only once; a test that wants them passes 1.
std::vector<ExploreSeries> seriesOf(const std::vector<ExploreMeeting>& meetings, Date now,
                                    std::int64_t minimum = 2) {
    const ExploreCorpus corpus = ExploreCorpus::of(meetings, {});
    return MeetingSeriesBuilder::build(corpus, QuestionLedger::build(corpus), now, lisbon(), minimum);
}

// Meetings of one title at the given starts, in days from `origin`.
std::vector<ExploreMeeting> meetingsAt(const std::string& title, double origin, std::vector<double> days) {
    std::vector<ExploreMeeting> result;
    for (std::size_t m = 0; m < days.size(); ++m) {
        result.push_back(Fields(title + std::to_string(m), origin + days[m] * day).titled(title).made());
    }
    return result;
}

// Meetings a, b and c reach the key weekly sync by two roads: a and b through their event, c
// through its own title once the browser's name is cut off. For d and e the event's title Meeting
// gives an empty key, and the build does not turn to their own title Standup; otherwise a second
// series of two would appear.
TEST(MeetingSeries, GroupsByTheEventsTitleElseTheMeetingsOwn) {
    const std::vector<ExploreMeeting> meetings{
        Fields("a", day).titled("Call").event("Weekly sync").made(),
        Fields("b", 8 * day).titled("Whatever").event("Weekly sync").made(),
        Fields("c", 15 * day).titled("Weekly sync - Google Chrome").made(),
        Fields("d", 16 * day).titled("Standup").event("Meeting").made(),
        Fields("e", 17 * day).titled("Standup").event("Meeting").made(),
    };
    const auto series = seriesOf(meetings, Date{16 * day});
    ASSERT_EQ(series.size(), 1u);
    EXPECT_EQ(series[0].key, "weekly sync");
    EXPECT_EQ(series[0].name, "Weekly sync");
    EXPECT_EQ(series[0].count(), 3);
    EXPECT_EQ(series[0].latest()->meetingID, "c");
    // The three starts lie on days 1, 8 and 15, so both gaps are 7 days.
    EXPECT_EQ(series[0].medianGap, 7 * day);
    EXPECT_EQ(series[0].cadence, Cadence::weekly);
    EXPECT_EQ(seriesOf(meetings, Date{16 * day}, 3).size(), 1u);
    EXPECT_TRUE(seriesOf(meetings, Date{16 * day}, 4).empty());
}

// Takes the lower of the two middle values when the count is even: for 7, 7, 30, 30 the index is
// (4 - 1) / 2 = 1, giving 7. The list must hold a value, since a size of 0 less 1 would wrap
// around; the case without gaps is therefore tested apart.
double lowerMedian(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[(values.size() - 1) / 2];
}

TEST(MeetingSeries, Cadences) {
    // The median alone does not settle the cadence. Gaps of 7, 7, 30 and 30 have a lower median of
    // 7, yet only two of the four lie near it and the result is irregular; 7, 14, 7 has two of
    // three and stays weekly. Nine days still counts as weekly, 9.01 no longer.
    const std::vector<std::pair<std::vector<double>, Cadence>> cases = {
        // gaps in days              cadence
        {{7}, Cadence::weekly},
        {{7, 14, 7}, Cadence::weekly},
        {{7, 7, 30, 30}, Cadence::irregular},
        {{1, 2}, Cadence::daily},
        {{0.5, 0.5}, Cadence::daily},
        {{10, 10}, Cadence::irregular},
        {{20, 20}, Cadence::irregular},
        {{14, 14, 28}, Cadence::biweekly},
        {{30, 31, 90}, Cadence::monthly},
        {{9, 9}, Cadence::weekly},
        {{9.01, 9.01}, Cadence::irregular},
    };
    for (const auto& [days, cadence] : cases) {
        std::vector<double> gaps;
        for (double gap : days) {
            gaps.push_back(gap * day);
        }
        SCOPED_TRACE(::testing::PrintToString(days));
        EXPECT_EQ(MeetingSeriesBuilder::cadence(lowerMedian(gaps), gaps), cadence);
    }
    EXPECT_EQ(MeetingSeriesBuilder::cadence(std::nullopt, {}), Cadence::irregular);

    // Through a build: starts 0, 1 and 3 days in.
    const auto daily = seriesOf(meetingsAt("Standup", day, {0, 1, 3}), Date{5.5 * day});
    ASSERT_EQ(daily.size(), 1u);
    EXPECT_EQ(daily[0].cadence, Cadence::daily);
    // The starts are days 1, 2 and 4, so the gaps are 1 and 2 and the lower median is 1. Day 4
    // plus 1 is day 5, which has passed at day 5.5, hence due and not upcoming.
    EXPECT_EQ(daily[0].status, Status::due(Date{5 * day}));
}

Date at(int month, int dayOfMonth, int hour, int minute = 0) {
    return lisbon().date(2026, month, dayOfMonth, hour, minute).value();
}

TEST(MeetingSeries, TheNextOccurrenceOfAWeeklySeries) {
    // Mondays at 10:00.
    std::vector<ExploreMeeting> mondays;
    for (int d : {5, 12, 19}) {
        mondays.push_back(Fields("m" + std::to_string(d), at(1, d, 10).secondsSince1970).titled("Sync").made());
    }
    const Date latest = at(1, 19, 10);
    const auto after = [&](double days) { return seriesOf(mondays, Date{latest.secondsSince1970 + days * day}); };
    EXPECT_EQ(after(2).at(0).status, Status::upcoming(at(1, 26, 10)));
    EXPECT_EQ(after(2).at(0).nextExpected(), at(1, 26, 10));
    EXPECT_EQ(after(10).at(0).status, Status::due(at(1, 26, 10)));
    // 17.5 days is two and a half gaps of 7 and the series is still due; at 18 days it has ended
    // and no date is expected any more.
    EXPECT_EQ(after(17.5).at(0).status, Status::due(at(1, 26, 10)));
    EXPECT_EQ(after(18).at(0).status, Status::ended());
    EXPECT_EQ(after(18).at(0).nextExpected(), std::nullopt);

    // Mostly Mondays, the latest on a Tuesday at 10:30: the expected Tuesday
    // moves back to Monday, at the latest start's hour and minute.
    std::vector<ExploreMeeting> moved{Fields("a", at(1, 5, 9).secondsSince1970).titled("Sync").made(),
                                      Fields("b", at(1, 12, 9).secondsSince1970).titled("Sync").made(),
                                      Fields("c", at(1, 20, 10, 30).secondsSince1970).titled("Sync").made()};
    // The gaps are 7 days and 8 days with an hour and a half, so the lower median is 7 and the
    // plain sum is Tuesday 27 January at 10:30.
    EXPECT_EQ(seriesOf(moved, at(1, 21, 0)).at(0).status, Status::upcoming(at(1, 26, 10, 30)));
    // Equal counts of Mondays and Wednesdays: the calendar's week begins on
    // Monday. The expected Friday, 6 March, gives the Monday after the
    // Tuesday before it (a Wednesday would give 4 March).
    std::vector<ExploreMeeting> tied{Fields("a", at(2, 2, 9).secondsSince1970).titled("Sync").made(),
                                     Fields("b", at(2, 11, 9).secondsSince1970).titled("Sync").made(),
                                     Fields("c", at(2, 16, 9).secondsSince1970).titled("Sync").made(),
                                     Fields("d", at(2, 25, 9).secondsSince1970).titled("Sync").made()};
    // The gaps are 9, 5 and 9 days, so the median of 9 leads from 25 February to 6 March.
    EXPECT_EQ(seriesOf(tied, at(2, 26, 0)).at(0).status, Status::upcoming(at(3, 9, 9)));
}

TEST(MeetingSeries, TypicalDurationAndTrend) {
    const auto withDurations = [](std::vector<double> minutes) {
        std::vector<ExploreMeeting> meetings;
        for (std::size_t m = 0; m < minutes.size(); ++m) {
            meetings.push_back(Fields("m" + std::to_string(m), static_cast<double>(m + 1) * 7 * day)
                                   .titled("Retro")
                                   .lasting(minutes[m] * 60)
                                   .made());
        }
        return seriesOf(meetings, Date{100 * day}).at(0);
    };
    const ExploreSeries three = withDurations({30, 60, 45});
    // Sorted, the lengths are 30, 45 and 60 minutes, and the middle one is typical whatever the
    // order of the meetings. Three meetings are too few for a trend.
    EXPECT_EQ(three.typicalDuration, 45 * 60);
    EXPECT_EQ(three.durationTrend, std::nullopt);
    const ExploreSeries four = withDurations({30, 30, 60, 60});
    EXPECT_EQ(four.typicalDuration, 30 * 60);
    // The expected 20 minutes equals the mean of the last three meetings, (30 + 60 + 60) / 3 = 50,
    // less 30, which here is the first meeting's length as well as the typical one.
    EXPECT_EQ(four.durationTrend, 20 * 60);
}

// The number in each question keeps the texts apart, and as nobody speaks but Ana, no reply
// follows to close one.
std::vector<ExploreUtterance> unanswered(int count) {
    std::vector<ExploreUtterance> result;
    for (int q = 0; q < count; ++q) {
        result.push_back(said("Ana", q * 10.0, q * 10.0 + 5, "Can you send me deck number " + std::to_string(q) + "?"));
    }
    return result;
}

TEST(MeetingSeries, CarriesOpenItemsThenTheLatestMeetingsOpenQuestions) {
    const ExploreMeeting older = Fields("old", 7 * day, unanswered(2))
                                     .titled("Sync")
                                     .items({item("Old open", "Bo"), item("Old done", "Bo", true)})
                                     .made();
    const ExploreMeeting latest =
        Fields("new", 14 * day, unanswered(10))
            .titled("Sync")
            .items({item("New done", "Ana", true), item("New open", "Ana", false, "Cy")})
            .made();
    const auto series = seriesOf({older, latest}, Date{15 * day});
    ASSERT_EQ(series.size(), 1u);
    std::vector<std::string> carried;
    for (const ExploreSeries::Item& entry : series[0].carryOver) {
        carried.push_back(std::string(toString(entry.kind)) + ":" + entry.moment.meetingID + ":" + entry.moment.text);
    }
    // Done items are left out and the newer meeting's open item comes first. Open items are
    // carried from both meetings, questions from the latest only: of its ten the first eight are
    // kept, and the older meeting's two do not show up.
    std::vector<std::string> expected{"action:new:New open", "action:old:Old open"};
    for (int q = 0; q < 8; ++q) {
        expected.push_back("question:new:Can you send me deck number " + std::to_string(q) + "?");
    }
    EXPECT_EQ(carried, expected);
    EXPECT_EQ(series[0].carryOver[0].moment.speaker, "Cy") << "the assigned owner";
    EXPECT_EQ(series[0].carryOver[0].id(), "action" + series[0].carryOver[0].moment.id());
}

TEST(MeetingSeries, LastDecisionsOfTheLatestMeeting) {
    const ExploreMeeting older =
        Fields("old", 7 * day, {said("Ana", 0, 5, "We decided to drop the old pricing page.")}).titled("Sync").made();
    const ExploreMeeting latest =
        Fields("new", 14 * day,
               {said("Ana", 0, 5, "We decided to move the launch to March."),
                said("Bo", 6, 9, "I decided to wait for the numbers.")})
            .titled("Sync")
            .decisions({claim("Hire two engineers")})
            .overview("We talked about the launch.")
            .made();
    const auto series = seriesOf({older, latest}, Date{15 * day});
    ASSERT_EQ(series.size(), 1u);
    std::vector<std::string> decided;
    for (const ExploreSeries::Item& entry : series[0].lastDecisions) {
        EXPECT_EQ(entry.kind, ExploreSeries::Item::Kind::decision);
        decided.push_back(entry.moment.text);
    }
    EXPECT_EQ(decided, (std::vector<std::string>{"Hire two engineers", "We decided to move the launch to March."}));
    EXPECT_EQ(series[0].occurrences[1].overview, "We talked about the launch.");
    EXPECT_EQ(series[0].occurrences[0].overview, std::nullopt);
}

TEST(MeetingSeries, TopicsSaidInHalfTheMeetingsAndInTwo) {
    // Per meeting, the term keys it mentions.
    const auto topicsOf = [](std::vector<std::vector<std::string>> perMeeting) {
        std::vector<ExploreMeeting> meetings;
        for (std::size_t m = 0; m < perMeeting.size(); ++m) {
            std::map<std::string, ExploreFeatures::Term> terms;
            for (const std::string& key : perMeeting[m]) {
                // Only the newest meeting's spelling gets the mark, so a result such as budget!
                // shows that the name was taken from there while the grouping went by the key.
                terms[key] = term(key + (m == perMeeting.size() - 1 ? "!" : ""), {0});
            }
            ExploreFeatures features;
            features.terms = terms;
            meetings.push_back(Fields("m" + std::to_string(m), static_cast<double>(m + 1) * 7 * day)
                                   .titled("Retro")
                                   .features(features)
                                   .made());
        }
        return seriesOf(meetings, Date{100 * day}).at(0).recurringTopics;
    };
    EXPECT_EQ(topicsOf({{"budget"}, {"roadmap"}}), std::vector<std::string>{});
    EXPECT_EQ(topicsOf({{"budget", "roadmap"}, {"budget"}}), std::vector<std::string>{"budget!"});
    EXPECT_EQ(topicsOf({{"budget", "hiring"}, {"roadmap"}, {"budget", "roadmap"}}),
              (std::vector<std::string>{"budget!", "roadmap!"}));
    // Over five meetings zeta is in four and leads; budget, pricing page and roadmap are in three
    // each, and among equals the two-word term goes first, then the alphabet decides. Hiring is in
    // one and drops out.
    EXPECT_EQ(topicsOf({{"budget", "pricing page", "zeta"}, {"budget", "pricing page", "zeta"}, {"roadmap", "zeta"}, {"roadmap"}, {"budget", "pricing page", "zeta", "hiring", "roadmap"}}),
              (std::vector<std::string>{"zeta!", "pricing page!", "budget!", "roadmap!"}));
}

TEST(MeetingSeries, ParticipantsAreSpeakersAndAttendees) {
    const ExploreMeeting first = Fields("a", 7 * day,
                                        {said("Ana", 0, 5, "Hello"), said("You", 6, 9, "Hi"),
                                         said("Others", 10, 12, "Hey"), said("Speaker 3", 13, 15, "Yo")})
                                     .titled("Sync")
                                     .attendees({invited("Me"), invited("Bo"), invited(std::nullopt, "x@example.com")})
                                     .made();
    const ExploreMeeting second =
        Fields("b", 14 * day, {said("Bo", 0, 5, "Hello")}).titled("Sync").attendees({invited("Ana"), invited("Bo")}).made();
    const auto series = seriesOf({first, second}, Date{15 * day});
    ASSERT_EQ(series.size(), 1u);
    // Others and Speaker 3 are placeholders and the invitation with only an address has no name to
    // show, so none of them adds a participant.
    EXPECT_EQ(series[0].occurrences[0].speakers, (std::vector<std::string>{"Ana", "Bo", "Me"}));
    EXPECT_EQ(series[0].occurrences[1].speakers, (std::vector<std::string>{"Ana", "Bo"}));
    // The number counts meetings, not roles: Bo both speaks and is invited in the second one and
    // still counts once there.
    EXPECT_EQ(series[0].participants,
              (std::vector<std::pair<std::string, std::int64_t>>{{"Ana", 2}, {"Bo", 2}, {"Me", 1}}));
}

TEST(MeetingSeries, OrderedDueUpcomingIrregularEnded) {
    const double now = 1000 * day;
    std::vector<ExploreMeeting> meetings;
    // The groups go in out of the expected order. Alone has one meeting and falls below the
    // minimum of two; Odd has gaps of 10 days, which fit no cadence.
    for (const auto& group : {meetingsAt("Ended two", now, {-10, -9}), meetingsAt("Upcoming", now, {-2.5, -1.5, -0.5}),
                              meetingsAt("Ended three", now, {-12, -11, -10}), meetingsAt("Due", now, {-2.5, -1.5}),
                              meetingsAt("Odd", now, {-40, -30, -20}), meetingsAt("Alone", now, {-3})}) {
        meetings.insert(meetings.end(), group.begin(), group.end());
    }
    std::vector<std::string> order;
    for (const ExploreSeries& series : seriesOf(meetings, Date{now})) {
        order.push_back(series.name);
    }
    // Among the ended, three meetings go before two, although the series of two was held more
    // recently.
    EXPECT_EQ(order, (std::vector<std::string>{"Due", "Upcoming", "Odd", "Ended three", "Ended two"}));

    const auto single = seriesOf(meetingsAt("Alone", now, {-3}), Date{now}, 1);
    ASSERT_EQ(single.size(), 1u);
    EXPECT_EQ(single[0].status, Status::irregular());
    EXPECT_EQ(single[0].medianGap, std::nullopt);
    EXPECT_EQ(single[0].durationTrend, std::nullopt);
}

TEST(MeetingSeries, CachedPartsGiveTheSeriesComputedFromScratch) {
    const std::vector<std::string> titles = {"Weekly sync", "Pricing review - Google Chrome", "Reunião de planejamento",
                                             "abc-defg-hij"};
    const std::vector<std::string> speakers = {"Ana", "You", "Bo", "Others", "Cy"};
    std::vector<ExploreMeeting> made;
    std::vector<ExploreMeeting> bare;
    for (int m = 0; m < 300; ++m) {
        std::vector<ExploreUtterance> utterances;
        for (int u = 0; u < 6; ++u) {
            utterances.push_back(said(speakers[static_cast<std::size_t>(m + u) % speakers.size()], u * 9.0,
                                      u * 9.0 + 4,
                                      u % 2 == 0 ? "Can you send me the pricing deck?" : "We decided to move the launch."));
        }
        ExploreFeatures features;
        features.terms = {{"pricing", term("pricing", {0})}, {"launch " + std::to_string(m % 3), term("launch", {1})}};
        // Starts do not rise with m: meeting 6 is at day 19.8 and meeting 7 at day 16.1, so the
        // order of the list is not the order in time.
        Fields fields("m" + std::to_string(m), (m * 2.3 + (m % 7)) * day, utterances);
        fields.titled(titles[static_cast<std::size_t>(m) % titles.size()])
            .lasting(1200 + m % 9 * 60)
            .features(features)
            .attendees({invited("Ana"), invited("Dee")})
            .items({item("Send the deck", "Ana", m % 4 == 0)});
        if (m % 5 == 0) {
            fields.event("Weekly sync");
        }
        made.push_back(fields.made());
        bare.push_back(fields.bare());
    }
    const ExploreCorpus cached = ExploreCorpus::of(made, {});
    const ExploreCorpus scratch = ExploreCorpus::of(bare, {});
    const Date now{400 * day};
    const auto fromParts = MeetingSeriesBuilder::build(cached, QuestionLedger::build(cached), now, lisbon(), 2);
    // Four titles but three series: the meeting code has an empty key, and its meetings count only
    // where an event title replaces it. The fixed number also keeps two empty results from passing
    // as equal.
    ASSERT_EQ(fromParts.size(), 3u);
    EXPECT_EQ(fromParts, MeetingSeriesBuilder::build(scratch, QuestionLedger::build(scratch), now, lisbon(), 2));
}

TEST(ExploreSeries, RawValuesAndTitles) {
    EXPECT_EQ(toString(Cadence::biweekly), "biweekly");
    EXPECT_EQ(title(Cadence::biweekly), "Every two weeks");
    EXPECT_EQ(parseExploreSeriesCadence("monthly"), Cadence::monthly);
    EXPECT_EQ(parseExploreSeriesCadence("Monthly"), std::nullopt);
    EXPECT_EQ(parseExploreSeriesItemKind("decision"), ExploreSeries::Item::Kind::decision);
    EXPECT_EQ(parseExploreSeriesItemKind("note"), std::nullopt);
}

} // namespace
} // namespace mirvak
