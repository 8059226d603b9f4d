#include "MirvakCore/llm/ActionItemText.h"

#include "MirvakCore/platform/RegexCache.h"
#include "MirvakCore/platform/Sha256.h"
#include "MirvakCore/platform/Text.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <array>
#include <bitset>
#include <memory>
#include <stdexcept>

namespace mirvak {

namespace {

constexpr std::array<std::string_view, 2> refusal{
    R"(\b(i won't|we won't|i will not|we will not|don't need to|doesn't need to|no need to|i'm not going to|we're not going to|we shouldn't|let's not)\b)",
    R"(\bnao (vou|vamos|preciso|precisamos|precisa|temos que|tenho que|tem que|pode|podem|devemos|vai)\b)",
};

constexpr std::array<std::string_view, 14> nonCommitment{
    R"(\b(i'll|i will) (be honest|be right back|tell you|say|admit)\b)",
    R"(\b(i'll|i will) let you go\b)",
    R"(\blet's (see|say|go|move on|start|get started|begin|do it|do this|wrap up|jump in|dive in)\b)",
    R"(\blet me (see|think)\b)",
    R"(\b(i'll|i will|let me|let's) share (my|the) screen\b)",
    R"(\b(can|could) you (hear|see) (me|us|my screen|the screen|it)\b)",
    R"(\bplease (go ahead|continue|hold)\b)",
    R"(\bwe'll see\b)",
    R"(\bvamos (la|ver|comecar|fazer assim|dizer|supor|nessa)\b)",
    R"(\bvou (te |lhe )?(falar|dizer|contar|ser sincero|ser honesto|ser sincera|ser honesta)\b)",
    R"(\bvou compartilhar (a |minha )?tela\b)",
    R"(\b(pode|podem) (ser|crer|falar|continuar|seguir|ficar tranquilo|ficar tranquila)\b)",
    R"(\b(voce|voces) (me )?(ouve|ouvem|consegue me ouvir|consegue ver)\b)",
    R"(\b(pode|consegue) (me ouvir|ver minha tela|ver a tela)\b)",
};

constexpr std::array<std::string_view, 11> commitment{
    R"(\b(i'll|i will|i'm going to|i am going to|i'm gonna|i need to|i have to|i can take|i'll take)\b)",
    R"(\b(we'll|we will|we're going to|we are going to|we need to|we have to|we must|we should|we've got to)\b)",
    R"(\blet's\b)",
    R"(\byou (need to|have to|should)\b)",
    R"(\b(action items?|follow[- ]?ups?|follow up|to-?dos?|to do list|make sure|remind me|assigned to)\b)",
    R"(\bvou (te |lhe |me |nos |se )?\w+(ar|er|ir|or)\b)",
    R"(\bvamos (te |lhe |nos )?\w+(ar|er|ir|or)\b)",
    R"(\b(a gente|nos) (vai|vamos|precisa|precisamos|tem que|temos que|deve|devemos) \w+)",
    R"(\b(preciso|precisamos|precisa|precisam|temos que|tenho que|tem que|tens que|devemos|fica com|ficou com|vai ficar com)\b)",
    R"(\bvoces? (manda|mandam|envia|enviam|agenda|agendam|marca|marcam|ve|veem|verifica|verificam|confirma|confirmam|faz|fazem|prepara|preparam|compartilha|compartilham|atualiza|atualizam|revisa|revisam|liga|ligam)\b)",
    R"(\b(item de acao|itens de acao|proximos passos|pendencias?|lembrar de)\b)",
};

constexpr std::array<std::string_view, 3> request{
    R"(\b(can you|could you|would you (mind|please)|can we|could we|please)\b)",
    R"(\b(voces? )?(pode|podem|poderia|poderiam|consegue|conseguem|consegue) (me |nos |te |lhe )?\w+(ar|er|ir|or)\b)",
    R"(\b(podemos|por favor|da pra voce|da para voce)\b)",
};

constexpr std::array<std::string_view, 2> imperative{
    R"(^(send|email|share|schedule|book|set up|review|prepare|update|call|check|remember to|don't forget to)\b)",
    R"(^(manda|mande|envia|envie|agenda|agende|marca|marque|compartilha|compartilhe|revisa|revise|prepara|prepare|atualiza|atualize|liga|ligue|verifica|verifique|lembra de|nao esquece de|nao esqueca de)\b)",
};

constexpr std::array<std::string_view, 2> taskWord{
    R"(\b(send|email|share|schedule|book|set up|finish|prepare|update|deadline|due|deliver|submit|asap)\b)",
    R"(\b(mandar|enviar|agendar|marcar|compartilhar|revisar|preparar|terminar|finalizar|atualizar|prazo|entregar)\b)",
};

constexpr std::array<std::string_view, 6> deadline{
    R"(\bby (monday|tuesday|wednesday|thursday|friday|saturday|sunday|tomorrow|today|tonight|eod|end of (the )?(day|week|month))\b)",
    R"(\b(next (week|month|monday|tuesday|wednesday|thursday|friday)|tomorrow)\b)",
    R"(\bate (a |o )?(segunda|terca|quarta|quinta|sexta|sabado|domingo|amanha|hoje|fim|final)\b)",
    R"(\b(semana que vem|proxima semana|amanha|mes que vem)\b)",
    R"(\b(dia \d{1,2}|\d{1,2} de (janeiro|fevereiro|marco|abril|maio|junho|julho|agosto|setembro|outubro|novembro|dezembro))\b)",
    R"(\b(january|february|march|april|may|june|july|august|september|october|november|december) \d{1,2}(st|nd|rd|th)?\b)",
};

// The anchors of each pattern above, index for index: "|"-separated
// lower-case ASCII pieces of which every match of the pattern holds at
// least one; empty where a pattern has none worth checking (it is always
// tried). They name only literal parts of the pattern, never a part that a
// class (\w, \d) or an optional group may fill, so that each path through
// the pattern holds one of them.
constexpr std::array<std::string_view, 2> refusalAnchors{
    "won't|will not|need to|not going|shouldn't|let's not",
    "nao ",
};
static_assert(refusalAnchors.size() == refusal.size());

constexpr std::array<std::string_view, 14> nonCommitmentAnchors{
    "i'll |i will ",
    "let you go",
    "let's ",
    "let me ",
    " screen",
    " you ",
    "please ",
    "we'll see",
    "vamos ",
    "vou ",
    "compartilhar",
    "pode",
    "voce",
    "pode |consegue ",
};
static_assert(nonCommitmentAnchors.size() == nonCommitment.size());

constexpr std::array<std::string_view, 11> commitmentAnchors{
    "i'll|i will|i'm |i am |i need to|i have to|i can take",
    "we'|we will|we are going|we need to|we have to|we must|we should",
    "let's",
    "you need to|you have to|you should",
    "action item|follow|to-do|todo|to do list|make sure|remind me|assigned to",
    "vou ",
    "vamos ",
    "a gente |nos ",
    "precis| que|devemos|fic",
    "voce",
    "de acao|proximos passos|pendencia|lembrar de",
};
static_assert(commitmentAnchors.size() == commitment.size());

constexpr std::array<std::string_view, 3> requestAnchors{
    "can you|could you|would you|can we|could we|please",
    "pode|consegue",
    "podemos|por favor|voce",
};
static_assert(requestAnchors.size() == request.size());

// Tried only at the start of the text: cheap without anchors.
constexpr std::array<std::string_view, 2> imperativeAnchors{"", ""};
static_assert(imperativeAnchors.size() == imperative.size());

constexpr std::array<std::string_view, 2> taskWordAnchors{
    "send|email|share|schedule|book|set up|finish|prepare|update|deadline|due|deliver|submit|asap",
    "mandar|enviar|agendar|marcar|compartilhar|revisar|preparar|terminar|finalizar|atualizar|prazo|entregar",
};
static_assert(taskWordAnchors.size() == taskWord.size());

constexpr std::array<std::string_view, 6> deadlineAnchors{
    "by ",
    "next |tomorrow",
    "ate ",
    "semana que vem|proxima semana|amanha|mes que vem",
    "dia | de ",
    "january|february|march|april|may|june|july|august|september|october|november|december",
};
static_assert(deadlineAnchors.size() == deadline.size());

constexpr std::size_t maximumCleanedCharacters = 280;

// A pattern list with its anchors.
struct Rules {
    std::span<const std::string_view> patterns;
    std::span<const std::string_view> anchors;
};

// A folded text as the rules search it, with its lower-case ASCII copy
// when every unit of it is ASCII. Only then do anchors decide anything:
// the patterns are compiled case-insensitive, and between ASCII text and
// an ASCII literal that is plain ASCII case-insensitive equality (no
// ligature, long s or Kelvin sign can stand in for a letter). Any other
// text is searched by every pattern.
struct SearchedText {
    explicit SearchedText(icu::UnicodeString searched) : text(std::move(searched)) {
        std::string lowered;
        lowered.reserve(static_cast<std::size_t>(text.length()));
        for (int32_t index = 0; index < text.length(); ++index) {
            const char16_t unit = text.charAt(index);
            if (unit >= 0x80) {
                return;
            }
            const auto ascii = static_cast<char>(unit);
            lowered.push_back(ascii >= 'A' && ascii <= 'Z' ? static_cast<char>(ascii - 'A' + 'a') : ascii);
        }
        for (std::size_t index = 0; index + 1 < lowered.size(); ++index) {
            pairs.set(pairIndex(lowered[index], lowered[index + 1]));
        }
        ascii = std::move(lowered);
    }

