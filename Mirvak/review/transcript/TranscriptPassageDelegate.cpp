/*
 * Sizes, paints and answers tooltips for the rows of the transcript list. A row for which the
 * presentation function returns a value is drawn as a passage; the others are plain text or are
 * covered by a widget of their own. Passage sizes, painting, the badge's tooltip and the
 * background rectangle all come from layoutPassage, and header parts from layoutHeader, so what is
 * measured is what is drawn. Heights are cached by model row, because measuring lays the text out.
 * That cache knows nothing of fonts or wording, so forgetHeights has to run when either changes.
 */
#include "Mirvak/review/transcript/TranscriptPassageDelegate.h"

#include "Mirvak/ui/TextStyle.h"

#include "Mirvak/review/SpeakerAvatar.h"
#include "Mirvak/review/transcript/TranscriptPassageListModel.h"
#include "Mirvak/review/transcript/TranscriptSpokenText.h"
#include "Mirvak/ui/ProblemLabel.h"
#include "Mirvak/ui/SymbolIcon.h"
#include "MirvakCore/archive/transcripts/TranscriptWordPacing.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QAbstractItemView>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QTextLine>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace mirvak {

namespace {

// Padding lies inside the passage's rounded background, so the content is 20 px narrower than the
// background: 300 px leave 280.
constexpr double paddingX = 10;
constexpr double paddingY = 5;
// Added above the first passage of a run, outside its background, so the gap stays unpainted.
constexpr double runGap = 12;
constexpr double labelSpacing = 4;
constexpr double lineSpacing = 2;
constexpr double failureSpacing = 6;
constexpr double headerSpacing = 8;
// Width at the header's right end that the speaker's name may not use; toolsArea places the tools
// in that same corner.
constexpr double headerTrailing = 72;
constexpr double avatarSize = 22;

// Lays out `text` in lines of `width` with the passage's line spacing and
// returns its height.
double layOut(QTextLayout& layout, double width) {
    layout.beginLayout();
    double y = 0;
    bool first = true;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) {
            break;
        }
        // At least 1 px, so that a zero or negative width still gives the layout something to
        // break lines against.
        line.setLineWidth(std::max(1.0, width));
        if (!first) {
            y += lineSpacing;
        }
        line.setPosition(QPointF(0, y));
        y += line.height();
        first = false;
    }
    layout.endLayout();
    return std::ceil(y);
}

// The shared secondary strength, which keeps 4.5 : 1 on the list's colours.
QColor secondary(const QPalette& palette) { return roleColor(palette, ColorRole::secondaryText); }

// Packs the facts that decide which parts a passage has, and so its height, into one bit each. A
// row that starts a run, names a speaker and shows a copy failure gives 1 + 8 + 32 = 41. A new row
// property that changes the height needs a bit of its own here, or passageHeight would keep
// returning the old height.
std::uint32_t signatureOf(const TranscriptPassageRow& row) {
    return (row.startsRun ? 1U : 0U) | (row.showsTimestamp ? 2U : 0U) | (row.sentimentSignal ? 4U : 0U) |
           (row.displaySpeaker() ? 8U : 0U) | (row.isCurrentFindResult ? 16U : 0U) | (row.copyFailed ? 32U : 0U);
}

} // namespace

// Where a passage's parts lie, in the coordinates of the item rectangle handed in. Background and
// text are set for any passage; a null header, marker or failure means the row has no such part,
// and the painting code tests for exactly that.
struct TranscriptPassageDelegate::Geometry {
    QRectF background;
    QRectF header;
    QRectF marker;
    QRectF text;
    QRectF failure;
};

// The presentation function is kept and called again for sizes, painting and tooltips, so whatever
// it captures must live as long as the delegate does. Setting the base font here means the derived
// fonts are ready before the first measurement.
TranscriptPassageDelegate::TranscriptPassageDelegate(PresentationFunction presentation, QObject* parent)
    : QStyledItemDelegate(parent), presentation_(std::move(presentation)) {
    setBaseFont(QApplication::font());
}

