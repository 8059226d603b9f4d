#include "MirvakCore/platform/WordTagger.h"

#include "MirvakCore/platform/Text.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <unordered_map>

#include <libstemmer.h>
#include <lttoolbox/fst_processor.h>
#include <lttoolbox/input_file.h>
#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>
#include <unicode/ustdio.h>

namespace mirvak {

namespace {

constexpr const char* englishAnalyser = "/usr/share/apertium/apertium-eng-spa/eng-spa.automorf.bin";
constexpr const char* portugueseAnalyser = "/usr/share/apertium/apertium-es-pt/pt-es.automorf.bin";

std::optional<std::string> analyserFile(const std::optional<std::string>& language) {
    if (language == "en") {
        return englishAnalyser;
    }
    if (language == "pt") {
        return portugueseAnalyser;
    }
    return std::nullopt;
}

std::unique_ptr<FSTProcessor> loadAnalyser(const std::string& file) {
    FILE* input = std::fopen(file.c_str(), "rb");
    if (input == nullptr) {
        return nullptr;
    }
    auto processor = std::make_unique<FSTProcessor>();
    try {
        processor->load(input);
    } catch (const std::exception&) {
        std::fclose(input);
        return nullptr;
    }
    std::fclose(input);
    processor->setNullFlush(true);
    processor->initAnalysis();
    if (!processor->valid()) {
        return nullptr;
    }
    return processor;
}

// A loaded analyser holds its transducer (some 10 to 17 MB each) and the
// state of the pass it runs, so taggers of one language on many threads
// share one and take turns: only words a tagger has not met yet reach it.
struct SharedAnalyser {
    std::mutex turn;
    std::unique_ptr<FSTProcessor> processor;
};

// The analyser every living tagger of a file shares; it is loaded again
// once the last tagger that used it is gone, so none outlives its work.
std::shared_ptr<SharedAnalyser> sharedAnalyser(const std::optional<std::string>& language) {
    const auto file = analyserFile(language);
    if (!file) {
        return nullptr;
    }
    // Never destroyed, so that a tagger made while the program exits still
    // finds them.
    static auto* loading = new std::mutex;
    static auto* loaded = new std::map<std::string, std::weak_ptr<SharedAnalyser>>;
    const std::lock_guard lock(*loading);
    std::weak_ptr<SharedAnalyser>& entry = (*loaded)[*file];
    if (std::shared_ptr<SharedAnalyser> living = entry.lock()) {
        return living;
    }
    std::unique_ptr<FSTProcessor> processor = loadAnalyser(*file);
    if (!processor) {
        return nullptr;
    }
    auto analyser = std::make_shared<SharedAnalyser>();
    analyser->processor = std::move(processor);
    entry = analyser;
    return analyser;
}

// Characters the analyser's stream format reserves; a backslash makes each
// one literal.
bool isReserved(char c) {
    switch (c) {
    case '\\':
    case '^':
    case '$':
    case '/':
    case '<':
    case '>':
    case '@':
    case '*':
    case '[':
    case ']':
    case '{':
    case '}':
    case '#':
        return true;
    default:
        return false;
    }
}

void appendEscaped(std::string& stream, std::string_view word) {
    for (char c : word) {
        if (c == '\0') {
            continue;
        }
        if (isReserved(c)) {
            stream.push_back('\\');
        }
        stream.push_back(c);
    }
}

// Splits "^surface/reading/reading$" at its unescaped "/" and removes the
// escapes; empty when the chunk holds no lexical unit.
std::vector<std::string> lexicalUnitParts(std::string_view chunk) {
    std::vector<std::string> parts;
    std::size_t at = 0;
    while (at < chunk.size() && chunk[at] != '^') {
        at += chunk[at] == '\\' ? 2 : 1;
    }
    if (at >= chunk.size()) {
        return parts;
    }
    ++at;
    std::string current;
    for (; at < chunk.size(); ++at) {
        const char c = chunk[at];
        if (c == '\\' && at + 1 < chunk.size()) {
            current.push_back(chunk[++at]);
        } else if (c == '/') {
            parts.push_back(std::move(current));
            current.clear();
        } else if (c == '$') {
            break;
        } else {
            current.push_back(c);
        }
    }
    parts.push_back(std::move(current));
    return parts;
}

bool hasTag(std::string_view reading, std::string_view tag) {
    return reading.find(tag) != std::string_view::npos;
}

bool isNounReading(std::string_view reading) {
    const std::size_t open = reading.find('<');
    if (open == std::string_view::npos) {
        return false;
    }
    const std::string_view tags = reading.substr(open);
    return tags.starts_with("<n>") || tags.starts_with("<np>");
}

WordTagger::NameTag nameTag(std::string_view reading) {
    if (!hasTag(reading, "<np>")) {
        return WordTagger::NameTag::none;
    }
    if (hasTag(reading, "<ant>")) {
        return WordTagger::NameTag::personalName;
    }
    if (hasTag(reading, "<loc>") || hasTag(reading, "<top>")) {
        return WordTagger::NameTag::placeName;
    }
    if (hasTag(reading, "<org>") || hasTag(reading, "<al>")) {
        return WordTagger::NameTag::organizationName;
    }
    return WordTagger::NameTag::none;
}

bool holdsLetter(std::string_view word) {
    for (char32_t c : text::codePoints(word)) {
        if (u_isalpha(static_cast<UChar32>(c))) {
            return true;
        }
    }
    return false;
}

bool startsUppercase(std::string_view word) {
    const std::u32string points = text::codePoints(word);
    return !points.empty() && u_isUUppercase(static_cast<UChar32>(points.front()));
}

// The class of a word the analyser does not know.
std::optional<WordTagger::LexicalClass> unknownClass(std::string_view word) {
    if (!holdsLetter(word)) {
        return std::nullopt;
    }
    return startsUppercase(word) ? WordTagger::LexicalClass::otherWord : WordTagger::LexicalClass::noun;
}

std::optional<WordTagger::LexicalClass> readingClass(std::string_view word, std::string_view reading) {
    const std::size_t open = reading.find('<');
    const std::string_view tags = open == std::string_view::npos ? std::string_view() : reading.substr(open);
    if (!holdsLetter(word) || tags.starts_with("<num>")) {
        return std::nullopt;
    }
    if (tags.starts_with("<n>")) {
        return WordTagger::LexicalClass::noun;
    }
    if (tags.starts_with("<adj>")) {
        return WordTagger::LexicalClass::adjective;
    }
    if (tags.starts_with("<np>")) {
        if (hasTag(tags, "<ant>") || hasTag(tags, "<cog>")) {
            return WordTagger::LexicalClass::personalName;
        }
        if (hasTag(tags, "<loc>") || hasTag(tags, "<top>")) {
            return WordTagger::LexicalClass::placeName;
        }
        if (hasTag(tags, "<org>") || hasTag(tags, "<al>")) {
            return WordTagger::LexicalClass::organizationName;
        }
    }
    return WordTagger::LexicalClass::otherWord;
}

bool isName(const std::optional<WordTagger::LexicalClass>& lexicalClass) {
    return lexicalClass == WordTagger::LexicalClass::personalName ||
           lexicalClass == WordTagger::LexicalClass::placeName ||
           lexicalClass == WordTagger::LexicalClass::organizationName;
}

bool onlyWhitespace(std::string_view gap) {
    if (gap.empty()) {
        return false;
    }
    for (char32_t c : text::codePoints(gap)) {
        if (!text::isWhitespace(c)) {
            return false;
        }
    }
    return true;
}

// What the readings of a word tell about the "-ing" form next to it.
struct Context {
    // Known only as a verb's "-ing" form ("pricing", "hiring"): no noun
    // reading.
    bool verbalOnly = false;
    // A determiner, a preposition, an adjective or a noun: the "-ing" form
    // after it is used as a noun ("the pricing", "about hiring", "new
    // billing", "customer licensing").
    bool nounBefore = false;
    // A form of "be": the "-ing" form after it is a verb ("are hiring").
    bool be = false;
    // A form of "be" or "have" or a modal: the "-ing" form before it
    // opens the sentence as its subject ("pricing is", "hiring will").
    bool verbAfter = false;
    // A plain noun: the "-ing" form before it names a kind of it
    // ("pricing page", "billing system").
    bool noun = false;
    // One reading is the name of a place or an organisation, none a
    // person's name.
    bool placeOrOrganization = false;
    // Every reading's sort of word (WordTagger::readings).
    WordTagger::Readings readings;
};

bool hasReadingTag(const std::vector<std::string>& parts, std::string_view tag) {
    for (std::size_t i = 1; i < parts.size(); ++i) {
        const std::size_t open = parts[i].find('<');
        if (open != std::string::npos && std::string_view(parts[i]).substr(open).starts_with(tag)) {
            return true;
        }
    }
    return false;
}

bool holdsReadingTag(const std::vector<std::string>& parts, std::string_view tag) {
    for (std::size_t i = 1; i < parts.size(); ++i) {
        if (parts[i].find(tag) != std::string::npos) {
            return true;
        }
    }
    return false;
}

Context contextOf(const WordTagger::Analysis& analysis, const std::vector<std::string>& parts) {
    Context context;
    if (parts.size() < 2 || parts[1].empty() || parts[1].front() == '*') {
        return context;
    }
    context.noun = hasReadingTag(parts, "<n>");
    context.verbalOnly = analysis.lexicalClass == WordTagger::LexicalClass::otherWord && !context.noun &&
                         holdsReadingTag(parts, "<ger>");
    context.be = hasReadingTag(parts, "<vbser>");
    context.verbAfter = context.be || hasReadingTag(parts, "<vbhaver>") || hasReadingTag(parts, "<vaux>") ||
                        hasReadingTag(parts, "<vbmod>");
    context.placeOrOrganization =
        (holdsReadingTag(parts, "<np><loc>") || holdsReadingTag(parts, "<np><top>") ||
         holdsReadingTag(parts, "<np><org>") || holdsReadingTag(parts, "<np><al>")) &&
        !holdsReadingTag(parts, "<np><ant>") && !holdsReadingTag(parts, "<np><cog>");
    context.nounBefore = !context.be && (hasReadingTag(parts, "<det>") || hasReadingTag(parts, "<pr>") ||
                                         hasReadingTag(parts, "<adj>") || context.noun);
    WordTagger::Readings& readings = context.readings;
    readings.noun = context.noun;
    readings.pluralNoun = hasReadingTag(parts, "<n><pl>");
    readings.adjective = hasReadingTag(parts, "<adj>");
    readings.degreeAdverb = hasReadingTag(parts, "<preadv>");
    for (std::size_t i = 1; i < parts.size(); ++i) {
        const std::size_t open = parts[i].find('<');
        if (open == std::string::npos) {
            continue;
        }
        const std::string_view tags = std::string_view(parts[i]).substr(open);
        const bool verb = tags.starts_with("<vblex>") || tags.starts_with("<vbmod>") || tags.starts_with("<vaux>") ||
                          tags.starts_with("<vbser>") || tags.starts_with("<vbhaver>") || tags.starts_with("<vbdo>");
        if (!verb) {
            continue;
        }
        if (hasTag(tags, "<pri><p3><sg>")) {
            readings.thirdPersonVerb = true;
        } else {
            readings.verb = true;
            readings.pastVerb = readings.pastVerb || hasTag(tags, "<past>") || hasTag(tags, "<pp>");
        }
    }
    readings.thirdPersonVerb = readings.thirdPersonVerb && !readings.verb;
    return context;
}

bool endsSentence(std::string_view gap) {
    return gap.find_first_of(".?!") != std::string_view::npos;
}

std::string lowerCased(std::string_view word) {
    icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(word.data(), word.size()));
    unicode.toLower(icu::Locale::getRoot());
    std::string result;
    unicode.toUTF8String(result);
    return result;
}

// How the word rules (Unicode's word boundaries, which ICU follows) class
// the characters of a text the tagger splits without the iterator; `none`
// for the characters it leaves to the iterator.
enum class WordClass : std::uint8_t {
    none,
    letter,    // ALetter
    digit,     // Numeric
    midLetter, // MidLetter, less ":", which the root locale's rules take out
    midNumLet, // MidNumLet and Single_Quote: ".", "'", "’" …
    midNum,    // MidNum: ",", ";" …
    other,     // a character that is no part of a word: spaces, most punctuation
};

WordClass asciiWordClass(char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
        return WordClass::letter;
    }
    if (c >= '0' && c <= '9') {
        return WordClass::digit;
    }
    switch (c) {
    case '.':
    case '\'':
        return WordClass::midNumLet;
    case ',':
    case ';':
        return WordClass::midNum;
    case ' ':
    case ':':
    case '!':
    case '?':
    case '-':
    case '(':
    case ')':
    case '"':
        return WordClass::other;
    default:
        return WordClass::none;
    }
}

