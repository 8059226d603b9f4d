#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mirvak {

class ExploreCorpus;

// Every folded word said in a corpus (ExploreLanguage::words of each
// utterance) with the number of its occurrences, sorted by word so that
// the words sharing a prefix form one range. Built once per corpus, then
// only read: any number of threads may read it.
class KeywordVocabulary {
public:
    struct Word {
        std::string word;
        std::int64_t count = 0;
        // Length in user-perceived characters.
        std::int64_t characters = 0;
        bool operator==(const Word&) const = default;
    };

    KeywordVocabulary() = default;
    explicit KeywordVocabulary(const ExploreCorpus& corpus);

    // Ascending by word (bytes of UTF-8, which is code point order).
    const std::vector<Word>& words() const { return words_; }
    // The words beginning with `prefix`, as [first, last) of `words()`.
    std::pair<std::size_t, std::size_t> prefixRange(std::string_view prefix) const;

private:
    std::vector<Word> words_;
};

} // namespace mirvak
