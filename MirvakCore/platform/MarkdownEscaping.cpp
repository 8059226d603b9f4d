#include "MirvakCore/platform/MarkdownEscaping.h"

#include "MirvakCore/platform/Text.h"

#include <unicode/uchar.h>

#include <vector>

namespace mirvak {

namespace {

using Marks = std::vector<bool>;

bool isAsciiPunctuation(char32_t c) {
    return (c >= U'!' && c <= U'/') || (c >= U':' && c <= U'@') || (c >= U'[' && c <= U'`') ||
           (c >= U'{' && c <= U'~');
}

// Punctuation as emphasis reads it: ASCII punctuation and the general
// categories P and S.
bool isPunctuation(char32_t c) {
    return isAsciiPunctuation(c) || (U_GET_GC_MASK(static_cast<UChar32>(c)) & (U_GC_P_MASK | U_GC_S_MASK)) != 0;
}

bool isSpaceOrTab(char32_t c) {
    return c == U' ' || c == U'\t';
}

bool isAsciiLetter(char32_t c) {
    return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
}

bool isAsciiDigit(char32_t c) {
    return c >= U'0' && c <= U'9';
}

bool isHexDigit(char32_t c) {
    return isAsciiDigit(c) || (c >= U'a' && c <= U'f') || (c >= U'A' && c <= U'F');
}

// What stands on either side of the text: every place has a space, a
// marker's space or the line's end there, which emphasis reads as white
// space.
char32_t before(std::u32string_view points, std::size_t index) {
    return index == 0 ? U' ' : points[index - 1];
}

char32_t after(std::u32string_view points, std::size_t index) {
    return index >= points.size() ? U' ' : points[index];
}

// A run of "*", "_" or "~" that could open or close emphasis (or a strike-
// through): CommonMark's left- and right-flanking rules, with "_" not
// opening or closing inside a word. Pairs are not matched: a run that could
// take part in emphasis is escaped whether or not a partner follows, since
// the partner may stand in text around this one.
void markDelimiterRuns(std::u32string_view points, Marks& marks) {
    for (std::size_t start = 0; start < points.size();) {
        const char32_t c = points[start];
        if (c != U'*' && c != U'_' && c != U'~') {
            ++start;
            continue;
        }
        std::size_t end = start;
        while (end < points.size() && points[end] == c) {
            ++end;
        }
        const char32_t previous = before(points, start);
        const char32_t next = after(points, end);
        const bool previousSpace = text::isWhitespace(previous);
        const bool nextSpace = text::isWhitespace(next);
        const bool left = !nextSpace && (!isPunctuation(next) || previousSpace || isPunctuation(previous));
        const bool right = !previousSpace && (!isPunctuation(previous) || nextSpace || isPunctuation(next));
        const bool counts = c == U'_' ? (left && (!right || isPunctuation(previous))) ||
                                            (right && (!left || isPunctuation(next)))
                                      : left || right;
        for (std::size_t index = start; counts && index < end; ++index) {
            marks[index] = true;
        }
        start = end;
    }
}

// "[" and "]" of a pair: link text, a reference or its definition, a
// footnote or a task box. A lone bracket is read as it stands.
void markBrackets(std::u32string_view points, Marks& marks) {
    const std::size_t firstOpen = points.find(U'[');
    const std::size_t lastClose = points.rfind(U']');
    if (firstOpen == std::u32string_view::npos || lastClose == std::u32string_view::npos || lastClose < firstOpen) {
        return;
    }
    for (std::size_t index = firstOpen; index <= lastClose; ++index) {
        if (points[index] == U'[' || points[index] == U']') {
            marks[index] = true;
        }
    }
}

// "&" followed by a name, "#" and decimal digits or "#x" and hexadecimal
// digits, then ";": a character reference that would show as another
// character.
bool beginsCharacterReference(std::u32string_view points, std::size_t index) {
    std::size_t at = index + 1;
    const auto run = [&](bool (*accepts)(char32_t)) {
        const std::size_t from = at;
        while (at < points.size() && accepts(points[at])) {
            ++at;
        }
        return at - from;
    };
    if (at < points.size() && points[at] == U'#') {
        ++at;
        if (at < points.size() && (points[at] == U'x' || points[at] == U'X')) {
            ++at;
            if (run(isHexDigit) == 0) {
                return false;
            }
        } else if (run(isAsciiDigit) == 0) {
            return false;
        }
    } else if (at >= points.size() || !isAsciiLetter(points[at]) ||
               run([](char32_t c) { return isAsciiLetter(c) || isAsciiDigit(c); }) == 0) {
        return false;
    }
    return at < points.size() && points[at] == U';';
}

void markInline(std::u32string_view points, Marks& marks) {
    markDelimiterRuns(points, marks);
    markBrackets(points, marks);
    for (std::size_t index = 0; index < points.size(); ++index) {
        const char32_t next = index + 1 < points.size() ? points[index + 1] : U'\0';
        switch (points[index]) {
        case U'\\':
            // An escape of the next character, or a hard line break.
            marks[index] = next == U'\0' || isAsciiPunctuation(next);
            break;
        case U'`':
            marks[index] = true;
            break;
        case U'<':
            // A tag, a comment, a declaration, an instruction or an autolink.
            marks[index] = isAsciiLetter(next) || next == U'/' || next == U'!' || next == U'?' ||
                           (next != U'\0' && !text::isWhitespace(next) &&
                            points.find(U'>', index + 1) != std::u32string_view::npos);
            break;
        case U'&':
            marks[index] = beginsCharacterReference(points, index);
            break;
        default:
            break;
        }
    }
}

// Whether every character from `from` on is one of `allowed` or a space or
// tab, and at least one is `needed`.
bool onlyOf(std::u32string_view points, std::size_t from, std::u32string_view allowed, char32_t needed) {
    bool found = false;
    for (std::size_t index = from; index < points.size(); ++index) {
        if (points[index] == needed) {
            found = true;
        } else if (!isSpaceOrTab(points[index]) && allowed.find(points[index]) == std::u32string_view::npos) {
            return false;
        }
    }
    return found;
}

std::size_t runLength(std::u32string_view points, std::size_t from) {
    std::size_t end = from;
    while (end < points.size() && points[end] == points[from]) {
        ++end;
    }
    return end - from;
}

// Markers that make a line a block of another kind. They count after up to
// three spaces or tabs; four or more make the line code or a continuation,
// where none counts.
void markLineStart(std::u32string_view points, Marks& marks) {
    std::size_t first = 0;
    while (first < points.size() && isSpaceOrTab(points[first])) {
        ++first;
    }
    if (first >= 4 || first >= points.size()) {
        return;
    }
    const char32_t c = points[first];
    const auto endsMarker = [&](std::size_t index) { return index >= points.size() || isSpaceOrTab(points[index]); };
    const std::size_t run = runLength(points, first);
    bool marked = false;
    if (c == U'#') {
        marked = run <= 6 && endsMarker(first + run); // a heading
    } else if (c == U'>') {
        marked = true; // a quote
    } else if (c == U'-' || c == U'+' || c == U'*') {
        marked = endsMarker(first + 1); // a bullet
    }
    if ((c == U'-' || c == U'*' || c == U'_') && onlyOf(points, first, std::u32string(1, c), c)) {
        std::size_t count = 0;
        for (std::size_t index = first; index < points.size(); ++index) {
            count += points[index] == c ? 1 : 0;
        }
        marked = marked || count >= 3; // a rule: "***", "- - -", "___"
    }
    if (c == U'=' || c == U'-') {
        // An underline of the line before: "=" or "-" only, then spaces.
        std::size_t index = first + run;
        while (index < points.size() && isSpaceOrTab(points[index])) {
            ++index;
        }
        marked = marked || index == points.size();
    }
    if ((c == U'~' || c == U'`') && run >= 3) {
        marked = true; // a fence
    }
    marks[first] = marks[first] || marked;
    if (isAsciiDigit(c)) {
        // An ordered list: one to nine digits, then "." or ")" and a space.
        std::size_t index = first;
        while (index < points.size() && isAsciiDigit(points[index])) {
            ++index;
        }
        if (index - first <= 9 && index < points.size() && (points[index] == U'.' || points[index] == U')') &&
            endsMarker(index + 1)) {
            marks[index] = true;
        }
    }
    // The delimiter row of a table ("| --- | :-: |", "--|--"): its first
    // hyphen escaped, it is a row of text.
    if (onlyOf(points, first, U"|:-", U'-')) {
        marks[points.find(U'-', first)] = true;
    }
}

// An ATX heading's closing sequence: a run of "#" at the end, after a space
// or at the start of the heading's text.
void markHeadingEnd(std::u32string_view points, Marks& marks) {
    std::size_t end = points.size();
    while (end > 0 && isSpaceOrTab(points[end - 1])) {
        --end;
    }
    std::size_t start = end;
    while (start > 0 && points[start - 1] == U'#') {
        --start;
    }
    if (start < end && (start == 0 || isSpaceOrTab(points[start - 1]))) {
        marks[start] = true;
    }
}

} // namespace

std::string markdownEscaped(std::string_view line, MarkdownPlace place) {
    const std::u32string points = text::codePoints(line);
    Marks marks(points.size(), false);
    markInline(points, marks);
    switch (place) {
    case MarkdownPlace::lineStart:
        markLineStart(points, marks);
        break;
    case MarkdownPlace::heading:
        markHeadingEnd(points, marks);
        break;
    case MarkdownPlace::inLine:
        break;
    case MarkdownPlace::tableCell:
        for (std::size_t index = 0; index < points.size(); ++index) {
            marks[index] = marks[index] || points[index] == U'|';
        }
        break;
    }
    std::u32string escaped;
    escaped.reserve(points.size() + 8);
    for (std::size_t index = 0; index < points.size(); ++index) {
        if (marks[index]) {
            escaped.push_back(U'\\');
        }
        escaped.push_back(points[index]);
    }
    return text::utf8(escaped);
}

} // namespace mirvak
