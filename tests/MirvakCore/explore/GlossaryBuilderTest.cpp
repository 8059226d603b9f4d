/*
 * Runs GlossaryBuilder over small hand-made corpora and one large generated corpus, and checks
 * which names are listed, in which order and with which moments. Most small tests go through
 * meetingOf, which gives each sighting an utterance and an entity pointing at it, so the test
 * decides what the index will hold. ExploreCorpus::of gathers the meetings, and the builder reads
 * them with an ExploreEntityIndex that is passed in or left out. The large test compares the
 * builder with plainGlossary, a slow second statement of the same rules, so a change to those
 * rules has to be made in both.
 */
#include "MirvakCore/explore/GlossaryBuilder.h"

#include "MirvakCore/explore/ExploreLanguage.h"
#include "MirvakCore/explore/KeywordTrackers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace mirvak {
namespace {

using Kind = ExploreEntityKind;

// One sighting: the entity's text and kind and the text of the utterance it
// was seen in; every sighting is an utterance of its own, ten seconds apart.
struct Sighting {
    std::string entity;
    Kind kind;
    std::string line;
};

// The entity's utterance number is its place in `seen`, so the third sighting starts at second 20
// and ends at 25. The features are handed to make ready-made, which lets a test mark a name twice
// or leave it unmarked.
ExploreMeeting meetingOf(std::string id, double startedAt, const std::vector<Sighting>& seen) {
    ExploreMeeting fields;
    fields.id = std::move(id);
    fields.title = "Sync";
    fields.startedAt = Date{startedAt};
    ExploreFeatures features;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        fields.utterances.push_back(ExploreUtterance{"u" + std::to_string(i), "app", 10.0 * static_cast<double>(i),
                                                     10.0 * static_cast<double>(i) + 5, seen[i].line, "Bo", false});
        features.entities.push_back({seen[i].entity, seen[i].kind, static_cast<std::int32_t>(i)});
    }
    return ExploreMeeting::make(std::move(fields), std::move(features));
}

// The text goes on with "came up again", which is no definition pattern, so these sightings count
// as mentions and never define the name.
std::vector<Sighting> repeated(const std::string& entity, Kind kind, int count) {
    return std::vector<Sighting>(static_cast<std::size_t>(count), Sighting{entity, kind, entity + " came up again"});
}

std::vector<std::string> termsOf(const std::vector<ExploreGlossaryTerm>& glossary) {
    std::vector<std::string> result;
    for (const ExploreGlossaryTerm& term : glossary) {
        result.push_back(term.term);
    }
    return result;
}

using Names = std::vector<std::string>;