// Beyond ASCII, the code points of the Latin, Greek and Cyrillic letters
// and of the general punctuation, by their Word_Break property; those of a
// class the splitting below does not follow (marks, formats, joiners, the
// letters of the scripts ICU splits by dictionary …) are left to the
// iterator.
WordClass wordClassOf(UChar32 c) {
    const bool covered = (c >= 0x80 && c < 0x530) || (c >= 0x1E00 && c < 0x2070);
    if (!covered) {
        return WordClass::none;
    }
    switch (u_getIntPropertyValue(c, UCHAR_WORD_BREAK)) {
    case U_WB_ALETTER:
        return WordClass::letter;
    case U_WB_NUMERIC:
        return WordClass::digit;
    case U_WB_MIDLETTER:
        return WordClass::midLetter;
    case U_WB_MIDNUMLET:
    case U_WB_SINGLE_QUOTE:
        return WordClass::midNumLet;
    case U_WB_MIDNUM:
        return WordClass::midNum;
    case U_WB_OTHER:
    case U_WB_WSEGSPACE:
    case U_WB_NEWLINE:
        return WordClass::other;
    default:
        return WordClass::none;
    }
}

// The word tokens of a text of such characters, as the iterator finds
// them: a word runs over letters and digits (rules WB5, WB8 to WB10), over
// one MidLetter, MidNumLet or Single_Quote between two letters (WB6, WB7),
// and over one MidNum, MidNumLet or Single_Quote between two digits (WB11,
// WB12); every other character stands alone and is no word. None for a
// text holding any other character or a byte that is not UTF-8.
std::optional<std::vector<WordTagger::Token>> plainWords(std::string_view text) {
    struct Unit {
        std::size_t begin = 0;
        std::size_t end = 0;
        WordClass type = WordClass::none;
    };
    std::vector<Unit> units;
    units.reserve(text.size());
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    for (std::int32_t at = 0; at < length;) {
        const auto begin = static_cast<std::size_t>(at);
        WordClass type;
        if (bytes[at] < 0x80) {
            type = asciiWordClass(static_cast<char>(bytes[at]));
            ++at;
        } else {
            UChar32 c;
            U8_NEXT(bytes, at, length, c);
            type = c < 0 ? WordClass::none : wordClassOf(c);
        }
        if (type == WordClass::none) {
            return std::nullopt;
        }
        units.push_back({begin, static_cast<std::size_t>(at), type});
    }
    const auto isWordPart = [](WordClass c) { return c == WordClass::letter || c == WordClass::digit; };
    std::vector<WordTagger::Token> tokens;
    for (std::size_t at = 0; at < units.size();) {
        if (!isWordPart(units[at].type)) {
            ++at;
            continue;
        }
        const std::size_t begin = at++;
        while (at < units.size()) {
            if (isWordPart(units[at].type)) {
                ++at;
                continue;
            }
            const WordClass before = units[at - 1].type;
            const WordClass mid = units[at].type;
            const WordClass after = at + 1 < units.size() ? units[at + 1].type : WordClass::none;
            const bool betweenLetters = before == WordClass::letter && after == WordClass::letter &&
                                        (mid == WordClass::midLetter || mid == WordClass::midNumLet);
            const bool betweenDigits = before == WordClass::digit && after == WordClass::digit &&
                                       (mid == WordClass::midNum || mid == WordClass::midNumLet);
            if (!betweenLetters && !betweenDigits) {
                break;
            }
            at += 2;
        }
        tokens.push_back({units[begin].begin, units[at - 1].end});
    }
    return tokens;
}

