#include "MirvakCore/explore/SpokenAddress.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace mirvak {
namespace {

// Folded words split at spaces.
std::vector<std::string_view> wordsOf(std::string_view text) {
    std::vector<std::string_view> words;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t space = std::min(text.find(' ', at), text.size());
        if (space > at) {
            words.push_back(text.substr(at, space - at));
        }
        at = space + 1;
    }
    return words;
}

// An address read from the first word on, or from the first word that is
// no lead-in ("um so …"). Columns: what the row shows, the words, where
// the address is read from, the words the caller takes for names, the
// address's length.
TEST(SpokenAddress, Length) {
    struct Row {
        const char* name;
        const char* words;
        std::size_t first;
        std::set<std::string_view> names;
        std::size_t length;
    };
    const std::vector<Row> rows = {
        {"thanks and a name", "thanks ana can you", 0, {"ana"}, 2},
        {"thank you and a name", "thank you ana can you", 0, {"ana"}, 3},
        {"a greeting and two names", "hi ana berg can you", 0, {"ana", "berg"}, 3},
        {"at most two names", "hi ana berg cole can you", 0, {"ana", "berg", "cole"}, 3},
        {"okay where the speaker starts", "okay ana what is it", 0, {"ana"}, 2},
        {"so after lead-ins", "um so ana what is it", 1, {"ana"}, 2},
        {"so where the speaker goes on", "we thought so ana left", 2, {"ana"}, 0},
        {"a greeting where the speaker goes on", "we said hi ana then left", 2, {"ana"}, 2},
        {"no name", "so we will ship it", 0, {}, 0},
        {"nothing said after the names", "thanks ana berg", 0, {"ana", "berg"}, 2},
        {"nothing said after the name", "thanks ana", 0, {"ana"}, 0},
        {"no opener", "ask ana about it", 0, {"ana"}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::vector<std::string_view> words = wordsOf(row.words);
        const bool starts = SpokenAddress::startsAt(words, row.first);
        EXPECT_EQ(SpokenAddress::length(words, row.first, starts,
                                        [&](std::size_t at) { return row.names.contains(words[at]); }),
                  row.length);
    }
}

} // namespace
} // namespace mirvak
