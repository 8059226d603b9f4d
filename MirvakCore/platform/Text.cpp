#include "MirvakCore/platform/Text.h"

#include <unicode/brkiter.h>
#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/stsearch.h>
#include <unicode/tblcoll.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace mirvak::text {
namespace {

constexpr char32_t replacementCharacter = 0xFFFD;

// Walks `text` code point by code point. An ill-formed sequence (the
// maximal invalid subpart, as ICU and the Unicode standard define it) is
// reported once as U+FFFD with `valid` false.
template <class Visit>
void forEachCodePoint(std::string_view text, Visit&& visit) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const std::size_t length = text.size();
    std::size_t index = 0;
    while (index < length) {
        const std::size_t begin = index;
        UChar32 c = 0;
        U8_NEXT(bytes, index, length, c);
        if (c < 0) {
            visit(replacementCharacter, begin, index, false);
        } else {
            visit(static_cast<char32_t>(c), begin, index, true);
        }
    }
}

// UTF-16 form of UTF-8 text for ICU, with the byte offset in the original
// text of every UTF-16 unit (plus one entry for the end), so that results
// found in UTF-16 map back to the caller's bytes even around invalid input.
struct Utf16Text {
    icu::UnicodeString string;
    std::vector<std::size_t> byteOffsets;
};

Utf16Text toUtf16(std::string_view text) {
    Utf16Text result;
    // No code point takes more UTF-16 units than UTF-8 bytes, and an
    // invalid sequence becomes one unit, so the units are written straight
    // into a buffer of the byte length: appending them one by one cost a
    // fifth of a search through many notes.
    result.byteOffsets.resize(text.size() + 1);
    char16_t* const units = result.string.getBuffer(std::max<int32_t>(static_cast<int32_t>(text.size()), 1));
    std::size_t length = 0;
    forEachCodePoint(text, [&](char32_t c, std::size_t begin, std::size_t, bool) {
        if (U16_LENGTH(c) == 2) {
            units[length] = U16_LEAD(c);
            result.byteOffsets[length++] = begin;
            // The trail surrogate has no byte of its own; it maps to the
            // start of its code point so a range can never split it.
            units[length] = U16_TRAIL(c);
        } else {
            units[length] = static_cast<char16_t>(c);
        }
        result.byteOffsets[length++] = begin;
    });
    result.string.releaseBuffer(static_cast<int32_t>(length));
    result.byteOffsets[length] = text.size();
    result.byteOffsets.resize(length + 1);
    return result;
}

icu::UnicodeString toUnicodeString(std::string_view text) {
    // Written straight into a buffer of the byte length, as toUtf16 does:
    // appending code points one by one was most of a fold's time.
    icu::UnicodeString result;
    char16_t* const units = result.getBuffer(std::max<int32_t>(static_cast<int32_t>(text.size()), 1));
    int32_t length = 0;
    forEachCodePoint(text, [&](char32_t c, std::size_t, std::size_t, bool) {
        U16_APPEND_UNSAFE(units, length, static_cast<UChar32>(c));
    });
    result.releaseBuffer(length);
    return result;
}

std::string toUtf8(const icu::UnicodeString& string) {
    std::string result;
    string.toUTF8String(result);
    return result;
}

[[noreturn]] void icuFailure(const char* what, UErrorCode status) {
    throw std::runtime_error(std::string(what) + ": " + u_errorName(status));
}

