#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirvak {

// Word tokens, lemmas and name tags of running text in one language: ICU
// word boundaries for the tokens, the Apertium morphological analysers of
// English and Portuguese (through liblttoolbox, in process) for lemmas and
// name tags, and Snowball stems for words the analyser does not know.
//
// One tagger serves one computation on one thread: its analyser and
// stemmer keep state between calls and must not be shared. Analyses are
// remembered per word for the tagger's lifetime.
class WordTagger {
public:
    enum class NameTag {
        none,
        personalName,
        placeName,
        organizationName,
    };

    // One word token: a byte range of the text given to `words`.
    struct Token {
        std::size_t begin = 0;
        std::size_t end = 0;
        bool operator==(const Token&) const = default;
    };

    struct Analysis {
        // The dictionary form; for a word the analyser does not know, its
        // Snowball stem (case and accents folded) when Snowball has the
        // language; none when neither applies.
        std::optional<std::string> lemma;
        NameTag nameTag = NameTag::none;
        bool operator==(const Analysis&) const = default;
    };

    // `language` as `LanguageRecognizer` names it ("en", "pt", …); none or
    // a language without an analyser gives no lemmas from a dictionary.
    // Analyser files that cannot be loaded count as no analyser.
    explicit WordTagger(std::optional<std::string> language);
    ~WordTagger();
    WordTagger(const WordTagger&) = delete;
    WordTagger& operator=(const WordTagger&) = delete;

    // Whether an analyser for the language was loaded.
    bool hasAnalyser() const;

    // The word tokens of `text` in order: ICU word boundaries, leaving out
    // the pieces that are not words (spaces, punctuation, symbols).
    // Numbers count as tokens. Contractions ("don't") and possessives
    // ("Anna’s") stay one token.
    std::vector<Token> words(std::string_view text);

    // Analyses every word not analysed yet in one pass of the analyser;
    // a later `analysis` of these words costs a look-up only.
    void prepare(const std::vector<std::string>& words);
    // The analysis of one word (a token as `words` found it).
    Analysis analysis(const std::string& word);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace mirvak
