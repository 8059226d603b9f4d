/*
 * Pins what a user's change does to a meeting's action items and what survives when fresh
 * extractions meet saved ones. A change goes through ActionItemsDocument::apply, which either
 * alters the document or throws CatalogError and leaves it as it was. ActionItemMerge::merge pairs
 * saved with fresh items by source, words and time, carries the user's work over, and drops saved
 * items that nobody touched. The helpers give items one creation time and few set fields, so a
 * test states just the fields that its rule depends on.
 */
#include "MirvakCore/artifacts/ActionItemMerge.h"
#include "MirvakCore/artifacts/ActionItemsDocument.h"
#include "MirvakCore/archive/library/store/CatalogError.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace mirvak {
namespace {

// Shared by changes to an unknown id and to a dismissed item: the caller cannot tell the two
// apart.
const std::string lookupFailure = "This action item was removed or changed. Reload the meeting and try again.";

ActionItem extracted(std::string id, std::string key, double offset, std::string source = "mic") {
    ActionItem item;
    item.id = std::move(id);
    item.origin = ActionItem::Origin::extracted;
    // Has to run before key is moved into matchKey below.
    item.text = "Text of " + key;
    item.owner = "You";
    item.sourceID = std::move(source);
    item.offset = offset;
    item.matchKey = std::move(key);
    item.createdAt = Date{1000};
    return item;
}

ActionItem manual(std::string id, std::optional<double> offset = std::nullopt) {
    ActionItem item;
    item.id = std::move(id);
    item.origin = ActionItem::Origin::manual;
    item.text = "Manual";
    item.owner = "You";
    item.offset = offset;
    // A manual item counts as edited from the start. It has no source or match key here, as
    // nothing was extracted for it.
    item.isUserEdited = true;
    item.createdAt = Date{1000};
    return item;
}

// Returns an empty string when nothing is thrown, which is how the table marks success. Exceptions
// of other types pass through and fail the test.
std::string messageOf(const std::function<void()>& body) {
    try {
        body();
    } catch (const CatalogError& error) {
        return error.message();
    }
    return "";
}

TEST(ActionItemEdits, Table) {
    // name | change | expected message | check of the document afterwards
    struct Case {
        const char* name;
        ActionItemChange change;
        std::string expected;
        std::function<void(const ActionItemsDocument&)> check;
    };
    const Date due{1'741'867'200};
    // The order of checks shows in the rows with the id "missing": empty text is refused before
    // the lookup, but overlong notes only after it. Text is trimmed before it is compared, so the
    // first row ends up equal to the stored text and does not count as an edit. Limits apply after
    // trimming too: 4000 characters of notes between two spaces fit.
    const std::vector<Case> cases = {
        {"edit with own text, spaces and a line break", ActionItemChange::editText("x-a", "  Text of a b c\n"), "",
         [](const ActionItemsDocument& d) { EXPECT_FALSE(d.items[0].isUserEdited); }},
        {"edit joins lines", ActionItemChange::editText("x-a", "First\n\nsecond  part"), "",
         [](const ActionItemsDocument& d) {
             // A run of line breaks becomes one space, while the double space inside a line is
             // kept.
             EXPECT_EQ(d.items[0].text, "First second  part");
             EXPECT_TRUE(d.items[0].isUserEdited);
         }},
        {"empty text before the lookup", ActionItemChange::editText("missing", " \n "), "Enter the action item text.",
         nullptr},
        {"text of 1001", ActionItemChange::editText("x-a", std::string(1001, 'a')),
         "Action items can have up to 1000 characters.", nullptr},
        {"same due date changes nothing", ActionItemChange::setDueDate("x-a", due), "",
         [](const ActionItemsDocument& d) { EXPECT_FALSE(d.items[0].isUserEdited); }},
        {"clearing the due date edits", ActionItemChange::setDueDate("x-a", std::nullopt), "",
         [](const ActionItemsDocument& d) {
             EXPECT_FALSE(d.items[0].dueDate.has_value());
             EXPECT_TRUE(d.items[0].isUserEdited);
         }},
        {"normal priority stays absent", ActionItemChange::setPriority("x-a", ActionItemPriority::normal), "",
         [](const ActionItemsDocument& d) {
             // Normal is stored as no priority at all, and effectivePriority fills it in for
             // readers.
             EXPECT_FALSE(d.items[0].priority.has_value());
             EXPECT_EQ(d.items[0].effectivePriority(), ActionItemPriority::normal);
         }},
        {"notes of spaces become absent", ActionItemChange::setNotes("x-a", "   "), "",
         [](const ActionItemsDocument& d) { EXPECT_FALSE(d.items[0].notes.has_value()); }},
        {"notes of 4000 after trimming", ActionItemChange::setNotes("x-a", " " + std::string(4000, 'n') + " "), "",
         [](const ActionItemsDocument& d) { EXPECT_EQ(d.items[0].notes->size(), 4000u); }},
        {"notes of 4001", ActionItemChange::setNotes("x-a", std::string(4001, 'n')),
         "Action item notes can have up to 4000 characters.", nullptr},
        {"notes lookup before length", ActionItemChange::setNotes("missing", std::string(4001, 'n')), lookupFailure,
         nullptr},
        {"owner of spaces", ActionItemChange::setOwner("x-a", "   "), "Enter an owner name of up to 240 characters.",
         nullptr},
        {"owner set, extracted owner untouched", ActionItemChange::setOwner("x-a", " Ana\nLima "), "",
         [](const ActionItemsDocument& d) {
             // The chosen owner has its own field, so the extracted one can still be refreshed by
             // a merge. Setting it does not mark the item as edited.
             EXPECT_EQ(d.items[0].assignedOwner, "Ana Lima");
             EXPECT_EQ(d.items[0].owner, "You");
             EXPECT_FALSE(d.items[0].isUserEdited);
         }},
        {"dismiss manual removes it", ActionItemChange::dismiss("m-1"), "",
         [](const ActionItemsDocument& d) { EXPECT_EQ(d.items.size(), 2u); }},
        {"dismiss extracted keeps it hidden", ActionItemChange::dismiss("x-a"), "",
         [](const ActionItemsDocument& d) {
             // An extracted item stays in the list with a flag, so that a later merge can
             // recognise the sentence and keep it hidden. A manual one would not be extracted
             // again and is removed.
             EXPECT_EQ(d.items.size(), 3u);
             EXPECT_TRUE(d.items[0].isDismissed);
         }},
        {"a dismissed item cannot be ticked", ActionItemChange::setDone("x-hidden", true), lookupFailure, nullptr},
        {"add with offset -1 drops offset and source", ActionItemChange::add("New", -1.0, "mic"), "",
         [](const ActionItemsDocument& d) {
             const ActionItem& added = d.items.back();
             EXPECT_TRUE(added.id.starts_with("m-"));
             // The prefix "m-" and 36 characters, the length of a UUID in text form.
             EXPECT_EQ(added.id.size(), 38u);
             EXPECT_FALSE(added.offset.has_value());
             // The source goes together with the offset: without a usable position, it is not kept
             // even though "mic" was given.
             EXPECT_FALSE(added.sourceID.has_value());
             EXPECT_EQ(added.owner, "You");
             EXPECT_TRUE(added.isUserEdited);
             EXPECT_EQ(added.createdAt, Date{2000});
         }},
        {"add with NaN", ActionItemChange::add("New", std::numeric_limits<double>::quiet_NaN(), "mic"), "",
         [](const ActionItemsDocument& d) { EXPECT_FALSE(d.items.back().sourceID.has_value()); }},
        {"add with offset lands by offset, no source kept as none", ActionItemChange::add("New", 5.0, std::nullopt), "",
         [](const ActionItemsDocument& d) {
             // Offset 5 comes before x-a at 10, so apply puts the new item in its place instead of
             // at the end.
             EXPECT_EQ(d.items[0].text, "New");
             EXPECT_EQ(d.items[0].offset, 5.0);
             EXPECT_FALSE(d.items[0].sourceID.has_value());
         }},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        ActionItem a = extracted("x-a", "a b c", 10);
        a.dueDate = due;
        ActionItem hidden = extracted("x-hidden", "h", 20);
        hidden.isDismissed = true;
        // The checks rely on these positions: x-a at 0, the dismissed item at 1, and the manual
        // one last because it has no offset. An added item without an offset follows it, being
        // created later.
        ActionItemsDocument document("meeting", 1, std::nullopt, {}, {a, hidden, manual("m-1")});
        const ActionItemsDocument before = document;
        EXPECT_EQ(messageOf([&] { document.apply(item.change, Date{2000}); }), item.expected);
        // Rows that expect a message carry no check, and calling an empty std::function throws.
        // Rows that succeed must supply one.
        if (item.expected.empty()) {
            item.check(document);
        } else {
            EXPECT_EQ(document, before);
        }
    }
}

TEST(ActionItemEdits, SecondDismissOfAnExtractedItemFails) {
    ActionItemsDocument document("meeting", 1, std::nullopt, {}, {extracted("x-a", "a", 1)});
    document.apply(ActionItemChange::dismiss("x-a"), Date{1});
    // The item is still in the document, but once dismissed it is treated as not found.
    EXPECT_EQ(messageOf([&] { document.apply(ActionItemChange::dismiss("x-a"), Date{1}); }), lookupFailure);
}

TEST(ActionItemOrder, OffsetsThenCreationThenId) {
    ActionItem late = manual("m-b", 5.0);
    late.createdAt = Date{3000};
    ActionItem early = manual("m-c", 5.0);
    early.createdAt = Date{2000};
    // Offset 1 leads. Among the four at 5, the creation time decides first: m-a and m-z share 1000
    // and fall back to their ids, then m-c at 2000 precedes m-b at 3000 despite its later id. An
    // item without an offset goes last.
    const std::vector<ActionItem> ordered = ActionItemMerge::ordered(
        {manual("m-none"), manual("m-z", 5.0), late, early, manual("m-a", 5.0), extracted("x-1", "k", 1.0)});
    std::vector<std::string> ids;
    for (const ActionItem& item : ordered) {
        ids.push_back(item.id);
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"x-1", "m-a", "m-z", "m-c", "m-b", "m-none"}));
}