// Derives the fonts of text, name and caption from one base, so they change together. The cached
// heights must go with them, since a cache entry does not record the font it was measured in.
// Nothing is signalled to the view, which keeps the sizes it has until it asks again.
void TranscriptPassageDelegate::setBaseFont(const QFont& font) {
    base_ = font;
    title3_ = textFont(font, TextStyle::title3);
    subheadline_ = textFont(font, TextStyle::subheadline, QFont::DemiBold);
    caption_ = textFont(font, TextStyle::caption);
    forgetHeights();
}

// Needed when passages change their text or move to other model rows: an entry is matched by row
// number, width and signature, none of which reveals such a change.
void TranscriptPassageDelegate::forgetHeights() {
    heights_.clear();
}

// Returns the cached height while width and signature still match, and otherwise lays the passage
// out in a rectangle at the origin and stores the result. `modelRow` indexes the cache and must
// not be negative; the cache grows to fit the highest row asked for.
int TranscriptPassageDelegate::passageHeight(const TranscriptPassageRow& row, int width, int modelRow) const {
    const std::size_t slot = static_cast<std::size_t>(modelRow);
    if (heights_.size() <= slot) {
        heights_.resize(slot + 1);
    }
    Measured& measured = heights_[slot];
    const std::uint32_t signature = signatureOf(row);
    if (measured.width == width && measured.signature == signature) {
        return measured.height;
    }
    const Geometry geometry = layoutPassage(row, QRect(0, 0, width, 0), modelRow);
    // The lowest part is the failure line if there is one, else the text. A bottom edge at 64.3
    // becomes 65, plus 5 of padding gives 70, and the spacing to the next row and the bottom inset
    // come on top.
    measured = {width, signature, static_cast<int>(std::ceil(geometry.failure.isNull() ? geometry.text.bottom() : geometry.failure.bottom()) + paddingY) + rowSpacing + bottomInset(modelRow)};
    return measured.height;
}

// Stacks the parts from top to bottom with `y` as the running edge, skipping absent ones together
// with their spacing. The height of `itemRect` is not read, which is what lets passageHeight call
// this with a height of 0.
TranscriptPassageDelegate::Geometry TranscriptPassageDelegate::layoutPassage(const TranscriptPassageRow& row,
                                                                             const QRect& itemRect,
                                                                             int modelRow) const {
    Geometry geometry;
    const double left = itemRect.left() + listInsetX;
    // The floor of 40 px keeps a positive content width (40 - 20 = 20) while the view is still
    // very narrow.
    const double width = std::max(40, itemRect.width() - 2 * listInsetX);
    const double top = itemRect.top() + topInset(modelRow) + (row.startsRun ? runGap : 0);
    double y = top + paddingY;
    const double contentLeft = left + paddingX;
    const double contentWidth = width - 2 * paddingX;
    const QFontMetricsF captionMetrics(caption_);
    if (row.showsHeader()) {
        // The caption's height is the lower limit, so the time fits even where the row asks for a
        // smaller header.
        const double height = std::max(row.headerHeight(), std::ceil(captionMetrics.height()));
        geometry.header = QRectF(contentLeft + row.headerIndent(), y, contentWidth - row.headerIndent(), height);
        y += height + labelSpacing;
    }
    if (row.isCurrentFindResult) {
        QFont semibold = caption_;
        semibold.setWeight(QFont::DemiBold);
        const double height = std::ceil(QFontMetricsF(semibold).height());
        geometry.marker = QRectF(contentLeft + row.speakerIndent(), y, contentWidth - row.speakerIndent(), height);
        y += height + labelSpacing;
    }
    // Text, marker and failure share the speaker's indent: with 280 px of content and an indent of
    // 30 the text gets 250. An indent that takes up nearly everything still leaves 20.
    const double textWidth = std::max(20.0, contentWidth - row.speakerIndent());
    QTextLayout layout(QString::fromStdString(row.utterance.text), title3_);
    // At least one line's height, so a passage without text keeps a visible block and a playhead
    // bar of some length.
    const double textHeight = std::max(layOut(layout, textWidth), std::ceil(QFontMetricsF(title3_).height()));
    geometry.text = QRectF(contentLeft + row.speakerIndent(), y, textWidth, textHeight);
    y += textHeight;
    if (row.copyFailed) {
        y += failureSpacing;
        geometry.failure = QRectF(contentLeft + row.speakerIndent(), y, textWidth,
                                  std::max(16.0, std::ceil(captionMetrics.height())));
    }
    // Measured from `top`, which already lies below the top inset and the run gap, so neither is
    // tinted. A 40 px text alone gives 5 + 40 + 5 = 50.
    geometry.background = QRectF(left, top, width,
                                 (geometry.failure.isNull() ? geometry.text.bottom() : geometry.failure.bottom()) +
                                     paddingY - top);
    return geometry;
}

