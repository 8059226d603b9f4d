#pragma once

#include <string>

namespace mirvak {

// One utterance as the chapter segmenter reads it: when it was said on the
// meeting's timeline and what was said.
struct ChapterPassage {
    double start = 0; // seconds
    double end = 0;   // seconds
    std::string text;

    bool operator==(const ChapterPassage&) const = default;
};

} // namespace mirvak
