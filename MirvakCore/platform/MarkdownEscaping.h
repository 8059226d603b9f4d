#pragma once

#include <string>
#include <string_view>

namespace mirvak {

// Where a piece of text sits in the Markdown line that holds it; it decides
// which of its characters a Markdown reader would take for markup.
enum class MarkdownPlace {
    // The text begins a line of a paragraph, of a quote ("> ") or of a list
    // item's content ("- "): markers of a heading, quote, list, rule, fence
    // or underline at its start count.
    lineStart,
    // The text ends an ATX heading ("# ", "### 1:15 — "): a closing run of
    // "#" at its end counts.
    heading,
    // The text follows other text of its line.
    inLine,
    // The text is a cell of a table row ("| … |"): "|" ends the cell.
    tableCell,
};

// `line` (one line: the caller has already turned its line breaks into
// spaces or split at them) with a backslash before each character that
// Markdown would read as markup at `place`, and before no other, so that a
// reader of the plain file sees the text as it was written:
// - "\" before ASCII punctuation or at the end, every "`", a "<" that could
//   open a tag, comment or autolink, "&" that begins a character reference;
// - "*", "_" and "~" runs that could open or close emphasis or a strike-
//   through (CommonMark's flanking rules), "[" and "]" of a bracketed pair;
// - at a line start (after fewer than four spaces or tabs): "#" of a heading,
//   ">", "-", "+" and "*" list markers, the "." or ")" after the number of
//   an ordered list ("1. "), rules ("***", "- - -", "___"), underlines ("===",
//   "--"), fences ("~~~") and the first "-" of a table's delimiter row;
// - in a heading, the first "#" of a closing run; in a table cell, "|".
// Sentences keep their full stops, parentheses and hyphens bare. Bytes that
// are not UTF-8 come out as U+FFFD. Never fails.
std::string markdownEscaped(std::string_view line, MarkdownPlace place);

} // namespace mirvak
