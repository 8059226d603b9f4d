/*
 * Pins down the rules of the workspace document without touching the disk: how tags are
 * normalised, what a change does or refuses, what validate accepts in a loaded document, and how
 * the JSON form is read and written. Refusals and limits sit in tables, where an empty error means
 * that the row must succeed. States are built in two ways: through apply, which checks its input,
 * and by writing fields directly, which checks nothing and so can produce the documents that
 * validate has to refuse.
 */
#include "MirvakCore/search/ArchiveWorkspace.h"

#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/platform/Json.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace mirvak {
namespace {

// Messages are compared in full, so a new wording has to be changed here as well. The escape is an
// en dash.
const std::string invalidTags = "Use tags of 1\u201340 characters, without commas or line breaks.";
const std::string tooManyTags = "Use up to 20 tags per meeting.";
const std::string invalidMeetingID = "This meeting has an invalid identifier.";
const std::string invalidSearchName = "Choose a unique saved search name of 1\u201380 characters.";
const std::string invalidRange = "Choose a valid search and date range.";
const std::string unsupported = "Archive organization is unsupported or exceeds its storage limits.";
// Also what validate reports for a bad meeting id, where a change with such an id is refused with
// invalidMeetingID.
const std::string invalidMeetingTags = "Archive organization contains invalid meeting tags.";
const std::string duplicateNames = "Saved searches contain duplicate names.";
// What validate reports for an over-long query or an untrimmed name. On saving, the query is
// refused with invalidRange instead and the name is trimmed.
const std::string invalidSearch = "Archive organization contains an invalid saved search.";
const std::string invalidFilterTag = "A saved search contains an invalid tag.";

using Tags = std::vector<std::string>;

std::string messageOf(const std::function<void()>& body) {
    // Catches CatalogError only and requires it to be of the invalid kind. An exception of another
    // type passes through and fails the test.
    try {
        body();
    } catch (const CatalogError& error) {
        EXPECT_TRUE(error.isInvalid());
        return error.description();
    }
    return "";
}

// The count is of fragments, not of bytes: repeated("é", 40) is 40 characters but 80 bytes in
// UTF-8, which is how the rows tell a character limit from a byte limit.
std::string repeated(const std::string& fragment, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += fragment;
    }
    return text;
}

// The list is already in normalised order, because digits sort by value and tag2 comes before
// tag10. It can therefore stand as its own expected result.
Tags numbered(int count) {
    Tags tags;
    for (int i = 0; i < count; ++i) {
        tags.push_back("tag" + std::to_string(i));
    }
    return tags;
}

// Midday, so that the day is the same in any zone the tests run in.
Date day(int offsetDays) {
    // The reference is the start of 2001 in UTC. The 8766 days up to 2025 make 757382400 seconds,
    // and 43200 more reach midday; day(2) adds 172800 to that.
    return Date::fromReferenceSeconds(757425600.0 + offsetDays * 86400.0); // 2025-01-01T12:00:00Z
}

// The other fields keep their defaults, which have to form a valid search: the rows below alter
// one thing and expect the error to come from that.
ArchiveSavedSearch search(std::string id, std::string name) {
    ArchiveSavedSearch value;
    value.id = std::move(id);
    value.name = std::move(name);
    return value;
}

// ---------------------------------------------------------------------------
// Tag normalisation

struct NormalizeCase {
    const char* title;
    Tags input;
    Tags result;       // when accepted
    std::string error; // when refused
};

std::ostream& operator<<(std::ostream& stream, const NormalizeCase& row) { return stream << row.title; }

class NormalizedTagsTest : public ::testing::TestWithParam<NormalizeCase> {};

TEST_P(NormalizedTagsTest, CleansOrRefuses) {
    const NormalizeCase& row = GetParam();
    // An empty error selects the accepting branch, so the result of a refused row is not looked
    // at.
    if (row.error.empty()) {
        EXPECT_EQ(ArchiveWorkspace::normalizedTags(row.input), row.result);
    } else {
        EXPECT_EQ(messageOf([&] { ArchiveWorkspace::normalizedTags(row.input); }), row.error);
    }
}

