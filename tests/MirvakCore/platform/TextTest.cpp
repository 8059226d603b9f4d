#include "MirvakCore/platform/Text.h"

#include <gtest/gtest.h>

#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace mirvak::text {
namespace {

struct ClassCase {
    char32_t c;
    const char* name;
    bool whitespace;
    bool lineBreak;
    bool control;
    bool identifier;
    bool nonBase;
};

TEST(TextClasses, Table) {
    const std::vector<ClassCase> cases = {
        // c        name                  ws     lb     ctl    ident  nonbase
        {U' ', "space", true, false, false, false, false},
        {0x09, "tab", true, false, true, false, false},
        {0x0A, "line feed", true, true, true, false, false},
        {0x0B, "vertical tab", true, true, true, false, false},
        {0x0C, "form feed", true, true, true, false, false},
        {0x0D, "carriage return", true, true, true, false, false},
        {0x85, "next line", true, true, true, false, false},
        {0xA0, "no-break space (Zs)", true, false, false, false, false},
        {0x3000, "ideographic space (Zs)", true, false, false, false, false},
        {0x2028, "line separator (Zl)", true, true, false, false, false},
        {0x2029, "paragraph separator (Zp)", true, true, false, false, false},
        {0x200B, "zero width space (Cf, not white space)", false, false, true, false, false},
        {0x200D, "zero width joiner (Cf)", false, false, true, false, false},
        {0xFEFF, "byte order mark (Cf)", false, false, true, false, false},
        {0x00, "NUL", false, false, true, false, false},
        {0x7F, "DEL", false, false, true, false, false},
        {0x1F, "unit separator", false, false, true, false, false},
        {U'a', "latin letter", false, false, false, true, false},
        {U'Z', "capital letter", false, false, false, true, false},
        {U'7', "digit", false, false, false, true, false},
        {0x00BD, "vulgar fraction one half (No)", false, false, false, true, false},
        {0x0663, "arabic-indic digit three", false, false, false, true, false},
        {0x4E2D, "CJK ideograph", false, false, false, true, false},
        {0x0301, "combining acute (Mn)", false, false, false, true, true},
        {0x0903, "devanagari visarga (Mc)", false, false, false, true, true},
        {0x20DD, "combining enclosing circle (Me)", false, false, false, true, true},
        {U'-', "hyphen-minus", false, false, false, false, false},
        {U'_', "low line", false, false, false, false, false},
        {U'.', "full stop", false, false, false, false, false},
        {0x1F600, "emoji", false, false, false, false, false},
        {0xE000, "private use", false, false, false, false, false},
        {0x110000, "beyond Unicode", false, false, false, false, false},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        EXPECT_EQ(isWhitespace(item.c), item.whitespace);
        EXPECT_EQ(isLineBreak(item.c), item.lineBreak);
        EXPECT_EQ(isControl(item.c), item.control);
        EXPECT_EQ(isIdentifierCharacter(item.c), item.identifier);
        EXPECT_EQ(isNonBase(item.c), item.nonBase);
    }
}

TEST(TextClasses, RemovedControls) {
    // c, name, removed from an exported text
    const std::tuple<char32_t, const char*, bool> cases[] = {
        {0x09, "tab", false},
        {0x200C, "zero width non-joiner", false},
        {0x200D, "zero width joiner", false},
        {0x0A, "line feed", true},
        {0x00, "NUL", true},
        {0x200B, "zero width space", true},
        {0xFEFF, "byte order mark", true},
        {0x202E, "right-to-left override", true},
        {U'a', "latin letter", false},
        {U' ', "space", false},
    };
    for (const auto& [c, name, removed] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(isRemovedControl(c), removed);
    }
}

TEST(TextClasses, IdentifierSeparatorsAreOnlyHyphenAndLowLine) {
    EXPECT_TRUE(isIdentifierCharacterOrSeparator(U'-'));
    EXPECT_TRUE(isIdentifierCharacterOrSeparator(U'_'));
    EXPECT_TRUE(isIdentifierCharacterOrSeparator(U'é'));
    EXPECT_FALSE(isIdentifierCharacterOrSeparator(U'.'));
    EXPECT_FALSE(isIdentifierCharacterOrSeparator(U' '));
    EXPECT_FALSE(isIdentifierCharacterOrSeparator(0x2010)); // typographic hyphen
}

TEST(Text, Trimming) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},
        {"abc", "abc"},
        {"  abc  ", "abc"},
        {"\t\n\r\v\fabc\n", "abc"},
        {"\u00A0\u3000abc\u2028\u2029\u0085", "abc"},
        {"  a  b  ", "a  b"},
        {" \n \t ", ""},
        {"\u200Babc\u200B", "\u200Babc\u200B"}, // Cf is not white space
        {" e\u0301 ", "e\u0301"},
        {" \xFF ", "\xFF"},                        // invalid bytes are kept
        {"\xC3 abc", "\xC3 abc"},                  // truncated sequence at the start
    };
    for (const auto& [input, expected] : cases) {
        SCOPED_TRACE(input);
        EXPECT_EQ(trimmed(input), expected);
    }
}