// One primary-strength collator per locale and thread: ICU collators are
// cheap to use but not to create, and a StringSearch changes the state of
// the collator it borrows, so threads must not share one.
icu::RuleBasedCollator& collator(const std::string& locale, CompareStrength strength = CompareStrength::primary) {
    thread_local std::map<std::pair<std::string, CompareStrength>, std::unique_ptr<icu::Collator>> collators;
    auto found = collators.find({locale, strength});
    if (found == collators.end()) {
        UErrorCode status = U_ZERO_ERROR;
        const icu::Locale icuLocale = locale.empty() ? icu::Locale::getRoot() : icu::Locale(locale.c_str());
        std::unique_ptr<icu::Collator> created(icu::Collator::createInstance(icuLocale, status));
        if (U_FAILURE(status) || !created) {
            icuFailure("Collator", status);
        }
        created->setStrength(strength == CompareStrength::primary ? icu::Collator::PRIMARY
                                                                  : icu::Collator::SECONDARY);
        // Composed and decomposed spellings of the same text must compare
        // equal whatever form the caller's text is in.
        created->setAttribute(UCOL_NORMALIZATION_MODE, UCOL_ON, status);
        if (U_FAILURE(status) || dynamic_cast<icu::RuleBasedCollator*>(created.get()) == nullptr) {
            icuFailure("Collator attributes", status);
        }
        found = collators.emplace(std::make_pair(locale, strength), std::move(created)).first;
    }
    return *static_cast<icu::RuleBasedCollator*>(found->second.get());
}

// The secondary-strength, numeric collator of file-browser ordering, one
// per locale and thread like the primary-strength ones.
icu::Collator& displayCollator(const std::string& locale) {
    thread_local std::map<std::string, std::unique_ptr<icu::Collator>> collators;
    auto found = collators.find(locale);
    if (found == collators.end()) {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale icuLocale = locale.empty() ? icu::Locale::getDefault() : icu::Locale(locale.c_str());
        // The C and POSIX locales of the environment map to ICU's
        // en_US_POSIX, whose collation orders by code point (upper case
        // first); a process without a language setting gets the root order.
        if (std::string_view(icuLocale.getVariant()) == "POSIX") {
            icuLocale = icu::Locale::getRoot();
        }
        std::unique_ptr<icu::Collator> created(icu::Collator::createInstance(icuLocale, status));
        if (U_FAILURE(status) || !created) {
            icuFailure("Collator", status);
        }
        created->setStrength(icu::Collator::SECONDARY);
        created->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
        created->setAttribute(UCOL_NORMALIZATION_MODE, UCOL_ON, status);
        if (U_FAILURE(status)) {
            icuFailure("Collator attributes", status);
        }
        found = collators.emplace(locale, std::move(created)).first;
    }
    return *found->second;
}

icu::BreakIterator& characterBreaks() {
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> created(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status) || !created) {
            icuFailure("BreakIterator", status);
        }
        return created;
    }();
    return *iterator;
}

} // namespace

bool isWhitespace(char32_t c) {
    if ((c >= 0x09 && c <= 0x0D) || c == 0x85) {
        return true;
    }
    switch (u_charType(static_cast<UChar32>(c))) {
    case U_SPACE_SEPARATOR:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
        return true;
    default:
        return false;
    }
}

