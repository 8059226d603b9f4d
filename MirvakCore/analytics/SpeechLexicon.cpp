#include "MirvakCore/analytics/SpeechLexicon.h"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <memory>
#include <optional>
#include <unordered_set>

namespace mirvak {

namespace {

using WordSet = std::unordered_set<std::string>;

// The constant sets, built once (thread-safe static initialisation) and
// never changed.
const WordSet& questionOpeners() {
    static const WordSet set{
        "what", "why", "how", "when", "where", "who", "whom", "whose", "which",
        "is", "are", "am", "was", "were", "do", "does", "did", "can",
        "could", "would", "will", "should", "shall", "may", "might", "have", "has",
        "isn't", "aren't", "wasn't", "weren't", "don't", "doesn't", "didn't", "can't", "couldn't",
        "won't", "wouldn't", "shouldn't", "haven't", "hasn't", "qual", "quais", "quem", "quando",
        "onde", "aonde", "como", "quanto", "quanta", "quantos", "quantas", "cadê", "será",
        "quê"};
    return set;
}

const WordSet& questionPhrases() {
    static const WordSet set{"o que", "por que", "por quê", "pra que", "para que", "e se"};
    return set;
}

const WordSet& beforeYouKnow() {
    static const WordSet set{"do", "did", "don't", "didn't", "if", "as", "would",
                             "could", "might", "let", "will", "you'll", "i'll", "we'll",
                             "should", "can", "to", "whether", "that"};
    return set;
}

const WordSet& afterYouKnow() {
    static const WordSet set{"what", "how", "that", "if", "whether", "who", "where", "why",
                             "when", "about", "the", "him", "her", "them", "me", "it",
                             "this", "which", "each", "anything", "everything", "someone", "somebody"};
    return set;
}

const WordSet& beforeKindOf() {
    static const WordSet set{"what", "what's", "this", "that", "a", "the", "any", "some",
                             "which", "same", "each", "every", "one", "other", "these", "those",
                             "all", "no", "different", "new", "right", "wrong", "first", "our",
                             "your", "their", "my", "his", "her", "its"};
    return set;
}

const WordSet& beforeLike() {
    static const WordSet set{"i", "you", "we", "they", "he", "she", "would", "i'd",
                             "you'd", "we'd", "they'd", "do", "does", "did", "don't", "doesn't",
                             "didn't", "to", "really", "also", "looks", "look", "looked", "looking",
                             "feel", "feels", "felt", "seem", "seems", "seemed", "sound", "sounds",
                             "sounded", "something", "anything", "nothing", "things", "stuff", "more", "not",
                             "people", "would've", "might", "could", "will", "i'll", "you'll"};
    return set;
}

const WordSet& afterLike() {
    static const WordSet set{"this", "that", "these", "those", "him", "her", "them", "me", "us", "it", "to"};
    return set;
}

const WordSet& beforeTipo() {
    static const WordSet set{"o", "um", "esse", "este", "aquele", "que", "qual", "de", "do",
                             "desse", "deste", "daquele", "mesmo", "outro", "cada", "algum", "nenhum", "todo",
                             "seu", "meu", "teu", "nosso", "novo", "certo", "bom"};
    return set;
}

const WordSet& afterTipo() {
    static const WordSet set{"de", "do", "da", "dos", "das"};
    return set;
}

const WordSet& afterAssim() {
    static const WordSet set{"como", "que", "por"};
    return set;
}

const WordSet& beforeSabe() {
    static const WordSet set{"você", "voce", "vc", "ele", "ela", "eles", "elas", "não", "nao",
                             "quem", "ninguém", "ninguem", "alguém", "alguem", "se", "gente", "já", "ja",
                             "só", "so", "também", "tambem", "que", "nunca", "sempre"};
    return set;
}

const WordSet& afterSabe() {
    static const WordSet set{"que", "se", "o", "a", "os", "as", "como", "onde",
                             "quando", "qual", "quem", "disso", "dizer", "fazer", "falar", "usar",
                             "tudo", "nada", "muito", "bem", "exatamente", "quanto", "porque", "por"};
    return set;
}

const WordSet& singleWordFillers() {
    static const WordSet set{"basically", "actually", "literally", "né", "então"};
    return set;
}

const std::unordered_set<char32_t>& boundaryPunctuation() {
    static const std::unordered_set<char32_t> set{U',', U';', U':', U'.', U'!', U'?',
                                                  U'\u2026', U'\u2014', U'\u2013', U'(', U')', U'[',
                                                  U']', U'"', U'\u201C', U'\u201D', U'\u00AB', U'\u00BB'};
    return set;
}

bool contains(const WordSet& set, const std::optional<std::string>& word) {
    return word && set.contains(*word);
}

bool isLetterOrNumber(UChar32 c) {
    return u_isalpha(c) || u_getIntPropertyValue(c, UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

bool isJoiner(UChar32 c) {
    return c == U'\'' || c == U'\u2019' || c == U'-';
}

bool isQuestionMark(UChar32 c) {
    return c == U'?' || c == U'\uFF1F';
}

// The user-perceived characters of `text` as [start, end) offsets.
std::vector<std::pair<std::int32_t, std::int32_t>> characters(const icu::UnicodeString& text) {
    std::vector<std::pair<std::int32_t, std::int32_t>> spans;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> iterator(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) {
        // Code points stand in for characters where ICU cannot break.
        for (std::int32_t at = 0; at < text.length(); at = text.moveIndex32(at, 1)) {
            spans.emplace_back(at, text.moveIndex32(at, 1));
        }
        return spans;
    }
    iterator->setText(text);
    std::int32_t start = iterator->first();
    for (std::int32_t end = iterator->next(); end != icu::BreakIterator::DONE; end = iterator->next()) {
        spans.emplace_back(start, end);
        start = end;
    }
    return spans;
}

std::string utf8(const icu::UnicodeString& text, std::int32_t start, std::int32_t end) {
    std::string out;
    text.tempSubStringBetween(start, end).toUTF8String(out);
    return out;
}

icu::UnicodeString unicodeOf(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
}

bool isBoundary(const std::string& trailing) {
    const icu::UnicodeString text = unicodeOf(trailing);
    for (std::int32_t at = 0; at < text.length(); at = text.moveIndex32(at, 1)) {
        if (boundaryPunctuation().contains(static_cast<char32_t>(text.char32At(at)))) {
            return true;
        }
    }
    return false;
}

using Tokens = std::vector<SpeechLexicon::Token>;

// The word k positions after i, when nothing that bounds a phrase lies in
// the gap directly before it.
std::optional<std::string> following(const Tokens& tokens, std::size_t i, std::size_t k) {
    const std::size_t at = i + k;
    if (at >= tokens.size() || isBoundary(tokens[at - 1].trailing)) {
        return std::nullopt;
    }
    return tokens[at].text;
}

std::optional<std::string> preceding(const Tokens& tokens, std::size_t i) {
    if (i == 0 || isBoundary(tokens[i - 1].trailing)) {
        return std::nullopt;
    }
    return tokens[i - 1].text;
}

// Whether `word` is exactly the groups' letters in order, each repeated at
// least its minimum number of times.
bool matchesLetters(const std::u32string& word, std::initializer_list<std::pair<char32_t, std::size_t>> groups) {
    std::size_t at = 0;
    for (const auto& [letter, minimum] : groups) {
        std::size_t run = 0;
        while (at < word.size() && word[at] == letter) {
            ++at;
            ++run;
        }
        if (run < minimum) {
            return false;
        }
    }
    return at == word.size();
}

std::u32string codePointsOf(const std::string& text) {
    const icu::UnicodeString unicode = unicodeOf(text);
    std::u32string points;
    for (std::int32_t at = 0; at < unicode.length(); at = unicode.moveIndex32(at, 1)) {
        points.push_back(static_cast<char32_t>(unicode.char32At(at)));
    }
    return points;
}

struct Match {
    std::string phrase;
    std::size_t length = 1;
};

// The drawn-out hesitation sounds of one word. `decided` is set when a
// pattern settled the word, filler or not.
std::optional<Match> hesitation(const SpeechLexicon::Token& token, SpeechLanguage language, bool& decided) {
    decided = true;
    const std::u32string w = codePointsOf(token.text);
    if (matchesLetters(w, {{U'u', 1}, {U'm', 1}}) || matchesLetters(w, {{U'u', 1}, {U'h', 1}, {U'm', 1}})) {
        // "um" is an ordinary Portuguese word; only a drawn-out one hesitates.
        if (language == SpeechLanguage::portuguese && w.size() < 3) {
            return std::nullopt;
        }
        return Match{"um"};
    }
    if (matchesLetters(w, {{U'u', 1}, {U'h', 1}})) {
        return Match{"uh"};
    }
    if (matchesLetters(w, {{U'e', 1}, {U'r', 1}, {U'm', 1}})) {
        return Match{"erm"};
    }
    if (matchesLetters(w, {{U'h', 1}, {U'u', 1}, {U'm', 1}}) || matchesLetters(w, {{U'h', 1}, {U'm', 2}})) {
        return Match{"hum"};
    }
    if (matchesLetters(w, {{U'\u00E9', 1}})) {
        const bool ellipsis = token.trailing.find("...") != std::string::npos ||
                              token.trailing.find("\u2026") != std::string::npos;
        if (w.size() >= 2 || ellipsis) {
            return Match{"\u00E9\u2026"};
        }
    }
    if (matchesLetters(w, {{U'e', 1}, {U'h', 1}})) {
        return Match{"\u00E9\u2026"};
    }
    decided = false;
    return std::nullopt;
}

// The filler at position i, by the first rule that applies; a rule whose
// context test fails does not fall back to another phrase.
std::optional<Match> fillerAt(const Tokens& tokens, std::size_t i, SpeechLanguage language) {
    const std::string& w = tokens[i].text;
    if (w == "you" && following(tokens, i, 1) == "know") {
        if (contains(beforeYouKnow(), preceding(tokens, i)) || contains(afterYouKnow(), following(tokens, i, 2))) {
            return std::nullopt;
        }
        return Match{"you know", 2};
    }
    if ((w == "kind" || w == "sort") && following(tokens, i, 1) == "of") {
        if (contains(beforeKindOf(), preceding(tokens, i))) {
            return std::nullopt;
        }
        return Match{w + " of", 2};
    }
    if (w == "meio" && following(tokens, i, 1) == "que") {
        return Match{"meio que", 2};
    }
    bool decided = false;
    std::optional<Match> sound = hesitation(tokens[i], language, decided);
    if (decided) {
        return sound;
    }
    if (singleWordFillers().contains(w)) {
        return Match{w};
    }
    auto unless = [&](const WordSet& before, const WordSet& after) -> std::optional<Match> {
        if (contains(before, preceding(tokens, i)) || contains(after, following(tokens, i, 1))) {
            return std::nullopt;
        }
        return Match{w};
    };
    if (w == "like") {
        return unless(beforeLike(), afterLike());
    }
    if (w == "tipo") {
        return unless(beforeTipo(), afterTipo());
    }
    if (w == "assim") {
        static const WordSet conjunction{"e"};
        return unless(conjunction, afterAssim());
    }
    if (w == "sabe") {
        return unless(beforeSabe(), afterSabe());
    }
    return std::nullopt;
}

} // namespace

std::vector<SpeechLexicon::Token> SpeechLexicon::tokens(std::string_view text) {
    icu::UnicodeString lower = unicodeOf(text);
    lower.toLower(icu::Locale::getRoot());
    const auto spans = characters(lower);

    Tokens tokens;
    std::string word;
    std::string pending;
    auto endWord = [&] {
        if (word.empty()) {
            return;
        }
        while (!word.empty() && (word.back() == '\'' || word.back() == '-')) {
            word.pop_back();
        }
        tokens.push_back(Token{std::move(word), {}});
        word.clear();
    };
    for (std::size_t i = 0; i < spans.size(); ++i) {
        const auto [start, end] = spans[i];
        const UChar32 c = lower.char32At(start);
        const bool joins = isJoiner(c) && end - start == U16_LENGTH(c) && !word.empty() && i + 1 < spans.size() &&
                           isLetterOrNumber(lower.char32At(spans[i + 1].first));
        if (!joins && !isLetterOrNumber(c)) {
            endWord();
            pending += utf8(lower, start, end);
            continue;
        }
        if (word.empty()) {
            if (!tokens.empty()) {
                tokens.back().trailing = std::move(pending);
            }
            pending.clear();
        }
        if (c == U'\u2019' && end - start == U16_LENGTH(c)) {
            word += '\'';
        } else {
            word += utf8(lower, start, end);
        }
    }
    endWord();
    if (!tokens.empty()) {
        tokens.back().trailing = std::move(pending);
    }
    return tokens;
}

bool SpeechLexicon::isPunctuated(std::string_view text) {
    return text.find_first_of(".?!") != std::string_view::npos || text.find("\uFF1F") != std::string_view::npos;
}

bool SpeechLexicon::isPunctuated(const std::vector<std::string>& texts) {
    for (const std::string& text : texts) {
        if (isPunctuated(text)) {
            return true;
        }
    }
    return false;
}

std::int64_t SpeechLexicon::wordCount(std::string_view text) {
    return static_cast<std::int64_t>(tokens(text).size());
}

std::int64_t SpeechLexicon::questionCount(std::string_view text, bool punctuated) {
    if (punctuated) {
        const icu::UnicodeString unicode = unicodeOf(text);
        std::int64_t count = 0;
        bool inRun = false;
        for (const auto& [start, end] : characters(unicode)) {
            const UChar32 c = unicode.char32At(start);
            const bool single = end - start == U16_LENGTH(c);
            if (single && isQuestionMark(c)) {
                if (!inRun) {
                    ++count;
                    inRun = true;
                }
            } else if (!(inRun && single && c == U'!')) {
                inRun = false;
            }
        }
        return count;
    }
    const Tokens words = tokens(text);
    if (words.empty()) {
        return 0;
    }
    if (questionOpeners().contains(words[0].text)) {
        return 1;
    }
    if (words.size() < 2) {
        return 0;
    }
    return questionPhrases().contains(words[0].text + " " + words[1].text) ? 1 : 0;
}

std::map<std::string, std::int64_t> SpeechLexicon::fillers(std::string_view text, SpeechLanguage language) {
    const Tokens words = tokens(text);
    std::map<std::string, std::int64_t> counts;
    std::size_t i = 0;
    while (i < words.size()) {
        if (std::optional<Match> match = fillerAt(words, i, language)) {
            ++counts[match->phrase];
            i += match->length;
        } else {
            ++i;
        }
    }
    return counts;
}

} // namespace mirvak
