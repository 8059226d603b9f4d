#include "MirvakCore/explore/ExploreCharacters.h"

#include <gtest/gtest.h>

#include <string>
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
