/*
 * Folds case and white space so that texts can be compared, with a byte loop for plain ASCII and
 * ICU for everything else. The two paths must agree on ASCII characters, because an ASCII quote
 * may be searched for in a text that is not ASCII.
 */
#include "MirvakCore/llm/SummaryMatchingForm.h"

#include "MirvakCore/platform/Text.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>

namespace mirvak {

namespace {

bool isASCII(std::string_view text) {
    // Where char is signed, bytes from 0x80 up are negative and would pass the test without the
    // cast.
    return std::all_of(text.begin(), text.end(), [](char byte) { return static_cast<unsigned char>(byte) < 0x80; });
}

bool isASCIIWhitespace(char byte) {
    return byte == ' ' || (byte >= '\t' && byte <= '\r');
}

// Most transcripts are plain ASCII; their matching form needs no Unicode
// tables and no conversion.
std::string asciiMatchingForm(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    bool pendingSpace = false;
    for (char byte : text) {
        if (isASCIIWhitespace(byte)) {
            // A space is owed only once something has been written and is paid before the next
            // character, so leading and trailing runs vanish: "  Hi \n There " becomes "hi there".
            pendingSpace = !result.empty();
            continue;
        }
        if (pendingSpace) {
            result.push_back(' ');
            pendingSpace = false;
        }
        result.push_back(byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte - 'A' + 'a') : byte);
    }
    return result;
}

} // namespace

std::string summaryMatchingForm(std::string_view text) {
    if (isASCII(text)) {
        return asciiMatchingForm(text);
    }
    icu::UnicodeString unicode =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    // The root locale keeps "I" lowering to "i"; under a Turkish locale it would become a dotless
    // letter.
    unicode.toLower(icu::Locale::getRoot());
    std::string lowered;
    unicode.toUTF8String(lowered);

    std::string result;
    result.reserve(lowered.size());
    bool pendingSpace = false;
    for (char32_t c : text::codePoints(lowered)) {
        if (text::isWhitespace(c)) {
            pendingSpace = !result.empty();
            continue;
        }
        if (pendingSpace) {
            result.push_back(' ');
            pendingSpace = false;
        }
        result += text::utf8(std::u32string_view(&c, 1));
    }
    return result;
}

// A needle that is empty or only white space has an empty form, which is found in every haystack.
bool summaryTextOccurs(std::string_view needle, std::string_view haystack) {
    return summaryMatchingForm(haystack).find(summaryMatchingForm(needle)) != std::string::npos;
}

} // namespace mirvak