struct StemmerDelete {
    void operator()(sb_stemmer* stemmer) const { sb_stemmer_delete(stemmer); }
};

struct BreakIteratorDelete {
    void operator()(icu::BreakIterator* iterator) const { delete iterator; }
};

} // namespace

struct WordTagger::Impl {
    std::optional<std::string> language;
    std::shared_ptr<SharedAnalyser> analyser;
    std::unique_ptr<sb_stemmer, StemmerDelete> stemmer;
    std::unique_ptr<icu::BreakIterator> wordBreaks;
    // Hash tables looked up by a view of the word, without a copy.
    struct WordHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view word) const { return std::hash<std::string_view>{}(word); }
    };
    template <typename Value>
    using WordMap = std::unordered_map<std::string, Value, WordHash, std::equal_to<>>;

    WordMap<Analysis> analyses;
    // What the analyser's readings say of a word's neighbours, for the
    // "-ing" forms it knows only as verbs; words it does not know have none.
    WordMap<Context> contexts;

    std::optional<std::string> stem(const std::string& word) {
        const std::string foldedWord = text::folded(text::widthFolded(word));
        if (!stemmer) {
            return std::nullopt;
        }
        const sb_symbol* stemmed = sb_stemmer_stem(stemmer.get(), reinterpret_cast<const sb_symbol*>(foldedWord.data()),
                                                   static_cast<int>(foldedWord.size()));
        if (stemmed == nullptr) {
            return std::nullopt;
        }
        return std::string(reinterpret_cast<const char*>(stemmed),
                           static_cast<std::size_t>(sb_stemmer_length(stemmer.get())));
    }

    Analysis fromReadings(const std::string& word, const std::vector<std::string>& parts) {
        // parts[0] is the surface form; the rest are readings.
        if (parts.size() < 2 || parts[1].empty() || parts[1].front() == '*') {
            return unknown(word);
        }
        const std::string* chosen = &parts[1];
        for (std::size_t i = 1; i < parts.size(); ++i) {
            if (isNounReading(parts[i])) {
                chosen = &parts[i];
                break;
            }
        }
        std::string lemma = chosen->substr(0, chosen->find('<'));
        const std::size_t join = lemma.find('+');
        if (join != std::string::npos) {
            lemma.resize(join);
        }
        Analysis result;
        if (!lemma.empty()) {
            result.lemma = std::move(lemma);
        }
        result.nameTag = nameTag(*chosen);
        result.lexicalClass = readingClass(word, *chosen);
        result.known = true;
        return result;
    }

    Analysis unknown(const std::string& word) {
        Analysis result;
        result.lemma = stem(word);
        result.lexicalClass = unknownClass(word);
        return result;
    }

    // Runs the analyser once over the words, each followed by a NUL so that
    // it flushes one answer per word.
    void analyse(const std::vector<std::string>& words) {
        std::string stream;
        for (const std::string& word : words) {
            appendEscaped(stream, word);
            stream.push_back('\0');
        }
        FILE* input = fmemopen(stream.data(), stream.size(), "r");
        if (input == nullptr) {
            throw std::runtime_error("The word analyser could not read its input");
        }
        char* outputBuffer = nullptr;
        std::size_t outputSize = 0;
        FILE* output = open_memstream(&outputBuffer, &outputSize);
        if (output == nullptr) {
            std::fclose(input);
            throw std::runtime_error("The word analyser could not write its output");
        }
        {
            InputFile reader; // closes `input`
            reader.wrap(input);
            UFILE* writer = u_finit(output, nullptr, "UTF-8");
            if (writer == nullptr) {
                std::fclose(output);
                std::free(outputBuffer);
                throw std::runtime_error("The word analyser could not write its output");
            }
            const std::lock_guard turn(analyser->turn);
            // The analyser turns NUL flushing off while it runs and does not
            // turn it back on, so every pass asks for it again.
            analyser->processor->setNullFlush(true);
            analyser->processor->analysis(reader, writer);
            u_fflush(writer);
            u_fclose(writer);
        }
        std::fclose(output);
        const std::string answer(outputBuffer, outputSize);
        std::free(outputBuffer);

        std::size_t start = 0;
        for (const std::string& word : words) {
            const std::size_t end = answer.find('\0', start);
            const std::string_view chunk = std::string_view(answer).substr(
                start, end == std::string::npos ? std::string::npos : end - start);
            const std::vector<std::string> parts = lexicalUnitParts(chunk);
            analyses.emplace(word, fromReadings(word, parts));
            contexts.emplace(word, contextOf(analyses.at(word), parts));
            if (end == std::string::npos) {
                start = answer.size();
            } else {
                start = end + 1;
            }
        }
    }
};

