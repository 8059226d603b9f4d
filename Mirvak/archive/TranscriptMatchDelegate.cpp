/*
 * Measures and paints the rows of the match list. `sizeHint` and `paint` add up the same parts in
 * the same order (inset, title, passage lines, caption, inset), so a change to the fonts, insets
 * or gaps of one has to be made in the other. Both flatten the passage before breaking it into
 * lines, and `paint` also looks up the words of the stored query in the flattened text and lays a
 * wash under them. Offsets into the passage stay valid throughout because flattening never changes
 * its length.
 */
#include "Mirvak/archive/TranscriptMatchDelegate.h"

#include "Mirvak/ui/FocusRing.h"
#include "Mirvak/ui/LineLimitedLabel.h"
#include "Mirvak/ui/TextStyle.h"

#include <QApplication>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QListView>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace mirvak {

namespace {

// The insets count twice in each direction: `sizeHint` adds them around the content, and `paint`
// takes them off the row's rectangle again.
constexpr int insetX = 8;
constexpr int insetY = 6;
constexpr double rowRadius = 6;
// The accent's strength under the row the keys have chosen.
constexpr double chosenWash = 0.14;

QFont titleFont(const QFont& base) { return textFont(base, TextStyle::callout, QFont::DemiBold); }
QFont passageFont(const QFont& base) { return textFont(base, TextStyle::body); }
QFont captionFont(const QFont& base) { return textFont(base, TextStyle::caption); }

QString roleText(const QModelIndex& index, int role) { return index.data(role).toString(); }

// Line breaks as blanks, one for one, so that offsets into the text hold.
QString flattened(QString text) {
    // The text is a copy, so the model's string is left alone. A "\r\n" pair becomes two blanks,
    // not one, which keeps the later offsets in place.
    for (QChar& character : text) {
        if (character == QChar('\n') || character == QChar('\r') || character == QChar('\t')) {
            character = QChar(' ');
        }
    }
    return text;
}

} // namespace

// Collects the hits of each word separately, then sorts and merges them into disjoint stretches.
// For the text "Budget plan" and the query "plan budget" the hits (7, 4) and (0, 6) come back as
// (0, 6), (7, 4). An empty query gives an empty result.
std::vector<std::pair<int, int>> TranscriptMatchDelegate::matchedStretches(const QString& text, const QString& query) {
    std::vector<std::pair<int, int>> found;
    static const QString edges = QStringLiteral("\"'“”‘’()[]{},.;:!?");
    for (QString word : query.split(QChar(' '), Qt::SkipEmptyParts)) {
        // Marks are taken off the two ends only, so "(budget)." searches for "budget" while the
        // apostrophe inside "don't" stays.
        while (!word.isEmpty() && edges.contains(word.front())) {
            word.remove(0, 1);
        }
        while (!word.isEmpty() && edges.contains(word.back())) {
            word.chop(1);
        }
        // A word made of nothing but marks is empty by now. It has to be skipped: an empty string
        // is found at every position and the step below would advance by zero, so the search would
        // not end.
        if (word.isEmpty()) {
            continue;
        }
        // The search goes on behind the hit, so hits of one word do not overlap each other: "ana"
        // is found in "banana" at 1 and not again at 3.
        for (qsizetype at = text.indexOf(word, 0, Qt::CaseInsensitive); at >= 0;
             at = text.indexOf(word, at + word.size(), Qt::CaseInsensitive)) {
            found.emplace_back(static_cast<int>(at), static_cast<int>(word.size()));
        }
    }
    // Pairs sort by start, then by length. The merge below compares a hit with the last merged
    // stretch alone, which is enough only in this order.
    std::sort(found.begin(), found.end());
    std::vector<std::pair<int, int>> merged;
    for (const auto& [start, length] : found) {
        // Touching stretches are joined as well as overlapping ones: (0, 3) and (3, 2) become (0,
        // 5). The larger end wins, so a hit inside a longer one, such as (2, 3) in (0, 8), does
        // not shorten it.
        if (!merged.empty() && start <= merged.back().first + merged.back().second) {
            const int end = std::max(merged.back().first + merged.back().second, start + length);
            merged.back().second = end - merged.back().first;
        } else {
            merged.emplace_back(start, length);
        }
    }
    return merged;
}

TranscriptMatchDelegate::TranscriptMatchDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

// The width is raised to at least 1, so a caller whose insets use up the whole width still passes
// a positive one to the wrapping.
QStringList TranscriptMatchDelegate::passageLines(const QString& text, const QFont& base, int width) {
    return wrappedLines(flattened(text), passageFont(base), std::max(1, width), maximumTextLines);
}

QSize TranscriptMatchDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // A row spans the list: its height follows the list's width, which the
    // option does not always carry.
    int width = option.rect.width();
    if (const auto* list = qobject_cast<const QListView*>(option.widget)) {
        // The viewport is the list without its frame and scroll bars, and the list's spacing lies
        // on both sides of a row.
        width = list->viewport()->width() - 2 * list->spacing();
    }
    // With the floor of 40 the passage keeps at least 40 - 2 * 8 = 24 to wrap in, even before the
    // list has a useful size.
    width = std::max(40, width);
    const QFont& base = option.font;
    const int lines = static_cast<int>(passageLines(roleText(index, textRole), base, width - 2 * insetX).size());
    // Rounded up to whole pixels just as `paint` steps from line to line, so the reserved height
    // and the painted lines agree.
    const int passageLine = static_cast<int>(std::ceil(QFontMetricsF(passageFont(base)).lineSpacing()));
    // With a title of 18, two passage lines of 20 and a caption of 14, the height is 18 + 4 + 40 +
    // 4 + 14 + 12 = 92.
    const int height = QFontMetrics(titleFont(base)).height() + lineSpacing + lines * passageLine + lineSpacing +
                       QFontMetrics(captionFont(base)).height() + 2 * insetY;
    return {width, height};
}

void TranscriptMatchDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const {
    QStyleOptionViewItem panel = option;
    initStyleOption(&panel, index);
    // The style's hover shading; the row the keys have chosen is marked
    // with a wash of its own and the focus with the ring, so that every
    // text keeps its own colour (and contrast) on a chosen row.
    const bool chosen = option.state.testFlag(QStyle::State_Selected);
    panel.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
    panel.text.clear();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &panel, painter, widget);

    const QPalette& palette = option.palette;
    if (chosen) {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->setPen(Qt::NoPen);
        painter->setBrush(roleColor(palette, ColorRole::accent, chosenWash));
        painter->drawRoundedRect(QRectF(option.rect), rowRadius, rowRadius);
        painter->restore();
    }
    if (FocusRing::shows(option)) {
        FocusRing::paint(*painter, palette, QRectF(option.rect), rowRadius);
    }
    const QFont& base = option.font;
    const QRect area = option.rect.adjusted(insetX, insetY, -insetX, -insetY);
    painter->save();
    // Keeps text and washes inside the row, so that nothing spills onto its neighbours. The
    // restore at the end lifts the clip again.
    painter->setClipRect(option.rect);
    int y = area.top();

    const QFont title = titleFont(base);
    const QFontMetrics titleMetrics(title);
    painter->setFont(title);
    painter->setPen(palette.color(QPalette::Text));
    painter->drawText(QRect(area.left(), y, area.width(), titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      titleMetrics.elidedText(roleText(index, titleRole), Qt::ElideRight, area.width()));
    y += titleMetrics.height() + lineSpacing;

    // The passage is set out once; each stretch that matched is marked with
    // a wash of the accent under its words. A passage longer than the cap
    // ends its last line in "…".
    const QString text = flattened(roleText(index, textRole));
    const QFont passage = passageFont(base);
    const QFontMetricsF passageMetrics(passage);
    const std::vector<std::pair<int, int>> stretches = matchedStretches(text, query_);
    const QColor wash = roleColor(palette, ColorRole::accent, 0.28);
    painter->setPen(palette.color(QPalette::Text));
    // Washes the parts of the stretches that fall on this line, then draws the words over them.
    // `textStart` is the line's offset in the whole passage, while `line.textStart()` is its
    // offset in its own layout; the two differ for the elided line, which has a layout to itself.
    // With `textStart` 80 and a stretch (85, 4), that line is washed from its character 5 to 9.
    const auto drawLine = [&](const QTextLine& line, const QString& lineText, int textStart, double top) {
        for (const auto& [from, length] : stretches) {
            const int lineFrom = std::max(from, textStart);
            const int lineTo = std::min(from + length, textStart + static_cast<int>(lineText.size()));
            // The stretch lies wholly on another line. One that runs over a line break passes this
            // test on both lines and is washed in two parts.
            if (lineTo <= lineFrom) {
                continue;
            }
            const double left = line.cursorToX(lineFrom - textStart + line.textStart());
            const double right = line.cursorToX(lineTo - textStart + line.textStart());
            painter->fillRect(QRectF(area.left() + left, top, right - left, line.height()), wash);
        }
        // Drawing adds the line's own offset within its layout, so it is subtracted here and `top`
        // is where the line really lands.
        line.draw(painter, QPointF(area.left(), top - line.y()));
    };
    QTextLayout layout(text, passage);
    layout.beginLayout();
    for (int shown = 0; shown < maximumTextLines; ++shown) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) {
            break;
        }
        line.setLineWidth(area.width());
        // Only the last permitted line can be cut, and only when text is left behind it: a third
        // line holding characters 80 to 119 of 200 is cut, since 120 < 200.
        const bool cut = shown == maximumTextLines - 1 && line.textStart() + line.textLength() < text.size();
        if (!cut) {
            drawLine(line, text.mid(line.textStart(), line.textLength()), line.textStart(), y);
        } else {
            // The rest on one line, elided: its characters before the "…"
            // are the text's own from the line's start, so the stretches
            // keep their places.
            const QString rest = passageMetrics.elidedText(text.mid(line.textStart()), Qt::ElideRight, area.width());
            QTextLayout last(rest, passage);
            last.beginLayout();
            QTextLine only = last.createLine();
            // The elided text was already measured to fit the area. The doubled width keeps a
            // rounding difference from wrapping its end onto a second line, which would not be
            // drawn.
            only.setLineWidth(area.width() * 2);
            last.endLayout();
            drawLine(only, rest, line.textStart(), y);
        }
        y += static_cast<int>(std::ceil(passageMetrics.lineSpacing()));
    }
    layout.endLayout();
    y += lineSpacing;

    const QFont caption = captionFont(base);
    const QFontMetrics captionMetrics(caption);
    painter->setFont(caption);
    // The secondary colour reads at 4.5 : 1 on the window, not on the
    // chosen row's wash.
    painter->setPen(roleColor(palette, chosen ? ColorRole::primaryText : ColorRole::secondaryText));
    painter->drawText(QRect(area.left(), y, area.width(), captionMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      captionMetrics.elidedText(roleText(index, captionRole), Qt::ElideRight, area.width()));
    painter->restore();
}

} // namespace mirvak