struct CountCase {
    const char* name;
    std::string text;
    std::int64_t characters;
    std::int64_t bytes;
};

TEST(Text, CharacterAndByteCounts) {
    const std::vector<CountCase> cases = {
        {"empty", "", 0, 0},
        {"ascii", "hello", 5, 5},
        {"precomposed é", "caf\u00E9", 4, 5},
        {"e + combining acute", "cafe\u0301", 4, 6},
        {"two combining marks", "a\u0301\u0323", 1, 5},
        {"family ZWJ sequence", "\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466", 1, 25},
        {"flag", "\U0001F1E9\U0001F1EA", 1, 8},
        {"two flags", "\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7", 2, 16},
        {"skin tone", "\U0001F44D\U0001F3FD", 1, 8},
        {"CR LF is one character", "a\r\nb", 3, 4},
        {"hangul jamo", "\u1100\u1161\u11A8", 1, 9},
        {"CJK", "\u4E2D\u6587", 2, 6},
        {"invalid bytes", "a\xFF\xFE" "b", 4, 4},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        EXPECT_EQ(characterCount(item.text), item.characters);
        EXPECT_EQ(byteCount(item.text), item.bytes);
        // Cutting at the whole length keeps everything; one less drops
        // exactly the last character, never part of one.
        EXPECT_EQ(firstCharacters(item.text, item.characters), item.text);
        if (item.characters > 0) {
            EXPECT_EQ(characterCount(firstCharacters(item.text, item.characters - 1)), item.characters - 1);
        }
    }
    EXPECT_EQ(firstCharacters("cafe\u0301 au lait", 4), "cafe\u0301");
    EXPECT_EQ(firstCharacters("\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7", 1), "\U0001F1E9\U0001F1EA");
}

TEST(Text, DecodingReplacesInvalidSequences) {
    EXPECT_TRUE(isValidUtf8("caf\u00E9 \U0001F600"));
    EXPECT_TRUE(isValidUtf8(""));
    EXPECT_FALSE(isValidUtf8("\xC3"));              // truncated
    EXPECT_FALSE(isValidUtf8("\xC0\xAF"));          // overlong
    EXPECT_FALSE(isValidUtf8("\xED\xA0\x80"));      // surrogate
    EXPECT_FALSE(isValidUtf8("\xF4\x90\x80\x80"));  // beyond U+10FFFF

    EXPECT_EQ(codePoints("a\u00E9\U0001F600"), (std::u32string{U'a', 0xE9, 0x1F600}));
    EXPECT_EQ(codePoints("a\xFF" "b"), (std::u32string{U'a', 0xFFFD, U'b'}));
    EXPECT_EQ(sanitizedUtf8("a\xFF" "b"), "a\uFFFD" "b");
    EXPECT_EQ(utf8(std::u32string{U'a', 0xE9, 0x1F600}), "a\u00E9\U0001F600");
    EXPECT_EQ(utf8(std::u32string{0xD800, 0x110000}), "\uFFFD\uFFFD");
}

struct CompareCase {
    const char* a;
    const char* b;
    bool equal;
    bool aContainsB;
};

