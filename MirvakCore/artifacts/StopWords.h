#pragma once

#include <string_view>

namespace mirvak {

// The English and Portuguese function words, common verbs of talk and
// fillers that never make a topic: the chapter lexicon leaves them out,
// and Explore uses the same set for its content words.
class StopWords {
public:
    StopWords() = delete;

    // Whether `folded` (a word with case, accents and character width
    // folded, as `text::folded(text::widthFolded(word))` gives it) is a
    // stop word. Any thread may ask.
    static bool contains(std::string_view folded);
};

} // namespace mirvak
