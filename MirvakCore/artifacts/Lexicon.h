#pragma once

#include "MirvakCore/artifacts/ChapterPassage.h"

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace mirvak {

// The words of a meeting's passages reduced to terms for the chapter
// segmenter: inflected forms share their lemma, case, accents and width
// are folded into the key, short words, stop words and fillers are left
// out, and names of people, places and organisations, and acronyms, are
// marked proper so that they weigh more and keep their capitals.
struct Lexicon {
    struct Token {
        std::size_t term = 0;    // index into `terms`
        std::size_t passage = 0; // index into the passages built from
        bool operator==(const Token&) const = default;
    };

    struct Term {
        std::string key;       // folded lemma, or folded word without one
        std::string display;   // how keywords and titles show it
        bool isProper = false; // more than half of its occurrences were names or acronyms
        std::size_t firstToken = 0;
        bool operator==(const Term&) const = default;
    };

    std::vector<Token> tokens;                     // passage by passage, in text order within each
    std::vector<Term> terms;                       // in order of first occurrence
    std::map<std::size_t, std::size_t> firstToken; // passage → its first token; passages with tokens only
    std::vector<std::size_t> passagesWithTokens;   // ascending

    // Builds the lexicon of `passages` (only their texts are read; a
    // passage's index is its position). The meeting's language is guessed
    // from its first 20,000 characters or so; English and Portuguese get
    // dictionary lemmas and name tags, other languages stems where Snowball
    // has them. `checkCancellation` runs once per passage; what it throws
    // ends the build and is passed on.
    static Lexicon build(const std::vector<ChapterPassage>& passages,
                         const std::function<void()>& checkCancellation);
};

} // namespace mirvak