// Two ways lead into the glossary. A definition lets a name in after a single mention; otherwise a
// term needs three mentions spread over more than one meeting, and the other listed kinds need two
// mentions anywhere. People and calendar words stay out whatever was said of them.
TEST(GlossaryBuilder, ListsWhatIsHeardOftenEnoughOrDefined) {
    struct Case {
        const char* name;
        std::vector<std::vector<Sighting>> meetings; // newest first
        Names expected;
    };
    // The rows sit on both sides of the thresholds: five mentions of Roadmap in one meeting fail,
    // 2 + 1 over two meetings pass, 1 + 1 fail. A pattern has to start right behind the name, so
    // the comma in "KPI, which stands for" keeps it out, while "é a" is found because sentences
    // are searched with case and accents folded away.
    const std::vector<Case> cases = {
        {"people are never listed", {repeated("Maria", Kind::person, 6), repeated("Maria", Kind::person, 6)}, {}},
        {"a calendar word is never listed, even defined",
         {{{"May", Kind::term, "May is a month of spring"}}, repeated("May", Kind::term, 4)},
         {}},
        {"an organisation twice in one meeting", {repeated("Acme", Kind::organization, 2)}, {"Acme"}},
        {"an organisation once", {repeated("Acme", Kind::organization, 1)}, {}},
        {"a term five times in one meeting", {repeated("Roadmap", Kind::term, 5)}, {}},
        {"a term three times over two meetings",
         {repeated("Roadmap", Kind::term, 2), repeated("Roadmap", Kind::term, 1)},
         {"Roadmap"}},
        {"a term twice over two meetings", {repeated("Roadmap", Kind::term, 1), repeated("Roadmap", Kind::term, 1)}, {}},
        {"defined after one mention",
         {{{"KPI", Kind::acronym, "Well. KPI stands for key performance indicator, right."}}},
         {"KPI"}},
        {"the pattern must follow the name",
         {{{"KPI", Kind::acronym, "The KPI, which stands for key performance indicator"}}},
         {}},
        {"folded Portuguese pattern", {{{"Acme", Kind::organization, "Acme é a nossa agência"}}}, {"Acme"}},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        std::vector<ExploreMeeting> meetings;
        // Start times fall as m grows, 1000 for the first meeting and 999 for the second, which
        // makes the first entry of a row its newest meeting.
        for (std::size_t m = 0; m < item.meetings.size(); ++m) {
            meetings.push_back(meetingOf("m" + std::to_string(m), 1000.0 - static_cast<double>(m), item.meetings[m]));
        }
        EXPECT_EQ(termsOf(GlossaryBuilder::build(ExploreCorpus::of(meetings, {}), 300)), item.expected);
    }
}

// The newest and the oldest meeting both define KPI, in different words, and the oldest must win.
// The one in between only mentions the name but still adds its date and id.
TEST(GlossaryBuilder, DefinitionComesFromTheOldestDefiningMeeting) {
    const ExploreCorpus corpus = ExploreCorpus::of(
        {meetingOf("new", 300, {{"KPI", Kind::acronym, "KPI means the number we watch"}}),
         meetingOf("mid", 200, {{"KPI", Kind::acronym, "Look at the KPI."}}),
         meetingOf("old", 100,
                   {{"KPI", Kind::acronym, "First the agenda. KPI stands for key performance indicator. Fine."}})},
        {});
    const auto glossary = GlossaryBuilder::build(corpus, 300);
    // ASSERT and not EXPECT, because the next line reads glossary[0] and would reach past the end
    // of an empty vector.
    ASSERT_EQ(glossary.size(), 1u);
    const ExploreGlossaryTerm& kpi = glossary[0];
    ASSERT_TRUE(kpi.definition.has_value());
    // The definition is the one sentence that holds name and pattern, in its original spelling;
    // the sentences around it in the utterance are left out.
    EXPECT_EQ(kpi.definition->text, "KPI stands for key performance indicator.");
    EXPECT_EQ(kpi.definition->meetingID, "old");
    EXPECT_EQ(kpi.key, "kpi");
    EXPECT_EQ(kpi.id(), "kpi");
    EXPECT_EQ(kpi.kind, Kind::acronym);
    EXPECT_EQ(kpi.firstSeen.meetingID, "old");
    EXPECT_EQ(kpi.lastSeen, Date{300});
    // The two lists run in opposite directions: meetingIDs newest first, dates oldest first.
    EXPECT_EQ(kpi.meetingIDs, (Names{"new", "mid", "old"}));
    EXPECT_EQ(kpi.dates, (std::vector<Date>{Date{100}, Date{200}, Date{300}}));
}

