/*
 * Checks how chat messages are cleaned, given an identity, validated and carried through JSON.
 * There are two paths: make() takes raw input, normalises it and yields nothing when no text is
 * left, while validate() judges a finished message as it stands and throws on a broken rule. The
 * normalisation and identity tests feed raw strings to the first path. The rule table edits one
 * field of a known good message for the second and reads the outcome as text, so accepted and
 * refused cases share one table.
 */
#include "MirvakCore/detection/ChatMessage.h"

#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/platform/Json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace mirvak {
namespace {

const std::string meeting = "6F9619FF-8B86-4011-B42D-00C04FC964FF";

// Fields not set here keep their ChatMessage defaults, and the first row of the rule table checks
// that the result passes. Each other row changes one field of it, so a refusal can be traced to
// that field alone.
ChatMessage valid() {
    ChatMessage message;
    message.id = std::string(32, 'a');
    message.meetingID = meeting;
    message.offset = 12.5;
    message.author = "Ann";
    message.text = "Hello";
    return message;
}

// Turns the exception into text so that a table row can hold either outcome. Only CatalogError is
// caught: an exception of another type leaves the helper and fails the test instead of passing for
// a refusal.
std::string refusal(const ChatMessage& message) {
    try {
        message.validate();
    } catch (const CatalogError& error) {
        return error.description();
    }
    return "valid";
}

// Repeats a piece of several bytes, which std::string(count, char) cannot do. A count of zero
// gives an empty string.
std::string repeated(const std::string& piece, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += piece;
    }
    return text;
}

TEST(ChatMessageText, Normalisation) {
    // name, raw text, normalised text
    const struct {
        const char* name;
        std::string raw;
        std::string normalised;
    } cases[] = {
        {"spaces tabs and no-break spaces fold", " \t a \u00A0\t b  ", "a b"},
        {"CR LF becomes LF", "one\r\ntwo", "one\ntwo"},
        {"a lone CR joins its neighbours", "one\rtwo", "onetwo"},
        {"blank lines at the ends go", "\n\n  \nline\n \n", "line"},
        {"runs of blank lines fold to one", "a\n\n \n\nb", "a\n\nb"},
        {"an em space is kept", "a\u2003b", "a\u2003b"},
        {"format characters go", "a\u200Db", "ab"},
        {"2,000 characters stay whole", std::string(2000, 'x'), std::string(2000, 'x')},
        {"2,001 characters are cut with an ellipsis", std::string(2001, 'x'), std::string(1999, 'x') + "\u2026"},
        {"characters, not bytes, are counted", repeated("e\u0301", 2001), repeated("e\u0301", 1999) + "\u2026"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ChatMessage::normalizedText(row.raw), row.normalised);
    }
}

TEST(ChatMessageText, BlankTextMakesNoMessage) {
    // The zero-width joiner is not whitespace, so trimming alone would leave a text of one
    // character. It has to be dropped as a format character first; then nothing remains and no
    // message is made.
    EXPECT_FALSE(ChatMessage::make(meeting, 1, "Ann", " \t\n\u200D\n ", "k", MeetingProvider::meet,
                                   ChatMessageSource::extension, false));
}

TEST(ChatMessageAuthor, Normalisation) {
    // Unlike message text, an author is a single line in which an em space folds as well.
    EXPECT_EQ(ChatMessage::normalizedAuthor(" \tAnn\u00A0\u2003Lee\n "), "Ann Lee");
    // An author over the limit is cut to 160 characters without an ellipsis.
    EXPECT_EQ(ChatMessage::normalizedAuthor(std::string(200, 'a')), std::string(160, 'a'));
    // A blank author does not prevent the message, as a blank text does; the message is made with
    // no author.
    const auto authorless = ChatMessage::make(meeting, 1, std::string("   "), "hi", "k", MeetingProvider::zoom,
                                              ChatMessageSource::accessibility, true);
    ASSERT_TRUE(authorless);
    EXPECT_FALSE(authorless->author);
    EXPECT_EQ(authorless->source, ChatMessageSource::accessibility);
    EXPECT_TRUE(authorless->backfilled);
}