Tags twentyOneFoldingToTwenty() {
    Tags tags = numbered(20);
    // TAG3 folds to tag3, which is already in the list, so 21 entries leave 20 tags. The limit
    // must be applied after folding, and the earlier spelling stays.
    tags.push_back("TAG3");
    return tags;
}

// Entries are trimmed, compared without case and accents, and sorted with numbers by value, so Q2
// comes before Q10. Of entries that fold together the first spelling stays, which is why Roadmap
// wins over roadmap. Blank entries are dropped here, while validate refuses them in a stored
// document.
INSTANTIATE_TEST_SUITE_P(
    Rows, NormalizedTagsTest,
    ::testing::Values(
        NormalizeCase{"blank entries vanish and the first form wins",
                      {" Roadmap", "roadmap", "Budget", "", "   "},
                      {"Budget", "Roadmap"},
                      ""},
        NormalizeCase{"accents fold together", {"Résumé", "resume"}, {"Résumé"}, ""},
        NormalizeCase{"digits sort by value", {"Q10", "Q2", "q1"}, {"q1", "Q2", "Q10"}, ""},
        NormalizeCase{"forty characters", {repeated("é", 40)}, {repeated("é", 40)}, ""},
        NormalizeCase{"forty-one characters", {repeated("a", 41)}, {}, invalidTags},
        NormalizeCase{"a comma", {"a,b"}, {}, invalidTags},
        NormalizeCase{"an inner line break", {"a\nb"}, {}, invalidTags},
        NormalizeCase{"a format character", {"a\u200Bb"}, {}, invalidTags},
        NormalizeCase{"the first bad tag ends the run", {"a,b", repeated("x", 41)}, {}, invalidTags},
        NormalizeCase{"twenty tags", numbered(20), numbered(20), ""},
        NormalizeCase{"twenty-one distinct tags", numbered(21), {}, tooManyTags},
        NormalizeCase{"twenty-one entries folding to twenty", twentyOneFoldingToTwenty(), numbered(20), ""},
        NormalizeCase{"nothing", {}, {}, ""}));

TEST(ArchiveWorkspaceTagsTest, AllTagsKeepsTheSmallestWrittenFormPerFold) {
    ArchiveWorkspace workspace;
    workspace.apply(ArchiveWorkspaceChange::tags("m1", {"design", "Q10"}));
    workspace.apply(ArchiveWorkspaceChange::tags("m2", {"Design", "q2"}));
    workspace.apply(ArchiveWorkspaceChange::tags("m3", {"budget"}));
    // design and Design share a fold, and D (U+0044) is smaller than d (U+0064), so Design is kept
    // although m1 wrote the other form. The list itself is sorted without regard to case, which
    // puts budget first.
    EXPECT_EQ(workspace.allTags(), (Tags{"budget", "Design", "q2", "Q10"}));
    EXPECT_TRUE(ArchiveWorkspace().allTags().empty());
}

TEST(ArchiveWorkspaceTagsTest, AllTagsComparesCanonicalForms) {
    // Decomposed, "été" starts with a plain "e" and would win by raw code
    // points; in canonical (NFC) form "Été" is the smaller one.
    ArchiveWorkspace workspace;
    // The fields are set directly, so both spellings reach allTags exactly as written here.
    workspace.meetings["m1"].tags = {"e\u0301t\u00E9"};
    workspace.meetings["m2"].tags = {"\u00C9t\u00E9"};
    // In canonical form the choice is between U+00C9 and U+00E9 as the first letter, and the
    // capital is the smaller one.
    EXPECT_EQ(workspace.allTags(), (Tags{"\u00C9t\u00E9"}));
}

// ---------------------------------------------------------------------------
// Changes

struct ChangeCase {
    const char* title;
    // Further setup on top of the base workspace. Rows that need none pass nullptr, which makes an
    // empty function that must not be called.
    std::function<void(ArchiveWorkspace&)> prepare;
    ArchiveWorkspaceChange change;
    std::string error;
};

std::ostream& operator<<(std::ostream& stream, const ChangeCase& row) { return stream << row.title; }