// Eleven meetings with five mentions each give 55. Only the list of moments is capped at 40; the
// mention count, the dates and the meeting ids cover all of them.
TEST(GlossaryBuilder, CountsEveryMentionAndKeepsTheNewestForty) {
    std::vector<ExploreMeeting> meetings;
    for (int m = 0; m < 11; ++m) {
        meetings.push_back(meetingOf("m" + std::to_string(m), 1000.0 + m, repeated("Acme", Kind::organization, 5)));
    }
    const auto glossary = GlossaryBuilder::build(ExploreCorpus::of(meetings, {}), 300);
    ASSERT_EQ(glossary.size(), 1u);
    const ExploreGlossaryTerm& acme = glossary[0];
    EXPECT_EQ(acme.mentions, 55);
    EXPECT_EQ(acme.dates.size(), 55u);
    EXPECT_EQ(acme.dates.front(), Date{1000}) << "oldest meeting first";
    ASSERT_EQ(acme.occurrences.size(), 40u);
    EXPECT_EQ(acme.occurrences.front().meetingID, "m10");
    EXPECT_EQ(acme.occurrences.front().offset, 40) << "the latest moment of the newest meeting";
    // Forty moments at five per meeting are the eight newest meetings, m10 down to m3. The list
    // ends at m3's offset 0 because moments within a meeting also run from late to early.
    EXPECT_EQ(acme.occurrences.back().meetingID, "m3");
    EXPECT_EQ(acme.occurrences.back().offset, 0);
    EXPECT_EQ(acme.firstSeen.meetingID, "m0");
    EXPECT_EQ(acme.firstSeen.offset, 0);
    EXPECT_EQ(acme.lastSeen, Date{1010});
    EXPECT_EQ(acme.meetingIDs.size(), 11u);
    EXPECT_EQ(acme.definition, std::nullopt);
}

TEST(GlossaryBuilder, APassageThatSaysATermTwiceIsListedOnceAndCountedTwice) {
    ExploreMeeting older = meetingOf("older", 1000, {{"Acme", Kind::organization, "Acme and Acme again"}});
    // A second entity on utterance 0, so that one passage carries two sightings of the name.
    older.features.entities.push_back({"Acme", Kind::organization, 0});
    older = ExploreMeeting::make(std::move(older), older.features);
    const ExploreMeeting newer = meetingOf("newer", 2000, repeated("Acme", Kind::organization, 2));
    const auto glossary = GlossaryBuilder::build(ExploreCorpus::of({newer, older}, {}), 300);
    ASSERT_EQ(glossary.size(), 1u);
    const ExploreGlossaryTerm& acme = glossary[0];
    // Each meeting adds two mentions, but the older two share an utterance and give one moment, so
    // 4 mentions stand beside 3 listed passages.
    EXPECT_EQ(acme.mentions, 4);
    EXPECT_EQ(acme.dates.size(), 4u);
    std::vector<std::pair<std::string, std::string>> listed;
    for (const ExploreMoment& moment : acme.occurrences) {
        listed.emplace_back(moment.meetingID, moment.text);
    }
    // The two newer entries read the same and are both kept: they are separate utterances at
    // offsets 10 and 0, and repeats are recognised by utterance, not by text.
    EXPECT_EQ(listed, (std::vector<std::pair<std::string, std::string>>{{"newer", "Acme came up again"},
                                                                        {"newer", "Acme came up again"},
                                                                        {"older", "Acme and Acme again"}}));
}

// An id is added whenever it differs from the one just before it in the sorted moments. The result
// is a list of runs and not a set, so an id can appear more than once.
TEST(GlossaryBuilder, MeetingIdsFollowRunsOfTheSortedMoments) {
    // Two meetings that started together interleave by offset.
    ExploreMeeting a = meetingOf("A", 100, repeated("Acme", Kind::organization, 4));
    // The two Other sightings only push B's Acme to offset 20; as a term heard twice in one
    // meeting, Other is not listed itself.
    ExploreMeeting b = meetingOf("B", 100, {{"Other", Kind::term, "x"}, {"Other", Kind::term, "y"}, {"Acme", Kind::organization, "Acme again"}});
    const auto glossary = GlossaryBuilder::build(ExploreCorpus::of({a, b}, {}), 300);
    ASSERT_EQ(glossary.size(), 1u);
    // A at 30, B at 20, A at 20, A at 10, A at 0.
    EXPECT_EQ(glossary[0].meetingIDs, (Names{"A", "B", "A"}));
    EXPECT_EQ(glossary[0].lastSeen, Date{100});
}

