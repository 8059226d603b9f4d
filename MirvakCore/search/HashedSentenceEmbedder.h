#pragma once

#include "MirvakCore/search/SentenceEmbedder.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace mirvak {

// A deterministic sentence embedding of our own: a bag of stemmed words and
// adjacent-word pairs, hashed into a fixed number of signed buckets. It
// matches words and their forms ("budgets" finds "budget"), not synonyms.
//
// Words come from ICU word breaks (letters and numbers only); the language's
// stop words are dropped (compared folded in case and diacritics), each word
// is stemmed in lower case with Snowball, and the stem is folded. Stems weigh 1 and pairs of adjacent stems 0.5, each
// scaled by 1 + ln(count). Every feature goes, through 64-bit FNV-1a of
// "<language>|<feature>|<j>" for j = 0…k−1 (each hash passed through the
// MurmurHash3 finaliser, so that the k buckets are independent), into k of D
// buckets, each with its own sign and weight/√k; the sum is normalised to length 1. With one
// bucket a chance collision would score like a true match; with k = 4 it
// scores a quarter of one.
//
// `revision`, D and k are part of the identity: any change to the tokens,
// the stop lists, the hashing or the weights must bump `revision` so that
// every stored index is rebuilt once rather than mixing old and new vectors.
//
// Threading: stemmers and the word iterator are not thread-safe, so one lock
// serialises every vector computation; an embedder may be shared freely.
class HashedSentenceEmbedder final : public SentenceEmbedder {
public:
    static constexpr int revision = 1;
    static constexpr std::size_t dimension = 512;
    static constexpr std::size_t bucketsPerFeature = 4;
    // Embedding reads at most this many user-perceived characters.
    static constexpr std::int32_t maximumCharacters = 2000;

    // Languages whose stemmer cannot be made are left out of
    // `availableLanguages`; a language given twice counts once.
    explicit HashedSentenceEmbedder(const std::vector<SemanticLanguage>& languages = {allSemanticLanguages.begin(),
                                                                                      allSemanticLanguages.end()});
    ~HashedSentenceEmbedder() override;
    HashedSentenceEmbedder(const HashedSentenceEmbedder&) = delete;
    HashedSentenceEmbedder& operator=(const HashedSentenceEmbedder&) = delete;

    // "mirvak-hashed-sentence;" and one descriptor per available language,
    // "<raw value>@r<revision>d<dimension>", joined with ",".
    std::string identity() const override;
    std::vector<SemanticLanguage> availableLanguages() const override;
    std::optional<std::vector<float>> embed(std::string_view text, SemanticLanguage language) const override;

    // The stems of the text's words in the language, stop words dropped, in
    // text order (what `embed` hashes). For tests and diagnostics.
    std::vector<std::string> stems(std::string_view text, SemanticLanguage language) const;

private:
    // The stemmers and the word iterator; touched only under `lock_`.
    struct Tools;
    std::vector<std::string> stemsLocked(std::string_view text, SemanticLanguage language) const;

    mutable std::mutex lock_;
    std::unique_ptr<Tools> tools_;
    std::vector<SemanticLanguage> availableLanguages_;
    std::string identity_;
};

} // namespace mirvak
