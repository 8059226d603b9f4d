/*
 * Cuts UTF-8 text into characters and answers questions about its words and its ending. Text that
 * is pure ASCII is read byte by byte without a character list, except in the cutting itself; other
 * text goes through the cut, which joins combining marks to what they follow. Both ways must give
 * the same answer, so a change to a rule belongs in both.
 */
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
    if (text::isAscii(text)) {
        // No ASCII character is a mark: each byte is a character.
        for (std::size_t at = 0; at < text.size(); ++at) {
            result.push_back({at, at + 1, static_cast<UChar32>(static_cast<unsigned char>(text[at]))});
        }
        return result;
    }
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t index = 0;
    while (index < length) {
        const std::int32_t begin = index;
        UChar32 c;
        U8_NEXT(bytes, index, length, c);
        // A mark widens the character before it: "e" and U+0301 become one character of bytes 0 to
        // 3 whose first code point is 'e'. The test c >= 0 keeps an ill-formed sequence out of the
        // mark lookup.
        if (c >= 0 && text::isNonBase(static_cast<char32_t>(c)) && !result.empty()) {
            result.back().end = static_cast<std::size_t>(index);
            continue;
        }
        result.push_back({static_cast<std::size_t>(begin), static_cast<std::size_t>(index), c});
    }
    return result;
}

bool isLetter(UChar32 c) {
    // A negative value from an ill-formed sequence also ends here, and is no letter.
    if (c < 0x80) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    }
    return u_isUAlphabetic(c);
}

bool isWhiteSpace(UChar32 c) {
    if (c < 0x80) {
        return c == ' ' || (c >= '\t' && c <= '\r');
    }
    return u_isUWhiteSpace(c);
}

std::size_t pieceCount(const std::vector<Character>& characters) {
    std::size_t count = 0;
    bool inPiece = false;
    for (const Character& character : characters) {
        const bool white = isWhiteSpace(character.first);
        // Counts where a piece begins: " a  bc" gives 2, at 'a' and at 'b'.
        count += !white && !inPiece ? 1 : 0;
        inPiece = !white;
    }
    return count;
}

std::size_t pieceCount(std::string_view text) {
    if (!text::isAscii(text)) {
        return pieceCount(of(text));
    }
    std::size_t count = 0;
    bool inPiece = false;
    for (const char c : text) {
        const bool white = isWhiteSpace(static_cast<unsigned char>(c));
        count += !white && !inPiece ? 1 : 0;
        inPiece = !white;
    }
    return count;
}

bool endsWithQuestionMark(std::string_view text) {
    if (!text::isAscii(text)) {
        return endsWithQuestionMark(text, of(text));
    }
    // Spaces and tabs are passed over; the line breaks stop the search.
    const std::size_t last = text.find_last_not_of(" \t");
    return last != std::string_view::npos && text[last] == '?';
}

bool endsWithQuestionMark(std::string_view text, const std::vector<Character>& characters) {
    auto last = characters.rbegin();
    while (last != characters.rend() && isWhiteSpace(last->first) &&
           !text::isLineBreak(static_cast<char32_t>(last->first))) {
        ++last;
    }
    // Compares the whole character, so a "?" that carries a combining mark does not count.
    return last != characters.rend() && text.substr(last->begin, last->end - last->begin) == "?";
}

std::vector<std::string_view> letterRuns(std::string_view text) {
    std::vector<std::string_view> result;
    if (text::isAscii(text)) {
        // An apostrophe belongs to the run and a digit ends it: "don't v2x" gives "don't", "v" and
        // "x"; a lone "'" is a run too.
        const auto inRun = [](char c) { return isLetter(static_cast<unsigned char>(c)) || c == '\''; };
        for (std::size_t at = 0; at < text.size();) {
            if (!inRun(text[at])) {
                ++at;
                continue;
            }
            const std::size_t begin = at;
            while (at < text.size() && inRun(text[at])) {
                ++at;
            }
            result.push_back(text.substr(begin, at - begin));
        }
        return result;
    }
    std::optional<std::size_t> start;
    std::size_t last = 0;
    for (const Character& character : of(text)) {
        if (isLetter(character.first) || character.first == U'\'') {
            if (!start) {
                start = character.begin;
            }
            // Moves past the marks of the run's last letter, which lie inside its character.
            last = character.end;
        } else if (start) {
            result.push_back(text.substr(*start, last - *start));
            start.reset();
        }
    }
    // A run that reaches the end of the text has met nothing that closes it.
    if (start) {
        result.push_back(text.substr(*start, last - *start));
    }
    return result;
}

} // namespace mirvak::ExploreCharacters