class ArchiveWorkspaceRefusalTest : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(ArchiveWorkspaceRefusalTest, RefusesAndLeavesTheWorkspaceAsItWas) {
    const ChangeCase& row = GetParam();
    ArchiveWorkspace workspace;
    workspace.apply(ArchiveWorkspaceChange::favorite("kept", true));
    // Weekly gives the row about a name differing only in case and accents something to collide
    // with.
    workspace.apply(ArchiveWorkspaceChange::saveSearch(search("s1", "Weekly")));
    if (row.prepare) {
        row.prepare(workspace);
    }
    // Taken after prepare, so the rows that fill the workspace are compared with the full one.
    const ArchiveWorkspace before = workspace;
    // `applyToValid` checks only what the change touches; on a valid
    // workspace it must refuse exactly what `apply` refuses.
    for (const bool toValid : {false, true}) {
        // Both passes use the same workspace. The second starts from a valid state only because
        // the refusal in the first left it untouched.
        SCOPED_TRACE(toValid ? "applyToValid" : "apply");
        EXPECT_EQ(messageOf([&] {
                      if (toValid) {
                          workspace.applyToValid(row.change);
                      } else {
                          workspace.apply(row.change);
                      }
                  }),
                  row.error);
        EXPECT_EQ(workspace, before);
    }
}

// This helper and the three after it use the id s2, so against the base workspace they add a
// second search and do not replace s1. Either day may be left out to form an incomplete range.
ArchiveSavedSearch withDays(std::optional<Date> from, std::optional<Date> through) {
    ArchiveSavedSearch value = search("s2", "Dated");
    value.fromDay = from;
    value.throughDay = through;
    return value;
}

ArchiveSavedSearch withQuery(std::string query) {
    ArchiveSavedSearch value = search("s2", "Query");
    value.query = std::move(query);
    return value;
}

ArchiveSavedSearch withFilterTag(std::string tag) {
    ArchiveSavedSearch value = search("s2", "Tagged");
    value.filter.tag = std::move(tag);
    return value;
}

// An empty string still sets the optional field. A search without a collection leaves it unset,
// and only the set but empty id is refused.
ArchiveSavedSearch withCollection(std::string id) {
    ArchiveSavedSearch value = search("s2", "In collection");
    value.collectionID = std::move(id);
    return value;
}

// Counting starts at the current size, so the total ends at the maximum: with one record present
// it adds meeting-1 to meeting-9999. Ids already in the workspace must not have this form, or the
// total would fall short.
void fillMeetings(ArchiveWorkspace& workspace) {
    for (std::size_t i = workspace.meetings.size(); i < ArchiveWorkspace::maximumMeetings; ++i) {
        workspace.meetings["meeting-" + std::to_string(i)].isFavorite = true;
    }
}

// With one search present this adds Fill 1 to Fill 99, a hundred in all. Ids and names differ, so
// the number of searches is the only rule the next one can break.
void fillSearches(ArchiveWorkspace& workspace) {
    for (std::size_t i = workspace.savedSearches.size(); i < ArchiveWorkspace::maximumSavedSearches; ++i) {
        workspace.savedSearches.push_back(search("fill-" + std::to_string(i), "Fill " + std::to_string(i)));
    }
}