bool isLineBreak(char32_t c) {
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

bool isControl(char32_t c) {
    const auto type = u_charType(static_cast<UChar32>(c));
    return type == U_CONTROL_CHAR || type == U_FORMAT_CHAR;
}

bool isRemovedControl(char32_t c) {
    constexpr char32_t zeroWidthNonJoiner = 0x200C;
    constexpr char32_t zeroWidthJoiner = 0x200D;
    return isControl(c) && c != U'\t' && c != zeroWidthNonJoiner && c != zeroWidthJoiner;
}

std::string withoutRemovedControls(std::string_view text) {
    std::u32string kept;
    for (const char32_t c : codePoints(text)) {
        if (!isRemovedControl(c)) {
            kept.push_back(c);
        }
    }
    return utf8(kept);
}

bool isIdentifierCharacter(char32_t c) {
    return (U_GET_GC_MASK(static_cast<UChar32>(c)) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0;
}

bool isIdentifierCharacterOrSeparator(char32_t c) {
    return c == U'-' || c == U'_' || isIdentifierCharacter(c);
}

bool isNonBase(char32_t c) {
    return (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_M_MASK) != 0;
}

bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool isValidUtf8(std::string_view text) {
    bool valid = true;
    forEachCodePoint(text, [&](char32_t, std::size_t, std::size_t, bool ok) { valid = valid && ok; });
    return valid;
}

std::u32string codePoints(std::string_view text) {
    std::u32string result;
    result.reserve(text.size());
    forEachCodePoint(text, [&](char32_t c, std::size_t, std::size_t, bool) { result.push_back(c); });
    return result;
}

std::string sanitizedUtf8(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    forEachCodePoint(text, [&](char32_t, std::size_t begin, std::size_t end, bool valid) {
        if (valid) {
            result.append(text.substr(begin, end - begin));
        } else {
            result.append("\xEF\xBF\xBD");
        }
    });
    return result;
}

std::string utf8(std::u32string_view codePoints) {
    std::string result;
    result.reserve(codePoints.size());
    for (char32_t c : codePoints) {
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            c = replacementCharacter;
        }
        std::uint8_t buffer[4];
        std::size_t length = 0;
        // `c` is a valid scalar value here, so U8_APPEND_UNSAFE cannot fail.
        U8_APPEND_UNSAFE(buffer, length, static_cast<UChar32>(c));
        result.append(reinterpret_cast<const char*>(buffer), length);
    }
    return result;
}

std::string trimmed(std::string_view text) {
    // In ASCII the white space and line breaks are tab to carriage return
    // and the space.
    if (isAscii(text)) {
        constexpr std::string_view space = "\t\n\v\f\r ";
        const std::size_t begin = text.find_first_not_of(space);
        if (begin == std::string_view::npos) {
            return {};
        }
        return std::string(text.substr(begin, text.find_last_not_of(space) - begin + 1));
    }
    std::size_t first = text.size();
    std::size_t last = 0;
    forEachCodePoint(text, [&](char32_t c, std::size_t begin, std::size_t end, bool valid) {
        if (!valid || !(isWhitespace(c) || isLineBreak(c))) {
            first = std::min(first, begin);
            last = end;
        }
    });
    if (first >= last) {
        return {};
    }
    return std::string(text.substr(first, last - first));
}

std::string collapsedWhitespace(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    bool pendingSpace = false;
    forEachCodePoint(text, [&](char32_t c, std::size_t begin, std::size_t end, bool valid) {
        if (valid && (isWhitespace(c) || isLineBreak(c))) {
            pendingSpace = !result.empty();
            return;
        }
        if (pendingSpace) {
            result.push_back(' ');
            pendingSpace = false;
        }
        result.append(text.substr(begin, end - begin));
    });
    return result;
}

bool holdsOnlySingleCodePointCharacters(std::string_view text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    for (std::int32_t index = 0; index < length;) {
        if (bytes[index] < 0x80) {
            ++index;
            continue;
        }
        UChar32 c;
        U8_NEXT(bytes, index, length, c);
        if (c < 0) {
            return false;
        }
        // Other code points, controls (each a character by itself), CR and
        // LF join nothing, unless a pictograph, which a joiner may join.
        switch (u_getIntPropertyValue(c, UCHAR_GRAPHEME_CLUSTER_BREAK)) {
        case U_GCB_OTHER:
        case U_GCB_CONTROL:
        case U_GCB_CR:
        case U_GCB_LF:
            if (u_hasBinaryProperty(c, UCHAR_EXTENDED_PICTOGRAPHIC)) {
                return false;
            }
            break;
        default:
            return false;
        }
    }
    return true;
}

std::string firstCharacters(std::string_view text, std::int64_t count) {
    // Each code point a character, a CR LF one: counted without ICU.
    if (holdsOnlySingleCodePointCharacters(text)) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
        const auto length = static_cast<std::int32_t>(text.size());
        std::int32_t index = 0;
        for (std::int64_t taken = 0; taken < count && index < length; ++taken) {
            if (bytes[index] == '\r' && index + 1 < length && bytes[index + 1] == '\n') {
                index += 2;
                continue;
            }
            U8_FWD_1(bytes, index, length);
        }
        return std::string(text.substr(0, static_cast<std::size_t>(index)));
    }
    const icu::UnicodeString unicode =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
    if (unicode.length() <= count) {
        return std::string(text);
    }
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> characters(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) {
        return std::string(text);
    }
    characters->setText(unicode);
    std::int32_t end = characters->first();
    for (std::int64_t taken = 0; taken < count; ++taken) {
        const std::int32_t next = characters->next();
        if (next == icu::BreakIterator::DONE) {
            break;
        }
        end = next;
    }
    std::string result;
    unicode.tempSubString(0, end).toUTF8String(result);
    return result;
}

