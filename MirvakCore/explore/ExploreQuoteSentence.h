#pragma once

#include "MirvakCore/platform/SharedTextSlice.h"

#include <cstddef>
#include <string>

namespace mirvak {

// A transcript sentence of one meeting that the quote score makes a quote
// candidate (QuoteBoard::sentences): worked out once per loaded meeting,
// so that a build of the board neither splits, scores nor looks up the
// sentiment of a sentence again.
struct ExploreQuoteSentence {
    // Index of the utterance in the meeting's utterances.
    std::size_t utterance = 0;
    // The bytes of the utterance's text, in its meeting's block, where the
    // sentence is found in it.
    SharedTextSlice sentence;
    // QuoteBoard::score of the sentence, 1.5 or more.
    double score = 0;

    bool operator==(const ExploreQuoteSentence&) const = default;
};

} // namespace mirvak
