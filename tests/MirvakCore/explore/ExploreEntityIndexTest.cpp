/*
 * Checks how an index built from a corpus gathers entity sightings under a folded key, picks one
 * kind and one spelling for each key, and lists where it was seen. Small meetings are assembled
 * from hand-written entities, put into a corpus, indexed and compared with expected entries. The
 * transcript analysis is bypassed, so the tests fix only the voting and ordering rules.
 */
#include "MirvakCore/explore/ExploreEntityIndex.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace mirvak {
namespace {

using Kind = ExploreEntityKind;
using Occurrence = ExploreEntityIndex::Occurrence;

// A meeting holding only the given entities, all in utterance 0 unless
// given.
ExploreMeeting meetingWith(std::string id, double startedAt, std::vector<ExploreFeatures::Entity> entities) {
    // The entities go in as finished features, so no utterance text is needed to index the
    // meeting.
    ExploreMeeting fields;
    fields.id = std::move(id);
    fields.title = "Sync";
    fields.startedAt = Date{startedAt};
    ExploreFeatures features;
    features.entities = std::move(entities);
    return ExploreMeeting::make(std::move(fields), std::move(features));
}

// Gives count equal entities in utterance 0, so a row can weigh one spelling and kind against
// another. The cast avoids a signed count reaching the vector's size parameter.
std::vector<ExploreFeatures::Entity> sightings(const std::string& text, Kind kind, int count) {
    return std::vector<ExploreFeatures::Entity>(static_cast<std::size_t>(count), ExploreFeatures::Entity{text, kind, 0});
}

TEST(ExploreEntityIndex, VotesOnKindAndDisplay) {
    struct Case {
        const char* name;
        // (text, kind, sightings) in one meeting.
        std::vector<std::tuple<std::string, Kind, int>> seen;
        Kind kind;
        const char* display;
    };
    // Kinds do not win by plain majority: one person sighting beats two organisation ones but
    // loses to three, and one organisation sighting beats five terms. Spellings go by count, then
    // by code point, so ACME precedes Acme because C (0x43) sorts before c (0x63).
    const std::vector<Case> cases = {
        // name                           sightings                                     kind      display
        {"person 1, organisation 2", {{"Acme", Kind::person, 1}, {"Acme", Kind::organization, 2}}, Kind::person, "Acme"},
        {"person 1, organisation 3", {{"Acme", Kind::person, 1}, {"Acme", Kind::organization, 3}}, Kind::organization, "Acme"},
        {"term 5, organisation 1", {{"Acme", Kind::term, 5}, {"Acme", Kind::organization, 1}}, Kind::organization, "Acme"},
        {"term 4 only", {{"Acme", Kind::term, 4}}, Kind::term, "Acme"},
        {"place 2, acronym 2", {{"Acme", Kind::place, 2}, {"Acme", Kind::acronym, 2}}, Kind::place, "Acme"},
        {"the commonest spelling", {{"Acme", Kind::organization, 1}, {"ACME", Kind::organization, 1}, {"Ácme", Kind::organization, 2}}, Kind::organization, "Ácme"},
        {"a tie goes to code-point order", {{"acme", Kind::organization, 1}, {"Acme", Kind::organization, 1}, {"ACME", Kind::organization, 1}}, Kind::organization, "ACME"},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        std::vector<ExploreFeatures::Entity> entities;
        for (const auto& [text, kind, count] : item.seen) {
            const auto more = sightings(text, kind, count);
            entities.insert(entities.end(), more.begin(), more.end());
        }
        const ExploreEntityIndex index(ExploreCorpus::of({meetingWith("M", 0, entities)}, {}));
        // The assertion stops the test before the first entry is dereferenced if the index came
        // out empty.
        ASSERT_EQ(index.entries().size(), 1u) << "Acme, ACME and Ácme share one key";
        const auto& [key, entry] = *index.entries().begin();
        EXPECT_EQ(key, "acme");
        EXPECT_EQ(entry.key, "acme");
        EXPECT_EQ(entry.kind, item.kind);
        EXPECT_EQ(entry.display, item.display);
    }
}

TEST(ExploreEntityIndex, OccurrencesRunOldestMeetingFirst) {
    const ExploreCorpus corpus = ExploreCorpus::of(
        {meetingWith("old", 100, {{"Lisbon", Kind::place, 4}}),
         meetingWith("new", 300, {{"Lisbon", Kind::place, 1}, {"lisbon", Kind::place, 2}, {"Lisbon", Kind::place, 3}}),
         meetingWith("mid", 200, {{"Oslo", Kind::place, 0}})},
        {});
    // Meetings are handed over as 100, 300, 200, so neither order under test is simply the input
    // order.
    const ExploreEntityIndex index(corpus);
    ASSERT_EQ(index.entries().size(), 2u);
    const ExploreEntityIndex::Entry& lisbon = index.entries().at("lisbon");
    // Corpus order is new (0), mid (1), old (2).
    EXPECT_EQ(lisbon.occurrences,
              (std::vector<Occurrence>{{2, 4}, {0, 1}, {0, 2}, {0, 3}}));
    EXPECT_EQ(lisbon.meetingCount(), 2) << "three sightings in one meeting and one in another";
    EXPECT_EQ(lisbon.display, "Lisbon");
    EXPECT_EQ(index.entries().at("oslo").meetingCount(), 1);

    // A corpus without meetings and a meeting without entities both give an index with no entries.
    EXPECT_TRUE(ExploreEntityIndex(ExploreCorpus()).entries().empty());
    EXPECT_TRUE(ExploreEntityIndex(ExploreCorpus::of({meetingWith("x", 0, {})}, {})).entries().empty());
}

} // namespace
} // namespace mirvak