QRectF TranscriptPassageDelegate::backgroundRect(const TranscriptPassageRow& row, const QRect& itemRect,
                                                 int modelRow) const {
    return layoutPassage(row, itemRect, modelRow).background;
}

// Used both to measure the time in layoutHeader and to draw it in paintPassage; with two different
// fonts the badge after it would sit wrongly.
QFont TranscriptPassageDelegate::timeFont() const {
    QFont time = caption_;
    time.setWeight(QFont::Medium);
    return time;
}

// Places avatar, name, time and badge from left to right, each starting where the one before ended
// plus 8 px. Without an avatar there is no name either and the time moves to the left edge. A part
// that is not shown keeps its null rectangle. showsAvatar must imply a display speaker, since the
// name is read without a check.
TranscriptPassageDelegate::HeaderLayout TranscriptPassageDelegate::layoutHeader(const TranscriptPassageRow& row,
                                                                                const QRectF& header) const {
    HeaderLayout layout;
    double x = header.left();
    const double middle = header.center().y();
    if (row.showsAvatar()) {
        layout.avatar = QRectF(x, middle - avatarSize / 2, avatarSize, avatarSize);
        x += avatarSize + headerSpacing;
        const double room = std::max(0.0, header.right() - headerTrailing - x);
        const QFontMetricsF metrics(subheadline_);
        // The name gets at most 70 % of the room, which leaves space for the time and badge. In a
        // header from 0 to 300 it starts at 30, has 300 - 72 - 30 = 198 px of room and is elided
        // beyond 138.6.
        layout.nameText = metrics.elidedText(QString::fromStdString(*row.displaySpeaker()), Qt::ElideRight, room * 0.7);
        const double nameWidth = metrics.horizontalAdvance(layout.nameText);
        layout.name = QRectF(x, header.top(), nameWidth + 1, header.height());
        x += nameWidth + headerSpacing;
    }
    const double timeWidth = QFontMetricsF(timeFont()).horizontalAdvance(QString::fromStdString(row.passageTime()));
    layout.time = QRectF(x, header.top(), timeWidth + 1, header.height());
    x += timeWidth + headerSpacing;
    if (const std::optional<SentimentSignalBadge> badge = row.sentimentBadge(); badge && badge->isShown()) {
        const QSizeF size = badge->size(base_);
        layout.badge = QRectF(QPointF(x, middle - size.height() / 2), size);
    }
    return layout;
}

// Null when the passage has no header or shows no badge; helpEvent relies on that before it reads
// the badge's text.
QRectF TranscriptPassageDelegate::badgeRect(const TranscriptPassageRow& row, const QRect& itemRect,
                                            int modelRow) const {
    const Geometry geometry = layoutPassage(row, itemRect, modelRow);
    return geometry.header.isNull() ? QRectF() : layoutHeader(row, geometry.header).badge;
}

