#include "MirvakCore/explore/KeywordVocabulary.h"

#include "MirvakCore/explore/ExploreCorpus.h"
#include "MirvakCore/explore/ExploreLanguage.h"
#include "MirvakCore/platform/Text.h"

#include <algorithm>
#include <unordered_map>

namespace mirvak {

KeywordVocabulary::KeywordVocabulary(const ExploreCorpus& corpus) {
    std::unordered_map<std::string, std::int64_t> counts;
    for (const auto& meeting : corpus.meetings()) {
        for (const ExploreUtterance& utterance : meeting->utterances) {
            for (std::string& word : ExploreLanguage::words(utterance.text)) {
                ++counts[std::move(word)];
            }
        }
    }
    words_.reserve(counts.size());
    for (auto& [word, count] : counts) {
        const std::int64_t characters = text::characterCount(word);
        words_.push_back({word, count, characters});
    }
    std::sort(words_.begin(), words_.end(), [](const Word& a, const Word& b) { return a.word < b.word; });
}

std::pair<std::size_t, std::size_t> KeywordVocabulary::prefixRange(std::string_view prefix) const {
    const auto first = std::lower_bound(words_.begin(), words_.end(), prefix,
                                        [](const Word& word, std::string_view value) { return word.word < value; });
    auto last = first;
    while (last != words_.end() && std::string_view(last->word).starts_with(prefix)) {
        ++last;
    }
    return {static_cast<std::size_t>(first - words_.begin()), static_cast<std::size_t>(last - words_.begin())};
}

} // namespace mirvak