// The meeting and the offset play no part in the id, so the same chat line seen in another meeting
// at second 99 gets the id it has here at second 1.
TEST(ChatMessageIdentity, DependsOnProviderAuthorTextAndTheKeysFirst200Characters) {
    const std::string key(250, 'k');
    const auto first =
        ChatMessage::make(meeting, 1, "Ann", "hi", key, MeetingProvider::meet, ChatMessageSource::extension, false);
    const auto elsewhere = ChatMessage::make("11111111-1111-4111-8111-111111111111", 99, "Ann", "hi", key,
                                             MeetingProvider::meet, ChatMessageSource::extension, false);
    ASSERT_TRUE(first && elsewhere);
    EXPECT_EQ(first->id, elsewhere->id);
    EXPECT_EQ(first->id.size(), 32u);
    EXPECT_EQ(first->id.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(refusal(*first), "valid");

    // Index 200 is the 201st character and lies outside the part that counts; index 199 is the
    // 200th and last one that does.
    std::string late = key;
    late[200] = 'x';
    std::string early = key;
    early[199] = 'x';
    EXPECT_EQ(ChatMessage::identity(MeetingProvider::meet, "Ann", "hi", late), first->id);
    EXPECT_NE(ChatMessage::identity(MeetingProvider::meet, "Ann", "hi", early), first->id);
    EXPECT_NE(ChatMessage::identity(MeetingProvider::teams, "Ann", "hi", key), first->id);
    EXPECT_NE(ChatMessage::identity(MeetingProvider::meet, std::nullopt, "hi", key), first->id);
}

// Text and author each have a character limit and a byte limit, and both must hold. "e" with four
// combining marks takes 1 + 4 * 2 = 9 bytes, so 2,000 of them make 18,000 bytes, over 16,000. With
// three marks it takes 7 bytes, so 160 make 1,120, over 1,000. The largest offset is 10 * 365.25 *
// 86,400 = 315,576,000 seconds, itself allowed.
TEST(ChatMessageValidation, Rules) {
    const std::string invalid = "Invalid chat message";
    const std::string author = "Invalid chat author";
    // name, change to a valid message, expected outcome
    const struct {
        const char* name;
        void (*change)(ChatMessage&);
        std::string expected;
    } cases[] = {
        {"valid", [](ChatMessage&) {}, "valid"},
        {"schema version 2", [](ChatMessage& m) { m.schemaVersion = 2; }, invalid},
        {"upper-case id", [](ChatMessage& m) { m.id = std::string(32, 'A'); }, "valid"},
        {"31 digits", [](ChatMessage& m) { m.id = std::string(31, 'a'); }, invalid},
        {"33 digits", [](ChatMessage& m) { m.id = std::string(33, 'a'); }, invalid},
        {"a g", [](ChatMessage& m) { m.id = std::string(31, 'a') + "g"; }, invalid},
        {"meeting id not a UUID", [](ChatMessage& m) { m.meetingID = std::string(36, 'a'); }, invalid},
        {"lower-case meeting UUID", [](ChatMessage& m) { m.meetingID = "6f9619ff-8b86-4011-b42d-00c04fc964ff"; },
         "valid"},
        {"offset 0", [](ChatMessage& m) { m.offset = 0; }, "valid"},
        {"offset -0", [](ChatMessage& m) { m.offset = -0.0; }, "valid"},
        {"offset ten years", [](ChatMessage& m) { m.offset = 315'576'000; }, "valid"},
        {"offset past ten years", [](ChatMessage& m) { m.offset = 315'576'000.001; }, invalid},
        {"negative offset", [](ChatMessage& m) { m.offset = -0.001; }, invalid},
        {"infinite offset", [](ChatMessage& m) { m.offset = std::numeric_limits<double>::infinity(); }, invalid},
        {"NaN offset", [](ChatMessage& m) { m.offset = std::nan(""); }, invalid},
        {"blank text", [](ChatMessage& m) { m.text = " \n "; }, invalid},
        {"text with a tab and a line feed", [](ChatMessage& m) { m.text = "a\tb\nc"; }, "valid"},
        {"text with a CR", [](ChatMessage& m) { m.text = "a\rb"; }, invalid},
        {"2,001 characters", [](ChatMessage& m) { m.text = std::string(2001, 'x'); }, invalid},
        {"2,000 characters over 16,000 bytes", [](ChatMessage& m) { m.text = repeated("e\u0301\u0302\u0303\u0304", 2000); },
         invalid},
        {"no author", [](ChatMessage& m) { m.author.reset(); }, "valid"},
        {"blank author", [](ChatMessage& m) { m.author = "  "; }, author},
        {"author with a line feed", [](ChatMessage& m) { m.author = "A\nB"; }, author},
        {"author of 161 characters", [](ChatMessage& m) { m.author = std::string(161, 'a'); }, author},
        {"author of 160 characters over 1,000 bytes", [](ChatMessage& m) { m.author = repeated("e\u0301\u0302\u0303", 160); },
         author},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // A fresh message for each row keeps one row's change from leaking into the next.
        ChatMessage message = valid();
        row.change(message);
        EXPECT_EQ(refusal(message), row.expected);
    }
}

TEST(ChatMessageJson, NullAuthorDecodesAsNoneAndEncodesWithoutTheKey) {
    // The raw string is broken in two so that the meeting id can be spliced in between its quotes.
    // The unknown key "extra" must be ignored, not refused.
    const auto decoded = ChatMessage::fromJSON(json::parse(
        R"({"author":null,"backfilled":false,"id":"00112233445566778899aabbccddeeff","meetingID":")" + meeting +
        R"(","offset":3,"provider":"teams","schemaVersion":1,"source":"extension","text":"hi","extra":1})"));
    EXPECT_FALSE(decoded.author);
    EXPECT_EQ(decoded.provider, MeetingProvider::teams);
    EXPECT_FALSE(decoded.toJSON().contains("author"));
    EXPECT_EQ(ChatMessage::fromJSON(decoded.toJSON()), decoded);

    // Each fault is applied to a fresh encoding, so the second throw is due to the missing key and
    // not to the bad source left over from the first.
    nlohmann::json wrong = decoded.toJSON();
    wrong["source"] = "browser";
    EXPECT_THROW(ChatMessage::fromJSON(wrong), json::DecodingError);
    wrong = decoded.toJSON();
    wrong.erase("backfilled");
    EXPECT_THROW(ChatMessage::fromJSON(wrong), json::DecodingError);
}

} // namespace
} // namespace mirvak