std::int64_t characterCount(std::string_view text) {
    if (text.empty()) {
        return 0;
    }
    // In ASCII every character stands alone except CR LF, one character;
    // so it does in other text of such code points.
    if (isAscii(text) || holdsOnlySingleCodePointCharacters(text)) {
        std::int64_t count = 0;
        for (std::size_t index = 0; index < text.size(); ++index) {
            const auto byte = static_cast<unsigned char>(text[index]);
            // Continuation bytes belong to the code point before them.
            count += (byte & 0xC0) != 0x80 ? 1 : 0;
            if (byte == '\r' && index + 1 < text.size() && text[index + 1] == '\n') {
                ++index;
            }
        }
        return count;
    }
    const icu::UnicodeString string = toUnicodeString(text);
    icu::BreakIterator& breaks = characterBreaks();
    breaks.setText(string);
    std::int64_t count = 0;
    breaks.first();
    while (breaks.next() != icu::BreakIterator::DONE) {
        ++count;
    }
    // Don't keep a pointer into `string` past its lifetime.
    breaks.setText(icu::UnicodeString());
    return count;
}

std::int64_t byteCount(std::string_view text) {
    return static_cast<std::int64_t>(text.size());
}

bool equalsInsensitive(std::string_view a, std::string_view b, const std::string& locale) {
    UErrorCode status = U_ZERO_ERROR;
    const auto result = collator(locale).compare(toUnicodeString(a), toUnicodeString(b), status);
    if (U_FAILURE(status)) {
        icuFailure("Collator compare", status);
    }
    return result == UCOL_EQUAL;
}

int localizedStandardCompare(std::string_view a, std::string_view b, const std::string& locale) {
    UErrorCode status = U_ZERO_ERROR;
    // Compared in UTF-8 as they stand: sorting lists compares each text
    // many times, and converting both every time cost more than comparing.
    const auto result = displayCollator(locale).compareUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
                                                            icu::StringPiece(b.data(), static_cast<int32_t>(b.size())),
                                                            status);
    if (U_FAILURE(status)) {
        icuFailure("Collator compare", status);
    }
    return result == UCOL_LESS ? -1 : (result == UCOL_GREATER ? 1 : 0);
}

std::string localizedStandardSortKey(std::string_view text, const std::string& locale) {
    const icu::UnicodeString string = toUnicodeString(text);
    icu::Collator& collator = displayCollator(locale);
    std::string key(64, '\0');
    for (;;) {
        const int32_t length = collator.getSortKey(string, reinterpret_cast<uint8_t*>(key.data()),
                                                   static_cast<int32_t>(key.size()));
        if (length <= 0) {
            return {};
        }
        if (static_cast<std::size_t>(length) <= key.size()) {
            // The length counts the terminating zero byte, which no key
            // needs for a bytewise comparison.
            key.resize(static_cast<std::size_t>(length) - 1);
            return key;
        }
        key.resize(static_cast<std::size_t>(length));
    }
}

std::string searchLocale() {
    const icu::Locale& locale = icu::Locale::getDefault();
    if (std::string_view(locale.getVariant()) == "POSIX") {
        return {};
    }
    return locale.getName();
}

struct InsensitiveMatcher::State {
    icu::UnicodeString pattern;
    std::unique_ptr<icu::StringSearch> search; // none when nothing can match
};

InsensitiveMatcher::InsensitiveMatcher(std::string_view needle, const std::string& locale)
    : state_(std::make_unique<State>()) {
    if (needle.empty()) {
        return;
    }
    state_->pattern = toUnicodeString(needle);
    UErrorCode status = U_ZERO_ERROR;
    // ICU wants some text to start with; every search sets its own.
    const icu::UnicodeString placeholder(static_cast<UChar>(' '));
    auto search = std::make_unique<icu::StringSearch>(state_->pattern, placeholder,
                                                      &collator(locale, CompareStrength::primary), nullptr, status);
    if (status == U_ILLEGAL_ARGUMENT_ERROR) {
        return; // a pattern without collation elements matches nothing
    }
    if (U_FAILURE(status)) {
        icuFailure("StringSearch", status);
    }
    state_->search = std::move(search);
}

