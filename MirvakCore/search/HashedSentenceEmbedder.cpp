#include "MirvakCore/search/HashedSentenceEmbedder.h"

#include "MirvakCore/platform/Text.h"
#include "MirvakCore/search/SemanticText.h"
#include "MirvakCore/search/SemanticVector.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <set>

#include <libstemmer.h>
#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/ubrk.h>
#include <unicode/unistr.h>

namespace mirvak {
namespace {

std::set<std::string, std::less<>> wordSet(std::string_view words) {
    std::set<std::string, std::less<>> set;
    std::size_t start = 0;
    while (start < words.size()) {
        std::size_t end = words.find(' ', start);
        if (end == std::string_view::npos) {
            end = words.size();
        }
        if (end > start) {
            set.emplace(words.substr(start, end - start));
        }
        start = end + 1;
    }
    return set;
}

// Stop words in their folded form (lower case, no diacritics), since words
// are folded before they are compared. They stand in for inverse document
// frequency: words that occur in nearly every passage carry no meaning.
constexpr std::string_view englishStopWords =
    "a about above after again against ah all also am an and any are as at be because been before being "
    "below between both but by can could did do does doing down during each er few for from further had "
    "has have having he her here hers herself him himself his how hmm i if in into is it its itself just "
    "let like me mm more most my myself no nor not now of off oh ok okay on once only or other our ours "
    "ourselves out over own really right s same she should so some such t than that the their theirs "
    "them themselves then there these they this those through to too uh um under until up us very was we "
    "well were what when where which while who whom why will with would yeah yes you your yours yourself "
    "yourselves ";
constexpr std::string_view portugueseStopWords =
    "a ai ao aos aquela aquele aqueles aquilo as ate bem com como da das de dela dele deles do dos e ela "
    "elas ele eles em entao era eram essa essas esse esses esta estao estar estas este estes eu foi "
    "foram ha isso isto ja la lhe lhes mais mas me mesmo meu meus minha minhas muito na nao nas ne nem "
    "no nos nossa nossas nosso nossos num numa o os ou para pela pelas pelo pelos por pra pro quando que "
    "quem se sem ser seu seus sim so sua suas tambem te tem ter teu tipo tu tua um uma umas uns vai voce "
    "voces vou ";

const std::set<std::string, std::less<>>& stopWords(SemanticLanguage language) {
    static const auto english = wordSet(englishStopWords);
    static const auto portuguese = wordSet(portugueseStopWords);
    return language == SemanticLanguage::english ? english : portuguese;
}

const char* stemmerName(SemanticLanguage language) {
    switch (language) {
    case SemanticLanguage::english:
        return "english";
    case SemanticLanguage::portuguese:
        return "portuguese";
    }
    return "english";
}

std::uint64_t fnv1a(std::string_view bytes) {
    std::uint64_t hash = 14695981039346656037ull;
    for (unsigned char byte : bytes) {
        hash ^= byte;
        hash *= 1099511628211ull;
    }
    return hash;
}

// The k keys of one feature differ only in their last byte, and FNV-1a
// carries a last byte into the low bits alone: their buckets (the low bits)
// would then be a fixed function of one shared value, and two features that
// meet in one bucket would meet in all k, scoring a chance collision like a
// true match. The MurmurHash3 finaliser spreads every input bit over the
// whole word first.
std::uint64_t mixed(std::uint64_t hash) {
    hash ^= hash >> 33;
    hash *= 0xff51afd7ed558ccdull;
    hash ^= hash >> 33;
    hash *= 0xc4ceb9fe1a85ec53ull;
    hash ^= hash >> 33;
    return hash;
}

bool isWordStatus(std::int32_t status) {
    // Numbers, letters, kana and ideographs; not spaces and punctuation.
    return status >= UBRK_WORD_NUMBER && status < UBRK_WORD_IDEO_LIMIT;
}

} // namespace

struct HashedSentenceEmbedder::Tools {
    struct StemmerDeleter {
        void operator()(sb_stemmer* stemmer) const noexcept { sb_stemmer_delete(stemmer); }
    };
    std::map<SemanticLanguage, std::unique_ptr<sb_stemmer, StemmerDeleter>> stemmers;
    std::unique_ptr<icu::BreakIterator> words;
};

HashedSentenceEmbedder::HashedSentenceEmbedder(const std::vector<SemanticLanguage>& languages)
    : tools_(std::make_unique<Tools>()) {
    UErrorCode status = U_ZERO_ERROR;
    tools_->words.reset(icu::BreakIterator::createWordInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) {
        tools_->words.reset();
    }
    for (SemanticLanguage language : languages) {
        if (tools_->stemmers.contains(language)) {
            continue;
        }
        std::unique_ptr<sb_stemmer, Tools::StemmerDeleter> stemmer(sb_stemmer_new(stemmerName(language), "UTF_8"));
        if (stemmer && tools_->words) {
            tools_->stemmers.emplace(language, std::move(stemmer));
            availableLanguages_.push_back(language);
        }
    }
    identity_ = "mirvak-hashed-sentence;";
    for (std::size_t i = 0; i < availableLanguages_.size(); ++i) {
        if (i > 0) {
            identity_ += ",";
        }
        identity_ += std::string(toString(availableLanguages_[i])) + "@r" + std::to_string(revision) + "d" +
                     std::to_string(dimension);
    }
}

HashedSentenceEmbedder::~HashedSentenceEmbedder() = default;

std::string HashedSentenceEmbedder::identity() const {
    return identity_;
}

std::vector<SemanticLanguage> HashedSentenceEmbedder::availableLanguages() const {
    return availableLanguages_;
}

std::vector<std::string> HashedSentenceEmbedder::stems(std::string_view text, SemanticLanguage language) const {
    const std::lock_guard guard(lock_);
    return stemsLocked(text, language);
}

std::vector<std::string> HashedSentenceEmbedder::stemsLocked(std::string_view text, SemanticLanguage language) const {
    const auto stemmer = tools_->stemmers.find(language);
    if (stemmer == tools_->stemmers.end()) {
        return {};
    }
    const auto& stops = stopWords(language);
    const icu::UnicodeString unicode =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
    icu::BreakIterator& words = *tools_->words;
    words.setText(unicode);
    std::vector<std::string> result;
    std::int32_t start = words.first();
    for (std::int32_t end = words.next(); end != icu::BreakIterator::DONE; start = end, end = words.next()) {
        if (!isWordStatus(words.getRuleStatus())) {
            continue;
        }
        icu::UnicodeString piece = unicode.tempSubString(start, end - start);
        std::string word;
        piece.toUTF8String(word);
        if (stops.contains(text::folded(word))) {
            continue;
        }
        // The stemmer sees the word with its accents, in lower case: the
        // Portuguese rules need them ("contratação" and "contratar" share
        // the stem only so). The stem is folded afterwards, so a query typed
        // without accents still meets most stems.
        word.clear();
        piece.foldCase().toUTF8String(word);
        const sb_symbol* stemmed = sb_stemmer_stem(stemmer->second.get(), reinterpret_cast<const sb_symbol*>(word.data()),
                                                   static_cast<int>(word.size()));
        if (stemmed == nullptr) {
            continue; // out of memory in the stemmer: the word is left out
        }
        std::string stem = text::folded(std::string_view(reinterpret_cast<const char*>(stemmed),
                                                         static_cast<std::size_t>(sb_stemmer_length(stemmer->second.get()))));
        if (!stem.empty()) {
            result.push_back(std::move(stem));
        }
    }
    return result;
}

std::optional<std::vector<float>> HashedSentenceEmbedder::embed(std::string_view text,
                                                                SemanticLanguage language) const {
    const std::string trimmed = text::trimmed(text);
    if (trimmed.empty() || !tools_->stemmers.contains(language)) {
        return std::nullopt;
    }
    const std::string sample = semantic::leadingCharacters(trimmed, maximumCharacters);

    std::vector<std::string> stemList;
    {
        const std::lock_guard guard(lock_);
        stemList = stemsLocked(sample, language);
    }
    // Feature → (weight, count). A sorted map, so that the buckets are summed
    // in the same order on every run.
    std::map<std::string, std::pair<double, int>> features;
    for (std::size_t i = 0; i < stemList.size(); ++i) {
        auto& single = features[stemList[i]];
        single.first = 1.0;
        ++single.second;
        if (i + 1 < stemList.size()) {
            auto& pair = features[stemList[i] + " " + stemList[i + 1]];
            pair.first = 0.5;
            ++pair.second;
        }
    }
    if (features.empty()) {
        return std::nullopt;
    }
    const std::string prefix = std::string(toString(language)) + "|";
    const double perBucket = 1.0 / std::sqrt(static_cast<double>(bucketsPerFeature));
    std::vector<double> sums(dimension, 0.0);
    std::string key;
    for (const auto& [feature, weightAndCount] : features) {
        const double value = weightAndCount.first * (1.0 + std::log(static_cast<double>(weightAndCount.second))) * perBucket;
        for (std::size_t j = 0; j < bucketsPerFeature; ++j) {
            key = prefix;
            key += feature;
            key += '|';
            key += std::to_string(j);
            const std::uint64_t hash = mixed(fnv1a(key));
            const std::size_t bucket = static_cast<std::size_t>(hash % dimension);
            sums[bucket] += (hash >> 63) != 0 ? -value : value;
        }
    }
    std::vector<float> vector(dimension);
    std::transform(sums.begin(), sums.end(), vector.begin(), [](double sum) { return static_cast<float>(sum); });
    return SemanticVector::normalized(vector);
}

} // namespace mirvak
