#include "MirvakCore/explore/ExploreLanguage.h"

#include "MirvakCore/artifacts/StopWords.h"
#include "MirvakCore/explore/KeywordTrackers.h"
#include "MirvakCore/explore/SpokenAddress.h"
#include "MirvakCore/explore/TranscriptCasing.h"
#include "MirvakCore/platform/EnglishWordList.h"
#include "MirvakCore/platform/LanguageRecognizer.h"
#include "MirvakCore/platform/Text.h"
#include "MirvakCore/platform/WordTagger.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/strenum.h>
#include <unicode/timezone.h>
#include <unicode/tznames.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

namespace mirvak::ExploreLanguage {
namespace {

constexpr std::size_t languageSampleUtterances = 200;
constexpr std::int64_t languageSampleCharacters = 6000;
constexpr std::size_t termPositionLimit = 12;

constexpr const char* genericNounText =
    "thing things time times stuff something anything everything nothing everyone everybody anyone anybody someone "
    "somebody person people guy guys kind sort lot lots way ways today tomorrow yesterday week weeks day days morning "
    "afternoon evening night year years month months point points sense idea ideas part parts case cases couple place "
    "places question questions thanks thank minute minutes second seconds hour hours moment moments bit side sides end "
    "start number numbers fact reason example word words yeah okay meeting meetings call calls work job piece pieces "
    "level line lines issue issues answer problem problems step steps option options name names mind head hand hands "
    "friend friends folks team teams group coisa coisas gente cara tempo dia dias vez vezes semana semanas mes meses "
    "ano anos pessoa pessoas parte partes caso casos ideia ideias ponto pontos jeito tipo hora horas minuto minutos "
    "momento momentos lado lados fim exemplo pergunta perguntas obrigado obrigada reuniao reunioes negocio negocios "
    "trem lance nada tudo algo alguem ninguem mundo forma maneira questao problema problemas coisinha galera pessoal "
    "amigo amigos nome nomes cabeca mao maos cosa cose giorno giorni volta volte settimana settimane anno anni persona "
    "persone modo grazie domanda domande momenti punto mondo";

constexpr const char* fillerText =
    "um uh ah eh oh ok okay yeah yes no sim nao tipo mano cara isso isto aquilo pra pro po ne ta tá entao então bom "
    "bem beleza valeu vale oi ola olá tchau hey hi hello thanks obrigado gente pessoal galera ciao grazie prego allora "
    "bene certo claro nossa caramba porra sei sabe olha ahn hmm hum huh wow cool nice great sure right well so like "
    "sorry please guys dude bro alright awesome perfect exactly totally yep nope shield amen gracias obrigadão exato "
    "perfeito";

constexpr const char* calendarWordText =
    "monday tuesday wednesday thursday friday saturday sunday january february march april may june july august "
    "september october november december segunda terca quarta quinta sexta sabado domingo janeiro fevereiro marco "
    "abril maio junho julho agosto setembro outubro novembro dezembro";

WordSet split(std::string_view literal, bool fold) {
    WordSet result;
    std::size_t at = 0;
    while (at < literal.size()) {
        const std::size_t space = std::min(literal.find(' ', at), literal.size());
        if (space > at) {
            const std::string_view word = literal.substr(at, space - at);
            result.insert(fold ? KeywordTrackers::fold(word) : std::string(word));
        }
        at = space + 1;
    }
    return result;
}

UChar32 firstCodePoint(std::string_view character) {
    if (character.empty()) {
        return -1;
    }
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(character.data());
    std::int32_t index = 0;
    UChar32 c;
    U8_NEXT(bytes, index, static_cast<std::int32_t>(character.size()), c);
    return c;
}

struct BreakIteratorCache {
    std::unique_ptr<icu::BreakIterator> characters;
    std::unique_ptr<icu::BreakIterator> sentences;
};

BreakIteratorCache& breakIterators() {
    thread_local BreakIteratorCache cache;
    return cache;
}

// The boundaries of `text` (valid UTF-8) as byte offsets, first and last
// included.
std::vector<std::size_t> boundaries(std::unique_ptr<icu::BreakIterator>& iterator, bool sentences,
                                    std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    if (!iterator) {
        iterator.reset(sentences ? icu::BreakIterator::createSentenceInstance(icu::Locale::getRoot(), status)
                                 : icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status) || !iterator) {
            iterator.reset();
            throw std::runtime_error(std::string("BreakIterator: ") + u_errorName(status));
        }
    }
    UText* utext = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    if (U_FAILURE(status)) {
        throw std::runtime_error(std::string("UText: ") + u_errorName(status));
    }
    iterator->setText(utext, status);
    std::vector<std::size_t> result;
    if (U_SUCCESS(status)) {
        for (int32_t at = iterator->first(); at != icu::BreakIterator::DONE; at = iterator->next()) {
            result.push_back(static_cast<std::size_t>(at));
        }
    }
    utext_close(utext);
    if (U_FAILURE(status)) {
        throw std::runtime_error(std::string("BreakIterator: ") + u_errorName(status));
    }
    return result;
}

bool isWordCharacter(std::string_view character) {
    return isLetter(character) || isNumber(character) || character == "'" || character == "-";
}

bool isStopWord(std::string_view folded) {
    return StopWords::contains(folded);
}

bool holdsApostrophe(std::string_view text) {
    return text.find('\'') != std::string_view::npos || text.find("\u2019") != std::string_view::npos;
}

// Whether every byte of `text` is a character of its own: ASCII without a
// CR, which may begin a CR LF. The word rules then read bytes, where a
// letter is A to Z in either case, a number a digit, upper case A to Z.
bool isPlainAscii(std::string_view text) {
    return text::isAscii(text) && text.find('\r') == std::string_view::npos;
}

bool isAsciiUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool isAsciiLower(char c) { return c >= 'a' && c <= 'z'; }
bool isAsciiLetter(char c) { return isAsciiUpper(c) || isAsciiLower(c); }
bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// The first user-perceived character of `text`; empty for an empty text.
std::string_view firstCharacter(std::string_view text) {
    if (text.empty()) {
        return text;
    }
    if (static_cast<unsigned char>(text.front()) < 0x80 && text.front() != '\r') {
        return text.substr(0, 1);
    }
    return characters(text).front();
}

bool holdsNumber(std::string_view text) {
    if (isPlainAscii(text)) {
        return std::any_of(text.begin(), text.end(), isAsciiDigit);
    }
    for (std::string_view character : characters(text)) {
        if (isNumber(character)) {
            return true;
        }
    }
    return false;
}

std::vector<std::string_view> splitAtSpaces(std::string_view text) {
    std::vector<std::string_view> pieces;
    std::size_t at = 0;
    while (at <= text.size()) {
        const std::size_t space = std::min(text.find(' ', at), text.size());
        if (space > at) {
            pieces.push_back(text.substr(at, space - at));
        }
        at = space + 1;
    }
    return pieces;
}

// --- Features ----------------------------------------------------------------

using Tag = WordTagger::LexicalClass;

struct Token {
    std::string surface;
    std::string key;
    std::optional<Tag> tag;
    // The analyser reads the word as a first name ("Brendan"), not only as
    // a surname ("Disney").
    bool givenName = false;
    bool initial = false;
    // The byte range of `surface` in the utterance's text.
    std::size_t begin = 0;
    std::size_t end = 0;
};

// The taggers no call is using, by language. A tagger remembers the words
// it has analysed, so lending it to one call after another spares most of
// the analyser's work; the analyser itself is shared by all of a language.
class TaggerPool {
public:
    std::unique_ptr<WordTagger> borrow(const std::optional<std::string>& language) {
        {
            const std::lock_guard lock(mutex_);
            std::vector<std::unique_ptr<WordTagger>>& idle = idle_[language];
            if (!idle.empty()) {
                std::unique_ptr<WordTagger> tagger = std::move(idle.back());
                idle.pop_back();
                return tagger;
            }
        }
        return std::make_unique<WordTagger>(language);
    }

