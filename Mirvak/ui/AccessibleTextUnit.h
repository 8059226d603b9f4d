#pragma once

#include <QAccessible>
#include <QString>

namespace mirvak {

// A character, word, sentence or line of a one-line text field, as a
// screen reader asks for the one at, before or after an offset (AT-SPI's
// GetTextAtOffset and its siblings, which reach the application as Qt's
// boundary types). Qt 6.4's own answer walks the text's boundaries until
// it meets one that starts or ends an item and never stops when it runs
// off either end of the text: the word or sentence at the end of a text
// (where the caret stands after typing, and where a reader asks about the
// caret's previous place after Ctrl+Left), or any word of a text of spaces
// only, keeps the GUI thread busy for good. Here each unit is found among
// the unit starts of one forward walk over the text, so that a question
// costs one pass whatever the text and the offset hold.
//
// The units tile the text, each from one start to the next:
// - a character is a grapheme cluster;
// - a word runs from the start of a word to the start of the next (the
//   spaces and punctuation after a word belong to it), as AT-SPI's
//   word-start boundary has it; what precedes the first word is a unit of
//   its own;
// - a sentence runs from one sentence start to the next;
// - a line or a paragraph is the whole text (a field holds one line), as
//   is the text with no boundary.
// Offsets count UTF-16 units, as Qt's do. An offset of -1 stands for the
// end of the text; one past the end (a text that shrank while the reader
// asked) is taken as the end; any other negative offset has no unit.
struct AccessibleTextUnit {
    enum class Side { before,
                      at,
                      after };

    // The unit's span, [start, end); empty where there is no such unit:
    // at the offset (start == end == offset) for the character at the end,
    // at the text's start before the first unit, at its end after the
    // last, and -1, -1 for an offset that is no place in the text.
    int start = -1;
    int end = -1;

    bool operator==(const AccessibleTextUnit&) const = default;

    static AccessibleTextUnit of(const QString& text, int offset, QAccessible::TextBoundaryType boundary, Side side);

    // The unit's characters in `text`.
    QString in(const QString& text) const;
};

} // namespace mirvak