// Each name decides one step of the order. Omega has a single mention but is defined, so it leads;
// Gamma has 3 mentions against 2 for the rest in as many meetings; Alpha, Beta and Zeta tie on
// everything but the text.
TEST(GlossaryBuilder, OrderAndLimit) {
    const ExploreCorpus corpus = ExploreCorpus::of(
        {meetingOf("new", 300,
                   {{"Zeta", Kind::organization, "Zeta again"}, {"Beta", Kind::organization, "Beta again"}, {"Alpha", Kind::organization, "Alpha again"}, {"Gamma", Kind::organization, "Gamma again"}, {"Gamma", Kind::organization, "Gamma again"}, {"Omega", Kind::place, "Omega is our town"}}),
         meetingOf("old", 100,
                   {{"Zeta", Kind::organization, "Zeta again"}, {"Beta", Kind::organization, "Beta again"}, {"Alpha", Kind::organization, "Alpha again"}, {"Gamma", Kind::organization, "Gamma again"}})},
        {});
    EXPECT_EQ(termsOf(GlossaryBuilder::build(corpus, 300)), (Names{"Omega", "Gamma", "Alpha", "Beta", "Zeta"}))
        << "defined first, then meetings, mentions and text";
    // The limit cuts after sorting, so a smaller one gives the head of the same list. Zero and
    // negative limits give an empty glossary.
    EXPECT_EQ(termsOf(GlossaryBuilder::build(corpus, 2)), (Names{"Omega", "Gamma"}));
    EXPECT_TRUE(GlossaryBuilder::build(corpus, 0).empty());
    EXPECT_TRUE(GlossaryBuilder::build(corpus, -3).empty());
    EXPECT_TRUE(GlossaryBuilder::build(ExploreCorpus(), 300).empty());
}

// An occurrence names its meeting and its utterance by position, so an index has to be used with a
// corpus laid out like the one it was built from.
TEST(GlossaryBuilder, SkipsOccurrencesOutsideTheCorpus) {
    std::vector<ExploreMeeting> meetings;
    for (int m = 0; m < 4; ++m) {
        meetings.push_back(meetingOf("m" + std::to_string(m), 1000.0 - m,
                                     m < 2 ? repeated("Acme", Kind::organization, 1)
                                           : repeated("Initech", Kind::organization, 2)));
    }
    const ExploreEntityIndex larger(ExploreCorpus::of(meetings, {}));
    // Keeps the two newest meetings, so positions 0 and 1 mean the same in both corpora and the
    // Initech occurrences at 2 and 3 point past the end.
    meetings.resize(2);
    const ExploreCorpus smaller = ExploreCorpus::of(meetings, {});
    // EXPECT_DEBUG_DEATH runs its statement in this process only when NDEBUG is set. In a debug
    // build the assignment happens in the dying child process and this vector stays empty, hence
    // the guard around the check of its content.
    std::vector<ExploreGlossaryTerm> glossary;
    // Debug builds stop at the mismatch; others skip the meetings the
    // corpus does not have.
    EXPECT_DEBUG_DEATH(glossary = GlossaryBuilder::build(smaller, larger, 300), "another corpus");
#ifdef NDEBUG
    EXPECT_EQ(termsOf(glossary), Names{"Acme"});
#endif

    // An utterance the meeting does not have is no mention.
    ExploreMeeting shifted = meetingOf("s", 0, repeated("Acme", Kind::organization, 2));
    // The meeting has utterances 0 and 1. With its second entity moved to 9, Acme is left with one
    // countable mention, one short of the two an organisation needs.
    shifted.features.entities[1].utterance = 9;
    const ExploreCorpus single = ExploreCorpus::of({shifted}, {});
    EXPECT_TRUE(GlossaryBuilder::build(single, 300).empty());
}

