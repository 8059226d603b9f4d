#include "MirvakCore/explore/KeywordTrackers.h"
#include "MirvakCore/explore/TrackerAlerts.h"

#include <gtest/gtest.h>

namespace mirvak {
namespace {

const Date since = Date::parseISO8601("2026-03-02T09:00:00Z");

ExploreTracker tracker(std::string id, std::string name, std::vector<std::string> terms,
                       std::optional<Date> notifySince = since) {
    ExploreTracker result;
    result.id = std::move(id);
    result.name = std::move(name);
    result.terms = std::move(terms);
    result.notifySince = notifySince;
    return result;
}

ExploreMeeting meeting(std::string id, Date startedAt, std::vector<std::pair<std::string, std::string>> lines) {
    ExploreMeeting result;
    result.id = std::move(id);
    result.title = "Weekly sync - Google Chrome";
    result.startedAt = startedAt;
    double start = 0;
    for (auto& [speaker, text] : lines) {
        result.utterances.push_back({"u" + std::to_string(int(start)), "mic", start, start + 4, text, speaker, false});
        start += 5;
    }
    return result;
}

TEST(KeywordTrackers, MatchesWholeWordsOfFoldedText) {
    // text | term | whether the term is found as a whole word
    const struct {
        const char* text;
        const char* term;
        bool found;
    } cases[] = {
        {"the budget is set", "budget", true},
        {"budgets are set", "budget", false},
        {"rebudget", "budget", false},
        {"budget-2026", "budget", true},      // a hyphen is no letter
        {"it's budget's", "budget", true},    // nor an apostrophe
        {"x budgetx budget", "budget", true}, // the second occurrence counts
        {"road map", "road map", true},
        {"roadmap", "road map", false},
        {"", "budget", false},
        {"budget", "", false},
        {"ai-driven", "ai", true},
        {"ai2", "ai", true},
        {"said", "ai", false},
        {"cats cat", "cat", true}, // through the second occurrence
        {"ba a a", "a a", false},  // the search resumes behind the rejected "a a"
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(std::string(row.text) + " / " + row.term);
        EXPECT_EQ(KeywordTrackers::containsWholeWord(row.text, row.term), row.found);
    }
    EXPECT_EQ(KeywordTrackers::fold("Café AÇÃO ＢＵＤＧＥＴ"), "cafe acao budget");
    EXPECT_TRUE(KeywordTrackers::containsWholeWord(KeywordTrackers::fold("Her résumé was late"),
                                                   KeywordTrackers::fold("Resume")));
    // A folded accented letter next to the term is still a letter.
    EXPECT_FALSE(KeywordTrackers::containsWholeWord(KeywordTrackers::fold("Budgeté"), "budget"));
}

TEST(TrackerAlerts, FindsEachNotifyingTrackersMentionsInMeetingsFromItsStart) {
    const std::vector<ExploreTracker> trackers{
        tracker("t1", "Budget", {"budget", "Costs"}),
        tracker("t2", "Hiring", {"hiring"}),
        tracker("t3", "Silent", {"budget"}, std::nullopt), // does not notify
        tracker("t4", "Blank", {"  ", ""}),                // no usable term
    };
    const Date earlier{since.secondsSince1970 - 0.001};
    const std::vector<ExploreMeeting> meetings{
        meeting("m1", since, {{"Ann", "The BUDGET and costs"}, {"Bo", "no match here"}, {"Ann", "hiring plans"}}),
        meeting("m2", earlier, {{"Ann", "budget before the tracker notified"}}),
        meeting("m3", Date{since.secondsSince1970 + 60}, {{"Cy", "Costs again"}, {"Cy", "budget"}}),
    };
    const auto alerts = TrackerAlerts::pending(trackers, meetings, {"t1|m3"});
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[0].key, "t1|m1");
    EXPECT_EQ(alerts[0].mentions, 1) << "an utterance naming two terms counts once";
    EXPECT_EQ(alerts[0].meetingTitle, "Weekly sync") << "the window title is cleaned";
    EXPECT_EQ(alerts[0].title(), "Budget mentioned once in Weekly sync");
    EXPECT_EQ(alerts[0].first.meetingTitle, "Weekly sync");
    EXPECT_EQ(alerts[0].first.text, "The BUDGET and costs");
    EXPECT_EQ(alerts[0].first.speaker, "Ann");
    EXPECT_EQ(alerts[0].first.offset, 0);
    EXPECT_EQ(alerts[1].key, "t2|m1");
    EXPECT_EQ(alerts[1].first.offset, 10);
    EXPECT_EQ(TrackerAlerts::pending(trackers, meetings, {"t1|m3"}), alerts) << "pending records nothing";
    EXPECT_EQ(TrackerAlerts::pending(trackers, meetings, {}).size(), 3u) << "m3 once its key is not notified";
}

TEST(TrackerAlerts, TitlesAndBodies) {
    const std::string text160(160, 'a');
    const std::string text161 = std::string(158, 'b') + "\u00e9\u00e9\u00e9"; // 161 characters
    // mentions | speaker | text | title | body
    const struct {
        const char* name;
        std::int64_t mentions;
        std::optional<std::string> speaker;
        std::string text;
        std::string title;
        std::string body;
    } cases[] = {
        {"once, with speaker", 1, "Ann", "costs", "Budget mentioned once in Weekly sync", "Ann: costs"},
        {"three times, no speaker", 3, std::nullopt, "costs", "Budget mentioned 3\u00d7 in Weekly sync", "costs"},
        {"empty speaker label", 2, "", "costs", "Budget mentioned 2\u00d7 in Weekly sync", ": costs"},
        {"160 characters stay", 1, std::nullopt, text160, "Budget mentioned once in Weekly sync", text160},
        {"161 characters are cut", 1, std::nullopt, text161, "Budget mentioned once in Weekly sync",
         std::string(157, 'b') + "\u2026"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        ExploreTrackerAlert alert;
        alert.trackerName = "Budget";
        alert.meetingTitle = "Weekly sync";
        alert.mentions = row.mentions;
        alert.first.text = row.text;
        alert.first.speaker = row.speaker;
        EXPECT_EQ(alert.title(), row.title);
        EXPECT_EQ(alert.body(), row.body);
    }
    EXPECT_EQ(ExploreTrackerAlert::keyOf("t1", "m7"), "t1|m7");
}

} // namespace
} // namespace mirvak
