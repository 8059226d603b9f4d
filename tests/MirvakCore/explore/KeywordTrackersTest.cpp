// Keyword trackers over small corpora: the terms a tracker keeps, its report
// at the week boundaries of a Monday-first calendar, related terms, the
// prefilter against a plain walk of every utterance, and suggestions.
#include "MirvakCore/analytics/MeetingDigestPeriod.h"
#include "MirvakCore/explore/ExploreCorpus.h"
#include "MirvakCore/explore/ExploreLanguage.h"
#include "MirvakCore/explore/ExploreTracker.h"
#include "MirvakCore/explore/KeywordTrackers.h"
#include "MirvakCore/explore/KeywordVocabulary.h"
#include "MirvakCore/explore/TopicTrends.h"
#include "MirvakCore/platform/ZonedCalendar.h"
#include "tests/support/ScopedTimeZone.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace mirvak {
namespace {

// One utterance per line, 10 s apart; `speaker` "You" marks the user's.
ExploreFeatures featuresOf(const std::map<std::string, ExploreFeatures::Term>& terms) {
    // Sets the terms and nothing else, so a test of related terms decides alone which keys each
    // meeting lists.
    ExploreFeatures features;
    features.terms = terms;
    return features;
}

// An utterance's id and times come from its start: the second line is "u10", from 10 to 18. The
// title carries a browser suffix on purpose, as reports are expected to show "Planning". When no
// features are given they are present but empty.
ExploreMeeting meetingAt(std::string id, Date startedAt, const std::vector<std::string>& lines,
                         std::optional<ExploreFeatures> features = ExploreFeatures{}) {
    ExploreMeeting fields;
    fields.id = std::move(id);
    fields.title = "Planning - Google Chrome";
    fields.startedAt = startedAt;
    fields.duration = 600;
    double start = 0;
    for (const std::string& line : lines) {
        fields.utterances.push_back({"u" + std::to_string(int(start)), "mic", start, start + 8, line,
                                     start == 0 ? "Ann" : "Bo", false});
        start += 10;
    }
    return ExploreMeeting::make(std::move(fields), std::move(features));
}

ExploreFeatures::Term term(std::string surface, std::vector<std::int64_t> utterances) {
    // The elements of a braced list are evaluated from left to right, so size() is read before
    // `utterances` is moved away. Arguments of an ordinary call in parentheses have no such order.
    return ExploreFeatures::Term{std::move(surface), static_cast<std::int64_t>(utterances.size()),
                                 std::move(utterances)};
}

// The terms are assigned and not passed to the constructor, because the constructor would
// normalise them. Tests below need raw terms such as "   " to reach the report.
ExploreTracker tracker(std::vector<std::string> terms) {
    ExploreTracker result;
    result.id = "t1";
    result.name = "Road map";
    result.terms = std::move(terms);
    return result;
}

std::vector<std::string> mentionTexts(const ExploreTrackerReport::MeetingHits& hits) {
    std::vector<std::string> texts;
    for (const ExploreMoment& moment : hits.mentions()) {
        texts.push_back(moment.text);
    }
    return texts;
}

TEST(KeywordTrackersTest, NormalisedTermsAreTrimmedDistinctAndLimited) {
    // Three emoji joined by two zero-width joiners: five code points and 18 bytes in UTF-8.
    // Together with 59 letters it makes 60 characters, which passes only if the length is counted
    // in characters as a reader sees them.
    const std::string family = "\U0001F469\u200D\U0001F469\u200D\U0001F467"; // one character
    std::vector<std::string> thirteen;
    for (int i = 0; i < 13; ++i) {
        thirteen.push_back("term " + std::to_string(i));
    }
    // Twelve is the most terms a tracker keeps; the thirteenth shows that the limit cuts from the
    // end.
    std::vector<std::string> firstTwelve(thirteen.begin(), thirteen.begin() + 12);
    // name | terms given | terms kept
    const struct {
        const char* name;
        std::vector<std::string> terms;
        std::vector<std::string> kept;
    } cases[] = {
        {"trimmed, folded duplicates and empties dropped",
         {" Road map ", "road map", "", "Caf\u00e9", "cafe"},
         {"Road map", "Caf\u00e9"}},
        {"thirteen give the first twelve", thirteen, firstTwelve},
        {"60 characters with an emoji stay", {std::string(59, 'a') + family}, {std::string(59, 'a') + family}},
        {"61 characters are dropped, not cut", {std::string(60, 'a') + family, "ok"}, {"ok"}},
        {"length counts after trimming", {"\n " + std::string(60, 'b') + " \t"}, {std::string(60, 'b')}},
        {"a dropped term does not count toward twelve",
         [&] {
             // The overlong term goes first. If it took one of the twelve places before being
             // dropped, only "term 0" to "term 10" would remain.
             auto terms = thirteen;
             terms.insert(terms.begin(), std::string(61, 'x'));
             return terms;
         }(),
         firstTwelve},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(KeywordTrackers::normalized(row.terms), row.kept);
    }
}

// Only construction cleans the terms. Decoded or assigned ones stay as they are, so code that
// reads a tracker's terms has to cope with blanks and duplicates.
TEST(KeywordTrackersTest, TheConstructorNormalisesDecodingAndAssignmentDoNot) {
    const std::vector<std::string> raw{" Road map ", "road map", ""};
    ExploreTracker made("t1", "Roads", raw, 3, Date{1000}, std::nullopt, Date{2000});
    EXPECT_EQ(made.terms, std::vector<std::string>{"Road map"});
    EXPECT_EQ(made.colorIndex, 3);
    EXPECT_EQ(made.notifySince, Date{2000});
    EXPECT_TRUE(made.notifies());

    // Encoder output with only the terms swapped, so the other fields are in the form the decoder
    // expects and the raw terms are the one difference.
    nlohmann::json stored = made.toJSON();
    stored["terms"] = raw;
    EXPECT_EQ(ExploreTracker::fromJSON(stored).terms, raw);

    made.terms = raw;
    EXPECT_EQ(made.terms, raw);
}

// The report's calendar: Lisbon, weeks from Monday; the machine's own zone
// is set far away so that nothing can lean on it.
class KeywordTrackersReportTest : public ::testing::Test {
protected:
    // Members are initialised in the order of their declaration, so the machine's zone is already
    // changed when the calendar is made and the dates below are parsed.
    test::ScopedTimeZone machine{"Pacific/Auckland"};
    ZonedCalendar calendar = ZonedCalendar::make("Europe/Lisbon", "en_GB");
    // Wednesday 18 March 2026, 12:00 in Lisbon (UTC+0 until the 29th).
    Date now = Date::parseISO8601("2026-03-18T12:00:00Z");
    // The week runs from this Monday's midnight up to, but not including, the next one. Lisbon is
    // at UTC+0 on both days, so the local midnights can be written as UTC.
    Date weekStart = Date::parseISO8601("2026-03-16T00:00:00Z");
    Date weekEnd = Date::parseISO8601("2026-03-23T00:00:00Z");
};

// `weekly` counts mentions, the oldest week first and the current one last. A meeting exactly at
// weekStart belongs to the current week, one a second earlier to the week before, and one at
// weekEnd to neither.
TEST_F(KeywordTrackersReportTest, CountsMeetingsIntoWeeksAtTheirBoundaries) {
    const Date lastSecondBefore{weekStart.secondsSince1970 - 1};
    // The meetings around 2 March bound the oldest of the three weeks: Monday's midnight is
    // inside, an hour earlier is outside. "silent" says roadmap and budgets, which contain the
    // searched words but do not match as whole words.
    const ExploreCorpus corpus = ExploreCorpus::of(
        {
            meetingAt("current", weekStart, {"the road map", "budget and road map", "nothing"}),
            meetingAt("previous", lastSecondBefore, {"road map again"}),
            meetingAt("next", weekEnd, {"the budget"}),
            meetingAt("twoBack", Date::parseISO8601("2026-03-02T00:00:00Z"), {"budget"}),
            meetingAt("threeBack", Date::parseISO8601("2026-03-01T23:00:00Z"), {"budget"}),
            meetingAt("silent", Date::parseISO8601("2026-03-17T09:00:00Z"), {"roadmap budgets"}),
        },
        {});
    const ExploreTrackerReport report =
        KeywordTrackers::report(tracker({"Road map", "Budget", "   "}), corpus, now, calendar, 3);

    std::vector<std::string> ids;
    for (const auto& hits : report.meetings) {
        ids.push_back(hits.meetingID);
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"next", "current", "previous", "twoBack", "threeBack"}))
        << "newest first; a meeting after the current week is listed";
    EXPECT_EQ(report.weekly, (std::vector<std::int64_t>{1, 1, 2}))
        << "two weeks back, last week, this week; the next week and three weeks back count nowhere";
    EXPECT_EQ(mentionTexts(report.meetings[1]), (std::vector<std::string>{"the road map", "budget and road map"}));
    EXPECT_EQ(report.meetings[1].title, "Planning");
    EXPECT_EQ(report.meetings[1].mention(1).offset, 10);
    EXPECT_EQ(report.meetings[1].mention(1).end, 18);
    // Two in "current" and one in each of the other four listed meetings make 6. By term the sum
    // is 4 + 3 = 7, since "budget and road map" counts once for either term.
    EXPECT_EQ(report.mentionCount(), 6) << "two terms in one utterance are one mention";
    EXPECT_EQ(report.byTerm, (std::vector<ExploreTrackerReport::TermCount>{
                                 {"Budget", 4}, {"Road map", 3}, {"   ", 0}}))
        << "each term counts the utterance; a term trimming to nothing stays with 0";

    // The latest mention may lie after `now`: the listing is not cut at the end of the current
    // week as the weekly counts are.
    EXPECT_EQ(report.lastMentioned(), weekEnd);
    EXPECT_EQ(report.newMeetings(std::nullopt), 0);
    // Only meetings strictly later than the given time are new: after weekStart that is "next",
    // and a second earlier "current" joins it. With no time given nothing counts as new.
    EXPECT_EQ(report.newMeetings(weekStart), 1) << "a meeting at the same instant is not new";
    EXPECT_EQ(report.newMeetings(lastSecondBefore), 2);

    // Asking for no weeks empties the weekly counts but leaves the listing whole, here the four
    // meetings that say budget.
    const auto none = KeywordTrackers::report(tracker({"Budget"}), corpus, now, calendar, 0);
    EXPECT_TRUE(none.weekly.empty());
    EXPECT_EQ(none.meetings.size(), 4u);
}