    void giveBack(const std::optional<std::string>& language, std::unique_ptr<WordTagger> tagger) {
        const std::lock_guard lock(mutex_);
        idle_[language].push_back(std::move(tagger));
    }

    // Frees every idle tagger but the one of each language given back last.
    void keepOneEach() {
        std::vector<std::unique_ptr<WordTagger>> spare;
        {
            const std::lock_guard lock(mutex_);
            for (auto& [language, idle] : idle_) {
                for (std::size_t i = 0; i + 1 < idle.size(); ++i) {
                    spare.push_back(std::move(idle[i]));
                }
                if (!idle.empty()) {
                    idle.erase(idle.begin(), idle.end() - 1);
                }
            }
        }
        // The spare ones are freed here, outside the lock, so that calls
        // borrowing meanwhile do not wait for it.
    }

private:
    std::mutex mutex_;
    std::map<std::optional<std::string>, std::vector<std::unique_ptr<WordTagger>>> idle_;
};

TaggerPool& taggerPool() {
    // Never destroyed: a thread may still give a tagger back while the
    // program exits.
    static TaggerPool* pool = new TaggerPool;
    return *pool;
}

// A tagger lent for one call, given back however the call ends.
class LentTagger {
public:
    explicit LentTagger(const std::optional<std::string>& language)
        : language_(language), tagger_(taggerPool().borrow(language)) {}
    ~LentTagger() { taggerPool().giveBack(language_, std::move(tagger_)); }
    LentTagger(const LentTagger&) = delete;
    LentTagger& operator=(const LentTagger&) = delete;

    WordTagger& operator*() { return *tagger_; }

private:
    std::optional<std::string> language_;
    std::unique_ptr<WordTagger> tagger_;
};

std::vector<Token> tokensOf(WordTagger& tagger, std::string_view text) {
    std::vector<Token> tokens;
    for (WordTagger::TaggedWord& word : tagger.taggedWords(text)) {
        Token token;
        token.key = KeywordTrackers::fold(word.analysis.lemma ? *word.analysis.lemma : word.surface);
        if (token.key.empty()) {
            token.key = KeywordTrackers::fold(word.surface);
        }
        token.surface = std::move(word.surface);
        token.tag = word.analysis.lexicalClass;
        token.givenName = word.analysis.nameTag == WordTagger::NameTag::personalName;
        token.initial = isSentenceInitial(text, word.range.begin);
        token.begin = word.range.begin;
        token.end = word.range.end;
        tokens.push_back(std::move(token));
    }
    return tokens;
}

bool isNounPartner(const Token& token) {
    return token.tag == Tag::noun && isContentKey(token.key);
}

// The features of a meeting while its utterances are read: the terms are
// counted in a map, then laid out flat.
struct Counting {
    std::map<std::string, ExploreFeatures::Term> terms;
    std::vector<ExploreFeatures::Entity> entities;
    // The utterance being read: an entity is the bytes of its text.
    const ExploreUtterance* line = nullptr;

