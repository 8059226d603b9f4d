/*
 * Shows the signal of an utterance as a small tinted symbol, a tooltip and an accessible label.
 * The text, size and paint methods start by asking `signal()` and answer with an empty value, or
 * draw nothing, when there is none, so an unflagged row takes no space. Size and letter fallback
 * both derive from `font(base)`, so the caller should pass the same base font to both.
 */
#include "Mirvak/insights/SentimentSignalBadge.h"

#include "Mirvak/insights/SentimentReviewRules.h"
#include "Mirvak/insights/SentimentSignalLook.h"
#include "Mirvak/ui/SymbolIcon.h"
#include "Mirvak/ui/TextStyle.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>
#include <map>
#include <tuple>

namespace mirvak {

namespace {

// A transcript shows many badges of few looks: each tinted symbol is made
// once per size, scale and colour.
QPixmap tintedSymbol(const std::string& symbol, int side, qreal ratio, const QColor& color) {
    using Key = std::tuple<std::string, int, qreal, QRgb>;
    // One cache per thread, so no lock is needed. Entries stay until the thread ends, and a null
    // pixmap is kept too, so a symbol that could not be made is not tried again under the same
    // key.
    thread_local std::map<Key, QPixmap> made;
    const Key key{symbol, side, ratio, color.rgba()};
    auto found = made.find(key);
    if (found == made.end()) {
        found = made.emplace(key, SymbolIcon::tinted(symbol, side, ratio, color)).first;
    }
    return found->second;
}

} // namespace

std::string SentimentSignalBadge::helpText() const {
    const std::optional<SentimentSignal> shown = signal();
    if (!shown) {
        return "";
    }
    return "Possible " + SentimentSignalLook::of(*shown).lowerCaseTitle + " \u00B7 " +
           SentimentReviewRules::evidenceText(utterance);
}

std::string SentimentSignalBadge::accessibleLabel() const {
    const std::optional<SentimentSignal> shown = signal();
    if (!shown) {
        return "";
    }
    return "Possible " + SentimentSignalLook::of(*shown).lowerCaseTitle + " signal";
}

QFont SentimentSignalBadge::font(const QFont& base) {
    return textFont(base, TextStyle::caption2, QFont::DemiBold);
}

QSizeF SentimentSignalBadge::size(const QFont& base) const {
    if (!isShown()) {
        return {};
    }
    // Rounded up to whole pixels: a line height of 13.2 gives a 14 by 14 square.
    const double side = std::ceil(QFontMetricsF(font(base)).height());
    return {side, side};
}

void SentimentSignalBadge::paint(QPainter& painter, const QRectF& rect, const QFont& base) const {
    const std::optional<SentimentSignal> shown = signal();
    if (!shown) {
        return;
    }
    const SentimentSignalLook& look = SentimentSignalLook::of(*shown);
    const QColor color = Theme::toQColor(look.color(theme));
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const int side = static_cast<int>(std::lround(std::min(rect.width(), rect.height())));
    const QPixmap symbol = tintedSymbol(look.systemImage, side, ratio, color);
    if (!symbol.isNull()) {
        // The source rectangle is the whole pixmap in its own pixels, so it is scaled into the
        // square whatever its density.
        painter.drawPixmap(QRectF(rect.left(), rect.top(), side, side), symbol, QRectF(symbol.rect()));
        return;
    }
    // The pen and font change here, so the painter's state is restored for whatever the row draws
    // next. Concern and confusion both fall back to "C" and differ by colour alone.
    painter.save();
    painter.setFont(font(base));
    painter.setPen(color);
    painter.drawText(rect, Qt::AlignCenter, QString::fromStdString(look.title).left(1));
    painter.restore();
}

} // namespace mirvak