WordTagger::WordTagger(std::optional<std::string> language) : impl_(std::make_unique<Impl>()) {
    impl_->language = std::move(language);
    impl_->analyser = sharedAnalyser(impl_->language);
    if (impl_->language) {
        impl_->stemmer.reset(sb_stemmer_new(impl_->language->c_str(), "UTF_8"));
    }
    UErrorCode status = U_ZERO_ERROR;
    impl_->wordBreaks.reset(icu::BreakIterator::createWordInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !impl_->wordBreaks) {
        throw std::runtime_error(std::string("BreakIterator: ") + u_errorName(status));
    }
}

WordTagger::~WordTagger() = default;

bool WordTagger::hasAnalyser() const {
    return impl_->analyser != nullptr;
}

std::vector<std::filesystem::path> WordTagger::analyserFiles() {
    return {englishAnalyser, portugueseAnalyser};
}

std::vector<WordTagger::Token> WordTagger::words(std::string_view input) {
    if (std::optional<std::vector<Token>> plain = plainWords(input)) {
        return std::move(*plain);
    }
    // Offsets come back in UTF-8 bytes of the text the iterator reads, so
    // invalid input is replaced first; valid text is unchanged by that.
    const std::string sanitized = text::isValidUtf8(input) ? std::string() : text::sanitizedUtf8(input);
    const std::string_view text = sanitized.empty() ? input : std::string_view(sanitized);
    std::vector<Token> tokens;
    UErrorCode status = U_ZERO_ERROR;
    UText* utext = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    if (U_FAILURE(status)) {
        throw std::runtime_error(std::string("UText: ") + u_errorName(status));
    }
    icu::BreakIterator& breaks = *impl_->wordBreaks;
    breaks.setText(utext, status);
    if (U_FAILURE(status)) {
        utext_close(utext);
        throw std::runtime_error(std::string("BreakIterator: ") + u_errorName(status));
    }
    int32_t begin = breaks.first();
    for (int32_t end = breaks.next(); end != icu::BreakIterator::DONE; begin = end, end = breaks.next()) {
        if (breaks.getRuleStatus() >= UBRK_WORD_NONE_LIMIT) {
            tokens.push_back(Token{static_cast<std::size_t>(begin), static_cast<std::size_t>(end)});
        }
    }
    utext_close(utext);
    return tokens;
}