    void entity(std::string_view surface, ExploreEntityKind kind, std::int64_t p) {
        entities.push_back({line->text.partOrCopy(surface), kind, static_cast<std::int32_t>(p)});
    }
};

void countTerm(const std::string& key, const std::string& surface, std::int64_t utterance,
               std::map<std::string, ExploreFeatures::Term>& terms) {
    if (isPlainAscii(surface)) {
        if (!std::all_of(surface.begin(), surface.end(), [](char c) { return isAsciiLetter(c) || c == ' ' || c == '-'; })) {
            return;
        }
    } else {
        for (std::string_view character : characters(surface)) {
            if (!isLetter(character) && character != " " && character != "-") {
                return;
            }
        }
    }
    auto [entry, added] = terms.try_emplace(key);
    if (added) {
        entry->second.surface = surface;
    }
    ExploreFeatures::Term& term = entry->second;
    ++term.count;
    if ((term.utterances.empty() || term.utterances.back() != utterance) &&
        term.utterances.size() < termPositionLimit) {
        term.utterances.push_back(utterance);
    }
}

std::optional<ExploreEntityKind> nameKind(const std::optional<Tag>& tag) {
    if (tag == Tag::personalName) {
        return ExploreEntityKind::person;
    }
    if (tag == Tag::organizationName) {
        return ExploreEntityKind::organization;
    }
    if (tag == Tag::placeName) {
        return ExploreEntityKind::place;
    }
    return std::nullopt;
}

// Whether a noun starts terms: steps 1 to 3 decide on entities, then this
// counts the noun and a compound starting at it.
void countNounTerms(const std::vector<Token>& tokens, std::size_t t, bool english, std::int64_t p,
                    Counting& features) {
    const Token& token = tokens[t];
    if (token.tag != Tag::noun || !isContentKey(token.key)) {
        return;
    }
    countTerm(token.key, lowercased(token.surface), p, features.terms);
    if (t + 1 >= tokens.size()) {
        return;
    }
    const Token& next = tokens[t + 1];
    if (isNounPartner(next)) {
        countTerm(token.key + " " + next.key, lowercased(token.surface + " " + next.surface), p, features.terms);
    } else if (next.tag == Tag::adjective && isContentKey(next.key) && !english) {
        countTerm(token.key + " " + next.key, lowercased(token.surface + " " + next.surface), p, features.terms);
    } else if (!english && connectors().contains(next.key) && t + 2 < tokens.size() && isNounPartner(tokens[t + 2])) {
        const Token& after = tokens[t + 2];
        countTerm(token.key + " " + after.key, lowercased(token.surface + " " + next.surface + " " + after.surface), p,
                  features.terms);
    }
}

// --- Places and organisations ------------------------------------------

// Words that end a company's name ("Globex Inc"), folded.
const WordSet& companySuffixes() {
    static const WordSet list{"inc", "incorporated", "ltd", "llc", "corp", "corporation", "gmbh",
                              "limited", "plc", "ltda", "ag"};
    return list;
}

// Words after which "at X", "for X" or "from X" names where someone works,
// folded: "I work at Acme", "she's worked for Initech".
const WordSet& workWords() {
    static const WordSet list{"work", "works", "worked", "working", "job", "jobs",
                              "employed", "intern", "interned", "interning", "calling"};
    return list;
}

// Forms of "be" after which "from X" names an organisation ("she's from
// Initech") unless X is a place.
bool isFormOfBe(std::string_view folded) {
    static const WordSet list{"am", "is", "are", "was", "were", "be", "been", "being"};
    if (list.contains(folded)) {
        return true;
    }
    for (std::string_view ending : {"'s", "'m", "'re", "\u2019s", "\u2019m", "\u2019re"}) {
        if (folded.size() > ending.size() && folded.ends_with(ending)) {
            return true;
        }
    }
    return false;
}

// The longest place name, in words.
constexpr std::size_t longestPlaceName = 4;

// A piece of a name: capitalised, plausible as a name, and not a person's
// name by the tagger's reading.
bool isNamePiece(const Token& token) {
    return token.tag && token.tag != Tag::personalName && isPlausibleName(token.surface);
}

bool onlySpacesBetween(std::string_view text, const Token& left, const Token& right) {
    for (std::size_t at = left.end; at < right.begin; ++at) {
        if (text[at] != ' ' && text[at] != '\t') {
            return false;
        }
    }
    return true;
}

// `text` from the start of token `first` to the end of token `last`, runs
// of white space made one space.
std::string spanText(std::string_view text, const Token& first, const Token& last) {
    std::string result;
    for (std::size_t at = first.begin; at < last.end; ++at) {
        const char c = text[at];
        const bool space = c == ' ' || c == '\t' || c == '\n' || c == '\r';
        if (!space) {
            result.push_back(c);
        } else if (!result.empty() && result.back() != ' ') {
            result.push_back(' ');
        }
    }
    return result;
}

struct NamedSpan {
    ExploreEntityKind kind = ExploreEntityKind::place;
    // Tokens [first, first + nameTokens) make the name; `taken` tokens
    // from `first` are read (a company suffix after the name included).
    std::size_t nameTokens = 0;
    std::size_t taken = 0;
};

// The consecutive name pieces from token t, at most `most`, only spaces
// between them.
std::size_t namePiecesFrom(const std::vector<Token>& tokens, std::size_t t, std::string_view text, std::size_t most) {
    std::size_t count = 0;
    while (t + count < tokens.size() && count < most && isNamePiece(tokens[t + count]) &&
           !companySuffixes().contains(KeywordTrackers::fold(tokens[t + count].surface)) &&
           (count == 0 || onlySpacesBetween(text, tokens[t + count - 1], tokens[t + count]))) {
        ++count;
    }
    return count;
}

// Whether token t follows "at", "for" or "from" after a word of work ("I
// work at Acme", "calling from Initech"), only spaces between them.
bool followsWorkWords(const std::vector<Token>& tokens, std::size_t t, std::string_view text) {
    if (t < 2 || !onlySpacesBetween(text, tokens[t - 1], tokens[t])) {
        return false;
    }
    const std::string preposition = KeywordTrackers::fold(tokens[t - 1].surface);
    return (preposition == "at" || preposition == "for" || preposition == "from") &&
           workWords().contains(KeywordTrackers::fold(tokens[t - 2].surface));
}

// A place or an organisation that starts at token t where the tagger's
// reading did not give one: a company's name before its suffix ("Globex
// Inc"), then a place of the kept list ("Lisbon", "New York"), then the
// name after "at", "for" or "from" following a word of work, or "from"
// following a form of "be" ("I work at Acme", "she's from Initech").
// A personal name by the tagger's reading is none here (see
// `organisationNames`).
std::optional<NamedSpan> placeOrOrganization(const std::vector<Token>& tokens, std::size_t t, std::string_view text) {
    const Token& token = tokens[t];
    // A place's name may begin with a word that is no name by itself ("New
    // York"), but never in lower case.
    if (!token.tag || token.tag == Tag::personalName || !isUppercase(firstCharacter(token.surface))) {
        return std::nullopt;
    }
    const std::size_t pieces = namePiecesFrom(tokens, t, text, 3);
    if (pieces > 0 && t + pieces < tokens.size() &&
        companySuffixes().contains(KeywordTrackers::fold(tokens[t + pieces].surface)) &&
        onlySpacesBetween(text, tokens[t + pieces - 1], tokens[t + pieces])) {
        return NamedSpan{ExploreEntityKind::organization, pieces, pieces + 1};
    }
    if (token.tag == Tag::placeName || token.tag == Tag::organizationName) {
        return std::nullopt;
    }
    // The longest place name first: "New York", not "New".
    for (std::size_t count = std::min(longestPlaceName, tokens.size() - t); count > 0; --count) {
        const Token& last = tokens[t + count - 1];
        if (count == 1 ? token.initial : !isUppercase(firstCharacter(last.surface))) {
            continue;
        }
        const std::string name = spanText(text, token, last);
        if (isPlausibleName(name) && placeNames().contains(KeywordTrackers::fold(name))) {
            return NamedSpan{ExploreEntityKind::place, count, count};
        }
    }
    if (pieces > 0 && t >= 2 && onlySpacesBetween(text, tokens[t - 1], token)) {
        const bool comingFrom = KeywordTrackers::fold(tokens[t - 1].surface) == "from" &&
                                isFormOfBe(KeywordTrackers::fold(tokens[t - 2].surface));
        if (followsWorkWords(tokens, t, text) || comingFrom) {
            return NamedSpan{ExploreEntityKind::organization, pieces, pieces};
        }
    }
    return std::nullopt;
}

// Words after which a name is an organisation somebody joins ("he joined
// Disney last year"), folded.
const WordSet& joinWords() {
    static const WordSet list{"join", "joins", "joined", "joining", "rejoined"};
    return list;
}

// Nouns that, after a possessive, belong to an organisation rather than to
// a person ("Disney's team", "Motorola's contract"), folded.
const WordSet& organisationNouns() {
    static const WordSet list{"team", "teams", "product", "products", "contract", "contracts",
                              "office", "offices", "customer", "customers", "board", "engineers",
                              "platform", "service", "services", "deal", "headquarters", "store",
                              "stores", "brand", "staff", "lawyers", "shares", "stock",
                              "factory", "factories", "division", "subsidiary", "partners", "suppliers"};
    return list;
}

// Words after a name that an organisation does more than a person here
// ("Disney signed the contract"), folded.
const WordSet& organisationVerbs() {
    static const WordSet list{"signed", "signs"};
    return list;
}

bool isPossessive(const Token& token) {
    return token.surface.ends_with("'s") || token.surface.ends_with("\u2019s");
}

// The bytes of a name token's surface without a possessive ("Disney" of
// "Disney's").
std::size_t nameLength(const Token& token) {
    if (token.surface.ends_with("'s")) {
        return token.surface.size() - 2;
    }
    if (token.surface.ends_with("\u2019s")) {
        return token.surface.size() - 4;
    }
    return token.surface.size();
}

// The folded name of a name token without a possessive.
std::string nameKey(const Token& token) {
    return KeywordTrackers::fold(std::string_view(token.surface).substr(0, nameLength(token)));
}

// Whether the personal name at token t stands where an organisation
// stands: where somebody works ("works at Disney", "calling from Disney"),
// or is ("she's at Disney"), and, for a name the analyser knows only as a
// surname, which somebody joins ("joined Disney"), whose team, product or
// contract something is ("Disney's team"), or that signs ("Disney signed
// the contract"): a first name stays a person there ("joined Brendan",
// "Brendan signed").
bool standsAsOrganisation(const std::vector<Token>& tokens, std::size_t t, std::string_view text) {
    const Token& token = tokens[t];
    if (followsWorkWords(tokens, t, text)) {
        return !isPossessive(token);
    }
    const auto foldedAt = [&](std::size_t at) { return KeywordTrackers::fold(tokens[at].surface); };
    if (t >= 2 && onlySpacesBetween(text, tokens[t - 1], token) && foldedAt(t - 1) == "at" &&
        isFormOfBe(foldedAt(t - 2)) && !isPossessive(token)) {
        return true;
    }
    if (token.givenName) {
        return false;
    }
    if (t >= 1 && onlySpacesBetween(text, tokens[t - 1], token) && joinWords().contains(foldedAt(t - 1)) &&
        !isPossessive(token)) {
        return true;
    }
    if (t + 1 < tokens.size() && onlySpacesBetween(text, token, tokens[t + 1])) {
        const std::string next = foldedAt(t + 1);
        return isPossessive(token) ? organisationNouns().contains(next) : organisationVerbs().contains(next);
    }
    return false;
}

// Whether the personal name at token t is spoken to: right after a
// greeting or thanks, or after an opening word where the speaker starts
// (SpokenAddress: "thanks Disney", "so Disney what …").
bool addressed(const std::vector<Token>& tokens, std::size_t t) {
    if (t == 0) {
        return false;
    }
    std::vector<std::string> folded;
    folded.reserve(t);
    for (std::size_t at = 0; at < t; ++at) {
        folded.push_back(KeywordTrackers::fold(tokens[at].surface));
    }
    std::vector<std::string_view> words(folded.begin(), folded.end());
    words.emplace_back("name");
    words.emplace_back("then");
    for (std::size_t opener = 1; opener <= SpokenAddress::longestOpener && opener <= t; ++opener) {
        const std::size_t first = t - opener;
        if (SpokenAddress::openerLength(words, first, SpokenAddress::startsAt(words, first)) == opener) {
            return true;
        }
    }
    return false;
}

// The personal names of a meeting that are organisations: a name that
// stands where an organisation stands in one of its mentions
// (`standsAsOrganisation`) is one in every mention, unless the meeting
// knows a person of that name by other evidence than the tagger (a word
// of one of `people`, folded: its speakers and attendees), somebody
// addresses it, or it is a place of the kept list. The personal names
// somebody addresses are added to `persons`.
WordSet organisationNames(const std::vector<std::vector<Token>>& tokens, const std::vector<std::string_view>& texts,
                          const WordSet& people, WordSet& persons) {
    WordSet found;
    for (std::size_t p = 0; p < tokens.size(); ++p) {
        const std::vector<Token>& line = tokens[p];
        for (std::size_t t = 0; t < line.size(); ++t) {
            const Token& token = line[t];
            if (token.tag != Tag::personalName || !isUppercase(firstCharacter(token.surface)) ||
                !isPlausibleName(token.surface)) {
                continue;
            }
            if (addressed(line, t)) {
                persons.insert(nameKey(token));
            } else if (standsAsOrganisation(line, t, texts[p])) {
                found.insert(nameKey(token));
            }
        }
    }
    for (auto name = found.begin(); name != found.end();) {
        const std::vector<std::string_view> pieces = splitAtSpaces(*name);
        const bool person = persons.contains(*name) || placeNames().contains(*name) ||
                            std::any_of(pieces.begin(), pieces.end(),
                                        [&](std::string_view piece) { return people.contains(piece); });
        name = person ? found.erase(name) : std::next(name);
    }
    return found;
}

// Whether a personal name is written as the recogniser's casing writes an
// acronym, its first word in capitals ("SAM Que" of "thank you all"): the
// casing writes a name it reads as "Sam", so such capitals are no evidence
// of a person unless the meeting knows one of that name (`people`) or
// somebody addresses it.
bool writtenAsAcronym(const std::vector<Token>& tokens, std::size_t t, const WordSet& people) {
    const Token& token = tokens[t];
    const std::vector<std::string_view> pieces = splitAtSpaces(token.surface);
    if (pieces.empty() || !isAcronym(pieces.front()) || addressed(tokens, t)) {
        return false;
    }
    const std::string folded = KeywordTrackers::fold(token.surface);
    const std::vector<std::string_view> words = splitAtSpaces(folded);
    return std::none_of(words.begin(), words.end(), [&](std::string_view word) { return people.contains(word); });
}

void classify(const std::vector<Token>& tokens, std::size_t t, bool english, std::int64_t p,
              Counting& features) {
    const Token& token = tokens[t];
    // "Boeing's team" mentions Boeing: a name is counted without its
    // possessive, so that both forms are one entry of People or the Glossary.
    if (const auto kind = nameKind(token.tag);
        kind && isPlausibleName(std::string_view(token.surface).substr(0, nameLength(token)))) {
        features.entity(std::string_view(token.surface).substr(0, nameLength(token)), *kind, p);
        return;
    }
    if (isAcronym(token.surface)) {
        features.entity(acronymStem(token.surface), ExploreEntityKind::acronym, p);
    } else if (!token.initial && token.tag) {
        if ((token.tag == Tag::noun || token.tag == Tag::otherWord) && isCapitalizedTerm(token.surface)) {
            features.entity(token.surface, ExploreEntityKind::term, p);
        }
    }
    if (token.tag) {
        countNounTerms(tokens, t, english, p, features);
    }
}

// A capitalised word the English word list holds in no form, standing
// where a name stands ("Thanks Deepak"), is a person, as the casing of
// on-device transcripts writes it.
void tagUnlistedNames(std::vector<Token>& tokens) {
    std::vector<std::string> words;
    std::vector<bool> initial;
    for (const Token& token : tokens) {
        words.push_back(token.surface);
        initial.push_back(token.initial);
    }
    const std::vector<bool> names = TranscriptCasing::unlistedNames(EnglishWordList::system(), words, initial);
    for (std::size_t t = 0; t < tokens.size(); ++t) {
        if (names[t] && !nameKind(tokens[t].tag)) {
            tokens[t].tag = Tag::personalName;
        }
    }
}

void adjectivePass(const std::vector<Token>& tokens, std::int64_t p, Counting& features) {
    for (std::size_t a = 0; a + 1 < tokens.size(); ++a) {
        const Token& adjective = tokens[a];
        const Token& noun = tokens[a + 1];
        if (adjective.tag == Tag::adjective && isContentKey(adjective.key) && noun.tag == Tag::noun &&
            isContentKey(noun.key)) {
            countTerm(adjective.key + " " + noun.key, lowercased(adjective.surface + " " + noun.surface), p,
                      features.terms);
        }
    }
}

std::optional<std::string> languageOf(const std::vector<ExploreUtterance>& utterances) {
    std::string sample;
    std::int64_t characters = 0;
    const std::size_t taken = std::min(utterances.size(), languageSampleUtterances);
    // Utterances past the first 6,000 characters cannot reach the sample.
    for (std::size_t i = 0; i < taken && characters < languageSampleCharacters; ++i) {
        if (i > 0) {
            sample += ' ';
            ++characters;
        }
        sample += utterances[i].text;
        characters += text::characterCount(utterances[i].text);
    }
    return LanguageRecognizer::dominantLanguage(text::firstCharacters(sample, languageSampleCharacters));
}

} // namespace

