#pragma once

#include "MirvakCore/platform/Text.h"

#include <string_view>
#include <vector>

namespace mirvak {

// Spreads the words of one passage over its time span, so that the word
// being spoken can be highlighted during playback. Longer words take longer,
// and a word that ends a sentence or a clause gets extra time for the pause.
struct TranscriptWordPacing {
    std::vector<text::ByteRange> words; // byte ranges of the words in the text given
    double start = 0;                   // seconds
    double end = 0;                     // seconds
    std::vector<double> boundaries;     // running total of word weights

    // Words are maximal runs of characters that are not white space. The
    // ranges refer to `text`; a caller that changes the text builds a new
    // pacing.
    TranscriptWordPacing(std::string_view text, double start, double end);

    // The fill of each word at playback time `time`, between 0 and 1: all 0
    // at the start, all 1 at the end, with at most one word partly filled.
    std::vector<double> fills(double time) const;
};

} // namespace mirvak