void WordTagger::prepare(const std::vector<std::string>& words) {
    std::vector<std::string> missing;
    for (const std::string& word : words) {
        if (!impl_->analyses.contains(word)) {
            missing.push_back(word);
        }
    }
    if (missing.empty()) {
        return;
    }
    if (!impl_->analyser) {
        for (const std::string& word : missing) {
            impl_->analyses.emplace(word, impl_->unknown(word));
        }
        return;
    }
    impl_->analyse(missing);
}

WordTagger::Analysis WordTagger::analysis(const std::string& word) {
    if (const auto found = impl_->analyses.find(word); found != impl_->analyses.end()) {
        return found->second;
    }
    prepare({word});
    return impl_->analyses.at(word);
}

WordTagger::Readings WordTagger::readings(const std::string& word) {
    prepare({word});
    const auto found = impl_->contexts.find(word);
    return found == impl_->contexts.end() ? Readings{} : found->second.readings;
}

bool WordTagger::readsAsPlaceOrOrganization(const std::string& word) {
    prepare({word});
    const auto found = impl_->contexts.find(word);
    return found != impl_->contexts.end() && found->second.placeOrOrganization;
}

std::vector<WordTagger::TaggedWord> WordTagger::taggedWords(std::string_view input) {
    const std::string sanitized = text::isValidUtf8(input) ? std::string() : text::sanitizedUtf8(input);
    const std::string_view text = sanitized.empty() ? input : std::string_view(sanitized);
    const std::vector<Token> tokens = words(text);
    std::vector<std::string> surfaces;
    surfaces.reserve(tokens.size());
    for (const Token& token : tokens) {
        surfaces.emplace_back(text.substr(token.begin, token.end - token.begin));
    }
    prepare(surfaces);

    // What the analyser's readings say of each word, looked up once.
    std::vector<Context> contexts(surfaces.size());
    for (std::size_t i = 0; i < surfaces.size(); ++i) {
        if (const auto found = impl_->contexts.find(surfaces[i]); found != impl_->contexts.end()) {
            contexts[i] = found->second;
        }
    }
    const auto context = [&](std::size_t i) { return contexts[i]; };
    // An "-ing" form the analyser knows only as a verb is a noun where it is
    // used as one: after a determiner, a preposition, an adjective or a
    // noun; before a noun unless a form of "be" comes first; or opening a
    // sentence before a verb ("Pricing is …"). Its lemma is then itself,
    // not the verb's ("pricing", not "price").
    const auto usedAsNoun = [&](std::size_t i) {
        const bool opens = i == 0 || endsSentence(std::string_view(text).substr(
                                         tokens[i - 1].end, tokens[i].begin - tokens[i - 1].end));
        const Context before = opens ? Context() : context(i - 1);
        const Context after = i + 1 < tokens.size() ? context(i + 1) : Context();
        return before.nounBefore || (after.noun && !after.verbAfter && !before.be) || (opens && after.verbAfter);
    };
    std::vector<TaggedWord> result;
    result.reserve(tokens.size());
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        Analysis analysis = this->analysis(surfaces[i]);
        if (context(i).verbalOnly && usedAsNoun(i)) {
            analysis.lexicalClass = LexicalClass::noun;
            analysis.lemma = lowerCased(surfaces[i]);
        }
        if (!result.empty()) {
            TaggedWord& previous = result.back();
            const auto& kind = previous.analysis.lexicalClass;
            const bool sameName = isName(kind) && analysis.lexicalClass == kind;
            const bool unknownAfterPerson = kind == LexicalClass::personalName && !analysis.known &&
                                            startsUppercase(surfaces[i]) && holdsLetter(surfaces[i]);
            const std::string_view gap =
                std::string_view(text).substr(previous.range.end, tokens[i].begin - previous.range.end);
            if ((sameName || unknownAfterPerson) && onlyWhitespace(gap)) {
                previous.range.end = tokens[i].end;
                previous.surface = text.substr(previous.range.begin, previous.range.end - previous.range.begin);
                previous.analysis.lemma.reset();
                continue;
            }
        }
        result.push_back(TaggedWord{tokens[i], surfaces[i], std::move(analysis)});
    }
    return result;
}

} // namespace mirvak
