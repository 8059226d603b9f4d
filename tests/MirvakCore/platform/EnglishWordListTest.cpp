#include "MirvakCore/platform/EnglishWordList.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace mirvak {
namespace {

using Spellings = EnglishWordList::Spellings;

// How a list holds a word. Columns: the word as heard, the capitalised
// spelling the list holds (none: none), whether it holds it in lower case,
// the name it holds beside an acronym (none where it is no acronym or
// holds no such name).
struct SpellingCase {
    const char* word;
    std::optional<std::string> capitalized;
    bool lowerCase;
    std::optional<std::string> name = std::nullopt;
};

// A small list with the English affix file's forms of the rules it uses:
// plural (S), possessive (M) and "-ing" (G).
constexpr const char* dictionary = "8\nAlice/M\nBerlin/SM\ncity/SM\nbob/SM\nBob/M\nNASA\nIRA/SM\nIra/M\n";
constexpr const char* affixes = "SET UTF-8\n"
                                "PFX A Y 1\nPFX A   0     re         .\n"
                                "SFX S Y 4\n"
                                "SFX S   y     ies        [^aeiou]y\n"
                                "SFX S   0     s          [aeiou]y\n"
                                "SFX S   0     es         [sxzh]\n"
                                "SFX S   0     s          [^sxzhy]\n"
                                "SFX M Y 1\nSFX M   0     's         .\n";

TEST(EnglishWordList, SuffixRulesOfASmallList) {
    const EnglishWordList list(dictionary, affixes);
    const std::vector<SpellingCase> cases{
        {"alice", "Alice", false},
        {"alice's", "Alice's", false},
        {"alices", std::nullopt, false},
        {"berlins", "Berlins", false},
        {"berlin's", "Berlin's", false},
        {"cities", std::nullopt, true},
        {"citys", std::nullopt, false},
        {"bob", "Bob", true},
        {"bob's", "Bob's", true},
        {"bobs", std::nullopt, true},
        {"nasa", "NASA", false},
        {"NASA", "NASA", false},
        {"ira", "IRA", false, "Ira"},
        {"ira's", "IRA's", false, "Ira's"},
        {"iras", "IRAs", false},
        {"realice", std::nullopt, false},
        {"", std::nullopt, false},
    };
    for (const SpellingCase& item : cases) {
        SCOPED_TRACE(item.word);
        EXPECT_EQ(list.spellings(item.word), (Spellings{item.capitalized, item.lowerCase, item.name}));
    }
}

TEST(EnglishWordList, TheSystemList) {
    const EnglishWordList& list = EnglishWordList::system();
    ASSERT_FALSE(list.empty()) << "hunspell-en-us is in scripts/debian-packages.txt";
    const std::vector<SpellingCase> cases{
        {"alice", "Alice", false},
        {"berlin's", "Berlin's", false},
        {"germans", "Germans", false},
        {"monday", "Monday", false},
        {"bob", "Bob", true},
        {"mark", "Mark", true},
        {"may", "May", true},
        {"table", std::nullopt, true},
        {"pricing", std::nullopt, true},
        {"xqzzy", std::nullopt, false},
        {"isis", "ISIS", false, "Isis"},
        {"eva", "EVA", false, "Eva"},
        {"nasa", "NASA", false},
        // Held as "TeX" and as the name "Tex": the plain capital wins, and
        // beside no acronym it is no `name`.
        {"tex", "Tex", false},
        {"fitzgerald", "Fitzgerald", false},
        {"fitzgerald's", "Fitzgerald's", false},
        {"mcdonald", "McDonald", false},
    };
    for (const SpellingCase& item : cases) {
        SCOPED_TRACE(item.word);
        EXPECT_EQ(list.spellings(item.word), (Spellings{item.capitalized, item.lowerCase, item.name}));
    }
}

TEST(EnglishWordList, LinesThatDoNotParseAreSkipped) {
    const EnglishWordList list("x\n/S\nParis\n", "SFX S Y 1\nSFX S 0 s [abc\nSFX\n");
    EXPECT_EQ(list.spellings("paris"), (Spellings{"Paris", false, std::nullopt}));
    EXPECT_EQ(list.spellings("pariss"), Spellings{});
    EXPECT_TRUE(EnglishWordList().empty());
    EXPECT_EQ(EnglishWordList().spellings("paris"), Spellings{});
}

} // namespace
} // namespace mirvak
