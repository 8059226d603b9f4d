#include "MirvakCore/explore/ExploreCharacters.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirvak {
namespace {

// The sentence, its pieces between white space, whether it ends in "?" and
// its runs of letters and "'". Combining marks join the character before
// them; an ill-formed byte is a character that is neither letter nor space.
struct SentenceCase {
    const char* name;
    std::string text;
    std::size_t pieces;
    bool asks;
    std::vector<std::string> runs;
};

TEST(ExploreCharactersTest, PiecesQuestionMarkAndLetterRuns) {
    const std::vector<SentenceCase> cases = {
        {"plain question", "Can we ship it?", 4, true, {"Can", "we", "ship", "it"}},
        {"spaces and tabs after the mark", "Why? \t ", 1, true, {"Why"}},
        {"line break after the mark", "Why?\n", 1, false, {"Why"}},
        {"no mark", "We agreed.", 2, false, {"We", "agreed"}},
        {"apostrophe inside a run", "We've decided", 2, false, {"We've", "decided"}},
        {"digits split runs", "v2 release", 2, false, {"v", "release"}},
        {"combining accent stays in its word", "cafe\xCC\x81 ok", 2, false, {"cafe\xCC\x81", "ok"}},
        {"mark after a space joins the space", "a \xCC\x81 b", 2, false, {"a", "b"}},
        {"mark at the start stands alone", "\xCC\x81"
                                           "ab",
         1,
         false,
         {"ab"}},
        {"ill-formed byte", "ab\xFF"
                            "cd ?",
         2,
         true,
         {"ab", "cd"}},
        {"no-break space separates", "one\xC2\xA0two", 2, false, {"one", "two"}},
        {"empty", "", 0, false, {}},
    };
    for (const SentenceCase& item : cases) {
        SCOPED_TRACE(item.name);
        const std::vector<ExploreCharacters::Character> characters = ExploreCharacters::of(item.text);
        EXPECT_EQ(ExploreCharacters::pieceCount(characters), item.pieces);
        EXPECT_EQ(ExploreCharacters::endsWithQuestionMark(item.text, characters), item.asks);
        const std::vector<std::string_view> runs = ExploreCharacters::letterRuns(item.text);
        EXPECT_EQ(std::vector<std::string>(runs.begin(), runs.end()), item.runs);
    }
}

} // namespace
} // namespace mirvak

namespace mirvak {
namespace {

// ASCII is read byte by byte, without the list of characters: over texts of
// letters, white space of every kind, "?" and a combining mark (which
// sends a text the general way), the answers are those read from the list.
TEST(ExploreCharactersTest, AsciiAnswersAreThoseOfTheCharacterList) {
    const std::vector<std::string> alphabet{"a", "Z", "'", "?", " ", "\t", "\n", "\r", "\v", "\f", "\x1F", "-",
                                            "\u0301", "\u00A0", "\u00E9"};
    std::uint32_t state = 13;
    const auto next = [&] { return (state = state * 1103515245u + 12345u) >> 8; };
    for (int k = 0; k < 20'000; ++k) {
        std::string text;
        for (std::size_t length = next() % 10; length > 0; --length) {
            text += alphabet[next() % (next() % 4 == 0 ? alphabet.size() : alphabet.size() - 3)];
        }
        SCOPED_TRACE(text);
        const std::vector<ExploreCharacters::Character> characters = ExploreCharacters::of(text);
        ASSERT_EQ(ExploreCharacters::pieceCount(text), ExploreCharacters::pieceCount(characters));
        ASSERT_EQ(ExploreCharacters::endsWithQuestionMark(text),
                  ExploreCharacters::endsWithQuestionMark(text, characters));
        std::vector<std::string_view> runs;
        std::optional<std::size_t> start;
        for (const ExploreCharacters::Character& c : characters) {
            if (ExploreCharacters::isLetter(c.first) || c.first == U'\'') {
                start = start.value_or(c.begin);
            } else if (start) {
                runs.push_back(std::string_view(text).substr(*start, c.begin - *start));
                start.reset();
            }
        }
        if (start) {
            runs.push_back(std::string_view(text).substr(*start));
        }
        ASSERT_EQ(ExploreCharacters::letterRuns(text), runs);
    }
}

} // namespace
} // namespace mirvak