TEST(Text, InsensitiveComparison) {
    const std::vector<CompareCase> cases = {
        {"Résumé", "resume", true, true},
        {"RESUME", "résumé", true, true},
        {"café", "cafe\u0301", true, true},       // composed vs combining
        {"cafe\u0301", "CAFÉ", true, true},
        {"STRASSE", "straße", true, true},
        {"Æsir", "aesir", true, true},
        {"Ångström", "angstrom", true, true},
        {"naïve", "naive", true, true},
        {"Team Résumé Review", "resume", false, true},
        {"Weekly sync", "SYNC", false, true},
        {"Große Straße", "strasse", false, true},
        {"apple", "apples", false, false},
        {"apple", "pear", false, false},
        {"résumé", "", false, false},               // empty needle finds nothing
        {"", "a", false, false},
        {"", "", true, false},
        {"abc", "\u200D", false, false},            // only ignorable characters
        {"\xFF" "Caf\u00E9", "cafe", false, true}, // invalid bytes never crash
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(std::string(item.a) + " / " + item.b);
        EXPECT_EQ(equalsInsensitive(item.a, item.b), item.equal);
        EXPECT_EQ(equalsInsensitive(item.b, item.a), item.equal);
        EXPECT_EQ(containsInsensitive(item.a, item.b), item.aContainsB);
    }
}

TEST(Text, ContainmentIgnoringCaseButKeepingAccents) {
    // Columns: haystack, needle, whether it is found at secondary strength.
    const std::vector<std::pair<const char*, bool>> needles = {
        {"resume", false}, {"RÉSUMÉ", true}, {"résumé", true}, {"résumé", true}, {"Team", true},
    };
    for (const auto& [needle, found] : needles) {
        SCOPED_TRACE(needle);
        EXPECT_EQ(containsInsensitive("Team Résumé Review", needle, CompareStrength::secondary), found);
        EXPECT_TRUE(containsInsensitive("Team Résumé Review", needle, CompareStrength::primary));
    }
    EXPECT_FALSE(containsInsensitive("Design", "Dèsign", CompareStrength::secondary));
    EXPECT_FALSE(containsInsensitive("Design", "", CompareStrength::secondary));
}

TEST(Text, InsensitiveComparisonFollowsTheGivenLocale) {
    // In the root collation "ö" is an accented "o"; Swedish sorts it as a
    // letter of its own.
    EXPECT_TRUE(equalsInsensitive("Österåker", "osteraker"));
    EXPECT_FALSE(equalsInsensitive("Österåker", "osteraker", "sv_SE"));
    EXPECT_TRUE(equalsInsensitive("Österåker", "ÖSTERÅKER", "sv_SE"));
    EXPECT_TRUE(containsInsensitive("Möte i Österåker", "österåker", "sv"));
    // An unknown locale falls back to the root rules.
    EXPECT_TRUE(equalsInsensitive("Résumé", "resume", "zz_ZZ"));
}

TEST(Text, LocalizedStandardOrder) {
    // Columns: a, b, expected sign of the comparison of a with b (in the
    // root collation, so the rows hold in every locale the tests run in).
    struct OrderCase {
        const char* a;
        const char* b;
        int sign;
    };
    const OrderCase cases[] = {
        {"Meeting 2", "Meeting 10", -1},   // digits compare by value
        {"Meeting 10", "Meeting 9", 1},
        {"meeting 2", "Meeting 2", 0},     // case is ignored
        {"Planning", "planning", 0},
        {"resume", "résumé", -1},          // accents are not
        {"Alpha", "beta", -1},
        {"Zoom call", "apple", 1},
        {"", "a", -1},
        {"Weekly 007", "Weekly 7", 0},     // leading zeros add nothing to the value
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(std::string(item.a) + " / " + item.b);
        const int forward = localizedStandardCompare(item.a, item.b, "root");
        const int backward = localizedStandardCompare(item.b, item.a, "root");
        EXPECT_EQ((forward > 0) - (forward < 0), item.sign);
        EXPECT_EQ((backward > 0) - (backward < 0), -item.sign);
    }
    // The default locale orders numbers and case the same way, also when
    // the environment sets no language (the POSIX locale).
    EXPECT_LT(localizedStandardCompare("Meeting 2", "Meeting 10"), 0);
    EXPECT_LT(localizedStandardCompare("meeting 2", "Meeting 9"), 0);
    EXPECT_LT(localizedStandardCompare("meeting 2", "Meeting 9", "en_US_POSIX"), 0);
}