InsensitiveMatcher::~InsensitiveMatcher() = default;

bool InsensitiveMatcher::matches(std::string_view haystack) {
    if (!state_->search || haystack.empty()) {
        return false;
    }
    UErrorCode status = U_ZERO_ERROR;
    state_->search->setText(toUnicodeString(haystack), status);
    if (U_FAILURE(status)) {
        icuFailure("StringSearch", status);
    }
    const int32_t matchIndex = state_->search->first(status);
    if (U_FAILURE(status)) {
        icuFailure("StringSearch", status);
    }
    return matchIndex != USEARCH_DONE && state_->search->getMatchedLength() > 0;
}

std::optional<ByteRange> InsensitiveMatcher::find(std::string_view haystack) {
    if (!state_->search || haystack.empty()) {
        return std::nullopt;
    }
    // Searched as findInsensitive searches from the start, so that a match
    // found here covers the same bytes.
    const Utf16Text text = toUtf16(haystack);
    UErrorCode status = U_ZERO_ERROR;
    state_->search->setText(text.string, status);
    if (U_FAILURE(status)) {
        icuFailure("StringSearch", status);
    }
    const int32_t matchIndex = state_->search->following(0, status);
    if (U_FAILURE(status)) {
        icuFailure("StringSearch", status);
    }
    if (matchIndex == USEARCH_DONE) {
        return std::nullopt;
    }
    const int32_t length = state_->search->getMatchedLength();
    if (length <= 0) {
        return std::nullopt;
    }
    return ByteRange{text.byteOffsets[static_cast<std::size_t>(matchIndex)],
                     text.byteOffsets[static_cast<std::size_t>(matchIndex + length)]};
}

namespace {

std::optional<ByteRange> findWithStrength(std::string_view haystack, std::string_view needle, std::size_t from,
                                          const std::string& locale, CompareStrength strength);

} // namespace

bool containsInsensitive(std::string_view haystack, std::string_view needle, const std::string& locale) {
    return findInsensitive(haystack, needle, 0, locale).has_value();
}

bool containsInsensitive(std::string_view haystack, std::string_view needle, CompareStrength strength,
                         const std::string& locale) {
    return findWithStrength(haystack, needle, 0, locale, strength).has_value();
}

std::optional<ByteRange> findInsensitive(std::string_view haystack, std::string_view needle, std::size_t from,
                                         const std::string& locale) {
    return findWithStrength(haystack, needle, from, locale, CompareStrength::primary);
}

namespace {

std::optional<ByteRange> findWithStrength(std::string_view haystack, std::string_view needle, std::size_t from,
                                          const std::string& locale, CompareStrength strength) {
    if (needle.empty() || haystack.empty() || from >= haystack.size()) {
        return std::nullopt;
    }
    const Utf16Text text = toUtf16(haystack);
    const icu::UnicodeString pattern = toUnicodeString(needle);
    UErrorCode status = U_ZERO_ERROR;
    icu::StringSearch search(pattern, text.string, &collator(locale, strength), nullptr, status);
    if (status == U_ILLEGAL_ARGUMENT_ERROR) {
        // ICU refuses a pattern that has no collation elements at all (only
        // ignorable characters such as U+200D): nothing can match it.
        return std::nullopt;
    }
    if (U_FAILURE(status)) {
        icuFailure("StringSearch", status);
    }
    // First UTF-16 unit whose code point starts at or after `from`.
    const auto start = std::lower_bound(text.byteOffsets.begin(), text.byteOffsets.end() - 1, from);
    const auto startIndex = static_cast<int32_t>(start - text.byteOffsets.begin());
    const int32_t matchIndex = search.following(startIndex, status);
    if (U_FAILURE(status)) {
        icuFailure("StringSearch", status);
    }
    if (matchIndex == USEARCH_DONE) {
        return std::nullopt;
    }
    const int32_t length = search.getMatchedLength();
    if (length <= 0) {
        return std::nullopt;
    }
    return ByteRange{text.byteOffsets[static_cast<std::size_t>(matchIndex)],
                     text.byteOffsets[static_cast<std::size_t>(matchIndex + length)]};
}

} // namespace