// Limits are tried one step past the edge: 129, 81 and 2001 characters, 21 tags, one meeting and
// one search too many. Where two things are wrong, the expected message fixes the order of the
// checks, with tags before the meeting id. A padded filter tag is refused, whereas a padded search
// name is trimmed and stored.
INSTANTIATE_TEST_SUITE_P(
    Rows, ArchiveWorkspaceRefusalTest,
    ::testing::Values(
        ChangeCase{"empty meeting id", nullptr, ArchiveWorkspaceChange::favorite("", true), invalidMeetingID},
        ChangeCase{"129-character meeting id", nullptr,
                   ArchiveWorkspaceChange::reviewLater(repeated("m", 129), true), invalidMeetingID},
        ChangeCase{"tags are checked before the id", nullptr, ArchiveWorkspaceChange::tags("", {"a,b"}),
                   invalidTags},
        ChangeCase{"tags with a bad id", nullptr, ArchiveWorkspaceChange::tags("", {"fine"}), invalidMeetingID},
        ChangeCase{"too many tags", nullptr, ArchiveWorkspaceChange::tags("m", numbered(21)), tooManyTags},
        ChangeCase{"blank search name", nullptr, ArchiveWorkspaceChange::saveSearch(search("s2", "  ")),
                   invalidSearchName},
        ChangeCase{"81-character name", nullptr,
                   ArchiveWorkspaceChange::saveSearch(search("s2", repeated("n", 81))), invalidSearchName},
        ChangeCase{"name with a line break", nullptr,
                   ArchiveWorkspaceChange::saveSearch(search("s2", "a\nb")), invalidSearchName},
        ChangeCase{"name differing only in case and accents", nullptr,
                   ArchiveWorkspaceChange::saveSearch(search("s2", "WËEKLY")), invalidSearchName},
        ChangeCase{"2001-character query", nullptr,
                   ArchiveWorkspaceChange::saveSearch(withQuery(repeated("q", 2001))), invalidRange},
        ChangeCase{"only the first day", nullptr,
                   ArchiveWorkspaceChange::saveSearch(withDays(day(0), std::nullopt)), invalidRange},
        ChangeCase{"only the last day", nullptr,
                   ArchiveWorkspaceChange::saveSearch(withDays(std::nullopt, day(0))), invalidRange},
        ChangeCase{"first day after the last", nullptr,
                   ArchiveWorkspaceChange::saveSearch(withDays(day(1), day(0))), invalidRange},
        ChangeCase{"empty search id", nullptr, ArchiveWorkspaceChange::saveSearch(search("", "Nameless id")),
                   invalidSearch},
        ChangeCase{"empty collection id", nullptr, ArchiveWorkspaceChange::saveSearch(withCollection("")),
                   invalidSearch},
        ChangeCase{"padded filter tag", nullptr, ArchiveWorkspaceChange::saveSearch(withFilterTag(" design")),
                   invalidFilterTag},
        ChangeCase{"filter tag with a comma", nullptr,
                   ArchiveWorkspaceChange::saveSearch(withFilterTag("a,b")), invalidTags},
        ChangeCase{"a 10,001st meeting", fillMeetings, ArchiveWorkspaceChange::favorite("one more", true),
                   unsupported},
        ChangeCase{"a 101st search", fillSearches, ArchiveWorkspaceChange::saveSearch(search("s2", "Extra")),
                   unsupported}));

TEST(ArchiveWorkspaceChangeTest, ApplyingToAValidWorkspaceGivesWhatApplyGives) {
    // Each step leaves both workspaces valid, so the next one starts from a
    // validated document as `applyToValid` requires.
    ArchiveWorkspace whole;
    whole.apply(ArchiveWorkspaceChange::tags("a", {"alpha", "Beta"}));
    whole.apply(ArchiveWorkspaceChange::favorite("b", true));
    whole.apply(ArchiveWorkspaceChange::saveSearch(search("s1", "Weekly")));
    fillMeetings(whole);
    // fillMeetings brought the count to 10,000. Removing one record leaves a single free place for
    // the steps to compete for.
    whole.meetings.erase("meeting-9999");
    ArchiveWorkspace partial = whole;
    // The order matters, because the count moves between 9,999 and 10,000: c takes the last place,
    // b frees one, d takes it, clearing the tags of a frees it again, and e fills it at the end.
    // This exercises the limit with records that are added, changed and removed.
    const std::vector<std::pair<const char*, ArchiveWorkspaceChange>> steps = {
        {"a new record, the ten-thousandth", ArchiveWorkspaceChange::reviewLater("c", true)},
        {"a mark cleared, the record removed", ArchiveWorkspaceChange::favorite("b", false)},
        {"a mark on the freed place", ArchiveWorkspaceChange::favorite("d", true)},
        {"tags replaced, normalised", ArchiveWorkspaceChange::tags("a", {" gamma", "ALPHA", "q10", "Q2"})},
        {"tags cleared, the record kept for its mark", ArchiveWorkspaceChange::tags("c", {})},
        {"tags cleared, the record removed", ArchiveWorkspaceChange::tags("a", {})},
        {"a mark that changes nothing", ArchiveWorkspaceChange::reviewLater("zz", false)},
        {"a search added", ArchiveWorkspaceChange::saveSearch(search("s2", " Monthly "))},
        {"a search replaced and moved to the end", ArchiveWorkspaceChange::saveSearch(search("s1", "Weekly review"))},
        {"a search removed", ArchiveWorkspaceChange::removeSearch("s2")},
        {"an unknown search removed", ArchiveWorkspaceChange::removeSearch("none")},
        {"a record in the last free place", ArchiveWorkspaceChange::favorite("e", true)},
    };
    for (const auto& [title, change] : steps) {
        SCOPED_TRACE(title);
        whole.apply(change);
        partial.applyToValid(change);
        // Comparing after each step names the first one at which the two ways part, before later
        // steps can cover it up.
        EXPECT_EQ(partial, whole);
        EXPECT_EQ(messageOf([&] { partial.validate(); }), "");
    }
    // The step with e has filled the workspace, so the shorter check has to notice the limit on
    // its own.
    EXPECT_EQ(messageOf([&] { partial.applyToValid(ArchiveWorkspaceChange::favorite("one more", true)); }),
              unsupported);
}

