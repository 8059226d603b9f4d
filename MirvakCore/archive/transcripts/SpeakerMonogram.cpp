/*
 * Derives a speaker's badge from the name alone, without shared state. The initials come from the
 * trimmed text, the colour from the raw bytes, so "Ann" and "Ann " share initials but can differ
 * in colour.
 */
#include "MirvakCore/archive/transcripts/SpeakerMonogram.h"

#include "MirvakCore/archive/transcripts/CharacterBoundaries.h"
#include "MirvakCore/platform/Text.h"

#include <unicode/uchar.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <vector>

namespace mirvak {

namespace {

bool isSeparator(std::string_view character) {
    if (character == "." || character == "_" || character == "-") {
        return true;
    }
    const auto scalars = text::codePoints(character);
    return !scalars.empty() && (text::isWhitespace(scalars.front()) || text::isLineBreak(scalars.front()));
}

bool startsWithLetterOrNumber(std::string_view character) {
    const auto scalars = text::codePoints(character);
    if (scalars.empty()) {
        return false;
    }
    const auto scalar = static_cast<UChar32>(scalars.front());
    return u_hasBinaryProperty(scalar, UCHAR_ALPHABETIC) ||
           u_getIntPropertyValue(scalar, UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

} // namespace

std::string SpeakerMonogram::initials(std::string_view name) {
    std::string text = text::trimmed(name);
    // A leading "@" leaves the text whole, since cutting there would empty it.
    if (const auto at = text.find('@'); at != std::string::npos && at != 0) {
        text.resize(at);
    }
    // The first character of every piece between separators.
    const auto offsets = characterBoundaries(text);
    // These views point into `text`, which must not change until they are joined.
    std::vector<std::string_view> firstCharacters;
    bool inPiece = false;
    // Each character lies between two neighbouring offsets; writing the test as i + 1 avoids
    // unsigned wrap-around when there are none.
    for (std::size_t i = 0; i + 1 < offsets.size(); ++i) {
        const std::string_view character = std::string_view(text).substr(offsets[i], offsets[i + 1] - offsets[i]);
        if (isSeparator(character)) {
            inPiece = false;
        } else if (!inPiece) {
            inPiece = true;
            firstCharacters.push_back(character);
        }
    }
    std::vector<std::string_view> kept;
    // A piece is judged by its first character alone: "North (Star)" collects "N" and "(", and
    // only "N" stays.
    for (auto character : firstCharacters) {
        if (startsWithLetterOrNumber(character)) {
            kept.push_back(character);
        }
    }
    if (kept.empty()) {
        return "?";
    }
    std::string joined(kept.front());
    if (kept.size() > 1) {
        joined += kept.back();
    }
    std::string upper;
    // The root locale keeps the result independent of the user's language; under Turkish rules "i"
    // would gain a dot.
    icu::UnicodeString::fromUTF8(joined).toUpper(icu::Locale::getRoot()).toUTF8String(upper);
    return upper;
}

std::int64_t SpeakerMonogram::paletteIndex(std::string_view name, std::int64_t count) {
    if (count < 1) {
        return 0;
    }
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (char byte : name) {
        // Without the cast, a signed char above 0x7F would sign-extend and flip the upper hash
        // bits too.
        hash ^= static_cast<unsigned char>(byte);
        hash *= 0x100000001b3ULL;
    }
    return static_cast<std::int64_t>(hash % static_cast<std::uint64_t>(count));
}

} // namespace mirvak