// --- Text normalisation --------------------------------------------------

std::vector<std::string_view> characters(std::string_view text) {
    std::vector<std::string_view> result;
    result.reserve(text.size());
    if (text::isAscii(text)) {
        // Every ASCII character but CR LF is a cluster of its own.
        for (std::size_t i = 0; i < text.size(); ++i) {
            const std::size_t length = text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
            result.push_back(text.substr(i, length));
            i += length - 1;
        }
        return result;
    }
    if (text::holdsOnlySingleCodePointCharacters(text)) {
        // Each code point is a cluster of its own, CR LF again excepted.
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
        const auto length = static_cast<std::int32_t>(text.size());
        for (std::int32_t index = 0; index < length;) {
            const std::int32_t begin = index;
            if (bytes[index] == '\r' && index + 1 < length && bytes[index + 1] == '\n') {
                index += 2;
            } else {
                U8_FWD_1(bytes, index, length);
            }
            result.push_back(text.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(index - begin)));
        }
        return result;
    }
    const std::vector<std::size_t> marks = boundaries(breakIterators().characters, false, text);
    for (std::size_t i = 1; i < marks.size(); ++i) {
        result.push_back(text.substr(marks[i - 1], marks[i] - marks[i - 1]));
    }
    return result;
}

std::string lowercased(std::string_view text) {
    // The root locale lower-cases ASCII letter by letter.
    if (text::isAscii(text)) {
        std::string lower(text);
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](char c) { return isAsciiUpper(c) ? static_cast<char>(c - 'A' + 'a') : c; });
        return lower;
    }
    icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), text.size()));
    unicode.toLower(icu::Locale::getRoot());
    std::string result;
    unicode.toUTF8String(result);
    return result;
}

