// The screen may only ever rule out texts the collator's search finds
// nothing in. The table holds the collator's equivalences a byte-wise
// shortcut would get wrong (capitals, accents composed and decomposed,
// ligatures, compatibility forms, ignorable characters, expansions, locale
// tailorings and contractions); the random texts mix the same pieces.
#include "MirvakCore/platform/InsensitiveScreen.h"

#include "MirvakCore/platform/Text.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace mirvak::text {
namespace {

// Columns: needle, text, locale (empty: root), whether the collator finds
// the needle, whether the screen lets the text through.
struct ScreenCase {
    std::string needle;
    std::string text;
    std::string locale;
    bool found;
    bool mayMatch;
};

TEST(InsensitiveScreen, RulesOutOnlyWhatTheCollatorCannotFind) {
    const std::vector<ScreenCase> cases = {
        // Plain text.
        {"budget", "Budget review", "", true, true},
        {"budget", "THE BUDGET", "", true, true},
        {"budget", "hotel flights", "", false, false},
        {"budget", "bud get", "", false, false},
        {"budget", "bud-get", "", false, false},
        {"budget", "budge", "", false, false},
        {"2026", "the 2026 plan", "", true, true},
        {"2026", "the 2025 plan", "", false, false},
        // Accents, composed or not, on either side.
        {"zanzibar", "café decisão próximo naïve São Paulo", "", false, false},
        {"cafe", "Café", "", true, true},
        {"café", "CAFE", "", true, true},
        {"cafe", "cafe\u0301", "", true, true},
        {"sao", "S\u00C3O", "", true, true},
        {"decisao", "decisão", "", true, true},
        {"decisao", "decisõe", "", false, false},
        {"budget", "b\u0323udget", "", true, true},
        // Ligatures, compatibility forms and expansions.
        {"fin", "\uFB01nance", "", true, true},
        {"fl", "\uFB02", "", true, true},
        {"budget", "\uFF42\uFF55\uFF44\uFF47\uFF45\uFF54", "", true, true},
        {"kelvin", "\u212Aelvin", "", true, true},
        {"strasse", "STRAßE", "", true, true},
        {"ss", "straße", "", true, true},
        {"aether", "Æther", "", true, true},
        {"ae", "\u00E6", "", true, true},
        {"s", "\u017F", "", true, true},
        {"istanbul", "İstanbul", "", true, true},
        {"ij", "\u0133", "", true, true},
        {"ok", "\u24DE\u24DA", "", true, true},
        // Ignorable characters inside a word.
        {"budget", "bud\u00ADget", "", true, true},
        {"budget", "bud\u200Dget", "", true, true},
        {"budget", "bud\x01get", "", true, true},
        {"budget", "bud\u0301get", "", true, true},
        // White space is not ignorable, but kinds of it share a weight.
        {"lisbon hotel", "Lisbon\u00A0hotel", "", true, true},
        {"lisbon hotel", "lisbon\u2003hotel", "", true, true},
        {"lisbon hotel", "lisbonhotel", "", false, false},
        // Tailorings: a letter of its own, letters equal, contractions.
        {"i", "I", "tr", false, false},
        {"i", "\u0130", "tr", true, true},
        // Swedish "ö" is "o" with a diaeresis that continues a contraction.
        {"o", "\u00F6", "sv", false, true},
        {"o", "\u00E9", "sv", false, false},
        // Catalan's "l·" is a contraction (an "l" at the first level);
        // without "·" an "l" weighs alone.
        {"al", "Al", "ca", true, true},
        {"al", "Ab", "ca", false, false},
        {"l", "l\u00B7", "ca", true, true},
        {"o", "\u00F6", "de", true, true},
        {"aa", "\u00E5", "da", true, true},
        {"\u00E5", "Aa", "da", true, true},
        {"c", "chata", "cs", false, true},
        {"ch", "CHATA", "cs", true, true},
        {"h", "chata", "cs", false, true},
        // Scripts with contractions or prefix mappings are left to ICU.
        {"\u0E01", "\u0E40\u0E01", "", false, true},
        {"\u30AB", "\u30AB\u30FC", "ja", true, true},
        // Invalid UTF-8 is left to ICU.
        {"budget", "bud\xFFget", "", false, true},
        {"zanzibar", "\xC3", "", false, true},
    };
    for (const ScreenCase& row : cases) {
        SCOPED_TRACE("needle \"" + row.needle + "\" in \"" + row.text + "\", locale \"" + row.locale + "\"");
        InsensitiveScreen screen(row.needle, row.locale);
        EXPECT_EQ(findInsensitive(row.text, row.needle, 0, row.locale).has_value(), row.found);
        EXPECT_EQ(screen.mayMatch(row.text), row.mayMatch);
    }
}

// Settings that make a weight depend on more than one character, and
// needles the screen cannot map, switch it off: every text may match.
TEST(InsensitiveScreen, StandsAsideWhereWeightsDependOnNeighbours) {
    struct Row {
        std::string needle;
        std::string locale;
        std::string text; // found by the collator, although bytes differ
    };
    const std::vector<Row> rows = {
        {"budget", "en@colAlternate=shifted", "bud-get"},
        {"ch", "cs", "Ch"},
        {"\u0E40\u0E01", "", "\u0E40\u0E01"},
        {"bud\xFFget", "", "bud\xFFget"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.needle + " / " + row.locale);
        InsensitiveScreen screen(row.needle, row.locale);
        EXPECT_FALSE(screen.isActive());
        EXPECT_TRUE(screen.mayMatch(row.text));
        EXPECT_TRUE(screen.mayMatch("nothing alike"));
        EXPECT_TRUE(findInsensitive(row.text, row.needle, 0, row.locale).has_value());
    }
    // The collator's search refuses numeric collation; the screen stands
    // aside there too.
    EXPECT_FALSE(InsensitiveScreen("12", "en@colNumeric=yes").isActive());
    EXPECT_TRUE(InsensitiveScreen("budget", "en").isActive());
}

// Random texts of the table's pieces, biased towards the needles' own
// letters so that many come close to matching: whenever the screen rules
// a text out, the collator finds nothing in it.
TEST(InsensitiveScreen, NeverRulesOutARandomTextTheCollatorMatches) {
    const std::vector<std::string> pieces = {
        "a", "b", "c", "d", "e", "f", "g", "h", "i", "k", "l", "n", "o", "s", "t", "u", "z", "A", "B", "E", "I",
        "S", "0", "1", " ", "-", "\t", "\x01", "é", "e\u0301", "\u0301", "\u0323", "ß", "\uFB01", "\uFB02", "Æ",
        "\u017F", "\u212A", "\uFF42", "\u00AD", "\u200B", "\u200D", "İ", "ı", "ã", "ö", "å", "ch", "\u0E01",
        "\u0E40", "\u30AB", "\u30FC", "\uD55C", "\u0F71", "\uFFFD", "\u00A0", "\u0133", "\u24DE", "æ", "ø",
        "\u0307", "\u1E9E"};
    const std::vector<std::string> needles = {"budget", "ss", "fi", "aa", "ch", "ke", "e", "a b", "zanzibar",
                                              "café", "\u0131", "st", "ok", "I", "ae", "o"};
    const std::vector<std::string> locales = {"", "en_US", "de", "tr", "lt", "da", "cs", "sv", "ja", "th"};
    std::mt19937 random(20261229);
    std::size_t ruledOut = 0;
    for (const std::string& locale : locales) {
        for (const std::string& needle : needles) {
            InsensitiveScreen screen(needle, locale);
            std::uniform_int_distribution<std::size_t> length(1, 10);
            std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
            std::uniform_int_distribution<std::size_t> own(0, needle.size() - 1);
            std::bernoulli_distribution fromNeedle(0.5);
            for (int round = 0; round < 150; ++round) {
                std::string text;
                for (std::size_t count = length(random); count > 0; --count) {
                    if (fromNeedle(random)) {
                        const std::size_t at = own(random);
                        // Whole UTF-8 sequences of the needle only.
                        if ((static_cast<unsigned char>(needle[at]) & 0xC0) != 0x80) {
                            std::size_t end = at + 1;
                            while (end < needle.size() && (static_cast<unsigned char>(needle[end]) & 0xC0) == 0x80) {
                                ++end;
                            }
                            text += needle.substr(at, end - at);
                            continue;
                        }
                    }
                    text += pieces[pick(random)];
                }
                if (!screen.mayMatch(text)) {
                    ++ruledOut;
                    EXPECT_FALSE(findInsensitive(text, needle, 0, locale).has_value())
                        << "needle \"" << needle << "\" in \"" << text << "\", locale \"" << locale << "\"";
                }
            }
        }
    }
    // The check above is not empty: the screen rules out a good share.
    EXPECT_GT(ruledOut, 2000u);
}

} // namespace
} // namespace mirvak::text