// The features are not given here but taken from the texts by make, so extraction, index and
// builder are covered together. Maria Silva and Monday are in the lines to be kept out, the first
// by her kind and the second as a calendar word.
TEST(GlossaryBuilder, RealFeaturesOfGeneratedMeetings) {
    const std::vector<std::string> lines = {"KPI stands for key performance indicator.",
                                            "Maria Silva will send the report on Monday.",
                                            "The KPI went up again this quarter."};
    std::vector<ExploreMeeting> meetings;
    for (int m = 0; m < 3; ++m) {
        ExploreMeeting fields;
        fields.id = "m" + std::to_string(m);
        fields.title = "Sync";
        fields.startedAt = Date{1000.0 * m};
        for (std::size_t u = 0; u < lines.size(); ++u) {
            fields.utterances.push_back(ExploreUtterance{"u" + std::to_string(u), "app", 10.0 * static_cast<double>(u),
                                                         10.0 * static_cast<double>(u) + 5, lines[u], "Bo", false});
        }
        meetings.push_back(ExploreMeeting::make(std::move(fields)));
    }
    const ExploreCorpus corpus = ExploreCorpus::of(meetings, {});
    const auto glossary = GlossaryBuilder::build(corpus, ExploreEntityIndex(corpus), 300);
    for (const ExploreGlossaryTerm& term : glossary) {
        SCOPED_TRACE(term.term);
        EXPECT_NE(term.kind, Kind::person);
        EXPECT_NE(term.key, "monday");
    }
    const auto kpi = std::find_if(glossary.begin(), glossary.end(),
                                  [](const ExploreGlossaryTerm& term) { return term.key == "kpi"; });
    ASSERT_NE(kpi, glossary.end());
    ASSERT_TRUE(kpi->definition.has_value());
    EXPECT_EQ(kpi->definition->meetingID, "m0") << "the oldest meeting";
    // KPI is said in two of the three lines, and three meetings repeat them: 2 * 3 = 6.
    EXPECT_EQ(kpi->mentions, 6);
}