std::string uppercased(std::string_view text) {
    icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), text.size()));
    unicode.toUpper(icu::Locale::getRoot());
    std::string result;
    unicode.toUTF8String(result);
    return result;
}

bool isLetter(std::string_view character) {
    const UChar32 c = firstCodePoint(character);
    return c >= 0 && u_isUAlphabetic(c);
}

bool isNumber(std::string_view character) {
    const UChar32 c = firstCodePoint(character);
    return c >= 0 && u_getIntPropertyValue(c, UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

bool isUppercase(std::string_view character) {
    const UChar32 c = firstCodePoint(character);
    if (c < 0) {
        return false;
    }
    if (static_cast<std::size_t>(U8_LENGTH(c)) == character.size()) {
        return u_isUUppercase(c);
    }
    return u_hasBinaryProperty(c, UCHAR_CASED) && uppercased(character) == character;
}

bool isLowercase(std::string_view character) {
    const UChar32 c = firstCodePoint(character);
    if (c < 0) {
        return false;
    }
    if (static_cast<std::size_t>(U8_LENGTH(c)) == character.size()) {
        return u_isULowercase(c);
    }
    return u_hasBinaryProperty(c, UCHAR_CASED) && lowercased(character) == character;
}

std::vector<std::string> words(std::string_view input) {
    std::vector<std::string> result;
    if (isPlainAscii(input)) {
        // Letters, digits, "'" and "-" make words; folding lower-cases.
        const auto isWordByte = [](char c) { return isAsciiLetter(c) || isAsciiDigit(c) || c == '\'' || c == '-'; };
        for (std::size_t at = 0; at < input.size();) {
            if (!isWordByte(input[at])) {
                ++at;
                continue;
            }
            std::size_t end = at;
            while (end < input.size() && isWordByte(input[end])) {
                ++end;
            }
            std::string_view word = input.substr(at, end - at);
            at = end;
            const std::size_t first = word.find_first_not_of("'-");
            if (first == std::string_view::npos) {
                continue;
            }
            word = word.substr(first, word.find_last_not_of("'-") - first + 1);
            if (word.size() > 1) {
                std::string& folded = result.emplace_back(word);
                for (char& c : folded) {
                    c = isAsciiUpper(c) ? static_cast<char>(c - 'A' + 'a') : c;
                }
            }
        }
        return result;
    }
    const std::string text = text::sanitizedUtf8(input);
    std::size_t start = std::string::npos;
    std::size_t end = 0;
    auto finish = [&]() {
        if (start == std::string::npos) {
            return;
        }
        std::string folded = KeywordTrackers::fold(std::string_view(text).substr(start, end - start));
        const std::size_t first = folded.find_first_not_of("'-");
        if (first != std::string::npos) {
            folded = folded.substr(first, folded.find_last_not_of("'-") - first + 1);
            if (text::characterCount(folded) > 1) {
                result.push_back(std::move(folded));
            }
        }
        start = std::string::npos;
    };
    for (std::string_view character : characters(text)) {
        const std::size_t at = static_cast<std::size_t>(character.data() - text.data());
        if (isWordCharacter(character)) {
            if (start == std::string::npos) {
                start = at;
            }
            end = at + character.size();
        } else {
            finish();
        }
    }
    finish();
    return result;
}

WordSet contentWords(std::string_view text) {
    WordSet result;
    for (std::string& word : words(text)) {
        if (text::characterCount(word) >= 3 && !isStopWord(word)) {
            result.insert(std::move(word));
        }
    }
    return result;
}

std::vector<text::ByteRange> sentenceSpans(std::string_view input) {
    // ICU's rules end a sentence only after a sentence mark or a line
    // break: ASCII without a line break, whose marks all stand at its end,
    // is one sentence, the whole text trimmed. Most utterances are.
    if (text::isAscii(input) && input.find_first_of("\r\n") == std::string_view::npos) {
        const std::size_t mark = input.find_first_of(".!?");
        if (mark == std::string_view::npos || input.find_first_not_of(".!?", mark) == std::string_view::npos) {
            constexpr std::string_view space = "\t\v\f ";
            const std::size_t begin = input.find_first_not_of(space);
            if (begin == std::string_view::npos) {
                return {};
            }
            return {{begin, input.find_last_not_of(space) + 1}};
        }
    }
    const std::string sanitized = text::isValidUtf8(input) ? std::string() : text::sanitizedUtf8(input);
    const std::string_view text = sanitized.empty() ? input : std::string_view(sanitized);
    std::vector<text::ByteRange> result;
    const std::vector<std::size_t> marks = boundaries(breakIterators().sentences, true, text);
    for (std::size_t i = 1; i < marks.size(); ++i) {
        const std::string_view sentence = text.substr(marks[i - 1], marks[i] - marks[i - 1]);
        const std::string trimmed = text::trimmed(sentence);
        if (trimmed.empty()) {
            continue;
        }
        const std::size_t offset = marks[i - 1] + sentence.find(trimmed);
        result.push_back({offset, offset + trimmed.size()});
    }
    return result;
}

std::vector<std::string> sentences(std::string_view input) {
    const std::string sanitized = text::isValidUtf8(input) ? std::string(input) : text::sanitizedUtf8(input);
    std::vector<std::string> result;
    for (const text::ByteRange& span : sentenceSpans(sanitized)) {
        result.push_back(sanitized.substr(span.begin, span.end - span.begin));
    }
    if (result.empty()) {
        result.emplace_back(input);
    }
    return result;
}

double overlap(const WordSet& a, const WordSet& b) {
    if (a.empty() && b.empty()) {
        return 0;
    }
    std::size_t shared = 0;
    for (const std::string& word : a) {
        shared += b.contains(word) ? 1 : 0;
    }
    return static_cast<double>(shared) / static_cast<double>(a.size() + b.size() - shared);
}

// --- Word lists ----------------------------------------------------------

const WordSet& genericNouns() {
    static const WordSet list = split(genericNounText, false);
    return list;
}

const WordSet& fillers() {
    static const WordSet list = split(fillerText, true);
    return list;
}

const WordSet& connectors() {
    static const WordSet list{"de", "do", "da", "dos", "das", "di", "del", "della", "of"};
    return list;
}

const WordSet& calendarWords() {
    static const WordSet list = split(calendarWordText, false);
    return list;
}

namespace {

std::string utf8(const icu::UnicodeString& text) {
    std::string result;
    text.toUTF8String(result);
    return result;
}

// One name as ICU writes it, as it may be said: the part before a comma,
// an opening parenthesis or a spaced dash ("Knox, Indiana" is no name of
// its own, "Myanmar (Burma)" is said "Myanmar", "Congo - Kinshasa"
// "Congo"), "&" said "and" in English; a name of more words than a place
// name is matched by, or holding anything but letters, spaces, hyphens,
// apostrophes and full stops, is left out.
void addPlaceName(std::string name, bool english, WordSet& names) {
    if (name.find(',') != std::string::npos) {
        return;
    }
    for (std::string_view end : {" (", " - "}) {
        name = name.substr(0, name.find(end));
    }
    if (english) {
        for (std::size_t at = name.find(" & "); at != std::string::npos; at = name.find(" & ", at)) {
            name.replace(at, 3, " and ");
        }
    }
    std::size_t words = 1;
    for (std::string_view character : characters(name)) {
        if (character == " " || character == "-") {
            ++words;
        } else if (!isLetter(character) && character != "'" && character != "\u2019" && character != ".") {
            return;
        }
    }
    if (words > longestPlaceName || name.empty()) {
        return;
    }
    std::string folded = KeywordTrackers::fold(name);
    // Islands named after holidays are heard as the holidays.
    static const WordSet holidays{"christmas", "easter", "navidad", "pasqua"};
    if (holidays.contains(folded) || isStopWord(folded) || fillers().contains(folded) ||
        genericNouns().contains(folded) || calendarWords().contains(folded)) {
        return;
    }
    names.insert(std::move(folded));
}

} // namespace

const WordSet& placeNames() {
    static const WordSet list = [] {
        WordSet names;
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::StringEnumeration> zones(
            icu::TimeZone::createTimeZoneIDEnumeration(UCAL_ZONE_TYPE_CANONICAL_LOCATION, nullptr, nullptr, status));
        std::vector<icu::UnicodeString> zoneIds;
        if (U_SUCCESS(status) && zones) {
            while (const icu::UnicodeString* id = zones->snext(status)) {
                if (U_FAILURE(status)) {
                    break;
                }
                zoneIds.push_back(*id);
            }
        }
        for (const char* language : {"en", "pt", "it", "es"}) {
            const icu::Locale locale(language);
            const bool english = std::string_view(language) == "en";
            for (const char* const* region = icu::Locale::getISOCountries(); *region != nullptr; ++region) {
                icu::UnicodeString name;
                icu::Locale("", *region).getDisplayCountry(locale, name);
                // ICU gives the code itself for a region it has no name for.
                if (!name.isEmpty() && name != icu::UnicodeString(*region)) {
                    addPlaceName(utf8(name), english, names);
                }
            }
            status = U_ZERO_ERROR;
            std::unique_ptr<icu::TimeZoneNames> zoneNames(icu::TimeZoneNames::createInstance(locale, status));
            if (U_FAILURE(status) || !zoneNames) {
                continue;
            }
            for (const icu::UnicodeString& id : zoneIds) {
                icu::UnicodeString city;
                zoneNames->getExemplarLocationName(id, city);
                if (!city.isEmpty()) {
                    addPlaceName(utf8(city), english, names);
                }
            }
        }
        return names;
    }();
    return list;
}

const WordSet& acronymStopList() {
    static const WordSet list{"OK", "I", "A", "TV", "AM", "PM", "US", "UK", "OKAY", "LOL",
                              "OMG", "TBH", "BTW", "FYI", "ETA", "ASAP", "AI", "IT", "OI", "OH",
                              "UM", "UH", "EH", "AH", "NO", "SO", "TO", "E", "O"};
    return list;
}

// --- Checks ------------------------------------------------------------------

bool isSentenceInitial(std::string_view text, std::size_t position) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    auto index = static_cast<std::int32_t>(std::min(position, text.size()));
    while (index > 0) {
        UChar32 c;
        U8_PREV(bytes, 0, index, c);
        if (c < 0) {
            return false;
        }
        if (u_isUWhiteSpace(c) || c == U'"' || c == U'\u201C' || c == U'\u201D' || c == U'\'' || c == U'\u2018' ||
            c == U'(') {
            continue;
        }
        return c == U'.' || c == U'!' || c == U'?' || c == U'\u2026';
    }
    return true;
}

bool isPlausibleName(std::string_view surface) {
    if (isPlainAscii(surface)) {
        if (surface.size() < 2 || !isAsciiUpper(surface.front())) {
            return false;
        }
    } else if (const std::vector<std::string_view> all = characters(surface);
               all.size() < 2 || !isUppercase(all.front())) {
        return false;
    }
    for (std::string_view piece : splitAtSpaces(surface)) {
        const std::string folded = KeywordTrackers::fold(piece);
        if (!fillers().contains(folded) && !isStopWord(folded)) {
            return true;
        }
    }
    return false;
}

std::string acronymStem(std::string_view surface) {
    if (isPlainAscii(surface)) {
        const bool plural = !surface.empty() && surface.back() == 's' &&
                            std::all_of(surface.begin(), surface.end() - 1, isAsciiUpper);
        return std::string(plural ? surface.substr(0, surface.size() - 1) : surface);
    }
    const std::vector<std::string_view> all = characters(surface);
    if (!all.empty() && all.back() == "s" &&
        std::all_of(all.begin(), all.end() - 1, [](std::string_view c) { return isUppercase(c); })) {
        return std::string(surface.substr(0, surface.size() - 1));
    }
    return std::string(surface);
}

bool isAcronym(std::string_view surface) {
    if (isPlainAscii(surface)) {
        // The stem keeps the surface's first byte: one that is neither an
        // upper-case letter nor a digit makes no acronym, and most words
        // end here.
        if (surface.size() < 2 || surface.size() > 7 || !(isAsciiUpper(surface.front()) || isAsciiDigit(surface.front()))) {
            return false;
        }
        const std::string candidate = acronymStem(surface);
        return candidate.size() >= 2 && candidate.size() <= 6 &&
               std::all_of(candidate.begin(), candidate.end(), [](char c) { return isAsciiUpper(c) || isAsciiDigit(c); }) &&
               std::any_of(candidate.begin(), candidate.end(), isAsciiUpper) && !acronymStopList().contains(candidate);
    }
    const std::string candidate = acronymStem(surface);
    const std::vector<std::string_view> all = characters(candidate);
    if (all.size() < 2 || all.size() > 6) {
        return false;
    }
    bool letter = false;
    for (std::string_view character : all) {
        if (!isUppercase(character) && !isNumber(character)) {
            return false;
        }
        letter = letter || isLetter(character);
    }
    return letter && !acronymStopList().contains(candidate);
}

bool isCapitalizedTerm(std::string_view surface) {
    if (isPlainAscii(surface)) {
        if (surface.size() < 3 || !isAsciiUpper(surface.front()) ||
            std::none_of(surface.begin() + 1, surface.end(), isAsciiLower) ||
            !std::all_of(surface.begin(), surface.end(), [](char c) { return isAsciiLetter(c) || c == '-'; })) {
            return false;
        }
    } else {
        const std::vector<std::string_view> all = characters(surface);
        if (all.size() < 3 || !isUppercase(all.front())) {
            return false;
        }
        if (std::none_of(all.begin() + 1, all.end(), [](std::string_view c) { return isLowercase(c); })) {
            return false;
        }
        if (!std::all_of(all.begin(), all.end(), [](std::string_view c) { return isLetter(c) || c == "-"; })) {
            return false;
        }
    }
    const std::string folded = KeywordTrackers::fold(surface);
    return !isStopWord(folded) && !fillers().contains(folded) && !genericNouns().contains(folded) &&
           !calendarWords().contains(folded);
}

bool isContentKey(std::string_view key) {
    return text::characterCount(key) >= 3 && !holdsApostrophe(key) && !isStopWord(key) &&
           !genericNouns().contains(key) && !holdsNumber(key) && !fillers().contains(key) &&
           !calendarWords().contains(key);
}

// --- Features -------------------------------------------------------------

ExploreFeatures features(const std::vector<ExploreUtterance>& utterances, const std::vector<std::string>& people) {
    ExploreFeatures result;
    if (utterances.empty()) {
        return result;
    }
    result.language = languageOf(utterances);
    const bool english = result.language == "en";
    const bool adjectiveFirst = !result.language || english;
    LentTagger lent(result.language);
    WordTagger& tagger = *lent;
    // The words of the people the meeting knows: its speakers and `people`.
    WordSet known;
    const auto addKnown = [&known](std::string_view name) {
        const std::string folded = KeywordTrackers::fold(name);
        for (std::string_view piece : splitAtSpaces(folded)) {
            known.emplace(piece);
        }
    };
    for (const std::string& name : people) {
        addKnown(name);
    }
    for (const ExploreUtterance& utterance : utterances) {
        if (!utterance.isMine) {
            addKnown(utterance.speaker);
        }
    }
    // Every utterance is read before any is counted: what a name is
    // follows from all of its mentions in the meeting.
    std::vector<std::string> sanitized(utterances.size());
    std::vector<std::string_view> texts(utterances.size());
    std::vector<std::vector<Token>> tokenized(utterances.size());
    for (std::size_t p = 0; p < utterances.size(); ++p) {
        const std::string_view line = utterances[p].text;
        if (!text::isValidUtf8(line)) {
            sanitized[p] = text::sanitizedUtf8(line);
        }
        texts[p] = sanitized[p].empty() ? line : std::string_view(sanitized[p]);
        tokenized[p] = tokensOf(tagger, texts[p]);
        if (english) {
            tagUnlistedNames(tokenized[p]);
        }
    }
    WordSet addressedNames;
    std::set<std::string> barePeople;
    const WordSet organisations = organisationNames(tokenized, texts, known, addressedNames);
    // A person of the meeting by more than the tagger's reading of the
    // name: addressed, or a word of a speaker's or attendee's name.
    const auto evidenced = [&](const std::string& key) {
        const std::vector<std::string_view> pieces = splitAtSpaces(key);
        return addressedNames.contains(key) ||
               std::any_of(pieces.begin(), pieces.end(), [&](std::string_view piece) { return known.contains(piece); });
    };
    Counting counting;
    for (std::size_t p = 0; p < utterances.size(); ++p) {
        counting.line = &utterances[p];
        const std::string_view text = texts[p];
        std::vector<Token>& tokens = tokenized[p];
        const auto position = static_cast<std::int64_t>(p);
        for (std::size_t t = 0; t < tokens.size(); ++t) {
            if (tokens[t].tag == Tag::personalName) {
                if (organisations.contains(nameKey(tokens[t]))) {
                    counting.entity(std::string_view(text).substr(tokens[t].begin, nameLength(tokens[t])),
                                    ExploreEntityKind::organization, position);
                    continue;
                }
                if (writtenAsAcronym(tokens, t, known)) {
                    continue;
                }
            }
            {
                const auto named = tokens[t].tag == Tag::personalName ? std::nullopt
                                                                      : placeOrOrganization(tokens, t, text);
                if (named) {
                    const Token& last = tokens[t + named->nameTokens - 1];
                    counting.entity(
                        std::string_view(text).substr(tokens[t].begin, last.begin + nameLength(last) - tokens[t].begin),
                        named->kind, position);
                    t += named->taken - 1;
                    continue;
                }
            }
            const std::size_t counted = counting.entities.size();
            classify(tokens, t, english, position, counting);
            if (tokens[t].tag == Tag::personalName && counting.entities.size() > counted &&
                counting.entities.back().kind == ExploreEntityKind::person) {
                if (std::string key = KeywordTrackers::fold(counting.entities.back().text); !evidenced(key)) {
                    barePeople.insert(std::move(key));
                }
            }
        }
        if (adjectiveFirst) {
            adjectivePass(tokens, position, counting);
        }
    }
    result.terms = ExploreTermList(counting.terms);
    result.entities = std::move(counting.entities);
    result.barePeople.assign(barePeople.begin(), barePeople.end());
    return result;
}

void releaseSpareTaggers() {
    taggerPool().keepOneEach();
}

} // namespace mirvak::ExploreLanguage