TEST(ArchiveWorkspaceChangeTest, MarksCreateAndRemoveEntries) {
    ArchiveWorkspace workspace;
    workspace.apply(ArchiveWorkspaceChange::favorite("m", true));
    EXPECT_EQ(workspace.metadata("m"), (MeetingWorkspaceMetadata{true, false, {}}));
    workspace.apply(ArchiveWorkspaceChange::reviewLater("m", true));
    // The record outlives this because reviewLater is still set. It is erased once no mark and no
    // tag is left, as the next change shows.
    workspace.apply(ArchiveWorkspaceChange::favorite("m", false));
    EXPECT_EQ(workspace.metadata("m"), (MeetingWorkspaceMetadata{false, true, {}}));
    workspace.apply(ArchiveWorkspaceChange::reviewLater("m", false));
    EXPECT_FALSE(workspace.meetings.contains("m"));

    workspace.apply(ArchiveWorkspaceChange::tags("m", {" b", "A"}));
    EXPECT_EQ(workspace.metadata("m").tags, (Tags{"A", "b"}));
    workspace.apply(ArchiveWorkspaceChange::favorite("m", true));
    // An empty list clears the tags, and the record stays for its favorite mark.
    workspace.apply(ArchiveWorkspaceChange::tags("m", {}));
    EXPECT_EQ(workspace.metadata("m"), (MeetingWorkspaceMetadata{true, false, {}}));
    workspace.apply(ArchiveWorkspaceChange::favorite("m", false));
    EXPECT_TRUE(workspace.meetings.empty());

    // Clearing a mark nobody set changes nothing and leaves no entry.
    workspace.apply(ArchiveWorkspaceChange::favorite("absent", false));
    EXPECT_TRUE(workspace.meetings.empty());
    // 128 characters is the longest id accepted; the table above refuses 129.
    workspace.apply(ArchiveWorkspaceChange::favorite(repeated("m", 128), true));
    EXPECT_TRUE(workspace.meetings.contains(repeated("m", 128)));
}

