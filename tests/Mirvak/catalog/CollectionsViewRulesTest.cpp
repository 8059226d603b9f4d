/*
 * Checks the rules behind a view of meeting collections: which body it shows, how many listed
 * meetings each collection has, when a name can be saved, which meetings a search finds and how a
 * row's date reads. The rules are called without an object on plain values, so no test leaves
 * state for another. Entries come from entryTitled, and titles turns a result back into strings to
 * compare.
 */
#include "Mirvak/catalog/CollectionsViewRules.h"

#include <gtest/gtest.h>

namespace mirvak {
namespace {

ArchiveEntry entryTitled(const std::string& title) {
    return ArchiveEntry("/library/" + title, Meeting(title, 10.0, {{"mic/a", "Mic", "microphone"}}));
}

std::vector<std::string> titles(const std::vector<ArchiveEntry>& entries) {
    std::vector<std::string> result;
    for (const ArchiveEntry& entry : entries) {
        result.push_back(entry.meeting.title());
    }
    return result;
}

TEST(CollectionsViewRules, Body) {
    ArchiveCollections none;
    ArchiveCollections some;
    some.collections.push_back({"C1", "Client A", {}});
    // The flag matters only while there are no collections: false reads as loading and true as
    // empty. With one collection the list shows under either value.
    EXPECT_EQ(CollectionsViewRules::body(none, false), CollectionsViewRules::Body::loading);
    EXPECT_EQ(CollectionsViewRules::body(none, true), CollectionsViewRules::Body::empty);
    EXPECT_EQ(CollectionsViewRules::body(some, false), CollectionsViewRules::Body::list);
    EXPECT_EQ(CollectionsViewRules::body(some, true), CollectionsViewRules::Body::list);
}

TEST(CollectionsViewRules, CountsOnlyListedMeetings) {
    const std::vector<ArchiveEntry> entries = {entryTitled("One"), entryTitled("Two")};
    ArchiveCollections collections;
    collections.collections = {
        {"C1", "Both and a trashed one", {entries[0].id(), entries[1].id(), "TRASHED"}},
        {"C2", "Only gone meetings", {"GONE"}},
        {"C3", "Empty", {}},
    };
    const auto counts = CollectionsViewRules::meetingCounts(collections, entries);
    // C1 names three ids but counts 2, since "TRASHED" belongs to no entry passed in. A collection
    // that counts nothing still gets a key, with 0.
    EXPECT_EQ(counts, (std::map<std::string, std::int64_t>{{"C1", 2}, {"C2", 0}, {"C3", 0}}));
    EXPECT_EQ(CollectionsViewRules::meetingCountText(1), "1 meetings");
    EXPECT_EQ(CollectionsViewRules::meetingCountText(0), "0 meetings");
}

TEST(CollectionsViewRules, SaveNeedsANameThatIsNotBlankAndNoPendingChange) {
    // name | pending | Save enabled
    const std::vector<std::tuple<std::string, bool, bool>> cases = {
        {"", false, false},          {"   ", false, false},         {" \n\t ", false, false},
        {"Client A", false, true},   {"  Client A  ", false, true}, {"Client A", true, false},
    };
    for (const auto& [name, pending, enabled] : cases) {
        SCOPED_TRACE("'" + name + "' pending " + std::to_string(pending));
        // "  Client A  " passes with its outer spaces, so only a name of nothing but whitespace is
        // blank; a pending change turns down even "Client A".
        EXPECT_EQ(CollectionsViewRules::saveEnabled(name, pending), enabled);
    }
}

TEST(CollectionsViewRules, MembershipFilter) {
    const std::vector<ArchiveEntry> entries = {entryTitled("Résumé review"), entryTitled("  "),
                                               entryTitled("Weekly  sync"), entryTitled("Design")};
    // search | titles found, in the store's order
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"", {"Résumé review", "  ", "Weekly  sync", "Design"}},
        {"resume", {}},                      // accents count
        {"RÉSUMÉ", {"Résumé review"}},       // letter case does not
        {"UNTITLED", {"  "}},                // a blank title reads "Untitled meeting"
        {"  ", {"Weekly  sync"}},            // spaces are a search of their own
        {"Dèsign", {}},
        {"design", {"Design"}},
    };
    for (const auto& [search, found] : cases) {
        SCOPED_TRACE("'" + search + "'");
        // The search runs on the display title, not the stored one: the second entry holds two
        // spaces, yet "  " finds only "Weekly  sync", because "Untitled meeting" has just a single
        // space.
        EXPECT_EQ(titles(CollectionsViewRules::membershipFilter(entries, search, "en_US")), found);
    }
    EXPECT_EQ(CollectionsViewRules::displayTitle(entries[1].meeting), "Untitled meeting");
    EXPECT_EQ(CollectionsViewRules::displayTitle(entryTitled("\n Sync \n").meeting), "Sync");
}

TEST(CollectionsViewRules, MembershipFollowsTheFirstCollectionWithTheId) {
    ArchiveCollections collections;
    collections.collections = {{"C1", "First", {"M1"}}, {"C1", "Repeated id", {"M2"}}, {"c2", "Other", {"M2"}}};
    EXPECT_TRUE(CollectionsViewRules::isMember(collections, "C1", "M1"));
    // M2 is in the second C1, but the lookup stops at the first one, which lists only M1.
    EXPECT_FALSE(CollectionsViewRules::isMember(collections, "C1", "M2"));
    EXPECT_FALSE(CollectionsViewRules::isMember(collections, "C2", "M2")) << "ids compare exactly";
    EXPECT_FALSE(CollectionsViewRules::isMember(collections, "GONE", "M1"));
}

TEST(CollectionsViewRules, RowDateInTheLocaleAndZone) {
    const Date start = Date::parseISO8601("2024-03-05T14:15:07Z");
    EXPECT_EQ(CollectionsViewRules::rowDate(start, "en_US", "UTC"), "Mar 5, 2024, 2:15\u202FPM");
    // Berlin is one hour ahead of UTC in early March, so 14:15 becomes 15:15; the seconds are
    // dropped in both locales.
    EXPECT_EQ(CollectionsViewRules::rowDate(start, "de_DE", "Europe/Berlin"), "05.03.2024, 15:15");
}

} // namespace
} // namespace mirvak
