#include "MirvakCore/explore/ExploreCharacters.h"

#include "MirvakCore/platform/Text.h"

#include <cstdint>
#include <optional>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace mirvak::ExploreCharacters {

std::vector<Character> of(std::string_view text) {
    std::vector<Character> result;
    result.reserve(text.size());
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t index = 0;
    while (index < length) {
        const std::int32_t begin = index;
        UChar32 c;
        U8_NEXT(bytes, index, length, c);
        if (c >= 0 && text::isNonBase(static_cast<char32_t>(c)) && !result.empty()) {
            result.back().end = static_cast<std::size_t>(index);
            continue;
        }
        result.push_back({static_cast<std::size_t>(begin), static_cast<std::size_t>(index), c});
    }
    return result;
}

bool isLetter(UChar32 c) { return c >= 0 && u_isUAlphabetic(c); }
bool isWhiteSpace(UChar32 c) { return c >= 0 && u_isUWhiteSpace(c); }

std::size_t pieceCount(const std::vector<Character>& characters) {
    std::size_t count = 0;
    bool inPiece = false;
    for (const Character& character : characters) {
        const bool white = isWhiteSpace(character.first);
        count += !white && !inPiece ? 1 : 0;
        inPiece = !white;
    }
    return count;
}

bool endsWithQuestionMark(std::string_view text, const std::vector<Character>& characters) {
    auto last = characters.rbegin();
    while (last != characters.rend() && isWhiteSpace(last->first) &&
           !text::isLineBreak(static_cast<char32_t>(last->first))) {
        ++last;
    }
    return last != characters.rend() && text.substr(last->begin, last->end - last->begin) == "?";
}

std::vector<std::string_view> letterRuns(std::string_view text) {
    std::vector<std::string_view> result;
    std::optional<std::size_t> start;
    std::size_t last = 0;
    for (const Character& character : of(text)) {
        if (isLetter(character.first) || character.first == U'\'') {
            if (!start) {
                start = character.begin;
            }
            last = character.end;
        } else if (start) {
            result.push_back(text.substr(*start, last - *start));
            start.reset();
        }
    }
    if (start) {
        result.push_back(text.substr(*start, last - *start));
    }
    return result;
}

} // namespace mirvak::ExploreCharacters
