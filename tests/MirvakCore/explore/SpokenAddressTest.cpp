#include "MirvakCore/explore/SpokenAddress.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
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
        {"thank you so much and a name", "thank you so much ana can you", 0, {"ana"}, 5},
        {"thanks very much and a name", "thanks very much ana can you", 0, {"ana"}, 4},
        {"thank you so very much and a name", "thank you so very much ana can you", 0, {"ana"}, 6},
        {"thanks a lot and a name", "thanks a lot ana can you", 0, {"ana"}, 4},
        {"thank you so, then no much", "thank you so ana can you", 0, {"ana"}, 0},
        {"all right where the speaker starts", "all right ana can you", 0, {"ana"}, 3},
        {"all right after a lead-in", "um all right ana what is it", 1, {"ana"}, 3},
        {"a lead-in after all right", "all right so ana what is it", 2, {"ana"}, 2},
        {"all right where the speaker goes on", "it was all right ana left", 2, {"ana"}, 0},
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

// Every opener before one name and before two, where the speaker starts;
// the ordinary opening words open nothing where the speaker goes on.
TEST(SpokenAddress, EveryOpenerBeforeOneAndTwoNames) {
    const std::vector<std::string> openers{"hi",   "hello", "hey",   "thanks",   "thank you", "thank you so much",
                                           "okay", "ok",    "so",    "well",     "right",     "alright",
                                           "all right", "now", "yes", "yeah"};
    const std::set<std::string_view> names{"ana", "berg"};
    for (const std::string& opener : openers) {
        const std::size_t openerWords = wordsOf(opener).size();
        for (const auto& [said, count] : std::vector<std::pair<std::string, std::size_t>>{
                 {"ana can you", 1}, {"ana berg what do you think", 2}}) {
            const std::string text = opener + " " + said;
            SCOPED_TRACE(text);
            const std::vector<std::string_view> words = wordsOf(text);
            EXPECT_EQ(SpokenAddress::length(words, 0, SpokenAddress::startsAt(words, 0),
                                            [&](std::size_t at) { return names.contains(words[at]); }),
                      openerWords + count);
            // After a lead-in or another opener, still where the speaker starts.
            const std::string ledText = "um right " + text;
            const std::vector<std::string_view> led = wordsOf(ledText);
            EXPECT_TRUE(SpokenAddress::startsAt(led, 2));
            EXPECT_EQ(SpokenAddress::length(led, 2, true, [&](std::size_t at) { return names.contains(led[at]); }),
                      openerWords + count);
        }
        const bool greeting = SpokenAddress::greetings().contains(opener) || opener.starts_with("thank you");
        const std::string goesOnText = "we said " + opener + " ana then left";
        const std::vector<std::string_view> goesOn = wordsOf(goesOnText);
        EXPECT_EQ(SpokenAddress::length(goesOn, 2, SpokenAddress::startsAt(goesOn, 2),
                                        [&](std::size_t at) { return names.contains(goesOn[at]); }) > 0,
                  greeting)
            << opener;
    }
}

// Whether the words after an address ask the one addressed something.
// Columns: the words, where they are read from, whether they ask.
TEST(SpokenAddress, SpeaksTo) {
    const std::vector<std::tuple<const char*, std::size_t, bool>> rows = {
        {"so mark can you check", 2, true},
        {"so mark could you check", 2, true},
        {"so mark what do you think", 2, true},
        {"so mark how are you", 2, true},
        {"so mark please check", 2, true},
        {"so mark the date", 2, false},
        {"so mark can we go", 2, false},
        {"so mark what is it now then you", 2, false},
        {"so mark", 2, false},
    };
    for (const auto& [text, at, asks] : rows) {
        SCOPED_TRACE(text);
        EXPECT_EQ(SpokenAddress::speaksTo(wordsOf(text), at), asks);
    }
}

} // namespace
} // namespace mirvak
