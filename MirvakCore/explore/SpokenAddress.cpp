#include "MirvakCore/explore/SpokenAddress.h"

#include "MirvakCore/explore/KeywordTrackers.h"
#include "MirvakCore/explore/QuestionLedger.h"

#include <array>

namespace mirvak::SpokenAddress {

const WordSet& greetings() {
    static const WordSet set = KeywordTrackers::foldedSet<WordSet>(std::array<std::string_view, 9>{
        "hi", "hello", "hey", "thanks", "bye", "goodbye", "dear", "morning", "welcome"});
    return set;
}

const WordSet& openingWords() {
    static const WordSet set = KeywordTrackers::foldedSet<WordSet>(std::array<std::string_view, 9>{
        "okay", "ok", "so", "well", "right", "alright", "now", "yes", "yeah"});
    return set;
}

const WordSet& askingWords() {
    static const WordSet set = KeywordTrackers::foldedSet<WordSet>(std::array<std::string_view, 11>{
        "can", "could", "would", "will", "do", "did", "are", "have", "were", "should", "shall"});
    return set;
}

const WordSet& questionWords() {
    static const WordSet set = KeywordTrackers::foldedSet<WordSet>(
        std::array<std::string_view, 7>{"what", "how", "when", "where", "why", "which", "who"});
    return set;
}

// Whether "all right" starts at `at`: the recogniser writes "alright" as
// two words about as often as one.
bool allRightAt(const std::vector<std::string_view>& words, std::size_t at) {
    return at + 1 < words.size() && words[at] == "all" && words[at + 1] == "right";
}

bool startsAt(const std::vector<std::string_view>& words, std::size_t at) {
    for (std::size_t before = 0; before < at && before < words.size(); ++before) {
        if (allRightAt(words, before)) {
            ++before;
            continue;
        }
        if (!QuestionLedger::leadIns().contains(std::string(words[before])) && !openingWords().contains(words[before])) {
            return false;
        }
    }
    return true;
}

// How many words from `at` say how much the speaker thanks: "so much",
// "very much", "so very much", "a lot"; 0 for none.
std::size_t thanksDegreeLength(const std::vector<std::string_view>& words, std::size_t at) {
    const auto is = [&](std::size_t offset, std::string_view word) {
        return at + offset < words.size() && words[at + offset] == word;
    };
    if (is(0, "so") && is(1, "very") && is(2, "much")) {
        return 3;
    }
    if ((is(0, "so") || is(0, "very")) && is(1, "much")) {
        return 2;
    }
    if (is(0, "a") && is(1, "lot")) {
        return 2;
    }
    return 0;
}

std::size_t openerLength(const std::vector<std::string_view>& words, std::size_t at, bool starts) {
    if (at >= words.size()) {
        return 0;
    }
    const std::string_view word = words[at];
    if (word == "thank" && at + 1 < words.size() && words[at + 1] == "you") {
        return 2 + thanksDegreeLength(words, at + 2);
    }
    if (word == "thanks") {
        return 1 + thanksDegreeLength(words, at + 1);
    }
    if (greetings().contains(word) || (starts && openingWords().contains(word))) {
        return 1;
    }
    if (starts && allRightAt(words, at)) {
        return 2;
    }
    return 0;
}

bool speaksTo(const std::vector<std::string_view>& words, std::size_t at) {
    if (at >= words.size()) {
        return false;
    }
    const std::string_view word = words[at];
    if (word == "please") {
        return true;
    }
    if (askingWords().contains(word)) {
        return at + 1 < words.size() && words[at + 1] == "you";
    }
    if (questionWords().contains(word)) {
        for (std::size_t next = at + 1; next < words.size() && next <= at + 3; ++next) {
            if (words[next] == "you") {
                return true;
            }
        }
    }
    return false;
}

std::size_t length(const std::vector<std::string_view>& words, std::size_t first, bool starts,
                   const std::function<bool(std::size_t)>& isName) {
    const std::size_t opener = openerLength(words, first, starts);
    if (opener == 0) {
        return 0;
    }
    std::size_t names = 0;
    while (names < 2 && first + opener + names + 1 < words.size() && isName(first + opener + names)) {
        ++names;
    }
    return names == 0 ? 0 : opener + names;
}

} // namespace mirvak::SpokenAddress
