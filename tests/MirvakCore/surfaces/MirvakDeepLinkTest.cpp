/*
 * Pins down link text in both directions: which texts are read into a link, and which text a link
 * writes. The expected links in the reading table come from the same factory functions that the
 * writing table checks against literal text, so the two tables support each other. Reading is
 * stricter than building, as the factories take identifiers and offsets that reading refuses.
 * Separate tables cover offset formatting, offset parsing and identifier rules, and the last test
 * covers equality and hashing.
 */
#include "MirvakCore/surfaces/MirvakDeepLink.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace mirvak {
namespace {

using Link = MirvakDeepLink;
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

std::string repeated(char c, std::size_t count) {
    return std::string(count, c);
}

// Gives a link or its absence as text, so that a failed comparison prints something readable.
std::string describe(const std::optional<Link>& link) {
    return link ? link->string() : std::string("(none)");
}

// Reading link text. Columns: case name, text given to fromString, the
// link expected (none: the text must be refused).
struct ReadCase {
    const char* name;
    std::string text;
    std::optional<Link> expected;
};

TEST(MirvakDeepLinkTest, ReadsOnlyTheFourFormsWithinTheirLimits) {
    // 127 letters and an underscore make 128 characters, the longest identifier accepted; the
    // id129 row adds one more.
    const std::string id128 = repeated('a', 127) + "_";
    // Identifiers are judged in decoded form: ab%63 reads as abc, while %2E is a lone dot and
    // abc%2Fdef holds a slash, so both are refused. Empty path pieces are skipped, which lets
    // //abc/ pass as one piece. The first t or q item decides, in either case, so ?t=5&t=soon
    // gives 5. Search text is trimmed before its length is measured: 500 letters and a trailing
    // %20 pass, 501 letters do not. A plus sign there means a space.
    const std::vector<ReadCase> cases = {
        // meeting links
        {"meeting", "mirvak://meeting/abc_1", Link::meeting("abc_1")},
        {"meetingAtOffset", "mirvak://meeting/abc_1?t=90.5", Link::meeting("abc_1", 90.5)},
        {"meetingNoPiece", "mirvak://meeting/", std::nullopt},
        {"meetingNoPath", "mirvak://meeting", std::nullopt},
        {"meetingTwoPieces", "mirvak://meeting/a/b", std::nullopt},
        {"meetingDoubledSlashes", "mirvak://meeting//abc/", Link::meeting("abc")},
        {"encodedSlashInId", "mirvak://meeting/abc%2Fdef", std::nullopt},
        {"encodedLettersInId", "mirvak://meeting/ab%63", Link::meeting("abc")},
        {"brokenEscapeInId", "mirvak://meeting/ab%6", std::nullopt},
        {"id128", "mirvak://meeting/" + id128, Link::meeting(id128)},
        {"id129", "mirvak://meeting/" + id128 + "x", std::nullopt},
        {"idDot", "mirvak://meeting/%2E", std::nullopt},
        {"idDotDot", "mirvak://meeting/%2E%2E", std::nullopt},
        {"idWithSpace", "mirvak://meeting/a%20b", std::nullopt},
        {"idNonAscii", "mirvak://meeting/caf%C3%A9", std::nullopt},
        {"dotSegmentsStay", "mirvak://meeting/./abc", std::nullopt},
        {"schemeAndHostAnyCase", "MIRVAK://MEETING/Abc", Link::meeting("Abc")},
        {"emptyOffset", "mirvak://meeting/abc?t=", std::nullopt},
        {"offsetWithoutValue", "mirvak://meeting/abc?t", std::nullopt},
        {"unreadableOffset", "mirvak://meeting/abc?t=soon", std::nullopt},
        {"brokenEscapeInOffset", "mirvak://meeting/abc?t=%G0", std::nullopt},
        {"offsetTooLarge", "mirvak://meeting/abc?t=604800.1", std::nullopt},
        {"offsetAtLimit", "mirvak://meeting/abc?t=604800", Link::meeting("abc", 604800)},
        {"offsetClockForm", "mirvak://meeting/abc?t=1:30", Link::meeting("abc", 90)},
        {"offsetUnitForm", "mirvak://meeting/abc?t=1h30m", Link::meeting("abc", 5400)},
        {"offsetNameAnyCase", "mirvak://meeting/abc?T=90", Link::meeting("abc", 90)},
        {"firstOffsetWins", "mirvak://meeting/abc?t=5&t=soon", Link::meeting("abc", 5)},
        {"otherItemsIgnored", "mirvak://meeting/abc?x=1&&t=5", Link::meeting("abc", 5)},
        {"fragmentIgnored", "mirvak://meeting/abc?t=5#note", Link::meeting("abc", 5)},
        {"userName", "mirvak://someone@meeting/abc", std::nullopt},
        {"password", "mirvak://:secret@meeting/abc", std::nullopt},
        {"port", "mirvak://meeting:80/abc", std::nullopt},
        // search links
        {"search", "mirvak://search?q=team%20sync", Link::search("team sync")},
        {"searchPlus", "mirvak://search?q=team+sync", Link::search("team sync")},
        {"searchEncodedPlus", "mirvak://search?q=a%2Bb", Link::search("a+b")},
        {"searchNoQuery", "mirvak://search", std::nullopt},
        {"searchEmpty", "mirvak://search?q=", std::nullopt},
        {"searchOnlySpaces", "mirvak://search?q=%20%20+", std::nullopt},
        {"searchTrimmed", "mirvak://search?q=%0Aplan%0A", Link::search("plan")},
        {"searchInnerLineFeed", "mirvak://search?q=a%0Ab", std::nullopt},
        {"searchInnerFormatCharacter", "mirvak://search?q=a%E2%80%8Bb", std::nullopt},
        {"search500", "mirvak://search?q=" + repeated('x', 500) + "%20", Link::search(repeated('x', 500))},
        {"search501", "mirvak://search?q=" + repeated('x', 501), std::nullopt},
        {"searchInvalidUtf8", "mirvak://search?q=%FF", std::nullopt},
        {"searchWithPath", "mirvak://search/x?q=a", std::nullopt},
        {"searchFirstItemWins", "mirvak://search?Q=one&q=two", Link::search("one")},
        // new and browse
        {"new", "mirvak://new", Link::newRecording()},
        {"newQueryIgnored", "mirvak://new?x=1", Link::newRecording()},
        {"newWithPath", "mirvak://new/x", std::nullopt},
        {"browse", "mirvak://browse", Link::browse()},
        {"browseTrailingSlash", "mirvak://browse/", Link::browse()},
        {"browseWithPath", "mirvak://browse/x", std::nullopt},
        // everything else
        {"otherHost", "mirvak://settings", std::nullopt},
        {"otherScheme", "https://meeting/abc", std::nullopt},
        {"noHost", "mirvak:///abc", std::nullopt},
        {"empty", "", std::nullopt},
        {"onlyWhiteSpace", " \n\t", std::nullopt},
        {"surroundedByWhiteSpace", " \n mirvak://meeting/abc?t=2 \r\n", Link::meeting("abc", 2)},
        {"notAUrl", "meeting abc", std::nullopt},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        const auto link = Link::fromString(item.text);
        // The text is compared first for a readable failure. The check after it is still needed,
        // since different links can write the same text: an offset of -1 and no offset both leave
        // out the t item.
        EXPECT_EQ(describe(link), describe(item.expected));
        EXPECT_EQ(link, item.expected);
    }
}

// Writing links. Columns: case name, link, URL text.
struct WriteCase {
    const char* name;
    Link link;
    std::string text;
};

TEST(MirvakDeepLinkTest, WritesEveryFormWithEncodedValues) {
    const std::vector<WriteCase> cases = {
        {"meeting", Link::meeting("abc_1"), "mirvak://meeting/abc_1"},
        {"meetingAtOffset", Link::meeting("abc_1", 90.5), "mirvak://meeting/abc_1?t=90.5"},
        {"offsetCapped", Link::meeting("abc", 700000), "mirvak://meeting/abc?t=604800"},
        {"negativeOffsetLeftOut", Link::meeting("abc", -1), "mirvak://meeting/abc"},
        {"nanOffsetLeftOut", Link::meeting("abc", nan), "mirvak://meeting/abc"},
        {"infiniteOffsetLeftOut", Link::meeting("abc", infinity), "mirvak://meeting/abc"},
        {"idEncoded", Link::meeting("a b/é"), "mirvak://meeting/a%20b%2F%C3%A9"},
        {"idNotValidated", Link::meeting(""), "mirvak://meeting/"},
        {"search", Link::search("team sync"), "mirvak://search?q=team%20sync"},
        {"searchReserved", Link::search("a+b&c=d~e"), "mirvak://search?q=a%2Bb%26c%3Dd~e"},
        {"new", Link::newRecording(), "mirvak://new"},
        {"browse", Link::browse(), "mirvak://browse"},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        EXPECT_EQ(item.link.string(), item.text);
    }
    EXPECT_EQ(Link::percentEncodedComponent("\xff"), "") << "invalid UTF-8 cannot be encoded";
    EXPECT_EQ(Link::percentEncodedComponent("AZaz09-._~"), "AZaz09-._~");
}

TEST(MirvakDeepLinkTest, MeetingLinksReadBackWithTheOffsetInTenths) {
    // Seven characters plus 121 letters make exactly 128, so the round trip also covers the
    // longest identifier.
    const std::string id = "Az09-._" + repeated('q', 121);
    // Writing rounds to tenths, halves going up: 1.25 becomes 1.3 and 0.05 becomes 0.1. 604799.96
    // rounds to 604800, which is still within the limit. 0.04 becomes 0, which must read back as
    // an offset and not as none.
    for (double offset : {0.0, 0.04, 0.05, 1.25, 59.96, 90.25, 3599.94, 604799.96, 604800.0}) {
        SCOPED_TRACE(offset);
        const auto link = Link::fromURL(Link::meeting(id, offset).string());
        ASSERT_TRUE(link.has_value());
        EXPECT_EQ(link->id(), id);
        ASSERT_TRUE(link->offset().has_value());
        EXPECT_DOUBLE_EQ(*link->offset(), std::round(offset * 10) / 10);
    }
    const auto bare = Link::fromURL(Link::meeting("abc", -5).string());
    ASSERT_TRUE(bare.has_value());
    EXPECT_EQ(bare->offset(), std::nullopt);
}

// Formatting offsets. Columns: case name, seconds, text (none: no text).
struct FormatCase {
    const char* name;
    double seconds;
    std::optional<std::string> text;
};

TEST(MirvakDeepLinkTest, FormatsOffsetsInTenths) {
    // The sign is judged before rounding: -0.01 gives no text although it would round to zero, yet
    // -0.0 gives a plain 0 without a minus sign. A half tenth goes away from zero, so 90.25 is
    // 902.5 tenths, then 903, then 90.3. A whole result has no decimal point, as 59.96 shows by
    // giving 60. Finite values above the limit are capped, but infinity gives no text.
    const std::vector<FormatCase> cases = {
        {"whole", 90, "90"},
        {"halfTenthRoundsAway", 90.25, "90.3"},
        {"roundsUpToWhole", 59.96, "60"},
        {"roundsDownToZero", 0.04, "0"},
        {"zero", 0, "0"},
        {"negativeZero", -0.0, "0"},
        {"tenth", 0.1, "0.1"},
        {"half", 90.5, "90.5"},
        {"capped", 700000, "604800"},
        {"limit", 604800, "604800"},
        {"negative", -0.01, std::nullopt},
        {"nan", nan, std::nullopt},
        {"infinite", infinity, std::nullopt},
        {"negativeInfinite", -infinity, std::nullopt},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        EXPECT_EQ(Link::formatOffset(item.seconds), item.text);
    }
}

// Reading offsets in the plain, clock and unit forms. Columns: case name,
// text, seconds (none: refused).
struct ParseCase {
    const char* name;
    std::string text;
    std::optional<double> seconds;
};

TEST(MirvakDeepLinkTest, ParsesOffsetsInThreeForms) {
    // In clock form 1:02:03.5 is 3600 + 120 + 3.5 = 3723.5. Only the leading piece may go past 59:
    // 75:00 is 4500 and 90m is 5400, but 1:60:00 and 1h90m are refused. Only seconds may have a
    // fraction. Length is bounded apart from value: 33 digits are refused even when leading zeros
    // keep the number at 90, and so are ten digits of minutes that mean 1. The limit itself
    // passes, but a larger value is refused here and not capped as in formatOffset.
    const std::vector<ParseCase> cases = {
        // plain
        {"plain", "90", 90},
        {"leadingZeros", "007", 7},
        {"decimal", "90.5", 90.5},
        {"quarter", "0.25", 0.25},
        {"spacesAround", "  90  ", 90},
        {"tabBefore", "\t90", 90},
        {"wideSpaceAround", "\u300090\u2003", 90},
        {"lineFeedAfter", "90\n", std::nullopt},
        {"noWholePart", ".5", std::nullopt},
        {"noFraction", "5.", std::nullopt},
        {"twoPoints", "1.2.3", std::nullopt},
        {"minusSign", "-5", std::nullopt},
        {"plusSign", "+5", std::nullopt},
        {"exponent", "1e3", std::nullopt},
        {"innerSpace", "9 0", std::nullopt},
        {"empty", "", std::nullopt},
        {"onlySpaces", "   ", std::nullopt},
        {"limit", "604800", 604800},
        {"aboveLimit", "604800.01", std::nullopt},
        {"32Digits", repeated('0', 30) + "90", 90},
        {"33Digits", repeated('0', 31) + "90", std::nullopt},
        {"nonAsciiDigits", "\u0669\u0660", std::nullopt},
        // clock
        {"minutesSeconds", "1:30", 90},
        {"zeroMinutes", "0:05", 5},
        {"minutesUnbounded", "75:00", 4500},
        {"hoursMinutesSeconds", "1:02:03.5", 3723.5},
        {"sevenDays", "168:00:00", 604800},
        {"beyondSevenDays", "168:00:01", std::nullopt},
        {"secondsAt60", "1:60", std::nullopt},
        {"secondsAt60WithHours", "1:5:60", std::nullopt},
        {"minutesAt60WithHours", "1:60:00", std::nullopt},
        {"noMinutes", ":30", std::nullopt},
        {"noSeconds", "1:", std::nullopt},
        {"emptyMiddle", "1::2", std::nullopt},
        {"fourPieces", "1:2:3:4", std::nullopt},
        {"fractionalMinutes", "1.5:00", std::nullopt},
        {"tenDigitMinutes", "0000000001:00", std::nullopt},
        // units
        {"hours", "1h", 3600},
        {"minutes", "90m", 5400},
        {"hoursMinutes", "1h30m", 5400},
        {"minutesFractionalSeconds", "2m5.5s", 125.5},
        {"upperCase", "1H30M", 5400},
        {"seconds", "45s", 45},
        {"allThree", "1h2m3s", 3723},
        {"minutesNotBelow60", "1h90m", std::nullopt},
        {"secondsNotBelow60", "1m60s", std::nullopt},
        {"fractionalHours", "1.5h", std::nullopt},
        {"wrongOrder", "30m1h", std::nullopt},
        {"repeatedUnit", "1h1h", std::nullopt},
        {"unitWithoutNumber", "h", std::nullopt},
        {"numberWithoutUnit", "1h30", std::nullopt},
        {"innerSpace", "1h 30m", std::nullopt},
        {"otherLetter", "1d", std::nullopt},
        {"unitsBeyondLimit", "169h", std::nullopt},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        // Exact comparison suits these doubles, since expected fractions such as 0.25 and 3723.5
        // have exact binary forms. A refused text must give an empty optional, which does not
        // equal 0.
        EXPECT_EQ(Link::parseOffset(item.text), item.seconds);
    }
}

// Meeting identifiers. Columns: case name, identifier, valid.
struct IdentifierCase {
    const char* name;
    std::string id;
    bool valid;
};

TEST(MirvakDeepLinkTest, AcceptsOnlyPlainAsciiIdentifiers) {
    // Letters, digits, hyphen, dot and underscore are allowed. One or two dots are refused as a
    // whole identifier while three pass, so dots as such are not banned. The tilde is refused here
    // even though percentEncodedComponent leaves it unescaped.
    const std::vector<IdentifierCase> cases = {
        {"uuid", "E621E1F8-C36C-495A-93FC-0C247A3E6E5F", true},
        {"allAllowed", "Az09-._", true},
        {"length128", repeated('a', 128), true},
        {"length129", repeated('a', 129), false},
        {"empty", "", false},
        {"dot", ".", false},
        {"dotDot", "..", false},
        {"threeDots", "...", true},
        {"space", "a b", false},
        {"slash", "a/b", false},
        {"nonAsciiLetter", "caf\u00e9", false},
        {"tilde", "a~b", false},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        EXPECT_EQ(Link::isValidMeetingID(item.id), item.valid);
    }
}

TEST(MirvakDeepLinkTest, EqualityAndHashingFollowKindAndPayload) {
    // An offset of 0 is a value of its own, distinct from having no offset.
    EXPECT_NE(Link::meeting("abc"), Link::meeting("abc", 0));
    // Zero and negative zero compare equal, so their hashes must agree too, or the set below could
    // hold both.
    EXPECT_EQ(Link::meeting("abc", 0), Link::meeting("abc", -0.0));
    EXPECT_NE(Link::meeting("abc"), Link::meeting("Abc"));
    EXPECT_NE(Link::newRecording(), Link::browse());
    const std::unordered_set<Link> links = {Link::meeting("abc"), Link::meeting("abc", 0), Link::meeting("abc", -0.0),
                                            Link::search("abc"), Link::browse(), Link::browse()};
    // Six links go in and two drop out: the -0.0 offset equals the 0 offset, and browse is given
    // twice. The search link stays apart from the meeting link although both carry the text abc.
    EXPECT_EQ(links.size(), 4u);
    EXPECT_TRUE(links.contains(Link::meeting("abc", 0)));
}

} // namespace
} // namespace mirvak
