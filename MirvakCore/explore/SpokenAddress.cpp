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
    static const WordSet set = KeywordTrackers::foldedSet<WordSet>(std::array<std::string_view, 3>{"okay", "ok", "so"});
    return set;
}

bool startsAt(const std::vector<std::string_view>& words, std::size_t at) {
    for (std::size_t before = 0; before < at && before < words.size(); ++before) {
        if (!QuestionLedger::leadIns().contains(std::string(words[before]))) {
            return false;
        }
    }
    return true;
}

std::size_t openerLength(const std::vector<std::string_view>& words, std::size_t at, bool starts) {
    if (at >= words.size()) {
        return 0;
    }
    const std::string_view word = words[at];
    if (word == "thank" && at + 1 < words.size() && words[at + 1] == "you") {
        return 2;
    }
    if (greetings().contains(word) || (starts && openingWords().contains(word))) {
        return 1;
    }
    return 0;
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
