// The character, word, sentence or line a screen reader asks for at, before
// or after an offset of a one-line field. Qt's own answer never came back
// for the word or the sentence at the end of a text (the caret's place
// after typing, asked about again after Ctrl+Left) nor for a text of
// spaces: each of those rows would hang this test.
#include "Mirvak/ui/AccessibleTextUnit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mirvak {
namespace {

using Side = AccessibleTextUnit::Side;

std::string sideName(Side side) {
    switch (side) {
    case Side::before:
        return "before";
    case Side::at:
        return "at";
    case Side::after:
        return "after";
    }
    return "?";
}

TEST(AccessibleTextUnitTest, EachQuestionFindsItsUnit) {
    // Columns: case, text, offset, boundary, side, the unit's start and
    // end, its text.
    struct Case {
        const char* name;
        QString text;
        int offset;
        QAccessible::TextBoundaryType boundary;
        Side side;
        int start;
        int end;
        QString expected;
    };
    const QString title = QStringLiteral("Budget review two"); // words at 0, 7, 14; 17 long
    const std::vector<Case> cases = {
        // Words run to the next word's start, spaces and all.
        {"the first word", title, 0, QAccessible::WordBoundary, Side::at, 0, 7, "Budget "},
        {"inside the first word", title, 3, QAccessible::WordBoundary, Side::at, 0, 7, "Budget "},
        {"the space after a word belongs to it", title, 6, QAccessible::WordBoundary, Side::at, 0, 7, "Budget "},
        {"the middle word", title, 7, QAccessible::WordBoundary, Side::at, 7, 14, "review "},
        {"the last word", title, 14, QAccessible::WordBoundary, Side::at, 14, 17, "two"},
        {"the end of the text ends the last word", title, 17, QAccessible::WordBoundary, Side::at, 14, 17, "two"},
        {"-1 stands for the end", title, -1, QAccessible::WordBoundary, Side::at, 14, 17, "two"},
        {"past the end is the end (a text that shrank)", title, 40, QAccessible::WordBoundary, Side::at, 14, 17,
         "two"},
        {"no place in the text", title, -3, QAccessible::WordBoundary, Side::at, -1, -1, ""},
        {"the word before the last", title, 17, QAccessible::WordBoundary, Side::before, 7, 14, "review "},
        {"the word before the middle one", title, 9, QAccessible::WordBoundary, Side::before, 0, 7, "Budget "},
        {"nothing before the first word", title, 2, QAccessible::WordBoundary, Side::before, 0, 0, ""},
        {"the word after the first", title, 0, QAccessible::WordBoundary, Side::after, 7, 14, "review "},
        {"the word after the middle one", title, 8, QAccessible::WordBoundary, Side::after, 14, 17, "two"},
        {"nothing after the last word", title, 15, QAccessible::WordBoundary, Side::after, 17, 17, ""},
        {"nothing after the end", title, 17, QAccessible::WordBoundary, Side::after, 17, 17, ""},
        {"punctuation goes with the word before it", "Budget, review", 9, QAccessible::WordBoundary, Side::before, 0,
         8, "Budget, "},
        {"spaces before the first word are a unit of their own", "  hi", 1, QAccessible::WordBoundary, Side::at, 0,
         2, "  "},
        {"the word after leading spaces", "  hi", 4, QAccessible::WordBoundary, Side::at, 2, 4, "hi"},
        {"a text of spaces only", "   ", 0, QAccessible::WordBoundary, Side::at, 0, 3, "   "},
        {"the end of a text of spaces", "   ", 3, QAccessible::WordBoundary, Side::at, 0, 3, "   "},
        {"trailing spaces at the end", "x y  ", 5, QAccessible::WordBoundary, Side::at, 2, 5, "y  "},
        {"an empty text", "", 0, QAccessible::WordBoundary, Side::at, 0, 0, ""},
        {"before in an empty text", "", 0, QAccessible::WordBoundary, Side::before, 0, 0, ""},
        {"after in an empty text", "", -1, QAccessible::WordBoundary, Side::after, 0, 0, ""},
        // Characters are clusters: a flag and a letter with its accent
        // are one each.
        {"a character", title, 1, QAccessible::CharBoundary, Side::at, 1, 2, "u"},
        {"no character at the end", title, 17, QAccessible::CharBoundary, Side::at, 17, 17, ""},
        {"the last character, before the end", title, 17, QAccessible::CharBoundary, Side::before, 16, 17, "o"},
        {"the character after", title, 0, QAccessible::CharBoundary, Side::after, 1, 2, "u"},
        {"nothing after the last character", title, 16, QAccessible::CharBoundary, Side::after, 17, 17, ""},
        {"a flag is one character", QStringLiteral("a\U0001F1EB\U0001F1F7b"), 2, QAccessible::CharBoundary, Side::at,
         1, 5, QStringLiteral("\U0001F1EB\U0001F1F7")},
        {"a letter with a combining accent", QStringLiteral("e\u0301t"), 0, QAccessible::CharBoundary, Side::at, 0, 2,
         QStringLiteral("e\u0301")},
        // Sentences, and the one line a field holds.
        {"the last sentence at the end", "One. Two.", 9, QAccessible::SentenceBoundary, Side::at, 5, 9, "Two."},
        {"the first sentence", "One. Two.", 2, QAccessible::SentenceBoundary, Side::at, 0, 5, "One. "},
        {"the sentence before", "One. Two.", 9, QAccessible::SentenceBoundary, Side::before, 0, 5, "One. "},
        {"one sentence without a full stop, at its end", title, 17, QAccessible::SentenceBoundary, Side::at, 0, 17,
         title},
        {"the line is the whole text", title, 5, QAccessible::LineBoundary, Side::at, 0, 17, title},
        {"the line at the end", title, 17, QAccessible::LineBoundary, Side::at, 0, 17, title},
        {"no line before the only one", title, 5, QAccessible::LineBoundary, Side::before, 0, 0, ""},
        {"no line after the only one", title, 5, QAccessible::LineBoundary, Side::after, 17, 17, ""},
        {"the paragraph is the whole text", title, 0, QAccessible::ParagraphBoundary, Side::at, 0, 17, title},
        {"no boundary: the whole text", title, 9, QAccessible::NoBoundary, Side::at, 0, 17, title},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(std::string(row.name) + " (" + sideName(row.side) + " " + std::to_string(row.offset) + ")");
        const AccessibleTextUnit unit = AccessibleTextUnit::of(row.text, row.offset, row.boundary, row.side);
        EXPECT_EQ(unit, (AccessibleTextUnit{row.start, row.end}));
        EXPECT_EQ(unit.in(row.text).toStdString(), row.expected.toStdString());
    }
}

// Reading word by word from either end meets every word once, in order,
// and comes to an end: what a reader moving the caret word by word does.
TEST(AccessibleTextUnitTest, WalkingWordByWordMeetsEachWordOnceFromEitherEnd) {
    const QString text = QStringLiteral("  Q3 budget, review: two  ");
    const std::vector<std::string> words = {"  ", "Q3 ", "budget, ", "review: ", "two  "};
    std::vector<std::string> forward;
    for (AccessibleTextUnit unit = AccessibleTextUnit::of(text, 0, QAccessible::WordBoundary, Side::at);
         unit.end > unit.start && forward.size() <= words.size();
         unit = AccessibleTextUnit::of(text, unit.start, QAccessible::WordBoundary, Side::after)) {
        forward.push_back(unit.in(text).toStdString());
    }
    EXPECT_EQ(forward, words);
    std::vector<std::string> backward;
    for (AccessibleTextUnit unit = AccessibleTextUnit::of(text, -1, QAccessible::WordBoundary, Side::at);
         unit.end > unit.start && backward.size() <= words.size();
         unit = AccessibleTextUnit::of(text, unit.start, QAccessible::WordBoundary, Side::before)) {
        backward.insert(backward.begin(), unit.in(text).toStdString());
    }
    EXPECT_EQ(backward, words);
}

} // namespace
} // namespace mirvak
