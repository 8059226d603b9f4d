/*
 * Exercises the user's named collections of meetings, first as edits in memory and then as
 * `collections.json` in a folder. Each edit test starts from an empty `ArchiveCollections`,
 * creates what it needs and uses the returned ids for later renames, removals and membership
 * changes. Refused edits go through `messageOf`, which gives the error's text for comparison. The
 * file tests share a fixture with a temporary folder and either save and reload a real value or
 * write JSON by hand to see what `load` accepts.
 */
#include "MirvakCore/search/ArchiveCollections.h"

#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/Uuid.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <ostream>
#include <string>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

// Compared with the whole error text, dash included, so a change of wording in the library has to
// be made here too.
const std::string invalidName = "Use a collection name of 1\u201380 characters without line breaks";
const std::string duplicateName = "A collection with that name already exists";

// Runs `body` and returns the text of the `CatalogError` it throws, after checking that the error
// counts as invalid input. An empty result means that nothing was thrown, so comparing with a
// message also proves the refusal. Other exceptions pass through and fail the test.
std::string messageOf(const std::function<void()>& body) {
    try {
        body();
    } catch (const CatalogError& error) {
        EXPECT_TRUE(error.isInvalid());
        return error.description();
    }
    return "";
}

std::string repeated(const std::string& fragment, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += fragment;
    }
    return text;
}

struct NameCase {
    const char* label;
    std::string name;
    std::string expectedStored; // empty: refused with the name message
    // GoogleTest finds this by argument lookup and prints the label in place of the value's
    // contents.
    friend void PrintTo(const NameCase& value, std::ostream* out) { *out << value.label; }
};

class CollectionNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(CollectionNameTest, NormalisesOrRefuses) {
    ArchiveCollections collections;
    const NameCase& c = GetParam();
    if (c.expectedStored.empty()) {
        EXPECT_EQ(messageOf([&] { collections.create(c.name); }), invalidName);
        // A refused name must not leave a half-made collection behind.
        EXPECT_TRUE(collections.collections.empty());
    } else {
        const MeetingCollection created = collections.create(c.name);
        EXPECT_EQ(created.name, c.expectedStored);
        EXPECT_TRUE(created.meetingIDs.empty());
        EXPECT_TRUE(Uuid::parse(created.id).has_value());
        // Parsing alone could accept other spellings of the same id; the round trip shows that the
        // stored text is already in the form `Uuid` writes.
        EXPECT_EQ(Uuid::parse(created.id)->text(), created.id);
        ASSERT_EQ(collections.collections.size(), 1u);
        EXPECT_EQ(collections.collections.back(), created);
    }
}

// The limit of 80 counts characters as a reader sees them: a flag is two code points and eight
// bytes, yet 80 flags fit. White space at the ends is removed before line breaks are looked for,
// so "Customer\n" is stored as "Customer" while "Two\nwords" is refused. U+200B is invisible and
// is refused inside a name.
INSTANTIATE_TEST_SUITE_P(
    Names, CollectionNameTest,
    ::testing::Values(NameCase{"Eighty", repeated("a", 80), repeated("a", 80)},
                      NameCase{"EightyOne", repeated("a", 81), ""},
                      NameCase{"EightyFlags", repeated("\U0001F1F5\U0001F1F9", 80), repeated("\U0001F1F5\U0001F1F9", 80)},
                      NameCase{"EightyCombined", repeated("e\u0301", 80), repeated("e\u0301", 80)},
                      NameCase{"Padded", "  Project  ", "Project"},
                      NameCase{"OnlySpaces", "    ", ""},
                      NameCase{"InnerLineBreak", "Two\nwords", ""},
                      NameCase{"TrailingLineBreak", "Customer\n", "Customer"},
                      NameCase{"FormatCharacter", "Zero\u200Bwidth", ""}),
    [](const ::testing::TestParamInfo<NameCase>& info) { return std::string(info.param.label); });

TEST(ArchiveCollectionsEdits, NamesAreUniqueIgnoringCaseAndAccents) {
    ArchiveCollections collections;
    const MeetingCollection cafe = collections.create("Café");
    EXPECT_EQ(messageOf([&] { collections.create("cafe"); }), duplicateName);
    EXPECT_EQ(messageOf([&] { collections.create("CAFÉ"); }), duplicateName);
    // The new name equals the collection's own old name once case is ignored, so the search for
    // duplicates has to leave out the collection being renamed.
    collections.rename(cafe.id, "café");
    EXPECT_EQ(collections.collections.front().name, "café");

    const MeetingCollection other = collections.create("Other");
    // A full copy taken before the refused rename, to show that the failure changes nothing at
    // all.
    const ArchiveCollections before = collections;
    EXPECT_EQ(messageOf([&] { collections.rename(other.id, "CAFE"); }), duplicateName);
    EXPECT_EQ(collections, before);
}

TEST(ArchiveCollectionsEdits, RenameOfAnUnknownIdFailsBeforeTheNameIsChecked) {
    ArchiveCollections collections;
    collections.create("One");
    // The blank name would be refused as well, so the message tells which check comes first.
    EXPECT_EQ(messageOf([&] { collections.rename("missing", "   "); }), "Collection no longer exists");
}