// The glossary as the plain walk gives it: every term's sightings in index
// order, each utterance's sentences folded and searched for the name and a
// pattern after it, the sightings stable-sorted newest first.
std::vector<ExploreGlossaryTerm> plainGlossary(const ExploreCorpus& corpus, const ExploreEntityIndex& index,
                                               std::size_t limit) {
    std::vector<ExploreGlossaryTerm> terms;
    for (const auto& [key, entry] : index.entries()) {
        if (entry.kind == Kind::person || ExploreLanguage::calendarWords().contains(key)) {
            continue;
        }
        const std::string name = KeywordTrackers::fold(entry.display);
        std::vector<std::pair<const ExploreMeeting*, const ExploreUtterance*>> sightings;
        std::set<std::int64_t> meetings;
        std::optional<ExploreMoment> definition;
        for (const ExploreEntityIndex::Occurrence& occurrence : entry.occurrences) {
            if (occurrence.meeting < 0 || occurrence.meeting >= static_cast<std::int64_t>(corpus.meetings().size())) {
                continue;
            }
            // The meeting is noted before the utterance is checked. An occurrence with a valid
            // meeting and a missing utterance is no sighting, yet it still counts toward the
            // number of meetings a term needs.
            meetings.insert(occurrence.meeting);
            const ExploreMeeting& meeting = *corpus.meetings()[static_cast<std::size_t>(occurrence.meeting)];
            if (occurrence.utterance < 0 || occurrence.utterance >= static_cast<std::int64_t>(meeting.utterances.size())) {
                continue;
            }
            const ExploreUtterance& utterance = meeting.utterances[static_cast<std::size_t>(occurrence.utterance)];
            sightings.emplace_back(&meeting, &utterance);
            // Searching sentence by sentence keeps a name from being joined to a pattern across a
            // full stop, as in "Zeta came up. Is a wait fine?".
            for (const std::string& sentence : ExploreLanguage::sentences(utterance.text)) {
                const std::string folded = KeywordTrackers::fold(sentence);
                // Goes on from at + 1, since a later occurrence may be the one a pattern follows:
                // in "Ácme and then acme is our vendor" only the second is defined. The first
                // definition found ends the search, and as the index lists older meetings first,
                // it is the oldest one.
                for (std::size_t at = folded.find(name); !definition && at != std::string::npos;
                     at = folded.find(name, at + 1)) {
                    for (const std::string& pattern : GlossaryBuilder::definitionPatterns()) {
                        // The name was found at `at`, so `at + name.size()` is at most the length
                        // of `folded` and substr cannot throw, even when the name ends the
                        // sentence.
                        if (!definition && std::string_view(folded).substr(at + name.size()).starts_with(pattern)) {
                            definition = ExploreMoment::of(meeting, utterance, sentence);
                        }
                    }
                }
            }
        }
        const bool heard = entry.kind == Kind::term ? sightings.size() >= 3 && meetings.size() > 1 : sightings.size() >= 2;
        // With no sighting left there is nothing to show as first seen, so such a name is dropped
        // before front() is called on the empty list.
        if (sightings.empty() || (!heard && !definition)) {
            continue;
        }
        // firstSeen reads sightings.front() while the list is still in index order, oldest first;
        // after the sort below the front would be the newest moment. The dates are collected
        // before the sort for the same reason.
        ExploreGlossaryTerm term{key, entry.display, entry.kind, static_cast<std::int64_t>(sightings.size()), {}, ExploreMoment::of(*sightings.front().first, *sightings.front().second), Date{}, definition, {}, {}};
        for (const auto& [meeting, utterance] : sightings) {
            term.dates.push_back(meeting->startedAt);
            term.lastSeen = std::max(term.lastSeen, meeting->startedAt);
        }
        term.lastSeen = *std::max_element(term.dates.begin(), term.dates.end());
        // Latest start first, then latest offset. Stability matters for sightings equal in both,
        // say two meetings that began together with the name at the same second: they keep their
        // index order, and the builder must agree.
        std::stable_sort(sightings.begin(), sightings.end(), [](const auto& a, const auto& b) {
            if (a.first->startedAt != b.first->startedAt) {
                return b.first->startedAt < a.first->startedAt;
            }
            return b.second->start < a.second->start;
        });
        // Keyed by address, so equal texts in different utterances stay apart. Once 40 moments are
        // listed the size test stops further inserts, while meetingIDs can go on growing.
        std::set<std::pair<const ExploreMeeting*, const ExploreUtterance*>> listed;
        for (const auto& [meeting, utterance] : sightings) {
            // Only the neighbour is compared, so different meetings that share an id merge into
            // one entry when they adjoin.
            if (term.meetingIDs.empty() || term.meetingIDs.back() != meeting->id) {
                term.meetingIDs.push_back(meeting->id);
            }
            // One moment per passage, however often it says the term.
            if (term.occurrences.size() < 40 && listed.emplace(meeting, utterance).second) {
                term.occurrences.push_back(ExploreMoment::of(*meeting, *utterance));
            }
        }
        terms.push_back(std::move(term));
    }
    std::stable_sort(terms.begin(), terms.end(), GlossaryBuilder::precedes);
    // The minimum keeps resize from growing the vector with empty terms when the limit is above
    // the count.
    terms.resize(std::min(terms.size(), limit));
    return terms;
}