TEST(ArchiveWorkspaceChangeTest, SavingMovesASearchToTheEndAndRemovingKeepsTheOrder) {
    ArchiveWorkspace workspace;
    for (const char* id : {"a", "b", "c"}) {
        workspace.apply(ArchiveWorkspaceChange::saveSearch(search(id, std::string("Search ") + id)));
    }
    // Same id: replaced, moved to the end, a change of case in its own name
    // allowed, and the name stored trimmed.
    ArchiveSavedSearch renamed = search("a", "  SEARCH a ");
    renamed.usesMeaning = true;
    workspace.apply(ArchiveWorkspaceChange::saveSearch(renamed));
    // Fatal, because the lines below index into the list.
    ASSERT_EQ(workspace.savedSearches.size(), 3u);
    // The order was a, b, c and is now b, c, a.
    EXPECT_EQ(workspace.savedSearches[0].id, "b");
    EXPECT_EQ(workspace.savedSearches[2].name, "SEARCH a");
    EXPECT_TRUE(workspace.savedSearches[2].usesMeaning);

    workspace.apply(ArchiveWorkspaceChange::removeSearch("c"));
    const ArchiveWorkspace before = workspace;
    workspace.apply(ArchiveWorkspaceChange::removeSearch("absent"));
    EXPECT_EQ(workspace, before);
    ASSERT_EQ(workspace.savedSearches.size(), 2u);
    EXPECT_EQ(workspace.savedSearches[0].id, "b");
    EXPECT_EQ(workspace.savedSearches[1].id, "a");
}

TEST(ArchiveWorkspaceChangeTest, AcceptsTheEdgesOfSavedSearches) {
    ArchiveWorkspace workspace;
    // The first and last day may be the same, which selects a single day.
    workspace.apply(ArchiveWorkspaceChange::saveSearch(withDays(day(3), day(3))));
    ArchiveSavedSearch longest = withQuery(repeated("q", 2000));
    // withQuery uses the id s2, which the dated search above already has. Without an id of its own
    // this search would replace that one, and the final count would not be three.
    longest.id = "q";
    longest.name = repeated("n", 80);
    workspace.apply(ArchiveWorkspaceChange::saveSearch(longest));
    // An empty query is allowed, unlike an empty collection id or an empty filter tag.
    ArchiveSavedSearch empty = withQuery("");
    empty.id = "e";
    empty.name = "Empty";
    workspace.apply(ArchiveWorkspaceChange::saveSearch(empty));
    EXPECT_EQ(workspace.savedSearches.size(), 3u);
}

// ---------------------------------------------------------------------------
// Validation of loaded documents

struct ValidationCase {
    const char* title;
    // Writes straight into the fields of a valid workspace, past the checks that apply would make.
    std::function<void(ArchiveWorkspace&)> change;
    std::string error;
};

std::ostream& operator<<(std::ostream& stream, const ValidationCase& row) { return stream << row.title; }

class ArchiveWorkspaceValidationTest : public ::testing::TestWithParam<ValidationCase> {};

TEST_P(ArchiveWorkspaceValidationTest, ChecksEveryRule) {
    ArchiveWorkspace workspace;
    // The rows that speak of a tag of another meeting mean alpha and beta on this record.
    workspace.apply(ArchiveWorkspaceChange::tags("m", {"alpha", "beta"}));
    workspace.apply(ArchiveWorkspaceChange::saveSearch(search("s", "Search")));
    GetParam().change(workspace);
    EXPECT_EQ(messageOf([&] { workspace.validate(); }), GetParam().error);
}