TEST(Text, FindInsensitiveReportsByteRanges) {
    const std::string text = "Ein Résumé, ein RESUME und resume\u0301.";
    std::vector<ByteRange> found;
    std::size_t from = 0;
    while (auto range = findInsensitive(text, "résumé", from)) {
        found.push_back(*range);
        from = range->end;
    }
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(text.substr(found[0].begin, found[0].end - found[0].begin), "Résumé");
    EXPECT_EQ(text.substr(found[1].begin, found[1].end - found[1].begin), "RESUME");
    // The match covers the combining mark that belongs to the last "e".
    EXPECT_EQ(text.substr(found[2].begin, found[2].end - found[2].begin), "resume\u0301");
}

TEST(Text, FindInsensitiveMatchesRepeatWithoutOverlap) {
    const std::string text = "aaaa";
    auto first = findInsensitive(text, "aa");
    ASSERT_TRUE(first);
    EXPECT_EQ(*first, (ByteRange{0, 2}));
    auto second = findInsensitive(text, "AA", first->end);
    ASSERT_TRUE(second);
    EXPECT_EQ(*second, (ByteRange{2, 4}));
    EXPECT_FALSE(findInsensitive(text, "aa", second->end));
}

TEST(Text, FindInsensitiveOffsetsReferToTheOriginalBytes) {
    const std::string text = "\xFF\xFE \U0001F600 Caf\u00E9";
    auto range = findInsensitive(text, "cafe");
    ASSERT_TRUE(range);
    EXPECT_EQ(text.substr(range->begin, range->end - range->begin), "Caf\u00E9");
    EXPECT_EQ(range->end, text.size());
}

TEST(Text, Folding) {
    EXPECT_EQ(folded("Résumé"), "resume");
    EXPECT_EQ(folded("cafe\u0301"), "cafe");
    EXPECT_EQ(folded("Straße"), "strasse");
    EXPECT_EQ(folded("ÅNGSTRÖM"), "angstrom");
    EXPECT_EQ(folded("\u0301"), "");
    EXPECT_EQ(folded("\xFF"), "\uFFFD");
    // Plain ASCII: letters lower-cased, everything else kept, control
    // characters included; width folding changes nothing.
    std::string ascii;
    for (int c = 0; c < 0x80; ++c) {
        ascii.push_back(static_cast<char>(c));
    }
    std::string lower = ascii;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    EXPECT_EQ(folded(ascii), lower);
    EXPECT_EQ(widthFolded(ascii), ascii);
    EXPECT_EQ(widthFolded("\uFF21\uFF42c"), "Abc");
    EXPECT_EQ(characterCount(ascii), 0x80); // LF comes before CR: no CR LF pair
}

// The rule `folded` states, through ICU alone on the whole text: case
// folded, decomposed, non-spacing marks removed, composed.
std::string foldedWhole(const std::string& text) {
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString string = icu::UnicodeString::fromUTF8(text);
    string.foldCase(U_FOLD_CASE_DEFAULT);
    const icu::UnicodeString decomposed = icu::Normalizer2::getNFDInstance(status)->normalize(string, status);
    icu::UnicodeString stripped;
    for (int32_t at = 0; at < decomposed.length(); at += U16_LENGTH(decomposed.char32At(at))) {
        if (u_charType(decomposed.char32At(at)) != U_NON_SPACING_MARK) {
            stripped.append(decomposed.char32At(at));
        }
    }
    std::string result;
    icu::Normalizer2::getNFCInstance(status)->normalize(stripped, status).toUTF8String(result);
    EXPECT_TRUE(U_SUCCESS(status));
    return result;
}

std::string utf8Of(UChar32 c) {
    std::string result;
    icu::UnicodeString(c).toUTF8String(result);
    return result;
}

