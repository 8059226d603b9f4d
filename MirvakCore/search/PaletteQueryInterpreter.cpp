/*
 * Turns typed text into a PaletteQuery by finding a date phrase and cutting it out. tokens splits
 * the text into folded words with byte ranges, interpret offers runs of those words to dateMatch,
 * and searchText joins what is left around the first match. If no run matches, the date detector
 * may supply a day instead, and failing that the text becomes a plain query. Matching works on the
 * folded words while cutting works on the raw text, so the byte ranges in each token are what ties
 * the two together.
 */
#include "MirvakCore/search/PaletteQueryInterpreter.h"

#include "MirvakCore/archive/transcripts/CharacterBoundaries.h"
#include "MirvakCore/platform/DateFormatWindowDetector.h"
#include "MirvakCore/platform/Text.h"
#include "MirvakCore/search/FuzzyText.h"

#include <algorithm>
#include <array>

#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>

namespace mirvak {
namespace {

// The most tokens offered to dateMatch at once, enough for "12 de março de 2024", which is five. A
// longer date form would go unmatched as a whole until this is raised.
constexpr std::size_t longestPhrase = 5;

bool isPreposition(std::string_view word) {
    // Compared with folded tokens, so each entry has to be written in folded form.
    static constexpr std::array<std::string_view, 11> prepositions = {"de", "do", "da", "em", "no", "na",
                                                                      "from", "on", "in", "of", "since"};
    return std::find(prepositions.begin(), prepositions.end(), word) != prepositions.end();
}

// The detector's acceptance rule: a letter and a digit, or a letter and at
// least five characters, so bare numbers and short words are left alone.
bool isAcceptableDetection(std::string_view matched) {
    bool letter = false;
    bool digit = false;
    for (char32_t c : text::codePoints(matched)) {
        letter = letter || u_isalpha(static_cast<UChar32>(c));
        // Counts every character with a Unicode numeric type, so "½" passes as a digit too.
        digit = digit || u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
    }
    // "12" fails for want of a letter and "May" for having three characters and no digit, while
    // "May 5" and "today" pass.
    return letter && (digit || text::characterCount(matched) >= 5);
}

} // namespace

PaletteQueryInterpreter::PaletteQueryInterpreter(ZonedCalendar calendar_, bool dayFirst_, bool usesDataDetector_,
                                                 std::shared_ptr<const DateDetection> detector_)
    : calendar(std::move(calendar_)), dayFirst(dayFirst_), usesDataDetector(usesDataDetector_),
      detector(std::move(detector_)) {}

PaletteQueryInterpreter PaletteQueryInterpreter::make(ZonedCalendar calendar, const std::string& locale,
                                                      bool usesDataDetector) {
    std::shared_ptr<const DateDetection> detector;
    try {
        detector = std::make_shared<DateFormatWindowDetector>(locale);
    } catch (const std::exception&) {
        // Without a detector, text no phrase covers stays plain.
    }
    return PaletteQueryInterpreter(std::move(calendar), dayFirstFor(locale), usesDataDetector, std::move(detector));
}

bool PaletteQueryInterpreter::dayFirstFor(const std::string& locale) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale icuLocale(locale.c_str());
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(icuLocale, status));
    // Stands when ICU fails or returns an empty pattern, which makes day first the default.
    std::string pattern = "d/M";
    if (U_SUCCESS(status) && generator) {
        const icu::UnicodeString best = generator->getBestPattern(icu::UnicodeString("dM"), status);
        if (U_SUCCESS(status) && !best.isEmpty()) {
            pattern.clear();
            best.toUTF8String(pattern);
        }
    }
    const auto d = pattern.find('d');
    const auto m = pattern.find('M');
    // For "M/d", m is 0 and d is 2, so the result is false; for "d/M" the positions swap and it is
    // true.
    return !(d != std::string::npos && m != std::string::npos && m < d);
}

std::vector<PaletteQueryInterpreter::Token> PaletteQueryInterpreter::tokens(std::string_view raw) {
    const auto boundaries = characterBoundaries(raw);
    const auto character = [&](std::size_t k) { return raw.substr(boundaries[k], boundaries[k + 1] - boundaries[k]); };
    const auto isBreak = [&](std::size_t k) {
        const auto c = character(k);
        return c == "," || fuzzy::isWhitespaceCharacter(c);
    };
    std::vector<Token> result;
    // Character k runs from boundaries[k] to boundaries[k + 1], so there is one boundary more than
    // characters. Even empty text needs one boundary here, or the unsigned subtraction would wrap.
    const std::size_t count = boundaries.size() - 1;
    std::size_t k = 0;
    while (k < count) {
        if (isBreak(k)) {
            ++k;
            continue;
        }
        const std::size_t first = k;
        while (k < count && !isBreak(k)) {
            ++k;
        }
        // Sentence marks are dropped from the end of a token only: "friday?" becomes "friday", but
        // "12.03" keeps its inner dot. A token made up of such marks disappears. k stays past the
        // marks, so they are not scanned again.
        std::size_t last = k; // one past the token's last character
        while (last > first) {
            const auto c = character(last - 1);
            if (c != "." && c != "?" && c != "!") {
                break;
            }
            --last;
        }
        if (last > first) {
            const std::size_t begin = boundaries[first];
            const std::size_t end = boundaries[last];
            // The range refers to raw, not to the folded word, because folding may change the byte
            // length.
            result.push_back(Token{begin, end, FuzzyText::folded(raw.substr(begin, end - begin))});
        }
    }
    return result;
}