TEST(ActionItemMergeTest, KeepsTheUsersTextAndDueDateButTakesThePosition) {
    ActionItem saved = extracted("x-a", "send the deck", 10);
    saved.text = "My own words";
    saved.dueDate = Date{5000};
    saved.isUserEdited = true;
    ActionItem fresh = extracted("x-a", "send the deck", 11, "mic");
    fresh.text = "Send the deck";
    fresh.owner = "Ana";
    // The edit protects the text and due date only. Offset and owner come from the fresh item, so
    // the position follows the newest transcript.
    const auto merged = ActionItemMerge::merge({saved}, {fresh});
    ASSERT_EQ(merged.size(), 1u);
    EXPECT_EQ(merged[0].text, "My own words");
    EXPECT_EQ(merged[0].dueDate, Date{5000});
    EXPECT_EQ(merged[0].offset, 11.0);
    EXPECT_EQ(merged[0].owner, "Ana");
}

TEST(ActionItemMergeTest, UntouchedItemsGoTickedOnesStay) {
    ActionItem untouched = extracted("x-old", "old thing", 10);
    ActionItem ticked = extracted("x-done", "done thing", 20);
    ticked.isDone = true;
    ActionItem prioritised = extracted("x-pri", "prio thing", 30);
    prioritised.priority = ActionItemPriority::low;
    // With no fresh items, any saved item remains only on its own merits: a tick, a priority or a
    // manual origin. The untouched one disappears.
    const auto merged = ActionItemMerge::merge({untouched, ticked, prioritised, manual("m-1")}, {});
    std::vector<std::string> ids;
    for (const ActionItem& item : merged) {
        ids.push_back(item.id);
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"x-done", "x-pri", "m-1"}));
}