// A report without hits keeps its shape: one zero for each week asked for, and one entry for each
// term in the given order and spelling, so a reader can rely on the lengths.
TEST_F(KeywordTrackersReportTest, EmptyTermsAndEmptyCorporaGiveEmptyReports) {
    const ExploreCorpus corpus = ExploreCorpus::of({meetingAt("m", weekStart, {"road map"})}, {});
    // name | tracker terms | corpus
    const struct {
        const char* name;
        std::vector<std::string> terms;
        const ExploreCorpus* corpus;
    } cases[] = {
        {"terms that fold to nothing", {" ", "\n"}, &corpus},
        {"no meetings", {"road map"}, &ExploreCorpus::empty()},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const auto report = KeywordTrackers::report(tracker(row.terms), *row.corpus, now, calendar, 2);
        EXPECT_TRUE(report.meetings.empty());
        EXPECT_EQ(report.weekly, (std::vector<std::int64_t>{0, 0}));
        EXPECT_TRUE(report.relatedTerms.empty());
        EXPECT_FALSE(report.lastMentioned());
        ASSERT_EQ(report.byTerm.size(), row.terms.size());
        for (std::size_t i = 0; i < row.terms.size(); ++i) {
            EXPECT_EQ(report.byTerm[i], (ExploreTrackerReport::TermCount{row.terms[i], 0}));
        }
    }
}