// Text is folded a code point at a time where the code points fold on
// their own; the result must be ICU's fold of the whole text, whichever
// neighbours a code point has: every code point of the Basic Multilingual
// Plane between letters, accented letters and combining marks, and every
// pair of a set that mixes letters of many scripts, marks, jamo, kana,
// ideographs, punctuation and emoji.
TEST(Text, FoldingByCodePointsIsTheFoldOfTheWholeText) {
    for (UChar32 c = 0x80; c < 0x10000; ++c) {
        if (U_IS_SURROGATE(c)) {
            continue;
        }
        const std::string one = utf8Of(c);
        for (const std::string& text : {one, "Ab" + one + "\u00C9" + one + "z", "e" + one + "\u0301", one + "\u0308"}) {
            ASSERT_EQ(folded(text), foldedWhole(text)) << "U+" << std::hex << c;
        }
    }
    std::vector<UChar32> mixed;
    for (const auto& [first, last, step] : std::vector<std::tuple<UChar32, UChar32, UChar32>>{
             {0x41, 0x7B, 5}, {0xC0, 0x250, 3}, {0x300, 0x370, 7}, {0x370, 0x530, 9}, {0x900, 0x980, 11}, {0x1100, 0x1200, 13}, {0x1E00, 0x2070, 17}, {0x3040, 0x3100, 5}, {0x4E00, 0x4E10, 4}, {0xAC00, 0xAC40, 9}, {0xFB00, 0xFB10, 3}, {0xFF00, 0xFFF0, 19}}) {
        for (UChar32 c = first; c < last; c += step) {
            mixed.push_back(c);
        }
    }
    mixed.push_back(0x1F600);
    for (UChar32 a : mixed) {
        for (UChar32 b : mixed) {
            const std::string text = utf8Of(a) + utf8Of(b);
            ASSERT_EQ(folded(text), foldedWhole(text)) << "U+" << std::hex << a << " U+" << b;
        }
    }
    EXPECT_EQ(folded("Caf\xC3\xA9 \xFF na\xC3\xAFve"), "cafe \uFFFD naive") << "an invalid byte amid foldable text";
}

// The characters of `text` by ICU's character break iterator.
std::int64_t clustersByIcu(const std::string& text) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> breaks(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    const icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(text);
    breaks->setText(unicode);
    std::int64_t count = 0;
    for (breaks->first(); breaks->next() != icu::BreakIterator::DONE;) {
        ++count;
    }
    return count;
}

// Text said to hold only characters of one code point is counted and cut
// without the break iterator: the iterator must find the same characters,
// for every code point of the Basic Multilingual Plane and many of the next
// two beside letters, itself and CR LF, and a pair of every kind the set
// mixes.
TEST(Text, CharactersOfOneCodePointAreTheBreakIteratorsCharacters) {
    std::vector<UChar32> mixed;
    for (UChar32 c = 0x20; c < 0x30000; c += c < 0x3000 ? 7 : 331) {
        mixed.push_back(c);
    }
    std::int64_t claimed = 0;
    const auto check = [&](const std::string& text) {
        if (!holdsOnlySingleCodePointCharacters(text)) {
            return;
        }
        ++claimed;
        std::int64_t codePoints = 0;
        for (std::size_t at = 0; at < text.size(); ++at) {
            codePoints += (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80 ? 1 : 0;
            codePoints -= text.compare(at, 2, "\r\n") == 0 ? 1 : 0;
        }
        ASSERT_EQ(clustersByIcu(text), codePoints) << text;
        ASSERT_EQ(characterCount(text), codePoints) << text;
        // A mark after the text sends it through the break iterator; it
        // joins the last character only.
        if (codePoints >= 2) {
            ASSERT_EQ(firstCharacters(text, codePoints - 1), firstCharacters(text + "\u0301", codePoints - 1)) << text;
        }
    };
    for (UChar32 c = 0x80; c < 0x30000; c += c < 0x10000 ? 1 : 13) {
        if (U_IS_SURROGATE(c)) {
            continue;
        }
        const std::string one = utf8Of(c);
        check("a" + one + "b");
        check(one + one);
        check("\r" + one + "\r\n" + one + "\n");
    }
    for (UChar32 a : mixed) {
        for (UChar32 b : {0x41, 0x0A, 0x0D, 0xE9, 0x301, 0x200D, 0x1100, 0x1161, 0xAC00, 0x1F1E6, 0x1F600, 0x0915, 0x094D}) {
            check(utf8Of(a) + utf8Of(b));
            check(utf8Of(b) + utf8Of(a));
        }
    }
    EXPECT_GT(claimed, 50'000);
    EXPECT_TRUE(holdsOnlySingleCodePointCharacters("Caf\u00E9 na\u00EFve \u4E2D\u6587 \u041F\u0440\u0438"));
    EXPECT_FALSE(holdsOnlySingleCodePointCharacters("cafe\u0301"));
    EXPECT_FALSE(holdsOnlySingleCodePointCharacters("\U0001F44D\U0001F3FD"));
    EXPECT_FALSE(holdsOnlySingleCodePointCharacters("\xFF"));
}

// Text without wide or narrow forms comes back as it is; each form is
// replaced by its ordinary one, alone or amid other text.
TEST(Text, WidthFoldingOfEveryCodePoint) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfkc = icu::Normalizer2::getNFKCInstance(status);
    for (UChar32 c = 0x80; c < 0x10000; ++c) {
        if (U_IS_SURROGATE(c)) {
            continue;
        }
        const auto type = u_getIntPropertyValue(c, UCHAR_DECOMPOSITION_TYPE);
        std::string expected = utf8Of(c);
        if (type == U_DT_WIDE || type == U_DT_NARROW) {
            expected.clear();
            nfkc->normalize(icu::UnicodeString(c), status).toUTF8String(expected);
        }
        ASSERT_EQ(widthFolded("a" + utf8Of(c) + "\u00E9"), "a" + expected + "\u00E9") << "U+" << std::hex << c;
    }
    EXPECT_EQ(widthFolded("\xC3\xA9\xFF"), "\u00E9\uFFFD") << "an invalid byte is replaced";
}

} // namespace
} // namespace mirvak::text