std::string PaletteQueryInterpreter::searchText(std::size_t begin, std::size_t end, std::string_view raw) {
    // The added space keeps the words on either side of the cut from fusing; surplus white space
    // is collapsed below.
    const std::string joined = std::string(raw.substr(0, begin)) + " " + std::string(raw.substr(end));
    std::string result;
    std::u32string piece;
    // Writes a separator only between pieces, so the result has no leading or trailing space.
    const auto flush = [&] {
        if (!piece.empty()) {
            if (!result.empty()) {
                result += ' ';
            }
            result += text::utf8(piece);
            piece.clear();
        }
    };
    for (char32_t c : text::codePoints(joined)) {
        if (text::isWhitespace(c)) {
            flush();
        } else {
            piece.push_back(c);
        }
    }
    flush();
    return result;
}

PaletteQuery PaletteQueryInterpreter::interpret(const std::string& raw, Date now) const {
    const auto found = tokens(raw);
    // Longer runs go first so that "12 de março de 2024" is taken whole before "12 de março" can
    // match and leave the year in the search text. Without tokens the length starts at 0 and the
    // loop is skipped.
    for (std::size_t length = std::min(found.size(), longestPhrase); length >= 1; --length) {
        for (std::size_t s = 0; s + length <= found.size(); ++s) {
            std::vector<std::string> words;
            words.reserve(length);
            for (std::size_t i = s; i < s + length; ++i) {
                words.push_back(found[i].folded);
            }
            const auto match = dateMatch(words, now);
            if (!match) {
                continue;
            }
            const std::size_t phraseBegin = found[s].begin;
            const std::size_t phraseEnd = found[s + length - 1].end;
            // In "notes from last week budget" the phrase covers bytes 11 to 20 and the cut starts
            // at 6, with "from". The search text becomes "notes budget", while the date phrase
            // stays "last week" without the preposition.
            const std::size_t cutBegin = s > 0 && isPreposition(found[s - 1].folded) ? found[s - 1].begin : phraseBegin;
            PaletteQuery query;
            query.raw = raw;
            query.text = searchText(cutBegin, phraseEnd, raw);
            query.dateRange = match->range;
            query.granularity = match->granularity;
            query.datePhrase = raw.substr(phraseBegin, phraseEnd - phraseBegin);
            return query;
        }
    }
    // Asked last, so a detection cannot override a phrase that dateMatch understands.
    if (usesDataDetector) {
        if (auto detected = detectedDateQuery(raw, now)) {
            return *std::move(detected);
        }
    }
    return PaletteQuery::plain(raw);
}

std::optional<PaletteQuery> PaletteQueryInterpreter::detectedDateQuery(const std::string& raw, Date now) const {
    if (!detector) {
        return std::nullopt;
    }
    // The detector reads relative words against the same `now` and zone as
    // every phrase rule, so one text always gives one day.
    for (const auto& detected : detector->detect(raw, now, calendar.timeZoneID())) {
        // Empty, reversed or overlong ranges are skipped; past this check the substr below can
        // neither throw nor compute a wrapped length.
        if (detected.begin >= detected.end || detected.end > raw.size()) {
            continue;
        }
        const std::string matched = raw.substr(detected.begin, detected.end - detected.begin);
        // A rejected detection moves on to the next one, so a bare number early in the text does
        // not hide a real date after it.
        if (!isAcceptableDetection(matched)) {
            continue;
        }
        // The detected moment is widened to a whole day in the calendar's zone; if that yields no
        // day, the next detection is tried.
        const auto day = dayContaining(detected.date);
        if (!day) {
            continue;
        }
        PaletteQuery query;
        query.raw = raw;
        // Only the detected range is removed here. Unlike in interpret, a preposition in front of
        // it stays in the search text unless the detector included it.
        query.text = searchText(detected.begin, detected.end, raw);
        query.dateRange = *day;
        query.granularity = PaletteQuery::Granularity::day;
        query.datePhrase = matched;
        return query;
    }
    return std::nullopt;
}

} // namespace mirvak