    static std::size_t pairIndex(char first, char second) {
        return static_cast<std::size_t>(first & 0x7F) * 128 + static_cast<std::size_t>(second & 0x7F);
    }

    icu::UnicodeString text;
    std::optional<std::string> ascii;
    // Which two ASCII characters follow each other somewhere in `ascii`:
    // an anchor whose first two are never adjacent is not looked for.
    std::bitset<128 * 128> pairs;
};

// Whether the anchors leave room for a match in `searched`.
bool anchorsAllow(std::string_view anchors, const SearchedText& searched) {
    if (!searched.ascii || anchors.empty()) {
        return true;
    }
    for (std::size_t start = 0;;) {
        const std::size_t bar = anchors.find('|', start);
        const std::string_view anchor = anchors.substr(start, bar - start);
        if ((anchor.size() < 2 || searched.pairs.test(SearchedText::pairIndex(anchor[0], anchor[1]))) &&
            searched.ascii->find(anchor) != std::string::npos) {
            return true;
        }
        if (bar == std::string_view::npos) {
            return false;
        }
        start = bar + 1;
    }
}

// ActionItemText::matchesAny, without the searches the anchors rule out.
bool matchesAnyRule(const Rules& rules, const SearchedText& searched) {
    for (std::size_t index = 0; index < rules.patterns.size(); ++index) {
        if (anchorsAllow(rules.anchors[index], searched) && regexFinds(rules.patterns[index], searched.text)) {
            return true;
        }
    }
    return false;
}

std::string toUtf8(const icu::UnicodeString& string) {
    std::string result;
    string.toUTF8String(result);
    return result;
}

icu::UnicodeString toUnicode(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::unique_ptr<icu::BreakIterator> makeBreaks(bool sentences) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale posix("en_US_POSIX");
    std::unique_ptr<icu::BreakIterator> created(sentences ? icu::BreakIterator::createSentenceInstance(posix, status)
                                                          : icu::BreakIterator::createCharacterInstance(posix, status));
    if (U_FAILURE(status) || !created) {
        throw std::runtime_error(std::string("BreakIterator: ") + u_errorName(status));
    }
    return created;
}

// Break iterators are not thread-safe; each thread keeps its own.
icu::BreakIterator& sentenceBreaks() {
    thread_local const std::unique_ptr<icu::BreakIterator> iterator = makeBreaks(true);
    return *iterator;
}

icu::BreakIterator& characterBreaks() {
    thread_local const std::unique_ptr<icu::BreakIterator> iterator = makeBreaks(false);
    return *iterator;
}

// The UTF-16 index at which each user-perceived character of `text`
// starts, plus the length of the text at the end.
std::vector<int32_t> graphemeStarts(const icu::UnicodeString& text) {
    icu::BreakIterator& breaks = characterBreaks();
    breaks.setText(text);
    std::vector<int32_t> starts;
    for (int32_t index = breaks.first(); index != icu::BreakIterator::DONE; index = breaks.next()) {
        starts.push_back(index);
    }
    if (starts.empty()) {
        starts.push_back(0);
    }
    return starts;
}

bool isSpaceUnit(UChar32 c) {
    // In ASCII only the space and U+0009…U+000D are white space; asking
    // ICU for the category of every letter cost more than the test.
    if (c < 0x80) {
        return c == u' ' || (c >= 0x09 && c <= 0x0D);
    }
    return text::isWhitespace(static_cast<char32_t>(c));
}

// Collapses runs of white space (line breaks included) into single spaces
// and drops them at both ends. Other characters are copied unit for unit
// into a buffer of the text's length, which the result never exceeds.
icu::UnicodeString collapsedWhitespace(const icu::UnicodeString& text) {
    icu::UnicodeString result;
    const int32_t length = text.length();
    char16_t* const units = result.getBuffer(std::max<int32_t>(length, 1));
    int32_t written = 0;
    bool pendingSpace = false;
    for (int32_t index = 0; index < length;) {
        const UChar32 c = text.char32At(index);
        const int32_t size = U16_LENGTH(c);
        if (isSpaceUnit(c)) {
            pendingSpace = written > 0;
            index += size;
            continue;
        }
        if (pendingSpace) {
            units[written++] = u' ';
            pendingSpace = false;
        }
        for (int32_t unit = 0; unit < size; ++unit) {
            units[written++] = text.charAt(index + unit);
        }
        index += size;
    }
    result.releaseBuffer(written);
    return result;
}

bool isTrimmedEdge(UChar32 c) {
    return isSpaceUnit(c) || c == u',' || c == u';' || c == u':' || c == u'-' || c == 0x2013 || c == 0x2014;
}

icu::UnicodeString trimmedEdges(const icu::UnicodeString& text, bool (*trims)(UChar32)) {
    int32_t begin = 0;
    int32_t end = text.length();
    while (begin < end) {
        const UChar32 c = text.char32At(begin);
        if (!trims(c)) {
            break;
        }
        begin += U16_LENGTH(c);
    }
    while (end > begin) {
        const UChar32 c = text.char32At(end - 1);
        if (!trims(c)) {
            break;
        }
        end -= U16_LENGTH(c);
    }
    return icu::UnicodeString(text, begin, end - begin);
}

// White space other than line breaks.
bool isSpaceNotLineBreak(UChar32 c) {
    return isSpaceUnit(c) && !text::isLineBreak(static_cast<char32_t>(c));
}

// The letters a filler word may begin with, in ASCII: a match of the
// filler pattern starts at the start of the text with one of them.
constexpr std::string_view fillerFirstLetters = "abcemnorstuwy";

icu::UnicodeString withoutLeadingFillers(const icu::UnicodeString& collapsed) {
    const icu::UnicodeString foldedText = ActionItemText::foldedUnicode(toUtf8(collapsed));
    // As with the anchors, only an ASCII start rules a match out (a
    // case-insensitive match there is ASCII case-insensitive equality).
    if (!foldedText.isEmpty() && foldedText.charAt(0) < 0x80) {
        const char first = static_cast<char>(foldedText.charAt(0));
        const char lower = first >= 'A' && first <= 'Z' ? static_cast<char>(first - 'A' + 'a') : first;
        if (fillerFirstLetters.find(lower) == std::string_view::npos) {
            return collapsed;
        }
    }
    const auto match = firstRegexMatch(ActionItemText::fillerPattern, foldedText);
    if (!match) {
        return collapsed;
    }
    // Folding can change lengths ("ß" becomes "ss"), so the cut is made at
    // the same user-perceived character, never at a UTF-16 or byte offset.
    const std::vector<int32_t> foldedStarts = graphemeStarts(foldedText);
    std::size_t n = 0;
    while (n + 1 < foldedStarts.size() && foldedStarts[n] < match->end) {
        ++n;
    }
    const std::vector<int32_t> starts = graphemeStarts(collapsed);
    const std::size_t characters = starts.size() - 1;
    if (n >= characters) {
        return collapsed;
    }
    return icu::UnicodeString(collapsed, starts[n]);
}

icu::UnicodeString withoutTrailingEllipses(icu::UnicodeString text) {
    for (;;) {
        if (text.endsWith(icu::UnicodeString(u"\u2026"))) {
            text.truncate(text.length() - 1);
        } else if (text.endsWith(icu::UnicodeString(u"..."))) {
            text.truncate(text.length() - 3);
        } else {
            return text;
        }
        text = trimmedEdges(text, isSpaceNotLineBreak);
    }
}

icu::UnicodeString withCapitalFirstLetter(const icu::UnicodeString& text) {
    if (text.isEmpty()) {
        return text;
    }
    const UChar32 first = text.char32At(0);
    if (u_charType(first) != U_LOWERCASE_LETTER) {
        return text;
    }
    // Only the first character's end is needed, not every boundary.
    icu::BreakIterator& breaks = characterBreaks();
    breaks.setText(text);
    breaks.first();
    const int32_t next = breaks.next();
    const int32_t firstEnd = next != icu::BreakIterator::DONE ? next : text.length();
    icu::UnicodeString head(text, 0, firstEnd);
    head.toUpper(icu::Locale::getRoot());
    head.append(text, firstEnd, text.length() - firstEnd);
    return head;
}

icu::UnicodeString limitedLength(const icu::UnicodeString& text) {
    // No text has more characters than UTF-16 units.
    if (static_cast<std::size_t>(text.length()) <= maximumCleanedCharacters) {
        return text;
    }
    const std::vector<int32_t> starts = graphemeStarts(text);
    if (starts.size() - 1 <= maximumCleanedCharacters) {
        return text;
    }
    icu::UnicodeString head(text, 0, starts[maximumCleanedCharacters]);
    const int32_t lastSpace = head.lastIndexOf(u' ');
    if (lastSpace >= 0) {
        head.truncate(lastSpace);
    }
    head.append(static_cast<UChar32>(0x2026));
    return head;
}

// ActionItemText::removingMatches, without the searches the anchors rule
// out; each pattern's anchors are looked for in the text as the patterns
// before it left it.
SearchedText removingRuleMatches(const Rules& rules, SearchedText searched) {
    for (std::size_t index = 0; index < rules.patterns.size(); ++index) {
        if (anchorsAllow(rules.anchors[index], searched)) {
            searched = SearchedText(regexReplacingAll(rules.patterns[index], searched.text, icu::UnicodeString(u" ")));
        }
    }
    return SearchedText(collapsedWhitespace(searched.text));
}

} // namespace

const std::string_view ActionItemText::fillerPattern =
    R"(^((so|um+|uh+|ok(ay)?|well|and|but|yeah|yes|right|alright|all right|entao|tipo|bom|beleza|e|mas|ai|ah|eh|sim|ta|certo|olha|enfim|né|ne)\b[\s,.:;-]*)+)";

std::span<const std::string_view> ActionItemText::refusalPatterns() { return refusal; }
std::span<const std::string_view> ActionItemText::nonCommitmentPatterns() { return nonCommitment; }
std::span<const std::string_view> ActionItemText::commitmentPatterns() { return commitment; }
std::span<const std::string_view> ActionItemText::requestPatterns() { return request; }
std::span<const std::string_view> ActionItemText::imperativePatterns() { return imperative; }
std::span<const std::string_view> ActionItemText::taskWordPatterns() { return taskWord; }
std::span<const std::string_view> ActionItemText::deadlinePatterns() { return deadline; }

std::string_view ActionItemText::anchors(std::string_view pattern) {
    const std::array<Rules, 7> lists{{{refusal, refusalAnchors},
                                      {nonCommitment, nonCommitmentAnchors},
                                      {commitment, commitmentAnchors},
                                      {request, requestAnchors},
                                      {imperative, imperativeAnchors},
                                      {taskWord, taskWordAnchors},
                                      {deadline, deadlineAnchors}}};
    for (const Rules& rules : lists) {
        for (std::size_t index = 0; index < rules.patterns.size(); ++index) {
            if (rules.patterns[index] == pattern) {
                return rules.anchors[index];
            }
        }
    }
    return {};
}

bool ActionItemText::mayMatch(std::string_view anchors, const icu::UnicodeString& text) {
    return anchorsAllow(anchors, SearchedText(text));
}

std::string ActionItemText::folded(std::string_view text) {
    std::string quotes;
    quotes.reserve(text.size());
    for (std::size_t index = 0; index < text.size();) {
        // U+2019 is E2 80 99, U+2018 is E2 80 98.
        if (text.compare(index, 3, "\xE2\x80\x99") == 0 || text.compare(index, 3, "\xE2\x80\x98") == 0) {
            quotes.push_back('\'');
            index += 3;
        } else {
            quotes.push_back(text[index]);
            ++index;
        }
    }
    return text::folded(text::widthFolded(quotes));
}

icu::UnicodeString ActionItemText::foldedUnicode(std::string_view text) {
    return toUnicode(folded(text));
}

std::vector<ActionItemSentence> ActionItemText::sentences(std::string_view utterance) {
    std::vector<ActionItemSentence> result;
    if (utterance.empty()) {
        return result;
    }
    const icu::UnicodeString text = toUnicode(utterance);
    const double length = std::max(text.length(), 1);
    icu::BreakIterator& breaks = sentenceBreaks();
    breaks.setText(text);
    int32_t start = breaks.first();
    for (int32_t end = breaks.next(); end != icu::BreakIterator::DONE; start = end, end = breaks.next()) {
        int32_t contentEnd = end;
        while (contentEnd > start) {
            const UChar32 c = text.char32At(contentEnd - 1);
            if (!isSpaceUnit(c)) {
                break;
            }
            contentEnd -= U16_LENGTH(c);
        }
        if (contentEnd == start) {
            continue;
        }
        result.push_back({toUtf8(icu::UnicodeString(text, start, contentEnd - start)), start / length});
    }
    if (result.empty()) {
        result.push_back({std::string(utterance), 0});
    }
    return result;
}

std::string ActionItemText::cleanedSentence(std::string_view sentence) {
    icu::UnicodeString text = collapsedWhitespace(toUnicode(sentence));
    text = withoutLeadingFillers(text);
    text = trimmedEdges(text, isTrimmedEdge);
    text = withoutTrailingEllipses(std::move(text));
    text = withCapitalFirstLetter(text);
    text = limitedLength(text);
    return toUtf8(text);
}

bool ActionItemText::matchesAny(std::span<const std::string_view> patterns, const icu::UnicodeString& text) {
    for (const std::string_view pattern : patterns) {
        if (regexFinds(pattern, text)) {
            return true;
        }
    }
    return false;
}

icu::UnicodeString ActionItemText::removingMatches(std::span<const std::string_view> patterns,
                                                   const icu::UnicodeString& text) {
    icu::UnicodeString current = text;
    for (const std::string_view pattern : patterns) {
        current = regexReplacingAll(pattern, current, icu::UnicodeString(u" "));
    }
    return collapsedWhitespace(current);
}

std::size_t ActionItemText::wordCount(std::string_view text) {
    std::size_t words = 0;
    bool inWord = false;
    for (const char32_t c : text::codePoints(text)) {
        if (text::isWhitespace(c)) {
            inWord = false;
        } else if (!inWord) {
            inWord = true;
            ++words;
        }
    }
    return words;
}

icu::UnicodeString ActionItemText::searchedText(std::string_view cleaned) {
    icu::UnicodeString text = foldedUnicode(cleaned);
    // Most sentences hold no "let" at all: they are not searched.
    if (text.indexOf(u"let") < 0) {
        return text;
    }
    return regexReplacingAll(R"(\blet\s+us\b)", text, icu::UnicodeString(u"let's"));
}

std::optional<std::string> ActionItemText::candidate(std::string_view sentence) {
    const std::string cleaned = cleanedSentence(sentence);
    if (wordCount(cleaned) < 4 || text::characterCount(cleaned) < 15) {
        return std::nullopt;
    }
    // The pattern lists as matchesAny and removingMatches try them, with
    // the searches the anchors rule out left out: most sentences hold none
    // of most lists' words.
    const SearchedText foldedText(searchedText(cleaned));
    if (matchesAnyRule({refusal, refusalAnchors}, foldedText)) {
        return std::nullopt;
    }
    const SearchedText stripped = removingRuleMatches({nonCommitment, nonCommitmentAnchors}, foldedText);
    const Rules requests{request, requestAnchors};
    bool isCandidate = false;
    if (cleaned.ends_with("?")) {
        isCandidate = matchesAnyRule(requests, stripped);
    } else {
        isCandidate = matchesAnyRule({commitment, commitmentAnchors}, stripped) ||
                      matchesAnyRule(requests, stripped) || matchesAnyRule({imperative, imperativeAnchors}, stripped) ||
                      (matchesAnyRule({taskWord, taskWordAnchors}, stripped) &&
                       matchesAnyRule({deadline, deadlineAnchors}, stripped));
    }
    if (!isCandidate) {
        return std::nullopt;
    }
    return cleaned;
}

std::string ActionItemText::comparedKey(std::string_view key) {
    std::string result(key);
    // Whole words only: "outlet us" and "let usage" stay as they are.
    for (std::size_t at = result.find("let us"); at != std::string::npos; at = result.find("let us", at + 1)) {
        const bool starts = at == 0 || result[at - 1] == ' ';
        const bool ends = at + 6 == result.size() || result[at + 6] == ' ';
        if (starts && ends) {
            result.replace(at + 4, 2, "s");
        }
    }
    return result;
}

std::string ActionItemText::normalizedForMatching(std::string_view text) {
    std::string result;
    // In ASCII, folding only lower-cases the letters, and the letters and
    // digits are the only characters words are made of: no ICU is needed.
    if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        result.reserve(text.size());
        bool pendingSpace = false;
        for (const char c : text) {
            const bool isLetter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
            if (!isLetter && !(c >= '0' && c <= '9')) {
                pendingSpace = !result.empty();
                continue;
            }
            if (pendingSpace) {
                result.push_back(' ');
                pendingSpace = false;
            }
            result.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
        }
        return result;
    }
    std::u32string word;
    for (const char32_t c : text::codePoints(folded(text))) {
        if (text::isIdentifierCharacter(c)) {
            word.push_back(c);
            continue;
        }
        if (!word.empty()) {
            if (!result.empty()) {
                result.push_back(' ');
            }
            result += text::utf8(word);
            word.clear();
        }
    }
    if (!word.empty()) {
        if (!result.empty()) {
            result.push_back(' ');
        }
        result += text::utf8(word);
    }
    return result;
}

std::string ActionItemText::extractedItemIdentifier(std::string_view text) {
    return "x-" + sha256Hex(text).substr(0, 24);
}

} // namespace mirvak