// A corpus large enough to be read in several chunks: names in several
// spellings (case, accents), defined and merely mentioned, a name twice in
// one line with only the second defined, a pattern ending the text, a
// sentence break between name and pattern, a term defined in one meeting
// only; meetings that started together, utterances that start together,
// a copied folder, meetings without prepared texts and entity positions
// past the utterances. The build must give the plain walk's glossary.
TEST(GlossaryBuilder, ABuildOfManyMeetingsEqualsThePlainWalk) {
    struct Line {
        std::string text;
        std::vector<std::pair<std::string, Kind>> entities;
    };
    const std::vector<Line> lines = {
        {"Acme is a partner of ours.", {{"Acme", Kind::organization}}},
        {"ACME é a agência que contratamos", {{"ACME", Kind::organization}}},
        {"Ácme and then acme is our vendor", {{"Ácme", Kind::organization}, {"acme", Kind::organization}}},
        {"The Acme, which is a big firm", {{"Acme", Kind::organization}}},
        {"Zeta came up. Is a wait fine?", {{"Zeta", Kind::term}}},
        {"We talked about zeta again", {{"zeta", Kind::term}}},
        {"Beta is a ", {{"Beta", Kind::term}}},
        {"Betabeta means nothing", {{"Betabeta", Kind::term}}},
        {"KPI stands for key performance indicator. KPI.", {{"KPI", Kind::acronym}}},
        {"the kpi went up", {{"kpi", Kind::acronym}}},
        {"Lisboa e a cidade, Lisbon is the city", {{"Lisboa", Kind::place}, {"Lisbon", Kind::place}}},
        {"Maria Silva is a colleague", {{"Maria Silva", Kind::person}}},
        {"Monday is a good day", {{"Monday", Kind::term}}},
        {"Q3 and Q3", {{"Q3", Kind::term}, {"Q3", Kind::term}}},
        {"nothing to see", {}},
    };
    // The standard fixes the numbers mt19937 gives for a seed, and taking a remainder avoids the
    // library-specific distributions, so each run builds the same corpus and a failure can be
    // repeated.
    std::mt19937 random(143);
    const auto pick = [&](std::size_t size) { return static_cast<std::size_t>(random() % size); };
    std::vector<ExploreMeeting> meetings;
    // Thirteen of the 1200 meetings, m = 5, 102 and so on up to 1169, share the id "copied". The
    // starts are drawn from 700 slots ten minutes apart, so some must coincide.
    for (int m = 0; m < 1200; ++m) {
        ExploreMeeting fields;
        // Copies of one folder keep its id.
        fields.id = m % 97 == 5 ? "copied" : "m" + std::to_string(m);
        fields.title = "Sync";
        // Starts repeat: meetings that started together interleave.
        fields.startedAt = Date{1'000'000.0 + 600.0 * static_cast<double>(pick(700))};
        ExploreFeatures features;
        const std::size_t count = 1 + pick(6);
        // An odd u may take the start of the utterance before it, so utterance 3 begins at 20 or
        // 30. Only odd ones are moved back, which keeps the unsigned u - 1 from wrapping below
        // zero.
        for (std::size_t u = 0; u < count; ++u) {
            const Line& line = lines[pick(lines.size())];
            // Some utterances start together.
            const double start = 10.0 * static_cast<double>(u - (u % 2 == 1 && pick(3) == 0 ? 1 : 0));
            fields.utterances.push_back(
                ExploreUtterance{"u" + std::to_string(u), "app", start, start + 5, line.text, "Bo", false});
            for (const auto& [text, kind] : line.entities) {
                features.entities.push_back({text, kind, static_cast<std::int32_t>(u)});
            }
        }
        if (pick(20) == 0) {
            // The last utterance is at count - 1, so count + 2 points past the end, and still does
            // after one more utterance is appended further down.
            features.entities.push_back({"Acme", Kind::organization, static_cast<std::int32_t>(count + 2)});
        }
        ExploreMeeting meeting = ExploreMeeting::make(std::move(fields), std::move(features));
        if (pick(15) == 0) {
            meeting.prepared = {};
        }
        meetings.push_back(std::move(meeting));
    }
    // Defined in one meeting only, mentioned once more elsewhere.
    meetings[700].utterances.push_back(
        ExploreUtterance{"omega", "app", 500, 505, "Omega refers to the old plan", "Bo", false});
    // The entity points at the utterance just appended, hence size() - 1 after the push. Omega has
    // two mentions in all, one short for a term, so its definition alone gets it listed.
    meetings[700].features.entities.push_back(
        {"Omega", Kind::term, static_cast<std::int32_t>(meetings[700].utterances.size() - 1)});
    meetings[700] = ExploreMeeting::make(std::move(meetings[700]), meetings[700].features);
    meetings[20].utterances.push_back(ExploreUtterance{"omega", "app", 500, 505, "Omega again", "Bo", false});
    meetings[20].features.entities.push_back(
        {"Omega", Kind::term, static_cast<std::int32_t>(meetings[20].utterances.size() - 1)});
    meetings[20] = ExploreMeeting::make(std::move(meetings[20]), meetings[20].features);
    // A definition the feature extraction did not mark: only an index that
    // points at it (below) can find it.
    meetings.push_back(meetingOf("unmarked", 999'000, {{"Zeta", Kind::term, "Zeta again"}, {"", Kind::term, "Zeta refers to the plan"}}));
    // Removes the mark on the second utterance but keeps its text. At 999,000 this meeting is
    // older than the others, which start at 1,000,000 or later, so once an index points there its
    // definition comes first.
    meetings.back().features.entities.pop_back();
    const ExploreCorpus corpus = ExploreCorpus::of(meetings, {});
    const ExploreEntityIndex index(corpus);

    for (const std::size_t limit : {std::size_t{0}, std::size_t{1}, std::size_t{4}, std::size_t{300}}) {
        SCOPED_TRACE(limit);
        EXPECT_EQ(GlossaryBuilder::build(corpus, index, static_cast<std::int64_t>(limit)),
                  plainGlossary(corpus, index, limit));
    }
    const auto glossary = GlossaryBuilder::build(corpus, index, 300);
    const auto omega = std::find_if(glossary.begin(), glossary.end(),
                                    [](const ExploreGlossaryTerm& term) { return term.key == "omega"; });
    ASSERT_NE(omega, glossary.end());
    ASSERT_TRUE(omega->definition.has_value());
    EXPECT_EQ(omega->definition->text, "Omega refers to the old plan");

    // An index whose sightings lie in other utterances than this corpus's
    // entities (the same meetings, every entity one utterance later): the
    // utterances it names are searched all the same.
    std::vector<ExploreMeeting> shifted;
    // Copies each meeting, so the corpus the builder reads stays as it was and only the index is
    // shifted. Start times are unchanged, which keeps the meeting positions valid; an entity on a
    // last utterance now points past the end.
    for (const auto& meeting : corpus.meetings()) {
        ExploreMeeting moved = *meeting;
        for (ExploreFeatures::Entity& entity : moved.features.entities) {
            ++entity.utterance;
        }
        shifted.push_back(std::move(moved));
    }
    const ExploreEntityIndex elsewhere(ExploreCorpus::of(shifted, {}));
    const auto shiftedGlossary = GlossaryBuilder::build(corpus, elsewhere, 300);
    EXPECT_EQ(shiftedGlossary, plainGlossary(corpus, elsewhere, 300));
    const auto zeta = std::find_if(shiftedGlossary.begin(), shiftedGlossary.end(),
                                   [](const ExploreGlossaryTerm& term) { return term.key == "zeta"; });
    ASSERT_NE(zeta, shiftedGlossary.end());
    ASSERT_TRUE(zeta->definition.has_value());
    // Zeta's mark in the oldest meeting has moved from "Zeta again" to the next utterance, which
    // defines it. Searching only the utterances marked in the corpus itself would miss this
    // sentence.
    EXPECT_EQ(zeta->definition->text, "Zeta refers to the plan");
}

} // namespace
} // namespace mirvak