// validate is laxer than apply in places: tags out of order and empty records pass, though apply
// writes neither. A forbidden character or an over-long tag keeps the message invalidTags, while
// unclean, blank or repeated tags give invalidMeetingTags. Lengths count characters as a reader
// sees them: e followed by U+0301 is two code points and three bytes but one character, so forty
// of them, 120 bytes, still fit.
INSTANTIATE_TEST_SUITE_P(
    Rows, ArchiveWorkspaceValidationTest,
    ::testing::Values(
        ValidationCase{"as written", [](ArchiveWorkspace&) {}, ""},
        ValidationCase{"version 2", [](ArchiveWorkspace& w) { w.version = 2; }, unsupported},
        ValidationCase{"a repeated search id", [](ArchiveWorkspace& w) { w.savedSearches.push_back(search("s", "Other")); },
                       unsupported},
        ValidationCase{"tags out of order", [](ArchiveWorkspace& w) { w.meetings["m"].tags = {"beta", "alpha"}; }, ""},
        ValidationCase{"an empty record", [](ArchiveWorkspace& w) { w.meetings["empty"]; }, ""},
        ValidationCase{"the same tag twice", [](ArchiveWorkspace& w) { w.meetings["m"].tags = {"alpha", "alpha"}; },
                       invalidMeetingTags},
        ValidationCase{"two tags of one fold", [](ArchiveWorkspace& w) { w.meetings["m"].tags = {"alpha", "ALPHA"}; },
                       invalidMeetingTags},
        ValidationCase{"an untrimmed tag", [](ArchiveWorkspace& w) { w.meetings["m"].tags = {"alpha "}; },
                       invalidMeetingTags},
        ValidationCase{"a tag with a comma", [](ArchiveWorkspace& w) { w.meetings["m"].tags = {"a,b"}; }, invalidTags},
        ValidationCase{"an empty meeting id", [](ArchiveWorkspace& w) { w.meetings[""].isFavorite = true; },
                       invalidMeetingTags},
        ValidationCase{"duplicate names", [](ArchiveWorkspace& w) { w.savedSearches.push_back(search("t", "SEARCH")); },
                       duplicateNames},
        ValidationCase{"an untrimmed name", [](ArchiveWorkspace& w) { w.savedSearches[0].name = "Search "; },
                       invalidSearch},
        ValidationCase{"a 129-character collection id",
                       [](ArchiveWorkspace& w) { w.savedSearches[0].collectionID = repeated("c", 129); }, invalidSearch},
        ValidationCase{"a filter tag in another case is clean",
                       [](ArchiveWorkspace& w) { w.savedSearches[0].filter.tag = "ALPHA"; }, ""},
        ValidationCase{"an empty filter tag", [](ArchiveWorkspace& w) { w.savedSearches[0].filter.tag = ""; },
                       invalidFilterTag},
        // Tag texts recur across meetings; each meeting's list is still
        // judged on its own.
        ValidationCase{"a tag of another meeting, padded beside its plain form",
                       [](ArchiveWorkspace& w) { w.meetings["n"].tags = {"alpha", " alpha"}; }, invalidMeetingTags},
        ValidationCase{"a tag of another meeting, padded alone",
                       [](ArchiveWorkspace& w) { w.meetings["n"].tags = {"beta "}; }, invalidMeetingTags},
        ValidationCase{"an empty tag", [](ArchiveWorkspace& w) { w.meetings["n"].tags = {"alpha", ""}; },
                       invalidMeetingTags},
        ValidationCase{"a blank tag", [](ArchiveWorkspace& w) { w.meetings["n"].tags = {"  "}; }, invalidMeetingTags},
        ValidationCase{"a tag of another meeting beside a bad one",
                       [](ArchiveWorkspace& w) { w.meetings["n"].tags = {"alpha", "a,b"}; }, invalidTags},
        ValidationCase{"the tags of another meeting in another order",
                       [](ArchiveWorkspace& w) { w.meetings["n"].tags = {"beta", "alpha"}; }, ""},
        ValidationCase{"twenty-one stored tags", [](ArchiveWorkspace& w) { w.meetings["n"].tags = numbered(21); },
                       tooManyTags},
        // Text longer in bytes than the limit may still be within it in
        // characters.
        ValidationCase{"a meeting id of 128 two-byte characters",
                       [](ArchiveWorkspace& w) { w.meetings[repeated("é", 128)].isFavorite = true; }, ""},
        ValidationCase{"a meeting id of 129 two-byte characters",
                       [](ArchiveWorkspace& w) { w.meetings[repeated("é", 129)].isFavorite = true; },
                       invalidMeetingTags},
        ValidationCase{"a tag of 40 characters over 40 bytes",
                       [](ArchiveWorkspace& w) { w.meetings["n"].tags = {repeated("e\u0301", 40)}; }, ""},
        ValidationCase{"a tag of 41 two-byte characters",
                       [](ArchiveWorkspace& w) { w.meetings["n"].tags = {repeated("é", 41)}; }, invalidTags},
        ValidationCase{"a query of 2,000 two-byte characters",
                       [](ArchiveWorkspace& w) { w.savedSearches[0].query = repeated("é", 2000); }, ""},
        ValidationCase{"a query of 2,001 two-byte characters",
                       [](ArchiveWorkspace& w) { w.savedSearches[0].query = repeated("é", 2001); }, invalidSearch}));

