/*
 * Checks the rules for meeting titles and the two character tests behind text fields. A table of
 * titles runs through MeetingTitle::validated, which either returns the trimmed title or throws a
 * CatalogError whose one message states the whole rule. Length has two separate limits, characters
 * as a reader sees them and bytes, and the table probes both. The later tests call the validators
 * directly and show where they judge the same character differently.
 */
#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/archive/library/manifest/MeetingTitle.h"
#include "MirvakCore/archive/library/manifest/TextValidators.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace mirvak {
namespace {

// Appends whole pieces, so a piece of several code points is never cut. A count of zero or less
// gives an empty string.
std::string repeated(std::string_view piece, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += piece;
    }
    return text;
}

// The name becomes part of the test's name, so it must be unique and hold only letters and digits.
struct TitleCase {
    std::string name;
    std::string title;
    std::optional<std::string> expected; // no value: refused
};

class MeetingTitleValidation : public testing::TestWithParam<TitleCase> {};

TEST_P(MeetingTitleValidation, AcceptsOrRefuses) {
    const auto& param = GetParam();
    if (param.expected) {
        EXPECT_EQ(MeetingTitle::validated(param.title), *param.expected);
        return;
    }
    // FAIL returns from the test without throwing, so the catch below sees just what validated
    // threw. An exception of another type escapes and fails the test too.
    try {
        MeetingTitle::validated(param.title);
        FAIL() << "accepted";
    } catch (const CatalogError& error) {
        EXPECT_EQ(error.message(),
                  "Use a meeting title of 1–300 characters (at most 1,000 bytes), without line breaks or control "
                  "characters.");
    }
}

const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467"; // one character, 18 bytes

// Outer spaces are trimmed, even the ideographic U+3000, but a line feed or tab at the end is
// refused. 1000Bytes holds 1000 - 18 * 50 = 100 letters and 50 families: 150 characters, exactly
// 1000 bytes. 300 emoji of 4 bytes pass the character limit but make 1200 bytes.
INSTANTIATE_TEST_SUITE_P(
    Rules, MeetingTitleValidation,
    testing::Values(TitleCase{"Plain", "Weekly sync", "Weekly sync"},
                    TitleCase{"Trimmed", "  Weekly sync\u3000", "Weekly sync"},
                    TitleCase{"OnlySpaces", "    ", std::nullopt},
                    TitleCase{"Empty", "", std::nullopt},
                    TitleCase{"EndsInLineFeed", "Weekly sync\n", std::nullopt},
                    TitleCase{"EndsInTab", "Weekly sync\t", std::nullopt},
                    TitleCase{"LineSeparator", "Weekly\u2028sync", std::nullopt},
                    TitleCase{"ParagraphSeparator", "Weekly\u2029sync", std::nullopt},
                    TitleCase{"ZeroWidthSpace", "Weekly\u200Bsync", std::nullopt},
                    TitleCase{"ByteOrderMark", "\uFEFFWeekly", std::nullopt},
                    TitleCase{"JoinedEmoji", "Family " + family, "Family " + family},
                    TitleCase{"NonJoiner", "می\u200Cخواهم", "می\u200Cخواهم"},
                    TitleCase{"300Characters", repeated("é", 300), repeated("é", 300)},
                    TitleCase{"301Characters", repeated("é", 301), std::nullopt},
                    TitleCase{"1000Bytes", repeated("a", 1000 - 18 * 50) + repeated(family, 50),
                              repeated("a", 1000 - 18 * 50) + repeated(family, 50)},
                    TitleCase{"300CharactersBeyond1000Bytes", repeated("\U0001F600", 300), std::nullopt},
                    TitleCase{"NotUTF8", "caf\xE9", std::nullopt}),
    [](const auto& info) { return info.param.name; });

// Titles let U+200D through because joined emoji need it; the stricter check reports it.
TEST(TextValidators, ControlOrNewlineCountsTheJoinersUnlikeTitles) {
    EXPECT_TRUE(containsControlOrNewline("a\u200Db"));
    EXPECT_FALSE(titleContainsForbiddenCharacter("a\u200Db"));
    EXPECT_TRUE(containsControlOrNewline("a\u0085b"));
    // The explicit length keeps the zero byte and the b; without it the string would end after the
    // a.
    EXPECT_TRUE(containsControlOrNewline(std::string("a\0b", 3)));
    EXPECT_FALSE(containsControlOrNewline("plain text, with punctuation!"));
}

TEST(TextValidators, IdentifierCharacters) {
    // Empty text has no bad character, so this check alone does not refuse an empty identifier.
    EXPECT_FALSE(containsNonIdentifierCharacter(""));
    EXPECT_FALSE(containsNonIdentifierCharacter("rev-1_Ünïcode٣"));
    // A combining accent after its letter is accepted, so decomposed text passes like composed
    // text.
    EXPECT_FALSE(containsNonIdentifierCharacter("e\u0301"));
    for (const char* text : {"a b", "a.b", "a/b", "a:b", "a\u200Db", "\U0001F600"}) {
        EXPECT_TRUE(containsNonIdentifierCharacter(text)) << text;
    }
}

} // namespace
} // namespace mirvak
