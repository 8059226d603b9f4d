#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirvak {

// Word tokens, lemmas, lexical classes and name tags of running text in one
// language: ICU word boundaries for the tokens, the Apertium morphological
// analysers of English and Portuguese (through liblttoolbox, in process)
// for lemmas, classes and name tags, and Snowball stems for words the
// analyser does not know.
//
// One tagger serves one computation on one thread: its stemmer and word
// breaks keep state between calls and must not be shared. Analyses are
// remembered per word for the tagger's lifetime. The loaded analyser of a
// language is shared by every living tagger of that language, on any
// thread, which take turns at it; it is freed with the last of them.
class WordTagger {
public:
    enum class NameTag {
        none,
        personalName,
        placeName,
        organizationName,
    };

    // What sort of word a token is, from the analyser's reading: "<n>" a
    // noun, "<adj>" an adjective, "<np>" with "<ant>" or "<cog>" a
    // personal name, with "<loc>" or "<top>" a place, with "<org>" or
    // "<al>" an organisation; any other reading another word. A word the
    // analyser does not know is a noun when it begins in lower case and
    // another word when capitalised.
    enum class LexicalClass {
        noun,
        adjective,
        personalName,
        placeName,
        organizationName,
        otherWord,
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
        // None for numbers and symbols (words without a letter, readings
        // tagged "<num>").
        std::optional<LexicalClass> lexicalClass;
        // Whether the analyser knows the word; false without an analyser.
        bool known = false;
        bool operator==(const Analysis&) const = default;
    };

    // A word of a text with its analysis, names joined: `range` is a byte
    // range of the text as `words` sanitised it, `surface` its text.
    struct TaggedWord {
        Token range;
        std::string surface;
        Analysis analysis;
        bool operator==(const TaggedWord&) const = default;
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

    // The analysers' files, of every language that has one: what a tagger
    // reads at run time besides the libraries.
    static std::vector<std::filesystem::path> analyserFiles();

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

    // Which sorts of word the analyser's readings of a word include, all
    // of them together (`analysis` tells the one it chose): a noun, a
    // plural noun ("sales"), an adjective, an adverb that grades the next
    // word ("very", "quite"), a verb in its base form, its past, a
    // participle or a gerund ("call", "rose" of "rise"), of these its past
    // or a past participle ("sent", "rose"), or a verb of the third person
    // singular only ("prices", "wants"). All false for a word the analyser
    // does not know.
    struct Readings {
        bool noun = false;
        bool pluralNoun = false;
        bool adjective = false;
        bool degreeAdverb = false;
        bool verb = false;
        bool pastVerb = false;
        bool thirdPersonVerb = false;
        bool operator==(const Readings&) const = default;
    };
    Readings readings(const std::string& word);

    // Whether one of the analyser's readings of `word` is the name of a
    // place or an organisation ("Berlin", "Google") and none a person's
    // name ("Paris" is also a woman's name); false without an analyser.
    bool readsAsPlaceOrOrganization(const std::string& word);

    // The words of `text` in order with their analyses, names joined into
    // one word: personal names next to each other, or a personal name
    // followed by a capitalised word the analyser does not know ("Maria
    // Silva"), and places or organisations next to places or organisations
    // of the same kind. Words are next to each other when only white space
    // lies between them. A joined word has the class of its names, the
    // name tag of its first word and no lemma.
    std::vector<TaggedWord> taggedWords(std::string_view text);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace mirvak
