#include "MirvakCore/explore/GlossaryBuilder.h"

#include <gtest/gtest.h>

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

ExploreMeeting meetingOf(std::string id, double startedAt, const std::vector<Sighting>& seen) {
    ExploreMeeting fields;
    fields.id = std::move(id);
    fields.title = "Sync";
    fields.startedAt = Date{startedAt};
    ExploreFeatures features;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        fields.utterances.push_back(ExploreUtterance{"u" + std::to_string(i), "app", 10.0 * static_cast<double>(i),
                                                     10.0 * static_cast<double>(i) + 5, seen[i].line, "Bo", false});
        features.entities.push_back({seen[i].entity, seen[i].kind, static_cast<std::int64_t>(i)});
    }
    return ExploreMeeting::make(std::move(fields), std::move(features));
}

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

TEST(GlossaryBuilder, ListsWhatIsHeardOftenEnoughOrDefined) {
    struct Case {
        const char* name;
        std::vector<std::vector<Sighting>> meetings; // newest first
        Names expected;
    };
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
        for (std::size_t m = 0; m < item.meetings.size(); ++m) {
            meetings.push_back(meetingOf("m" + std::to_string(m), 1000.0 - static_cast<double>(m), item.meetings[m]));
        }
        EXPECT_EQ(termsOf(GlossaryBuilder::build(ExploreCorpus::of(meetings, {}), 300)), item.expected);
    }
}

TEST(GlossaryBuilder, DefinitionComesFromTheOldestDefiningMeeting) {
    const ExploreCorpus corpus = ExploreCorpus::of(
        {meetingOf("new", 300, {{"KPI", Kind::acronym, "KPI means the number we watch"}}),
         meetingOf("mid", 200, {{"KPI", Kind::acronym, "Look at the KPI."}}),
         meetingOf("old", 100,
                   {{"KPI", Kind::acronym, "First the agenda. KPI stands for key performance indicator. Fine."}})},
        {});
    const auto glossary = GlossaryBuilder::build(corpus, 300);
    ASSERT_EQ(glossary.size(), 1u);
    const ExploreGlossaryTerm& kpi = glossary[0];
    ASSERT_TRUE(kpi.definition.has_value());
    EXPECT_EQ(kpi.definition->text, "KPI stands for key performance indicator.");
    EXPECT_EQ(kpi.definition->meetingID, "old");
    EXPECT_EQ(kpi.key, "kpi");
    EXPECT_EQ(kpi.id(), "kpi");
    EXPECT_EQ(kpi.kind, Kind::acronym);
    EXPECT_EQ(kpi.firstSeen.meetingID, "old");
    EXPECT_EQ(kpi.lastSeen, Date{300});
    EXPECT_EQ(kpi.meetingIDs, (Names{"new", "mid", "old"}));
    EXPECT_EQ(kpi.dates, (std::vector<Date>{Date{100}, Date{200}, Date{300}}));
}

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
    EXPECT_EQ(acme.occurrences.back().meetingID, "m3");
    EXPECT_EQ(acme.occurrences.back().offset, 0);
    EXPECT_EQ(acme.firstSeen.meetingID, "m0");
    EXPECT_EQ(acme.firstSeen.offset, 0);
    EXPECT_EQ(acme.lastSeen, Date{1010});
    EXPECT_EQ(acme.meetingIDs.size(), 11u);
    EXPECT_EQ(acme.definition, std::nullopt);
}

TEST(GlossaryBuilder, MeetingIdsFollowRunsOfTheSortedMoments) {
    // Two meetings that started together interleave by offset.
    ExploreMeeting a = meetingOf("A", 100, repeated("Acme", Kind::organization, 4));
    ExploreMeeting b = meetingOf("B", 100, {{"Other", Kind::term, "x"}, {"Other", Kind::term, "y"}, {"Acme", Kind::organization, "Acme again"}});
    const auto glossary = GlossaryBuilder::build(ExploreCorpus::of({a, b}, {}), 300);
    ASSERT_EQ(glossary.size(), 1u);
    // A at 30, B at 20, A at 20, A at 10, A at 0.
    EXPECT_EQ(glossary[0].meetingIDs, (Names{"A", "B", "A"}));
    EXPECT_EQ(glossary[0].lastSeen, Date{100});
}

TEST(GlossaryBuilder, OrderAndLimit) {
    const ExploreCorpus corpus = ExploreCorpus::of(
        {meetingOf("new", 300,
                   {{"Zeta", Kind::organization, "Zeta again"}, {"Beta", Kind::organization, "Beta again"}, {"Alpha", Kind::organization, "Alpha again"}, {"Gamma", Kind::organization, "Gamma again"}, {"Gamma", Kind::organization, "Gamma again"}, {"Omega", Kind::place, "Omega is our town"}}),
         meetingOf("old", 100,
                   {{"Zeta", Kind::organization, "Zeta again"}, {"Beta", Kind::organization, "Beta again"}, {"Alpha", Kind::organization, "Alpha again"}, {"Gamma", Kind::organization, "Gamma again"}})},
        {});
    EXPECT_EQ(termsOf(GlossaryBuilder::build(corpus, 300)), (Names{"Omega", "Gamma", "Alpha", "Beta", "Zeta"}))
        << "defined first, then meetings, mentions and text";
    EXPECT_EQ(termsOf(GlossaryBuilder::build(corpus, 2)), (Names{"Omega", "Gamma"}));
    EXPECT_TRUE(GlossaryBuilder::build(corpus, 0).empty());
    EXPECT_TRUE(GlossaryBuilder::build(corpus, -3).empty());
    EXPECT_TRUE(GlossaryBuilder::build(ExploreCorpus(), 300).empty());
}

TEST(GlossaryBuilder, SkipsOccurrencesOutsideTheCorpus) {
    std::vector<ExploreMeeting> meetings;
    for (int m = 0; m < 4; ++m) {
        meetings.push_back(meetingOf("m" + std::to_string(m), 1000.0 - m,
                                     m < 2 ? repeated("Acme", Kind::organization, 1)
                                           : repeated("Initech", Kind::organization, 2)));
    }
    const ExploreEntityIndex larger(ExploreCorpus::of(meetings, {}));
    meetings.resize(2);
    const ExploreCorpus smaller = ExploreCorpus::of(meetings, {});
    std::vector<ExploreGlossaryTerm> glossary;
    // Debug builds stop at the mismatch; others skip the meetings the
    // corpus does not have.
    EXPECT_DEBUG_DEATH(glossary = GlossaryBuilder::build(smaller, larger, 300), "another corpus");
#ifdef NDEBUG
    EXPECT_EQ(termsOf(glossary), Names{"Acme"});
#endif

    // An utterance the meeting does not have is no mention.
    ExploreMeeting shifted = meetingOf("s", 0, repeated("Acme", Kind::organization, 2));
    shifted.features.entities[1].utterance = 9;
    const ExploreCorpus single = ExploreCorpus::of({shifted}, {});
    EXPECT_TRUE(GlossaryBuilder::build(single, 300).empty());
}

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
    EXPECT_EQ(kpi->mentions, 6);
}

} // namespace
} // namespace mirvak