TEST(ActionItemMergeTest, TwoNewItemsForOneSavedItem) {
    ActionItem saved = extracted("x-a", "send the deck", 10);
    saved.isDone = true;
    const auto merged =
        ActionItemMerge::merge({saved}, {extracted("x-n1", "send the deck", 12), extracted("x-n2", "send the deck", 40)});
    ASSERT_EQ(merged.size(), 2u);
    EXPECT_EQ(merged[0].id, "x-a");
    EXPECT_TRUE(merged[0].isDone);
    EXPECT_EQ(merged[1].id, "x-n2");
}

TEST(ActionItemMergeTest, SimilarKeysWithinThreeSeconds) {
    // distance between the saved and the new item | whether they match
    struct Case {
        double distance;
        bool matches;
    };
    // The limit is inclusive: 3.0 still matches. Either way one item remains, because an unmatched
    // saved item without user work is dropped, so the id tells the outcomes apart.
    for (const Case item : {Case{2.5, true}, Case{3.0, true}, Case{3.5, false}}) {
        SCOPED_TRACE(item.distance);
        const ActionItem saved = extracted("x-a", "send the budget report", 10);
        const ActionItem fresh = extracted("x-b", "send the budget report today", 10 + item.distance);
        // Four words are shared out of five different ones, 4/5 = 0.8.
        EXPECT_DOUBLE_EQ(ActionItemMerge::wordSimilarity("send the budget report", "send the budget report today"),
                         0.8);
        const auto merged = ActionItemMerge::merge({saved}, {fresh});
        ASSERT_EQ(merged.size(), 1u);
        EXPECT_EQ(merged[0].id, item.matches ? "x-a" : "x-b");
    }
}