std::string nfc(std::string_view text) {
    if (isAscii(text)) {
        return std::string(text);
    }
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* normalizer = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) {
        icuFailure("Normalizer2", status);
    }
    const icu::UnicodeString normalized = normalizer->normalize(toUnicodeString(text), status);
    if (U_FAILURE(status)) {
        icuFailure("NFC", status);
    }
    return toUtf8(normalized);
}

namespace {

// The fold of `text` through ICU: case folding, canonical decomposition,
// the non-spacing marks removed, composition.
std::string foldedByIcu(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) {
        icuFailure("Normalizer2", status);
    }
    icu::UnicodeString string = toUnicodeString(text);
    string.foldCase(U_FOLD_CASE_DEFAULT);
    const icu::UnicodeString decomposed = nfd->normalize(string, status);
    if (U_FAILURE(status)) {
        icuFailure("NFD", status);
    }
    icu::UnicodeString stripped;
    char16_t* const units = stripped.getBuffer(std::max<int32_t>(decomposed.length(), 1));
    int32_t length = 0;
    for (int32_t index = 0; index < decomposed.length();) {
        const UChar32 c = decomposed.char32At(index);
        if (u_charType(c) != U_NON_SPACING_MARK) {
            U16_APPEND_UNSAFE(units, length, c);
        }
        index += U16_LENGTH(c);
    }
    stripped.releaseBuffer(length);
    const icu::UnicodeString composed = nfc->normalize(stripped, status);
    if (U_FAILURE(status)) {
        icuFailure("NFC", status);
    }
    return toUtf8(composed);
}

// The folds of single code points of the Basic Multilingual Plane, worked
// out through ICU a block at a time on first use and only read afterwards,
// for the code points whose fold does not depend on their neighbours: their
// decomposition begins with a starter, so no reordering of marks reaches
// across them, and their fold is empty or begins with a code point that
// never combines with what precedes it, so composition does not either. A
// text of such code points and ASCII folds to the folds of its code points
// one after another, as ICU would fold it whole.
class CodePointFolds {
public:
    static constexpr UChar32 blockSize = 256;
    static constexpr UChar32 end = 0x10000;

    // The fold of `c`, or none when it depends on its neighbours (or `c`
    // lies beyond the table).
    std::optional<std::string_view> of(UChar32 c) {
        if (c < 0 || c >= end) {
            return std::nullopt;
        }
        const Block* block = blocks_[static_cast<std::size_t>(c / blockSize)].load(std::memory_order_acquire);
        if (block == nullptr) {
            block = made(c / blockSize);
        }
        const std::size_t at = static_cast<std::size_t>(c % blockSize);
        if (!block->independent[at]) {
            return std::nullopt;
        }
        return std::string_view(block->folds).substr(block->starts[at], block->starts[at + 1] - block->starts[at]);
    }

    static CodePointFolds& shared() {
        // Never destroyed: a thread may fold while the program exits.
        static auto* folds = new CodePointFolds;
        return *folds;
    }

private:
    struct Block {
        std::string folds;
        std::array<std::uint32_t, blockSize + 1> starts{};
        std::array<bool, blockSize> independent{};
    };

