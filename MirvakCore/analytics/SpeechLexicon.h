#pragma once

#include "MirvakCore/analytics/SpeechLanguage.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace mirvak {

// What the speaking statistics count in one utterance: its words, its
// questions and the hesitation and filler phrases of English and
// Portuguese it contains. Pure text processing over constant word sets
// built once on first use; every function may run on any thread at once.
class SpeechLexicon {
public:
    SpeechLexicon() = delete;

    // One word of a text: lower-cased, with typographic apostrophes written
    // as the ASCII one, and everything between it and the next word (or the
    // end of the text) as its `trailing` text. Text before the first word
    // belongs to no token.
    struct Token {
        std::string text;
        std::string trailing;
        bool operator==(const Token&) const = default;
    };

    // The words of `text` in order. Letters and numbers make words; an
    // apostrophe (ASCII or U+2019) or a hyphen-minus joins two of them
    // ("don't", "covid-19"), but never starts or ends one; anything else
    // (a full stop too, so "3.5" is two words) separates them.
    static std::vector<Token> tokens(std::string_view text);

    // Whether any of the texts holds a full stop, a question mark, an
    // exclamation mark or a fullwidth question mark.
    static bool isPunctuated(const std::vector<std::string>& texts);
    static bool isPunctuated(std::string_view text);

    static std::int64_t wordCount(std::string_view text);

    // Punctuated text counts runs of question marks ("Why??" and "Really?!"
    // count one, "Why? How?" two); unpunctuated text counts 1 when it opens
    // with a question word or phrase ("what", "can't", "o que"), else 0.
    static std::int64_t questionCount(std::string_view text, bool punctuated);

    // Filler phrase → occurrences in `text` (only phrases that occur). The
    // English and Portuguese phrases are matched whatever the language,
    // which decides only whether a short "um" (a Portuguese word) counts.
    static std::map<std::string, std::int64_t> fillers(std::string_view text, SpeechLanguage language);
};

} // namespace mirvak