TEST(ActionItemMergeTest, OtherSourceNeverMatches) {
    ActionItem saved = extracted("x-a", "send the deck", 10, "mic");
    saved.isDone = true;
    const auto merged = ActionItemMerge::merge({saved}, {extracted("x-b", "send the deck", 10, "application_audio")});
    // Same words and same offset, but another source. The tick keeps the saved item, so both
    // remain.
    EXPECT_EQ(merged.size(), 2u);
}

TEST(ActionItemMergeTest, FreshItemWithATakenIdGetsANewOne) {
    ActionItem kept = extracted("x-same", "old words entirely", 10);
    kept.isDone = true;
    // An equal id alone does not pair items: the words differ and the offsets are 40 seconds
    // apart. The saved item keeps its id, and the fresh one gets a new one so that ids stay unique
    // for later lookups.
    const auto merged = ActionItemMerge::merge({kept}, {extracted("x-same", "new words here", 50)});
    ASSERT_EQ(merged.size(), 2u);
    EXPECT_EQ(merged[0].id, "x-same");
    EXPECT_TRUE(merged[1].id.starts_with("x-"));
    EXPECT_NE(merged[1].id, "x-same");
    EXPECT_EQ(merged[1].id.size(), 38u);
}

TEST(ActionItemMergeTest, DismissedStaysDismissed) {
    ActionItem saved = extracted("x-a", "send the deck", 10);
    saved.isDismissed = true;
    const auto merged = ActionItemMerge::merge({saved}, {extracted("x-a", "send the deck", 10)});
    ASSERT_EQ(merged.size(), 1u);
    // The fresh item arrives without the flag, so it must be taken from the saved one. Otherwise
    // each new extraction would bring dismissed items back.
    EXPECT_TRUE(merged[0].isDismissed);
}

} // namespace
} // namespace mirvak
