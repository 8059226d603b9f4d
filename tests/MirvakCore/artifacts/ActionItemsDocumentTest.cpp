/*
 * Checks which action items and documents are accepted, which values are derived from them, and
 * how a document is written to JSON and read back. The validation tables start from a valid
 * object, let each row change it and compare the message of the error thrown, if there is one. The
 * JSON tests cover a separate step: `fromJSON` rejects a wrong shape with a `DecodingError`, while
 * limits on content are tested through `validate`.
 */
#include "MirvakCore/artifacts/ActionItemsDocument.h"
#include "MirvakCore/artifacts/ActionItemFilter.h"
#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/platform/Json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace mirvak {
namespace {

// Tests compare the whole message, so a change of wording must be made here as well. This one
// stands for many rules: lengths, an empty id, a blank assigned owner, and offsets or dates out of
// range.
const std::string invalidItem = "Invalid action item. Items can have up to 1000 characters.";
// Used for a missing source or match key too, not just for a missing offset.
const std::string missingPosition = "An extracted action item is missing its transcript position.";
// Also expected for too many items or transcript ids and for duplicate item ids, so the message
// alone doesn't tell which rule failed.
const std::string invalidFile = "The action items file is invalid or belongs to another meeting.";
const std::string newerVersion = "The action items were saved by a newer version of Mirvak.";

// A thumbs-up with a skin tone: two code points, eight bytes, one character.
const std::string emoji = "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD";

// Repeats a whole string, which the fill constructor of `std::string` can't do, as the emoji takes
// several bytes. A count of zero gives an empty string.
std::string repeated(const std::string& piece, int count) {
    std::string result;
    for (int index = 0; index < count; ++index) {
        result += piece;
    }
    return result;
}

// Has the source, offset and match key that this origin requires, so the item passes as it is. The
// validation rows each spoil it in one respect.
ActionItem extractedItem(std::string id = "x-1") {
    ActionItem item;
    item.id = std::move(id);
    item.origin = ActionItem::Origin::extracted;
    item.text = "Send the deck";
    item.owner = "You";
    item.sourceID = "microphone";
    item.offset = 12.5;
    item.matchKey = "send the deck";
    // This is 15:00:00 UTC on 12 March 2025, the text the JSON test looks for in the file.
    item.createdAt = Date{1'741'791'600};
    return item;
}

// Leaves source, offset and match key unset, which is allowed for this origin.
ActionItem manualItem(std::string id = "m-1") {
    ActionItem item;
    item.id = std::move(id);
    item.origin = ActionItem::Origin::manual;
    item.text = "Call the vendor";
    item.owner = "You";
    item.isUserEdited = true;
    item.createdAt = Date{1'741'791'600};
    return item;
}

// The message `validate` throws, or "" when it passes.
std::string messageOf(const std::function<void()>& body) {
    // Catches `CatalogError` alone. Another kind of exception leaves the helper and fails the
    // test, instead of being taken for a validation message.
    try {
        body();
    } catch (const CatalogError& error) {
        return error.message();
    }
    return "";
}

TEST(ActionItemValidation, LimitsInCharacters) {
    // name | change to a valid extracted item | expected message ("" passes)
    struct Case {
        const char* name;
        std::function<void(ActionItem&)> change;
        std::string expected;
    };
    // NaN is false in every ordered comparison, so a check for "below zero or above the limit"
    // would let it pass. Infinity is tried as well, since it needs refusing in dates that have no
    // upper limit in this table.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Lengths are counted in visible characters, neither bytes nor code points: 128 emoji are 1024
    // bytes and 256 code points and still fit an id, while 129 plain letters don't. Limits include
    // their end value. An empty owner passes but an assigned owner of spaces doesn't, and leading
    // spaces count towards its length: 2 and 238 make the 240 allowed.
    const std::vector<Case> cases = {
        {"valid", [](ActionItem&) {}, ""},
        {"empty id", [](ActionItem& i) { i.id = ""; }, invalidItem},
        {"id of 128 emoji", [](ActionItem& i) { i.id = repeated(emoji, 128); }, ""},
        {"id of 129", [](ActionItem& i) { i.id = repeated("a", 129); }, invalidItem},
        {"text of 1000 emoji", [](ActionItem& i) { i.text = repeated(emoji, 1000); }, ""},
        {"text of 1001", [](ActionItem& i) { i.text = repeated("a", 1001); }, invalidItem},
        {"empty text passes", [](ActionItem& i) { i.text = ""; }, ""},
        {"owner of 240", [](ActionItem& i) { i.owner = repeated(emoji, 240); }, ""},
        {"owner of 241", [](ActionItem& i) { i.owner = repeated("a", 241); }, invalidItem},
        {"empty owner", [](ActionItem& i) { i.owner = ""; }, ""},
        {"source id of 513", [](ActionItem& i) { i.sourceID = repeated("s", 513); }, invalidItem},
        {"match key of 4001", [](ActionItem& i) { i.matchKey = repeated("k", 4001); }, invalidItem},
        {"assigned owner of spaces", [](ActionItem& i) { i.assignedOwner = "   "; }, invalidItem},
        {"assigned owner with leading spaces, 240 in all",
         [](ActionItem& i) { i.assignedOwner = "  " + repeated("a", 238); }, ""},
        {"assigned owner of 241", [](ActionItem& i) { i.assignedOwner = repeated("a", 241); }, invalidItem},
        {"notes of 4000 emoji", [](ActionItem& i) { i.notes = repeated(emoji, 4000); }, ""},
        {"notes of 4001", [](ActionItem& i) { i.notes = repeated("n", 4001); }, invalidItem},
        {"offset 0", [](ActionItem& i) { i.offset = 0.0; }, ""},
        {"offset at the limit", [](ActionItem& i) { i.offset = 315'576'000.0; }, ""},
        {"offset -0.5", [](ActionItem& i) { i.offset = -0.5; }, invalidItem},
        {"offset beyond", [](ActionItem& i) { i.offset = 315'576'000.5; }, invalidItem},
        {"offset infinite", [=](ActionItem& i) { i.offset = inf; }, invalidItem},
        {"offset NaN", [=](ActionItem& i) { i.offset = nan; }, invalidItem},
        {"due date NaN", [=](ActionItem& i) { i.dueDate = Date{nan}; }, invalidItem},
        {"created infinite", [=](ActionItem& i) { i.createdAt = Date{inf}; }, invalidItem},
        {"extracted without match key", [](ActionItem& i) { i.matchKey.reset(); }, missingPosition},
        {"extracted without offset", [](ActionItem& i) { i.offset.reset(); }, missingPosition},
        {"extracted without source", [](ActionItem& i) { i.sourceID.reset(); }, missingPosition},
        {"manual without position",
         [](ActionItem& i) {
             // The origin changes together with the three fields, to show that their absence is a
             // fault for extracted items only.
             i.origin = ActionItem::Origin::manual;
             i.offset.reset();
             i.sourceID.reset();
             i.matchKey.reset();
         },
         ""},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        // A fresh item for each row, so that one row's change can't reach the next.
        ActionItem subject = extractedItem();
        item.change(subject);
        EXPECT_EQ(messageOf([&] { subject.validate(); }), item.expected);
    }
}

TEST(ActionItemsDocumentValidation, Table) {
    struct Case {
        const char* name;
        std::function<void(ActionItemsDocument&)> change;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"empty document", [](ActionItemsDocument&) {}, ""},
        {"schema 2 with a wrong meeting id",
         [](ActionItemsDocument& d) {
             // Two faults at once, to fix the order of the checks: a file from a newer schema has
             // to be reported as such, even if its meeting id doesn't match either.
             d.schemaVersion = 2;
             d.meetingID = "other";
         },
         newerVersion},
        {"schema 0", [](ActionItemsDocument& d) { d.schemaVersion = 0; }, invalidFile},
        {"other meeting", [](ActionItemsDocument& d) { d.meetingID = "other"; }, invalidFile},
        {"empty meeting id", [](ActionItemsDocument& d) { d.meetingID = ""; }, invalidFile},
        {"10,000 items", [](ActionItemsDocument& d) {
             // Ids are numbered because duplicates are refused. With one shared id this row would
             // fail for a reason other than the count. Transcript ids have no such rule, and the
             // rows below repeat "t" a thousand times.
             for (int i = 0; i < 10'000; ++i) d.items.push_back(manualItem("m-" + std::to_string(i)));
         }, ""},
        {"10,001 items", [](ActionItemsDocument& d) {
             for (int i = 0; i < 10'001; ++i) d.items.push_back(manualItem("m-" + std::to_string(i)));
         }, invalidFile},
        {"1,000 transcript ids", [](ActionItemsDocument& d) { d.transcriptIDs.assign(1'000, "t"); }, ""},
        {"1,001 transcript ids", [](ActionItemsDocument& d) { d.transcriptIDs.assign(1'001, "t"); }, invalidFile},
        {"duplicate id, one dismissed",
         [](ActionItemsDocument& d) {
             // A dismissed item still holds its id, so uniqueness covers hidden items as well as
             // visible ones.
             ActionItem hidden = extractedItem("same");
             hidden.isDismissed = true;
             d.items = {extractedItem("same"), hidden};
         },
         invalidFile},
        {"an invalid item's own message",
         [](ActionItemsDocument& d) {
             ActionItem broken = extractedItem();
             broken.matchKey.reset();
             // The valid item comes first, so the check has to go on past it, and the broken
             // item's own message must come through instead of the general one about the file.
             d.items = {manualItem(), broken};
         },
         missingPosition},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        // The meeting id here matches the one passed to `validate`, so an unchanged document
        // passes.
        ActionItemsDocument document("meeting", 1, std::nullopt, {}, {});
        item.change(document);
        // Kept to prove that `validate` only inspects: the document must be the same afterwards,
        // whether it passed or was refused.
        const ActionItemsDocument before = document;
        EXPECT_EQ(messageOf([&] { document.validate("meeting"); }), item.expected);
        EXPECT_EQ(document, before);
    }
}

TEST(ActionItemsDocumentTest, ViewsAndStaleness) {
    ActionItem done = manualItem("m-done");
    done.isDone = true;
    ActionItem hidden = extractedItem("x-hidden");
    hidden.isDismissed = true;
    const ActionItemsDocument document("meeting", 1, std::nullopt, {"b", "a"}, {manualItem(), done, hidden});
    // The constructor sorts the transcript ids, so "b", "a" is stored as "a", "b".
    EXPECT_EQ(document.transcriptIDs, (std::vector<std::string>{"a", "b"}));
    // Of three items the dismissed one is hidden, leaving two visible. One of those is done,
    // leaving one open.
    EXPECT_EQ(document.visibleItems().size(), 2u);
    EXPECT_EQ(document.openCount(), 1u);
    // Order doesn't matter when the ids are compared, but the sets must be equal: a transcript
    // that has gone makes the document stale just as a new one does.
    EXPECT_FALSE(document.needsRefresh({"b", "a"}));
    EXPECT_TRUE(document.needsRefresh({"a"}));
    EXPECT_TRUE(document.needsRefresh({"a", "b", "c"}));
    ActionItemsDocument old = document;
    // The transcripts still match, so the older extractor version alone must ask for a refresh.
    old.extractorVersion = 0;
    EXPECT_TRUE(old.needsRefresh({"a", "b"}));

    const ActionItemsDocument empty("meeting", 1, std::nullopt, {}, {});
    EXPECT_TRUE(empty.visibleItems().empty());
    EXPECT_EQ(empty.openCount(), 0u);

    // A dismissed item passes no filter, not even the one for all items. The same loop checks that
    // each filter's text form parses back to the same filter.
    for (const ActionItemFilter filter : allActionItemFilters) {
        SCOPED_TRACE(std::string(toString(filter)));
        EXPECT_FALSE(includes(filter, hidden));
        EXPECT_EQ(parseActionItemFilter(toString(filter)), filter);
    }
    EXPECT_TRUE(includes(ActionItemFilter::done, done));
    EXPECT_FALSE(includes(ActionItemFilter::open, done));
    EXPECT_FALSE(parseActionItemFilter("Open").has_value());
}

TEST(ActionItemTest, DerivedValues) {
    ActionItem item = manualItem();
    // No offset means no timestamp, rather than one of 0:00.
    EXPECT_FALSE(item.timestamp().has_value());
    // Seconds are cut off, not rounded: 59.9 gives 0:59 and not 1:00.
    item.offset = 59.9;
    EXPECT_EQ(item.timestamp(), "0:59");
    // From a full hour on, the text gains an hours part and the minutes take two digits.
    item.offset = 3600;
    EXPECT_EQ(item.timestamp(), "1:00:00");
    EXPECT_EQ(item.effectivePriority(), ActionItemPriority::normal);
    EXPECT_FALSE(item.hasPlanningDetails());
    // What counts is that notes are set, not what they contain, so an empty string already makes a
    // planning detail.
    item.notes = "";
    EXPECT_TRUE(item.hasPlanningDetails());
    EXPECT_EQ(item.effectiveOwner(), "You");
    // An assigned owner takes precedence over the original one, which stays in its own field.
    item.assignedOwner = "Ana";
    EXPECT_EQ(item.effectiveOwner(), "Ana");
    EXPECT_EQ(parseActionItemPriority("high"), ActionItemPriority::high);
    EXPECT_FALSE(parseActionItemPriority("High").has_value());
    EXPECT_EQ(title(ActionItemPriority::low), "Low");
}

TEST(ActionItemsDocumentJson, FileForm) {
    ActionItem item = extractedItem();
    // The sum is 0.30000000000000004 as a double. Written as 0.3 it would read back as a different
    // number and fail the exact comparison below.
    item.offset = 0.1 + 0.2; // needs all 17 digits to read back
    // The fraction is there to be lost: the file holds whole seconds.
    item.createdAt = Date{1'741'791'600.75};
    item.dueDate = Date{1'741'867'200};
    item.priority = ActionItemPriority::high;
    const ActionItemsDocument document("meeting", 1, Date{1'741'791'601}, {"t1"}, {item, manualItem()});
    const std::string text = json::pretty(document.toJSON());
    // Sorted keys, whole seconds, absent keys left out.
    EXPECT_LT(text.find("\"extractedAt\""), text.find("\"extractorVersion\""));
    EXPECT_LT(text.find("\"items\""), text.find("\"meetingID\""));
    EXPECT_NE(text.find("\"createdAt\" : \"2025-03-12T15:00:00Z\""), std::string::npos) << text;
    // These searches cover the whole text, so they hold only while neither item sets the field or
    // mentions its name in its own text.
    EXPECT_EQ(text.find("assignedOwner"), std::string::npos);
    EXPECT_EQ(text.find("notes"), std::string::npos);
    EXPECT_EQ(text.find("null"), std::string::npos);

    const ActionItemsDocument read = ActionItemsDocument::fromJSON(json::parse(text));
    EXPECT_EQ(read.items[0].offset, 0.1 + 0.2);
    // The .75 is dropped and not rounded, as rounding would give a time one second later.
    EXPECT_EQ(read.items[0].createdAt, Date{1'741'791'600});
    // The expected result is the original with this one time shortened, so the comparison also
    // proves that all other fields survive the round trip.
    ActionItemsDocument whole = document;
    whole.items[0].createdAt = Date{1'741'791'600};
    EXPECT_EQ(read, whole);
}

TEST(ActionItemsDocumentJson, StrictReading) {
    // Starts from what `toJSON` really writes, so each row differs from a readable file by its own
    // change alone.
    const nlohmann::json valid = ActionItemsDocument("meeting", 1, std::nullopt, {}, {extractedItem()}).toJSON();
    // name | change to the JSON | whether it still reads
    struct Case {
        const char* name;
        std::function<void(nlohmann::json&)> change;
        bool reads;
    };
    // Reading is lenient about additions and strict about the rest. Unknown keys at either level
    // and a null in an optional field are accepted. A missing required key, an unknown name, a
    // number given as text or a date with a fraction of a second is refused, with no default put
    // in its place.
    const std::vector<Case> cases = {
        {"as written", [](nlohmann::json&) {}, true},
        {"unknown keys ignored", [](nlohmann::json& j) { j["future"] = 1; j["items"][0]["later"] = "x"; }, true},
        {"null optional", [](nlohmann::json& j) { j["items"][0]["notes"] = nullptr; }, true},
        {"missing text", [](nlohmann::json& j) { j["items"][0].erase("text"); }, false},
        {"unknown origin", [](nlohmann::json& j) { j["items"][0]["origin"] = "imported"; }, false},
        {"unknown priority", [](nlohmann::json& j) { j["items"][0]["priority"] = "urgent"; }, false},
        {"fractional date", [](nlohmann::json& j) { j["items"][0]["createdAt"] = "2025-03-12T15:00:00.5Z"; }, false},
        {"offset as text", [](nlohmann::json& j) { j["items"][0]["offset"] = "12"; }, false},
        {"missing extractor version", [](nlohmann::json& j) { j.erase("extractorVersion"); }, false},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        // Each row edits its own copy, because `change` works in place and would otherwise spoil
        // `valid` for the rows after it.
        nlohmann::json changed = valid;
        item.change(changed);
        if (item.reads) {
            EXPECT_NO_THROW(ActionItemsDocument::fromJSON(changed));
        } else {
            // The type matters: a missing key or wrong type has to arrive as `DecodingError`, and
            // an exception of another type fails the row.
            EXPECT_THROW(ActionItemsDocument::fromJSON(changed), json::DecodingError);
        }
    }
}

} // namespace
} // namespace mirvak