namespace mirvak::text {
namespace {

TEST(TextWidthFolding, WideAndNarrowFormsBecomeOrdinaryOthersStay) {
    struct Case {
        const char* name;
        const char* input;
        const char* expected;
    };
    const std::vector<Case> cases = {
        // name                       input                         expected
        {"full-width latin and digit", "\xEF\xBC\xA1\xEF\xBD\x82\xEF\xBC\x91", "Ab1"},
        {"ideographic space (wide)", "a\xE3\x80\x80" "b", "a b"},
        {"half-width katakana", "\xEF\xBD\xB1", "\xE3\x82\xA2"},
        {"ligature stays", "\xEF\xAC\x81", "\xEF\xAC\x81"},
        {"superscript stays", "x\xC2\xB2", "x\xC2\xB2"},
        {"plain text unchanged", "Caf\xC3\xA9", "Caf\xC3\xA9"},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        EXPECT_EQ(widthFolded(item.input), item.expected);
    }
}

// One matcher over many texts answers as findInsensitive does for each,
// down to the bytes of the first match, whatever it searched before (the
// texts alternate between matching and not, long and short, so state left
// from the previous text would show).
TEST(TextTest, MatcherAgreesWithFindInsensitive) {
    const std::vector<std::string> texts = {"Café au lait", "CAFE", "cafe\u0301", "no coffee",
                                            "", "caf", "\xff\xfe cafe", "ca\u200dfe",
                                            "a long note before the word Café and after it, CAFE again",
                                            "Örebro och Ostersund", "İstanbul'da ISTANBUL", "Straße STRASSE"};
    for (const std::string locale : {"", "sv", "tr", "de"}) {
        for (const std::string needle : {"cafe", "É", "\u200d", "café au", "o", "i", "strasse"}) {
            InsensitiveMatcher matcher(needle, locale);
            for (const std::string& text : texts) {
                SCOPED_TRACE(locale + ": " + needle + " in " + text);
                EXPECT_EQ(matcher.matches(text), findInsensitive(text, needle, 0, locale).has_value());
                EXPECT_EQ(matcher.find(text), findInsensitive(text, needle, 0, locale));
            }
        }
    }
}

// Keys order as the comparison does: case ignored, digits by value.
TEST(TextOrder, SortKeysOrderAsTheDisplayComparison) {
    const std::vector<std::string> texts = {"App 10", "app 2", "Zoom", "Google Meet", "", "Ärger", "Manual recording"};
    for (const std::string& a : texts) {
        for (const std::string& b : texts) {
            SCOPED_TRACE(a + " / " + b);
            const int compared = localizedStandardCompare(a, b, "en_US");
            const std::string keyA = localizedStandardSortKey(a, "en_US");
            const std::string keyB = localizedStandardSortKey(b, "en_US");
            EXPECT_EQ(compared < 0, keyA < keyB);
            EXPECT_EQ(compared == 0, keyA == keyB);
        }
    }
    EXPECT_LT(localizedStandardSortKey("App 2", "en_US"), localizedStandardSortKey("App 10", "en_US"));
}

} // namespace
} // namespace mirvak::text
