/*
 * Reduces the words of the passages to terms in one walk over the text, then settles how the terms
 * are shown. A word is stripped of its possessive ending, tested for being worth keeping, and
 * mapped to a key made from its lemma. Along the way, evidence is gathered per term: its spellings
 * and how often it looked like a name. Whether a term is proper and which spelling it shows depend
 * on these counts, so both are decided after the last passage.
 */
#include "MirvakCore/artifacts/Lexicon.h"

#include "MirvakCore/artifacts/StopWords.h"
#include "MirvakCore/platform/LanguageRecognizer.h"
#include "MirvakCore/platform/Text.h"
#include "MirvakCore/platform/WordTagger.h"

#include <optional>
#include <unordered_map>

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace mirvak {

namespace {

constexpr std::int64_t languageSampleCharacters = 20'000;

// What was seen of one term: how often it occurred, how many of those occurrences looked like
// names, and the count of each spelling. A proper occurrence is stored as written, any other in
// lower case.
struct Evidence {
    std::map<std::string, std::int64_t> surfaces;
    std::int64_t proper = 0;
    std::int64_t total = 0;
};

std::string folded(std::string_view word) {
    return text::folded(text::widthFolded(word));
}

bool isLetter(char32_t c) {
    return (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_L_MASK) != 0;
}

bool startsUppercase(std::string_view word) {
    const std::u32string scalars = text::codePoints(word);
    return !scalars.empty() && u_hasBinaryProperty(static_cast<UChar32>(scalars.front()), UCHAR_UPPERCASE);
}

// The root locale keeps the result the same on every machine; Turkish rules, for instance, would
// turn "I" into a dotless letter.
std::string lowercased(std::string_view word) {
    icu::UnicodeString value = icu::UnicodeString::fromUTF8(word);
    value.toLower(icu::Locale::getRoot());
    std::string result;
    return value.toUTF8String(result);
}

std::string uppercased(std::string_view word) {
    icu::UnicodeString value = icu::UnicodeString::fromUTF8(word);
    value.toUpper(icu::Locale::getRoot());
    std::string result;
    return value.toUTF8String(result);
}

bool containsLetter(std::string_view word) {
    for (char32_t c : text::codePoints(word)) {
        if (isLetter(c)) {
            return true;
        }
    }
    return false;
}

// API, HR, ÖBB: 2 to 6 characters whose letters are all capitals.
bool isAcronym(std::string_view word) {
    // Digits count towards the length but not towards the capitals, so "B2B" is an acronym on the
    // strength of its two letters.
    const std::int64_t length = text::characterCount(word);
    if (length < 2 || length > 6) {
        return false;
    }
    std::u32string letters;
    for (char32_t c : text::codePoints(word)) {
        if (isLetter(c)) {
            letters.push_back(c);
        }
    }
    if (letters.empty()) {
        return false;
    }
    const std::string plain = text::utf8(letters);
    // The second comparison rules out scripts without case, whose letters equal their own
    // upper-case form.
    return uppercased(plain) == plain && lowercased(plain) != plain;
}

bool marksSentenceEnd(std::string_view between) {
    return between.find_first_of(".!?") != std::string_view::npos ||
           between.find("\u2026") != std::string_view::npos;
}

// The word of a token: a final "'s" or "’s" of a possessive removed.
std::string wordOf(std::string_view token) {
    std::string word(token);
    // Only the possessive ending goes; "don't" keeps its apostrophe, by which isDroppedWord then
    // drops it.
    if (word.ends_with("'s")) {
        word.resize(word.size() - 2);
    }
    if (word.ends_with("\u2019s")) {
        word.resize(word.size() - std::string_view("\u2019s").size());
    }
    return word;
}

// Contractions are dropped whole, and so is anything without a letter.
bool isDroppedWord(std::string_view word) {
    return !containsLetter(word) || word.find('\'') != std::string_view::npos ||
           word.find("\u2019") != std::string_view::npos;
}

bool isNameTag(WordTagger::NameTag tag) {
    return tag != WordTagger::NameTag::none;
}

std::optional<std::string> meetingLanguage(const std::vector<ChapterPassage>& passages) {
    std::string sample;
    std::int64_t taken = 0;
    for (const ChapterPassage& passage : passages) {
        // Tested between passages, so the one that crosses the limit is still taken whole.
        if (taken >= languageSampleCharacters) {
            break;
        }
        sample += passage.text;
        sample += '\n';
        taken += text::characterCount(passage.text);
    }
    return LanguageRecognizer::dominantLanguage(sample);
}

// Picks the most frequent spelling whose first character agrees with isProper: upper case for a
// proper term, not upper case for another. If none agrees, all spellings compete: "3D" is an
// acronym, yet starts with a digit.
std::string displayOf(const Evidence& evidence, bool isProper) {
    const std::pair<const std::string, std::int64_t>* best = nullptr;
    const auto consider = [&](bool filtered) {
        for (const auto& surface : evidence.surfaces) {
            if (filtered && startsUppercase(surface.first) != isProper) {
                continue;
            }
            // The map is ordered by text, so on equal counts the smaller
            // text, met first, stays.
            if (best == nullptr || surface.second > best->second) {
                best = &surface;
            }
        }
    };
    consider(true);
    if (best == nullptr) {
        consider(false);
    }
    return best == nullptr ? std::string() : best->first;
}

} // namespace

Lexicon Lexicon::build(const std::vector<ChapterPassage>& passages, const std::function<void()>& checkCancellation) {
    WordTagger tagger(meetingLanguage(passages));
    Lexicon lexicon;
    std::vector<Evidence> evidence;
    // Maps a key to its position in lexicon.terms and in evidence, which grow together and must
    // stay parallel.
    std::unordered_map<std::string, std::size_t> termIndex;

    for (std::size_t p = 0; p < passages.size(); ++p) {
        if (checkCancellation) {
            checkCancellation();
        }
        // The token offsets refer to this cleaned copy, so words must be cut from it and not from
        // the passage's own text.
        const std::string passageText = text::sanitizedUtf8(passages[p].text);
        const std::vector<WordTagger::Token> tokens = tagger.words(passageText);

        // Holds an entry for dropped words too, so that words[t] belongs to tokens[t]; toAnalyse
        // holds just the words that get analysed below.
        std::vector<std::string> words;
        words.reserve(tokens.size());
        std::vector<std::string> toAnalyse;
        for (const WordTagger::Token& token : tokens) {
            words.push_back(wordOf(std::string_view(passageText).substr(token.begin, token.end - token.begin)));
            if (!isDroppedWord(words.back())) {
                toAnalyse.push_back(words.back());
            }
        }
        tagger.prepare(toAnalyse);

        std::size_t previousEnd = 0;
        bool sentenceStart = true;
        for (std::size_t t = 0; t < tokens.size(); ++t) {
            const WordTagger::Token& token = tokens[t];
            // The end marks lie between tokens, so the gap since the previous token is searched.
            if (marksSentenceEnd(std::string_view(passageText).substr(previousEnd, token.begin - previousEnd))) {
                sentenceStart = true;
            }
            const bool atSentenceStart = sentenceStart;
            // Updated before any word is skipped, so a stop word uses up the sentence start: in
            // "The Porto office" the capital of "Porto" counts as evidence.
            previousEnd = token.end;
            sentenceStart = false;

            const std::string& word = words[t];
            if (isDroppedWord(word)) {
                continue;
            }
            const std::string foldedWord = folded(word);
            const WordTagger::Analysis analysis = tagger.analysis(word);
            std::string key;
            if (analysis.lemma) {
                key = folded(*analysis.lemma);
            }
            if (key.empty()) {
                key = foldedWord;
            }

            bool proper = false;
            if (isAcronym(word)) {
                // "OK" in capitals passes the acronym test but is a filler.
                if (foldedWord == "ok" || foldedWord == "i" || foldedWord == "a" || foldedWord == "o" ||
                    foldedWord == "e") {
                    continue;
                }
                proper = true;
            } else {
                // Acronyms bypass these tests, or "HR" would fail the minimum of three characters.
                // Word and key are both looked up, since an inflected form and its lemma can
                // differ in being stop words.
                if (text::characterCount(key) < 3 || StopWords::contains(foldedWord) || StopWords::contains(key)) {
                    continue;
                }
                // A name tag counts anywhere, but a capital alone proves nothing at the start of a
                // sentence.
                if (isNameTag(analysis.nameTag)) {
                    proper = true;
                } else if (!atSentenceStart) {
                    proper = startsUppercase(word);
                }
            }

            auto [found, inserted] = termIndex.try_emplace(key, lexicon.terms.size());
            if (inserted) {
                // The token itself is appended further down, with no way to skip it in between, so
                // the present size of tokens is its index.
                lexicon.terms.push_back(Term{key, {}, false, lexicon.tokens.size()});
                evidence.emplace_back();
            }
            Evidence& seen = evidence[found->second];
            ++seen.total;
            if (proper) {
                ++seen.proper;
                ++seen.surfaces[word];
            } else {
                ++seen.surfaces[lowercased(word)];
            }
            // Passages are visited in ascending order and entered at their first kept word, which
            // keeps passagesWithTokens ascending and free of duplicates.
            if (!lexicon.firstToken.contains(p)) {
                lexicon.firstToken[p] = lexicon.tokens.size();
                lexicon.passagesWithTokens.push_back(p);
            }
            lexicon.tokens.push_back(Token{found->second, p});
        }
    }

    for (std::size_t i = 0; i < lexicon.terms.size(); ++i) {
        Term& term = lexicon.terms[i];
        // A tie is not enough: 1 of 2 leaves the term ordinary, 2 of 3 makes it proper.
        term.isProper = 2 * evidence[i].proper > evidence[i].total;
        term.display = displayOf(evidence[i], term.isProper);
    }
    return lexicon;
}

} // namespace mirvak