// A key scores log(meetings / meetings listing it) + 0.1 for each meeting where it is near a
// mention. A key listed everywhere thus gains only the 0.1, while being near mentions in several
// meetings adds up.
TEST_F(KeywordTrackersReportTest, RelatedTermsAreScoredByRarityNearMentions) {
    // Ten keys near the mention of the newest meeting, three of them also
    // listed elsewhere; "launch" also near the mention of an older one;
    // "map editor" shares a word with the tracker; "far" sits in an
    // utterance without a mention; "common" is listed by every meeting.
    std::map<std::string, ExploreFeatures::Term> newest;
    for (int i = 0; i < 10; ++i) {
        newest["key" + std::to_string(i)] = term("Key " + std::to_string(i), {0});
    }
    // Sharing one utterance with a mention is enough to be near: utterance 0 has the mention,
    // utterance 1 has none.
    newest["launch"] = term("launch new", {0, 1});
    newest["map editor"] = term("map editor", {0});
    newest["far"] = term("far", {1});
    newest["common"] = term("common", {0});
    std::map<std::string, ExploreFeatures::Term> older;
    older["launch"] = term("launch old", {0});
    older["common"] = term("common", {0});
    // Utterance 5 is not the one with the mention, so key3 gains nothing in this meeting. It only
    // adds to the number of meetings listing the key, which lowers its score from about 1.20 to
    // 0.51.
    older["key3"] = term("other", {5});
    std::map<std::string, ExploreFeatures::Term> unrelated;
    // This meeting has no mention at all and serves only to raise the counts of common, key0 and
    // key9.
    unrelated["common"] = term("common", {0});
    unrelated["key0"] = term("Key 0", {0});
    unrelated["key9"] = term("Key 9", {0});
    const ExploreCorpus corpus = ExploreCorpus::of(
        {
            meetingAt("newest", weekStart, {"the road map", "no mention"}, featuresOf(newest)),
            meetingAt("older", Date{weekStart.secondsSince1970 - 86'400}, {"road map"}, featuresOf(older)),
            meetingAt("unrelated", Date{weekStart.secondsSince1970 - 2 * 86'400}, {"nothing"}, featuresOf(unrelated)),
        },
        {});
    const auto report = KeywordTrackers::report(tracker({"road map"}), corpus, now, calendar, 12);

    const double n = 3;
    // The scores come to about 1.20 for the rare keys, 1.01 for launch, 0.51 for keys listed by
    // two meetings and 0.20 for common. launch stays below the rare keys although it scores twice.
    const double rare = std::log(n / 1) + 0.1;             // key1, key2, key4 ... key8: one document
    const double launch = 2 * (std::log(n / 2) + 0.1);     // two documents, near both mentions
    const double twice = std::log(n / 2) + 0.1;            // key0, key3, key9
    const double everywhere = 2 * (std::log(n / 3) + 0.1); // common, near both mentions
    // The expected list rests on this order of scores. If the numbers above were changed so that
    // it no longer held, the test would stop here and not at a puzzling mismatch of names.
    ASSERT_GT(rare, launch);
    ASSERT_GT(launch, twice);
    ASSERT_GT(twice, everywhere);
    // The seven rare keys in key order, then launch: the top 8.
    EXPECT_EQ(report.relatedTerms, (std::vector<std::string>{"Key 1", "Key 2", "Key 4", "Key 5", "Key 6", "Key 7",
                                                             "Key 8", "launch old"}))
        << "the oldest meeting's display form wins; map editor and far are never related";
}

// The plain walk of every utterance of every meeting, straight from the
// rules, against the report that passes over meetings first.
TEST_F(KeywordTrackersReportTest, ThePrefilteredReportEqualsThePlainWalk) {
    // Words that a careless match would confuse: "said" contains "ai", "budgets" starts with
    // "budget", "roadmap" runs two words together, and "café" folds to "cafe".
    const std::vector<std::string> vocabulary{"road", "map", "budget", "budgets", "café", "cafe", "ai",
                                              "said", "ai-driven", "plan", "roadmap", "Q3", "résumé", "resume",
                                              "x", "launch", "de", "a"};
    std::mt19937 random(20260318);
    auto pick = [&](std::size_t size) { return static_cast<std::size_t>(random() % size); };
    std::vector<ExploreMeeting> meetings;
    for (int m = 0; m < 500; ++m) {
        std::vector<std::string> lines;
        // Zero is possible, which gives meetings without an utterance to read.
        const std::size_t lineCount = pick(6);
        for (std::size_t l = 0; l < lineCount; ++l) {
            std::string line;
            const std::size_t words = 1 + pick(8);
            for (std::size_t w = 0; w < words; ++w) {
                // About one gap in five is a hyphen, so the whole-word match also meets words
                // joined by something other than a blank, such as "road-map".
                line += (w == 0 ? "" : pick(5) == 0 ? "-"
                                                    : " ") +
                        vocabulary[pick(vocabulary.size())];
            }
            lines.push_back(line);
        }
        ExploreMeeting meeting = meetingAt("m" + std::to_string(m), Date{now.secondsSince1970 - m * 20'000.0}, lines);
        // Seventy-two of the 500 meetings, spread evenly, go without prepared texts, so both ways
        // of reading occur side by side in one report.
        if (m % 7 == 0) {
            meeting.prepared = {}; // put together field by field: folded by the report
        }
        meetings.push_back(std::move(meeting));
    }
    const ExploreCorpus corpus = ExploreCorpus::of(meetings, {});

    for (int t = 0; t < 30; ++t) {
        std::vector<std::string> terms;
        const std::size_t termCount = 1 + pick(3);
        for (std::size_t i = 0; i < termCount; ++i) {
            std::string term = vocabulary[pick(vocabulary.size())];
            if (pick(3) == 0) {
                term += " " + vocabulary[pick(vocabulary.size())];
            }
            // About a quarter of the terms carry a blank on either side. It has to be ignored in
            // matching but kept in the spelling that byTerm shows.
            terms.push_back(pick(4) == 0 ? " " + term + " " : term);
        }
        SCOPED_TRACE(::testing::PrintToString(terms));
        const auto report = KeywordTrackers::report(tracker(terms), corpus, now, calendar, 12);

        std::vector<std::pair<std::string, std::vector<std::string>>> expected;
        std::map<std::string, std::int64_t> counts;
        for (const auto& meeting : corpus.meetings()) {
            std::vector<std::string> texts;
            for (const ExploreUtterance& utterance : meeting->utterances) {
                bool matched = false;
                for (const std::string& stored : terms) {
                    // The term is trimmed as well as folded, while the utterance is only folded:
                    // blanks around a stored term are no part of the word sought.
                    const std::string folded = text::trimmed(KeywordTrackers::fold(stored));
                    if (KeywordTrackers::containsWholeWord(KeywordTrackers::fold(utterance.text), folded)) {
                        ++counts[stored];
                        matched = true;
                    }
                }
                // The utterance is added once however many terms it holds, while the counts above
                // went up for each of them.
                if (matched) {
                    texts.push_back(utterance.text);
                }
            }
            if (!texts.empty()) {
                expected.emplace_back(meeting->id, texts);
            }
        }
        std::vector<std::pair<std::string, std::vector<std::string>>> actual;
        for (const auto& hits : report.meetings) {
            actual.emplace_back(hits.meetingID, mentionTexts(hits));
        }
        // Order is part of this comparison: meetings have to come as the corpus lists them and
        // mentions as they were said.
        EXPECT_EQ(actual, expected);
        for (const auto& [stored, count] : report.byTerm) {
            // operator[] gives 0 for a term that was never met, which is what byTerm has to show
            // for it.
            EXPECT_EQ(count, counts[stored]) << stored;
        }
    }
}

// A large corpus is walked in chunks of meetings on several threads: the
// merged report must be the one walk in corpus order, week counts across
// the chunks' boundaries and related terms whose display form comes from
// the oldest meeting (in the last chunk) included.
TEST_F(KeywordTrackersReportTest, AReportOfManyMeetingsEqualsOneWalkInCorpusOrder) {
    const std::vector<std::string> vocabulary{"road", "map", "budget", "launch", "plan", "hiring", "review", "x"};
    std::mt19937 random(20261229);
    auto pick = [&](std::size_t size) { return static_cast<std::size_t>(random() % size); };
    std::vector<ExploreMeeting> meetings;
    for (int m = 0; m < 1500; ++m) {
        std::vector<std::string> lines;
        std::map<std::string, ExploreFeatures::Term> terms;
        const std::size_t lineCount = 1 + pick(4);
        for (std::size_t l = 0; l < lineCount; ++l) {
            std::string line;
            for (std::size_t w = 0, words = 1 + pick(5); w < words; ++w) {
                const std::string& word = vocabulary[pick(vocabulary.size())];
                line += (w == 0 ? "" : " ") + word;
                // Each word is a feature term of its utterance, shown with
                // the meeting's number.
                ExploreFeatures::Term& term = terms[word];
                // The surface differs from meeting to meeting, so the display form in the result
                // tells which meeting it was taken from.
                term.surface = word + " " + std::to_string(m);
                ++term.count;
                if (term.utterances.empty() || term.utterances.back() != static_cast<std::int64_t>(l)) {
                    term.utterances.push_back(static_cast<std::int64_t>(l));
                }
            }
            lines.push_back(line);
        }
        ExploreFeatures features;
        features.terms = terms;
        // A few hours apart, newest first: the twelve weeks end inside the
        // corpus, and the chunks' boundaries fall inside weeks.
        meetings.push_back(meetingAt("m" + std::to_string(m), Date{now.secondsSince1970 + 86'400 - m * 9'000.0},
                                     lines, features));
    }
    // The meetings are 9000 s apart, about 67 to a week, and the 1500 of them reach back some 22
    // weeks. The first lies a day after `now`, on Thursday, and is still inside the current week.
    const ExploreCorpus corpus = ExploreCorpus::of(meetings, {});
    const MeetingDigestPeriod current = MeetingDigestPeriod::week(now, calendar);

    // The fourth list matches nothing and the fifth is empty, so trackers without hits are walked
    // beside busy ones. "hiring review" is a phrase and needs both words in a row.
    const std::vector<std::vector<std::string>> termLists{
        {"road map", "budget"}, {"launch"}, {"plan", "x", "hiring review"}, {"nowhere"}, {}, {"budget", "launch"}};
    // Several trackers in one walk: each report is its own.
    std::vector<ExploreTracker> trackers;
    for (const auto& terms : termLists) {
        trackers.push_back(tracker(terms));
    }
    // One walk for all trackers has to give, in the trackers' order, what a walk for each gives
    // alone. With that settled, the rest of the test needs to check single reports only.
    const auto together = KeywordTrackers::reports(trackers, corpus, now, calendar, 12);
    ASSERT_EQ(together.size(), termLists.size());
    for (std::size_t t = 0; t < trackers.size(); ++t) {
        EXPECT_EQ(together[t], KeywordTrackers::report(trackers[t], corpus, now, calendar, 12)) << t;
    }
    EXPECT_TRUE(KeywordTrackers::reports({}, corpus, now, calendar, 12).empty());

    for (const std::vector<std::string>& terms : termLists) {
        SCOPED_TRACE(::testing::PrintToString(terms));
        const auto report = KeywordTrackers::report(tracker(terms), corpus, now, calendar, 12);

        // A tracker's own words are never offered as related. The keys in this corpus are single
        // words, so looking up the whole key is enough here; a key such as "map editor" would have
        // to be split first.
        std::set<std::string> trackerWords;
        for (const std::string& stored : terms) {
            for (const std::string& word : ExploreLanguage::words(KeywordTrackers::fold(stored))) {
                trackerWords.insert(word);
            }
        }
        std::vector<std::pair<std::string, std::vector<std::string>>> expected;
        std::vector<std::int64_t> weekly(12, 0);
        std::map<std::string, std::pair<std::int64_t, std::string>> related;
        for (const auto& meeting : corpus.meetings()) {
            std::vector<std::string> texts;
            std::set<std::int64_t> positions;
            for (std::size_t u = 0; u < meeting->utterances.size(); ++u) {
                const std::string folded = KeywordTrackers::fold(meeting->utterances[u].text);
                // These terms have no blanks around them, so folding alone prepares them for the
                // match. An empty list matches nothing, as any_of over no elements is false.
                if (std::any_of(terms.begin(), terms.end(), [&](const std::string& stored) {
                        return KeywordTrackers::containsWholeWord(folded, KeywordTrackers::fold(stored));
                    })) {
                    texts.push_back(meeting->utterances[u].text);
                    positions.insert(static_cast<std::int64_t>(u));
                }
            }
            if (texts.empty()) {
                continue;
            }
            // Meetings from the end of the current week on have no column. For the others 11 - w
            // puts the current week, w = 0, last and the eleventh week back first; anything older
            // is left out.
            if (meeting->startedAt < current.end) {
                if (const auto w = TopicTrends::weeksAgo(meeting->startedAt, current, calendar); w && *w < 12) {
                    weekly[static_cast<std::size_t>(11 - *w)] += static_cast<std::int64_t>(texts.size());
                }
            }
            for (const auto& [key, term] : meeting->features.terms) {
                // Near means in the same utterance as a mention; the distance within the utterance
                // plays no part.
                const bool near = std::any_of(term.utterances.begin(), term.utterances.end(),
                                              [&](std::int64_t p) { return positions.contains(p); });
                if (near && !trackerWords.contains(std::string(key))) {
                    auto& seen = related[std::string(key)];
                    ++seen.first;
                    // Overwritten at each meeting. The corpus runs newest first, so what remains
                    // is the oldest meeting's form.
                    seen.second = term.surface;
                }
            }
            expected.emplace_back(meeting->id, texts);
        }
        std::vector<std::pair<std::string, std::vector<std::string>>> actual;
        for (const auto& hits : report.meetings) {
            actual.emplace_back(hits.meetingID, mentionTexts(hits));
        }
        EXPECT_EQ(actual, expected);
        EXPECT_EQ(report.weekly, weekly);
        // The rarity of the key over the whole corpus, added once for each
        // meeting where it is near a mention; equal scores by key.
        const auto frequency = corpus.termDocumentFrequency();
        std::vector<std::pair<double, std::string>> scored;
        for (const auto& [key, found] : related) {
            const double gain =
                std::log(static_cast<double>(corpus.meetings().size()) / static_cast<double>(frequency.at(key))) +
                0.1;
            double score = 0;
            // Added step by step and not multiplied: floating-point sums round at each step, and a
            // difference in the last digit could swap two nearly equal scores.
            for (std::int64_t i = 0; i < found.first; ++i) {
                score += gain;
            }
            // Negated so that one ascending sort puts the highest score first and still orders
            // equal scores by ascending key.
            scored.emplace_back(-score, key);
        }
        std::sort(scored.begin(), scored.end());
        std::vector<std::string> expectedRelated;
        for (std::size_t i = 0; i < scored.size() && i < 8; ++i) {
            expectedRelated.push_back(related.at(scored[i].second).second);
        }
        EXPECT_EQ(report.relatedTerms, expectedRelated);
    }
}

TEST(KeywordTrackersTest, ReportSpeakersCountMomentsWithoutSpeakerAsOthers) {
    // Every utterance of the meeting is a mention; "" has no label.
    auto hits = [](std::string id, Date startedAt, const std::vector<std::string>& speakers) {
        auto meeting = std::make_shared<ExploreMeeting>();
        meeting->id = std::move(id);
        meeting->startedAt = startedAt;
        std::vector<std::uint32_t> mentioned;
        for (const std::string& speaker : speakers) {
            // The size before the push is the index the new utterance will have, so the number has
            // to be stored first.
            mentioned.push_back(static_cast<std::uint32_t>(meeting->utterances.size()));
            meeting->utterances.push_back({"u", "mic", 0, 1, "road map", speaker, false});
        }
        return ExploreTrackerReport::MeetingHits::of(std::move(meeting), std::move(mentioned));
    };
    ExploreTrackerReport report;
    report.meetings.push_back(hits("m1", Date{2}, {"Bo", "", "Ann"}));
    report.meetings.push_back(hits("m2", Date{1}, {"", "Ann", "Cy"}));
    // The empty labels, one in each meeting, are gathered under "Others", which makes 2, as many
    // as Ann has. Ann then comes first by label, and Bo before Cy for the same reason.
    EXPECT_EQ(report.bySpeaker(), (std::vector<ExploreTrackerReport::SpeakerCount>{
                                      {"Ann", 2}, {"Others", 2}, {"Bo", 1}, {"Cy", 1}}))
        << "largest count first, equal counts by label";
    EXPECT_EQ(report.mentionCount(), 6);
    EXPECT_EQ(report.lastMentioned(), Date{2});
}

// A mention is an utterance index into the meeting the report read: the
// moment made from it when shown must be the one the report made of the
// whole utterance before, field by field.
TEST_F(KeywordTrackersReportTest, AMentionsMomentIsItsWholeUtteranceUnderTheCleanTitle) {
    ExploreMeeting fields;
    fields.id = "m1";
    fields.title = "Weekly sync - Google Chrome";
    fields.startedAt = weekStart;
    fields.duration = 600;
    fields.utterances = {
        {"u0", "mic", 0, 8, "nothing here", "You", true},
        {"u1", "system", 12.5, 20, "the road map slipped", "Maria Silva", false},
        // Damaged timing: the end before the start.
        {"u2", "system", 30, 25, "Road Map again", "Others", false},
    };
    const ExploreCorpus corpus = ExploreCorpus::of({ExploreMeeting::make(std::move(fields), ExploreFeatures{})}, {});
    const auto report = KeywordTrackers::report(tracker({"road map"}), corpus, now, calendar, 12);
    ASSERT_EQ(report.meetings.size(), 1U);
    const auto& hits = report.meetings[0];
    ASSERT_EQ(hits.mentionCount(), 2U);
    // These are positions in the meeting, whereas mention(i) takes a position in this list:
    // mention(0) is utterance 1 and mention(1) is utterance 2.
    EXPECT_EQ(hits.utterances, (std::vector<std::uint32_t>{1, 2}));

    // meeting | title | start | source | offset | text | speaker | end
    const ExploreMoment expected[] = {
        {"m1", "Weekly sync", weekStart, "system", 12.5, "the road map slipped", "Maria Silva", 20.0},
        {"m1", "Weekly sync", weekStart, "system", 30, "Road Map again", "Others", 30.0},
    };
    // The second expected moment ends at 30 although its utterance says 25: an end before the
    // start is raised to the start, so a moment never has a negative length.
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(hits.mention(i), expected[i]);
        EXPECT_EQ(hits.mention(i).id(), expected[i].id()) << "the key of starred quotes and review cards";
        const ExploreMeeting& meeting = *corpus.meetings()[0];
        EXPECT_EQ(hits.mention(i), ExploreMoment::of(meeting, meeting.utterances[hits.utterances[i]]));
        EXPECT_EQ(hits.speaker(i), *expected[i].speaker);
    }
    EXPECT_EQ(hits.mentions(), (std::vector<ExploreMoment>(std::begin(expected), std::end(expected))));
    // Two mentions have the positions 0 and 1, so 2 is the first one out of range and has to throw
    // instead of reading past the list.
    EXPECT_THROW((void)hits.mention(2), std::out_of_range);
}

// A later build of the library makes new meeting objects: a report keeps
// the meetings it read, so its moments stay those of its own time until it
// is computed again, and copies share them.
TEST_F(KeywordTrackersReportTest, AMeetingChangedAfterTheReportKeepsTheReportsMoments) {
    const ExploreCorpus before = ExploreCorpus::of({meetingAt("m1", weekStart, {"x", "the road map", "y"})}, {});
    const auto report = KeywordTrackers::report(tracker({"road map"}), before, now, calendar, 12);
    const ExploreTrackerReport copy = report;

    // The same meeting transcribed again: the mention moved to another
    // utterance, with other words and times.
    const ExploreCorpus after =
        ExploreCorpus::of({meetingAt("m1", weekStart, {"road map first", "x", "y", "z"})}, {});
    // Id and start time are the same in both corpora. If the first report found its meeting by
    // either of them when asked for a moment, the checks below would show the new words.
    const auto later = KeywordTrackers::report(tracker({"road map"}), after, now, calendar, 12);

    ASSERT_EQ(report.mentionCount(), 1);
    EXPECT_EQ(report.meetings[0].mention(0).text, "the road map");
    EXPECT_EQ(report.meetings[0].mention(0).offset, 10);
    EXPECT_EQ(copy.meetings[0].mention(0), report.meetings[0].mention(0));
    ASSERT_EQ(later.mentionCount(), 1);
    EXPECT_EQ(later.meetings[0].mention(0).text, "road map first");
    EXPECT_EQ(later.meetings[0].mention(0).offset, 0);

    // Reports compare by what they show, not by the meeting objects: one
    // over an equal corpus built again is equal, the changed one is not.
    const ExploreCorpus rebuilt = ExploreCorpus::of({meetingAt("m1", weekStart, {"x", "the road map", "y"})}, {});
    // The rebuilt corpus shares no meeting object with the first, so this equality cannot come
    // from comparing pointers.
    EXPECT_EQ(KeywordTrackers::report(tracker({"road map"}), rebuilt, now, calendar, 12), report);
    EXPECT_NE(later.meetings[0], report.meetings[0]);
}

// A suggestion is a word of the corpus that begins with the seed's stem, is not the seed itself
// and is not much longer than it. More frequent words come first, and equal counts go by the word.
TEST(KeywordTrackersTest, SuggestionsExtendTheSeedsStem) {
    // For "deploy" the length limit of 10 lets "deployment" in and keeps "deployments" with 11
    // out, while "redeploy" does not begin with the stem. "deploys" would be the seventh
    // suggestion, so it appears only when others are excluded.
    const ExploreCorpus corpus = ExploreCorpus::of(
        {meetingAt("m1", Date{1000},
                   {"deploy the deployment", "deployments deployment deployed", "Deploying DEPLOYED redeploy",
                    "depl deplo"}),
         meetingAt("m2", Date{2000}, {"deployer deploys deployability"})},
        {});
    const KeywordVocabulary vocabulary(corpus);
    // seed | excluded | limit | suggestions
    const struct {
        const char* name;
        const char* seed;
        std::vector<std::string> excluding;
        std::int64_t limit;
        std::vector<ExploreTrackerReport::TermCount> expected;
    } cases[] = {
        {"too short", "cat", {}, 6, {}},
        {"a phrase", "road map", {}, 6, {}},
        {"deploy: stem depl, at most 10 characters",
         "deploy",
         {},
         6,
         {{"deployed", 2}, {"deployment", 2}, {"depl", 1}, {"deplo", 1}, {"deployer", 1}, {"deploying", 1}}},
        {"the limit cuts", "deploy", {}, 2, {{"deployed", 2}, {"deployment", 2}}},
        {"excluded words, folded, stay out",
         "Deploy",
         {"DEPLOYED", "depl", "deplo"},
         6,
         {{"deployment", 2}, {"deployer", 1}, {"deploying", 1}, {"deploys", 1}}},
        {"a seed of four is its own stem, at most 8 characters",
         "depl",
         {"deplo", "deployed", "deploy"},
         3,
         {{"deployer", 1}, {"deploys", 1}}},
        {"no limit", "deploy", {}, 0, {}},
    };
    // In the row for "depl" only two words are left under a limit of 3, since "deploying" with 9
    // and "deployment" with 10 characters exceed the 8 allowed for that seed.
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(KeywordTrackers::suggestions(row.seed, vocabulary, row.excluding, row.limit), row.expected);
        // The overload that takes the corpus has to suggest the same as the one with a vocabulary
        // built beforehand.
        EXPECT_EQ(KeywordTrackers::suggestions(row.seed, corpus, row.excluding, row.limit), row.expected);
    }
}

} // namespace
} // namespace mirvak

namespace mirvak {
namespace {

// The vocabulary splits most texts without the break iterator; it must
// give exactly the words the tokenizer gives, accents, wide forms, marks
// after hyphens and typographic apostrophes included.
TEST(KeywordVocabularyTest, CountsTheTokenizersWordsOfEveryUtterance) {
    // The first nine pieces have to stay ASCII, as the even lines draw from those alone; the blank
    // is among them twice, which makes it the likeliest piece. Some of the others matter through
    // their neighbours, such as a combining accent after a letter or a hyphen.
    const std::vector<std::string> pieces{
        "a",  "B",  "z",       "7",      "'",      "-",       " ",      " ",       ".",        "\u00e7",
        "\u00e9", "e\u0301", "\u0301", "\uff22", "\uff0d", "\u2019", "\u00df", "\u0130", "\u03a3", "\u03c2",
        "\ufb01", "\u00b2", "\u00bd", "\u200d", "\u212a", "\u00f1", "\u00a0", "\u2014", "\u3000", "A\u030a"};
    std::mt19937 random(7);
    std::vector<ExploreMeeting> meetings;
    // Filled with the tokenizer's own words for each line, so it holds the totals the vocabulary
    // has to reach whichever way it splits a text.
    std::map<std::string, std::int64_t> expected;
    // Enough meetings to be counted in several chunks, summed.
    for (int m = 0; m < 600; ++m) {
        std::vector<std::string> lines;
        for (int l = 0; l < 25; ++l) {
            std::string line;
            // One to thirty pieces are joined with nothing between them, so a word ends only where
            // a drawn blank or mark ends it.
            const int length = 1 + static_cast<int>(random() % 30);
            // Half the lines plain ASCII words, half anything of the pool.
            const std::size_t pool = l % 2 == 0 ? 9 : pieces.size();
            for (int c = 0; c < length; ++c) {
                line += pieces[random() % pool];
            }
            for (const std::string& word : ExploreLanguage::words(line)) {
                ++expected[word];
            }
            lines.push_back(line);
        }
        meetings.push_back(meetingAt("m" + std::to_string(m), Date{1000.0 * m}, lines));
    }
    const KeywordVocabulary vocabulary(ExploreCorpus::of(meetings, {}));
    std::map<std::string, std::int64_t> counted;
    // If a word's counts from two chunks were left as separate entries, the later would overwrite
    // the earlier in the map and the total would come out too low in the comparison below.
    for (const auto& word : vocabulary.words()) {
        counted[word.word] = word.count;
        // The stored length must agree with text::characterCount, because the length of a word
        // decides whether it can be suggested.
        EXPECT_EQ(word.characters, text::characterCount(word.word)) << word.word;
    }
    EXPECT_EQ(counted, expected);
    // The order is that of std::string, by bytes, and not the alphabetical order of a language; a
    // lookup by prefix has to compare words in the same way.
    ASSERT_TRUE(std::is_sorted(vocabulary.words().begin(), vocabulary.words().end(),
                               [](const auto& a, const auto& b) { return a.word < b.word; }));
}

} // namespace
} // namespace mirvak