TEST(ArchiveCollectionsEdits, RemoveKeepsTheOrderAndIgnoresUnknownIds) {
    ArchiveCollections collections;
    const auto a = collections.create("A");
    const auto b = collections.create("B");
    const auto c = collections.create("C");
    collections.remove("missing");
    EXPECT_EQ(collections.collections.size(), 3u);
    collections.remove(b.id);
    ASSERT_EQ(collections.collections.size(), 2u);
    EXPECT_EQ(collections.collections[0].id, a.id);
    EXPECT_EQ(collections.collections[1].id, c.id);
}

TEST(ArchiveCollectionsEdits, MembershipIsIdempotentAndRefusesUnknownTargets) {
    ArchiveCollections collections;
    const auto a = collections.create("A");
    collections.setMembership("M1", a.id, true);
    collections.setMembership("M1", a.id, true);
    // Taking out a meeting that was never a member is no error and adds nothing.
    collections.setMembership("M2", a.id, false);
    EXPECT_EQ(collections.collections[0].meetingIDs, (std::set<std::string>{"M1"}));
    collections.setMembership("M1", a.id, false);
    EXPECT_TRUE(collections.collections[0].meetingIDs.empty());
    // An empty meeting id and an unknown collection id share one message.
    EXPECT_EQ(messageOf([&] { collections.setMembership("", a.id, true); }), "Meeting or collection no longer exists");
    EXPECT_EQ(messageOf([&] { collections.setMembership("M1", "missing", true); }),
              "Meeting or collection no longer exists");
}

// GoogleTest builds a new fixture for each test, so no test sees another's file. `write` bypasses
// `save` to store documents that `save` would not produce; its stream is a temporary that closes
// at the end of the statement, so the text is on disk before `load` reads it.
class CollectionsFileTest : public ::testing::Test {
protected:
    fs::path file() const { return folder.path() / "collections.json"; }
    void write(const std::string& text) const { std::ofstream(file()) << text; }
    test::TemporaryFolder folder;
};

TEST_F(CollectionsFileTest, MissingFileIsEmptyAndCreatesNothing) {
    EXPECT_TRUE(ArchiveCollections::load(folder.path()).collections.empty());
    EXPECT_FALSE(fs::exists(file()));
}

TEST_F(CollectionsFileTest, SavesSortedPrettyJSONAndLoadsItBack) {
    ArchiveCollections collections;
    const auto a = collections.create("Zeta");
    collections.create("Alpha");
    collections.setMembership("M2", a.id, true);
    collections.setMembership("M1", a.id, true);
    // The test makes neither `new` nor `Mirvak`, so `save` has to create both levels.
    const fs::path root = folder.path() / "new" / "Mirvak";
    collections.save(root);
    EXPECT_EQ(ArchiveCollections::load(root), collections);

    std::ifstream stream(root / "collections.json");
    const std::string text(std::istreambuf_iterator<char>(stream), {});
    EXPECT_EQ(text, json::pretty(collections.toJSON()));
    // The comparison above has the same function on both sides and would hold for any key order,
    // so the order is checked by position: `id`, `meetingIDs`, `name`.
    EXPECT_LT(text.find("\"id\""), text.find("\"meetingIDs\""));
    EXPECT_LT(text.find("\"meetingIDs\""), text.find("\"name\""));
}

TEST_F(CollectionsFileTest, ExtraKeysAndRepeatedMembersAreAccepted) {
    write(R"({"collections":[{"id":"A","name":"x","meetingIDs":["m","m"],"colour":"red"}],"extra":1})");
    const auto loaded = ArchiveCollections::load(folder.path());
    ASSERT_EQ(loaded.collections.size(), 1u);
    EXPECT_EQ(loaded.collections[0].meetingIDs, (std::set<std::string>{"m"}));
}

TEST_F(CollectionsFileTest, DuplicateIdentifiersAreRefused) {
    // The names differ, so only the repeated id can cause the refusal. It is a `CatalogError`,
    // since the JSON itself has the right shape.
    write(R"({"collections":[{"id":"A","name":"x","meetingIDs":[]},{"id":"A","name":"y","meetingIDs":[]}]})");
    EXPECT_EQ(messageOf([&] { ArchiveCollections::load(folder.path()); }), "Collections contain duplicate identifiers");
}

TEST_F(CollectionsFileTest, MissingKeysOrWrongTypesAreDecodingErrors) {
    // In turn: no `collections`, no `meetingIDs`, a number as `id`, and text that is no JSON. Each
    // write replaces the one before it, and the streamed text names the document that failed.
    for (const char* text : {R"({})", R"({"collections":[{"id":"A","name":"x"}]})",
                             R"({"collections":[{"id":1,"name":"x","meetingIDs":[]}]})", "not json"}) {
        write(text);
        EXPECT_THROW(ArchiveCollections::load(folder.path()), json::DecodingError) << text;
    }
}

} // namespace
} // namespace mirvak