bool TranscriptPassageDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                          const QStyleOptionViewItem& option, const QModelIndex& index) {
    // Over the signal badge the tooltip tells the signal and its evidence;
    // elsewhere the row's own ("Go to … in the recording").
    if (event && event->type() == QEvent::ToolTip && index.isValid()) {
        if (std::optional<Presentation> presented = presentation_(index.row())) {
            const QRectF badge = badgeRect(presented->row, option.rect, index.row());
            if (!badge.isNull() && badge.contains(event->pos())) {
                // The rectangle makes Qt hide the tip once the pointer leaves the badge, so the
                // row's own tooltip can take over.
                QToolTip::showText(event->globalPos(), QString::fromStdString(presented->row.sentimentBadge()->helpText()),
                                   view, badge.toAlignedRect());
                return true;
            }
        }
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

QRect TranscriptPassageDelegate::toolsArea(const TranscriptPassageRow& row, const QRect& itemRect,
                                           const QSize& toolsSize, int modelRow) const {
    const double right = itemRect.right() - listInsetX - paddingX;
    // The same sum as the first content line in layoutPassage; a change there has to be made here
    // too, or the tools drift away from the header.
    const double top = itemRect.top() + topInset(modelRow) + (row.startsRun ? runGap : 0) + paddingY;
    return QRect(static_cast<int>(right - toolsSize.width()), static_cast<int>(top), toolsSize.width(),
                 toolsSize.height());
}

QSize TranscriptPassageDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // A view may ask for sizes before the option has a width; 360 then stands in so that text
    // still wraps at a plausible width.
    const int width = option.rect.width() > 0 ? option.rect.width() : 360;
    if (std::optional<Presentation> presented = presentation_(index.row())) {
        return QSize(width, passageHeight(presented->row, width, index.row()) + topInset(index.row()));
    }
    const auto kind =
        static_cast<TranscriptPassageListRules::Item::Kind>(index.data(TranscriptPassageListModel::KindRole).toInt());
    if (kind == TranscriptPassageListRules::Item::Kind::problem ||
        kind == TranscriptPassageListRules::Item::Kind::loading) {
        // The problem row is a wrapping label of its own, with a symbol and
        // margins, and the loading row a placeholder of its own: the row is
        // as tall as that widget at this width, not as a line of text.
        const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
        // Until the view has set a widget for this row, the size falls through to the text
        // measurement below.
        if (const QWidget* shown = view != nullptr ? view->indexWidget(index) : nullptr) {
            const int height = shown->hasHeightForWidth() ? shown->heightForWidth(width) : shown->sizeHint().height();
            return QSize(width, height);
        }
    }
    const QFont& font = kind == TranscriptPassageListRules::Item::Kind::caption ? caption_ : base_;
    const QString text = index.data(Qt::DisplayRole).toString();
    // The box is 10000 px tall so that the width alone limits the text and the wrapped height
    // comes back uncut.
    const QRectF bounds = QFontMetricsF(font).boundingRect(
        QRectF(0, 0, std::max(40, width - 2 * listInsetX), 10000), Qt::TextWordWrap, text);
    const double below = kind == TranscriptPassageListRules::Item::Kind::caption ? 8 : 6;
    // For a caption, bounds of 33.2 px become 33.2 + 8 = 41.2, rounded up to 42, before the insets
    // are added.
    return QSize(width, static_cast<int>(std::ceil(bounds.height() + below)) + topInset(index.row()) +
                            bottomInset(index.row()));
}

void TranscriptPassageDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const {
    if (std::optional<Presentation> presented = presentation_(index.row())) {
        paintPassage(*painter, *presented, option, index.row());
        return;
    }
    paintText(*painter, option, index);
}

void TranscriptPassageDelegate::paintText(QPainter& painter, const QStyleOptionViewItem& option,
                                          const QModelIndex& index) const {
    const auto kind =
        static_cast<TranscriptPassageListRules::Item::Kind>(index.data(TranscriptPassageListModel::KindRole).toInt());
    if (kind == TranscriptPassageListRules::Item::Kind::problem ||
        kind == TranscriptPassageListRules::Item::Kind::loading) {
        return; // widgets of their own
    }
    painter.save();
    // The font, side insets and word wrap must match those in sizeHint, or the text would wrap
    // into more lines than the row has room for.
    painter.setFont(kind == TranscriptPassageListRules::Item::Kind::caption ? caption_ : base_);
    painter.setPen(secondary(option.palette));
    const QRect area = option.rect.adjusted(listInsetX, topInset(index.row()), -listInsetX, 0);
    painter.drawText(area, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, index.data(Qt::DisplayRole).toString());
    painter.restore();
}

void TranscriptPassageDelegate::paintPassage(QPainter& painter, const Presentation& presentation,
                                             const QStyleOptionViewItem& option, int modelRow) const {
    const TranscriptPassageRow& row = presentation.row;
    // Laid out afresh from the item's rectangle, since the cache holds heights and not the
    // positions of the parts.
    const Geometry geometry = layoutPassage(row, option.rect, modelRow);
    const QPalette& palette = option.palette;
    const QColor primary = palette.color(QPalette::Text);
    const QColor muted = secondary(palette);
    // One tint serves both the accent background and the marks on found text further down.
    const QColor tint = Theme::toQColor(row.theme.accent(), row.theme.accentTintOpacity());

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    // Background.
    switch (row.background()) {
    case TranscriptPassageRow::Background::accentTint: {
        QPainterPath path;
        path.addRoundedRect(geometry.background, 8, 8);
        painter.fillPath(path, tint);
        break;
    }
    case TranscriptPassageRow::Background::hover: {
        QColor hover = primary;
        // A faint film of the text colour, so the hover shows on light and dark palettes alike.
        hover.setAlphaF(0.05F);
        QPainterPath path;
        path.addRoundedRect(geometry.background, 8, 8);
        painter.fillPath(path, hover);
        break;
    }
    case TranscriptPassageRow::Background::clear:
        break;
    }

    // Header: avatar and name at a run's start, the time, the sentiment.
    if (!geometry.header.isNull()) {
        const HeaderLayout header = layoutHeader(row, geometry.header);
        if (!header.avatar.isNull()) {
            SpeakerAvatar::paint(painter, header.avatar, row.theme, *row.displaySpeaker(), row.avatarKey(),
                                 palette.color(QPalette::Base));
            painter.setFont(subheadline_);
            painter.setPen(primary);
            painter.drawText(header.name, Qt::AlignVCenter | Qt::AlignLeft, header.nameText);
        }
        painter.setFont(timeFont());
        painter.setPen(muted);
        painter.drawText(header.time, Qt::AlignVCenter | Qt::AlignLeft, QString::fromStdString(row.passageTime()));
        if (!header.badge.isNull()) {
            row.sentimentBadge()->paint(painter, header.badge, base_);
        }
    }

    // The find marker.
    if (!geometry.marker.isNull()) {
        QFont semibold = caption_;
        semibold.setWeight(QFont::DemiBold);
        painter.setFont(semibold);
        painter.setPen(primary);
        const QIcon arrow = SymbolIcon::icon("arrow.right");
        double x = geometry.marker.left();
        // If the symbol is missing, a text arrow takes its place. The label follows 4 px after the
        // icon, so a 16 px marker gives a 14 px icon and a label at 18; after the text arrow it
        // starts at 16.
        if (!arrow.isNull()) {
            const double side = geometry.marker.height() - 2;
            arrow.paint(&painter, QRectF(x, geometry.marker.top() + 1, side, side).toRect());
            x += side + 4;
        } else {
            painter.drawText(QRectF(x, geometry.marker.top(), 14, geometry.marker.height()), Qt::AlignVCenter,
                             QStringLiteral("→"));
            x += 16;
        }
        painter.drawText(QRectF(x, geometry.marker.top(), geometry.marker.right() - x, geometry.marker.height()),
                         Qt::AlignVCenter | Qt::AlignLeft, TranscriptPassageRow::currentFindResultText);
    }

    // The playhead bar, 8 px before the text, as tall as the block.
    if (presentation.barOpacity > 0) {
        // Its own save and restore keep the bar's opacity from reaching the text, which fades
        // separately.
        painter.save();
        painter.setOpacity(presentation.barOpacity);
        QPainterPath capsule;
        // The 3 px bar is centred 8 px left of the text, covering 9.5 to 6.5 px before it.
        const QRectF bar(geometry.text.left() - 8 - 1.5, geometry.text.top(), 3, geometry.text.height());
        capsule.addRoundedRect(bar, 1.5, 1.5);
        painter.fillPath(capsule, Theme::toQColor(row.theme.accent()));
        painter.restore();
    }

    // The text block, scaled from its leading edge, then faded.
    painter.save();
    // Points go through these transforms in reverse order: moved to the anchor, scaled, moved
    // back. With the anchor at (50, 100) and a scale of 0.9, the corner (250, 120) lands on (230,
    // 118), while the left edge stays in line with the other passages. The geometry is left
    // unscaled, so a changing scale does not alter the row's height.
    const QPointF anchor(geometry.text.left(), geometry.text.center().y());
    painter.translate(anchor);
    painter.scale(presentation.scale, presentation.scale);
    painter.translate(-anchor);
    painter.setOpacity(presentation.opacity);
    painter.setPen(primary);
    const std::string& text = row.utterance.text;
    QTextLayout layout(QString::fromStdString(text), title3_);
    layOut(layout, geometry.text.width());
    const std::vector<QTextLayout::FormatRange> marks =
        highlightedPassage(text, row.findQuery, tint, title3_, presentation.locale);
    if (!marks.empty()) {
        layout.setFormats(QList<QTextLayout::FormatRange>(marks.begin(), marks.end()));
        // Formats can affect how the text is shaped, so the lines are built again once the marks
        // are set. layoutPassage measured the text without marks, so marks must not change where
        // lines break.
        layOut(layout, geometry.text.width());
    }
    // Tests whether a time is present, not its value, so a playhead at 0 still draws spoken words.
    // Pieces and levels are both derived from the same pacing, which spreads the text over the
    // utterance's start and end.
    if (presentation.spokenTime && row.showsSpokenWords()) {
        const TranscriptWordPacing pacing(text, row.utterance.start, row.utterance.end);
        const std::vector<TranscriptSpokenText::Piece> pieces = TranscriptSpokenText::spokenPieces(text, pacing);
        const std::vector<double> levels = TranscriptSpokenText::levels(pacing, *presentation.spokenTime, row.reduceMotion);
        // The stored text is UTF-8 while QTextLayout counts UTF-16 units: "é" takes two bytes but
        // one unit, so positions in one cannot be used directly in the other.
        SpokenWordsRenderer{row.reduceMotion}.draw(painter, layout, geometry.text.topLeft(), pieces, levels,
                                                   Utf16Positions(text), marks);
    } else {
        layout.draw(&painter, geometry.text.topLeft());
    }
    // Ends the scaling and fading before the failure line, which is drawn at full size and
    // strength even under a dimmed passage.
    painter.restore();

    // The copy failure under the passage.
    if (!geometry.failure.isNull()) {
        const double side = 14;
        const QIcon warning = SymbolIcon::icon("exclamationmark.triangle.fill");
        const bool dark = row.theme.scheme == Theme::Scheme::dark;
        double x = geometry.failure.left();
        if (!warning.isNull()) {
            warning.paint(&painter, QRectF(x, geometry.failure.center().y() - side / 2, side, side).toRect());
        } else {
            painter.setPen(ProblemLabel::symbolColor(dark));
            painter.drawText(QRectF(x, geometry.failure.top(), side, geometry.failure.height()), Qt::AlignCenter,
                             QStringLiteral("⚠"));
        }
        // Symbol and fallback glyph share a 14 px slot, so the message starts 20 px in with either
        // one.
        x += side + 6;
        painter.setFont(caption_);
        // Set again because the fallback glyph may have left the pen in the warning colour.
        painter.setPen(primary);
        painter.drawText(QRectF(x, geometry.failure.top(), geometry.failure.right() - x, geometry.failure.height()),
                         Qt::AlignVCenter | Qt::AlignLeft, TranscriptPassageRow::copyFailedText);
    }
    painter.restore();
}

} // namespace mirvak
