#include "Mirvak/ui/AccessibleTextUnit.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <vector>

namespace mirvak {

namespace {

// Where the units of this kind begin, in order; the text's start always
// begins one. Lines, paragraphs and the text with no boundary are one unit.
std::vector<int> unitStarts(const QString& text, QAccessible::TextBoundaryType boundary) {
    std::vector<int> starts{0};
    QTextBoundaryFinder::BoundaryType type = QTextBoundaryFinder::Grapheme;
    switch (boundary) {
    case QAccessible::CharBoundary:
        type = QTextBoundaryFinder::Grapheme;
        break;
    case QAccessible::WordBoundary:
        type = QTextBoundaryFinder::Word;
        break;
    case QAccessible::SentenceBoundary:
        type = QTextBoundaryFinder::Sentence;
        break;
    case QAccessible::ParagraphBoundary:
    case QAccessible::LineBoundary:
    case QAccessible::NoBoundary:
        return starts;
    }
    if (text.isEmpty()) {
        return starts;
    }
    QTextBoundaryFinder finder(type, text);
    // Each step moves strictly forward, and the walk ends at the text's end
    // (where the finder answers the length, then -1).
    for (qsizetype at = finder.toNextBoundary(); at > 0 && at < text.size(); at = finder.toNextBoundary()) {
        if (type != QTextBoundaryFinder::Word || (finder.boundaryReasons() & QTextBoundaryFinder::StartOfItem)) {
            starts.push_back(static_cast<int>(at));
        }
    }
    return starts;
}

} // namespace

AccessibleTextUnit AccessibleTextUnit::of(const QString& text, int offset, QAccessible::TextBoundaryType boundary,
                                          Side side) {
    const int length = static_cast<int>(text.size());
    if (offset == -1 || offset > length) {
        offset = length;
    }
    if (offset < 0) {
        return {};
    }
    const std::vector<int> starts = unitStarts(text, boundary);
    // The unit holding the offset: the last one starting at or before it.
    // The end of the text holds no character, but it ends the last word,
    // sentence or line.
    AccessibleTextUnit at{length, length};
    if (length > 0 && !(boundary == QAccessible::CharBoundary && offset == length)) {
        const auto holder = std::upper_bound(starts.begin(), starts.end(), offset) - 1;
        at = {*holder, holder + 1 == starts.end() ? length : *(holder + 1)};
    }
    switch (side) {
    case Side::at:
        return at;
    case Side::before: {
        // The unit that ends where this one starts.
        const auto previous = std::lower_bound(starts.begin(), starts.end(), at.start);
        if (previous == starts.begin() || at.start == 0) {
            return {0, 0};
        }
        return {*(previous - 1), at.start};
    }
    case Side::after: {
        // The unit that starts where this one ends.
        if (at.end >= length) {
            return {length, length};
        }
        const auto next = std::lower_bound(starts.begin(), starts.end(), at.end);
        return {*next, next + 1 == starts.end() ? length : *(next + 1)};
    }
    }
    return at;
}

QString AccessibleTextUnit::in(const QString& text) const {
    if (start < 0 || end <= start) {
        return {};
    }
    return text.mid(start, end - start);
}

} // namespace mirvak