// ---------------------------------------------------------------------------
// JSON form

TEST(ArchiveWorkspaceJSONTest, RoundTripsAndWritesOptionalsOnlyWhenPresent) {
    ArchiveWorkspace workspace;
    workspace.apply(ArchiveWorkspaceChange::tags("m", {"Design"}));
    workspace.apply(ArchiveWorkspaceChange::reviewLater("m", true));
    ArchiveSavedSearch full = withDays(day(0), day(2));
    full.provider = MeetingProvider::zoom;
    full.collectionID = "C1";
    full.filter.favoritesOnly = true;
    full.filter.tag = "Design";
    // Saved first, so this search has index 0 in the JSON below and the plain one index 1.
    workspace.apply(ArchiveWorkspaceChange::saveSearch(full));
    workspace.apply(ArchiveWorkspaceChange::saveSearch(search("plain", "Plain")));

    const nlohmann::json encoded = workspace.toJSON();
    EXPECT_EQ(encoded.at("savedSearches")[0].at("fromDay").get<double>(), day(0).referenceSeconds());
    EXPECT_EQ(encoded.at("savedSearches")[0].at("provider"), "zoom");
    // The keys must be missing altogether; a null in their place would count as contained.
    for (const char* key : {"provider", "fromDay", "throughDay", "collectionID"}) {
        EXPECT_FALSE(encoded.at("savedSearches")[1].contains(key)) << key;
    }
    // The trip goes through text and not only through the JSON tree, so the writing and parsing of
    // numbers and strings is covered too.
    EXPECT_EQ(ArchiveWorkspace::fromJSON(json::parse(json::compact(encoded))), workspace);
}

TEST(ArchiveWorkspaceJSONTest, ReadsExtraKeysAndRefusesMissingOrMistypedOnes) {
    const nlohmann::json good = json::parse(
        R"({"version":1,"extra":true,"meetings":{"m":{"isFavorite":true,"reviewLater":false,"tags":[]}},)"
        R"("savedSearches":[{"id":"s","name":"N","query":"","usesMeaning":false,"fromDay":1.5,"throughDay":90000,)"
        R"("other":1,"filter":{"favoritesOnly":false,"reviewLaterOnly":false,"duration":"any","media":"any"}}]})");
    // The sample has unknown keys at two levels and leaves out provider, collectionID and the tag
    // of the filter, which are optional. fromDay is a fraction and throughDay a whole number, so
    // both kinds of number have to be read as dates.
    const ArchiveWorkspace workspace = ArchiveWorkspace::fromJSON(good);
    EXPECT_TRUE(workspace.metadata("m").isFavorite);
    EXPECT_EQ(workspace.savedSearches.at(0).fromDay, Date::fromReferenceSeconds(1.5));
    EXPECT_NO_THROW(workspace.validate());

    // Each entry spoils one thing: a key missing at the top, in a record or in a search, a value
    // of the wrong type, or a provider name that is not known.
    const std::vector<std::function<void(nlohmann::json&)>> breakages = {
        [](nlohmann::json& d) { d.erase("meetings"); },
        [](nlohmann::json& d) { d["meetings"] = nlohmann::json::array(); },
        [](nlohmann::json& d) { d["version"] = "1"; },
        [](nlohmann::json& d) { d["meetings"]["m"].erase("tags"); },
        [](nlohmann::json& d) { d["savedSearches"][0].erase("filter"); },
        [](nlohmann::json& d) { d["savedSearches"][0]["fromDay"] = "2025-01-01"; },
        [](nlohmann::json& d) { d["savedSearches"][0]["provider"] = "skype"; },
    };
    for (std::size_t i = 0; i < breakages.size(); ++i) {
        // A fresh copy each time keeps the breakages from adding up, so each has to be refused on
        // its own account.
        nlohmann::json broken = good;
        breakages[i](broken);
        EXPECT_THROW(ArchiveWorkspace::fromJSON(broken), json::DecodingError) << "breakage " << i;
    }
}

} // namespace
} // namespace mirvak