    const Block* made(UChar32 number) {
        const std::lock_guard lock(making_);
        std::atomic<const Block*>& slot = blocks_[static_cast<std::size_t>(number)];
        if (const Block* done = slot.load(std::memory_order_acquire)) {
            return done;
        }
        UErrorCode status = U_ZERO_ERROR;
        const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
        const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
        if (U_FAILURE(status)) {
            icuFailure("Normalizer2", status);
        }
        auto block = std::make_unique<Block>();
        for (UChar32 k = 0; k < blockSize; ++k) {
            const UChar32 c = number * blockSize + k;
            block->starts[static_cast<std::size_t>(k)] = static_cast<std::uint32_t>(block->folds.size());
            if (U_IS_SURROGATE(c)) {
                continue;
            }
            icu::UnicodeString lowered(c);
            lowered.foldCase(U_FOLD_CASE_DEFAULT);
            const icu::UnicodeString decomposed = nfd->normalize(lowered, status);
            if (U_FAILURE(status)) {
                icuFailure("NFD", status);
            }
            icu::UnicodeString stripped;
            for (int32_t at = 0; at < decomposed.length(); at += U16_LENGTH(decomposed.char32At(at))) {
                if (u_charType(decomposed.char32At(at)) != U_NON_SPACING_MARK) {
                    stripped.append(decomposed.char32At(at));
                }
            }
            std::string fold;
            icu::UnicodeString(c).toUTF8String(fold);
            fold = foldedByIcu(fold);
            const icu::UnicodeString folded = icu::UnicodeString::fromUTF8(fold);
            const auto separate = [&](const icu::UnicodeString& piece) {
                return piece.isEmpty() || nfc->hasBoundaryBefore(piece.char32At(0));
            };
            const bool startsWithStarter = decomposed.isEmpty() || u_getCombiningClass(decomposed.char32At(0)) == 0;
            block->independent[static_cast<std::size_t>(k)] = startsWithStarter && separate(stripped) && separate(folded);
            block->folds += fold;
        }
        block->starts[blockSize] = static_cast<std::uint32_t>(block->folds.size());
        const Block* published = block.release();
        slot.store(published, std::memory_order_release);
        return published;
    }

    std::mutex making_;
    std::array<std::atomic<const Block*>, end / blockSize> blocks_{};
};

} // namespace

std::string folded(std::string_view text) {
    // ASCII, the common case, has no marks and nothing to compose: folding
    // lower-cases its letters and nothing more, without ICU. Other text of
    // code points that fold on their own is folded one code point at a
    // time from a table ICU filled; the rest goes through ICU whole.
    std::string result;
    result.reserve(text.size());
    CodePointFolds* folds = nullptr;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t index = 0;
    while (index < length) {
        const char byte = text[static_cast<std::size_t>(index)];
        if (static_cast<unsigned char>(byte) < 0x80) {
            result.push_back(byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte - 'A' + 'a') : byte);
            ++index;
            continue;
        }
        if (folds == nullptr) {
            folds = &CodePointFolds::shared();
        }
        UChar32 c;
        U8_NEXT(bytes, index, length, c);
        const std::optional<std::string_view> fold = folds->of(c);
        if (!fold) {
            return foldedByIcu(text);
        }
        result += *fold;
    }
    return result;
}

std::string widthFolded(std::string_view text) {
    // Most text holds no wide or narrow form: it is handed back as it is,
    // once each of its code points is known to be valid and no such form.
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto size = static_cast<std::int32_t>(text.size());
    bool unchanged = true;
    for (std::int32_t at = 0; at < size && unchanged;) {
        if (bytes[at] < 0x80) {
            ++at;
            continue;
        }
        UChar32 c;
        U8_NEXT(bytes, at, size, c);
        const auto type = c < 0 ? U_DT_NONE : u_getIntPropertyValue(c, UCHAR_DECOMPOSITION_TYPE);
        unchanged = c >= 0 && type != U_DT_WIDE && type != U_DT_NARROW;
    }
    if (unchanged) {
        return std::string(text);
    }
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfkc = icu::Normalizer2::getNFKCInstance(status);
    if (U_FAILURE(status)) {
        icuFailure("Normalizer2", status);
    }
    const icu::UnicodeString string = toUnicodeString(text);
    icu::UnicodeString result;
    bool changed = false;
    for (int32_t index = 0; index < string.length();) {
        const UChar32 c = string.char32At(index);
        index += U16_LENGTH(c);
        const auto type = u_getIntPropertyValue(c, UCHAR_DECOMPOSITION_TYPE);
        if (type == U_DT_WIDE || type == U_DT_NARROW) {
            const icu::UnicodeString ordinary = nfkc->normalize(icu::UnicodeString(c), status);
            if (U_FAILURE(status)) {
                icuFailure("NFKC", status);
            }
            result.append(ordinary);
            changed = true;
        } else {
            result.append(c);
        }
    }
    return changed ? toUtf8(result) : toUtf8(string);
}

} // namespace mirvak::text
