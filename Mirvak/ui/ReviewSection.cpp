#include "Mirvak/ui/ReviewSection.h"

#include "Mirvak/ui/BandedPainting.h"
#include "Mirvak/ui/TextStyle.h"

#include "Mirvak/ui/SymbolIcon.h"

#include <QAccessible>
#include <QEvent>
#include <QHBoxLayout>
#include <QImage>
#include <QPaintEngine>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QVBoxLayout>

#include <cmath>

namespace mirvak {

namespace {

ThemedColor fixed(const QColor& color) {
    return ThemedColor([color](const QPalette&) { return color; });
}

} // namespace

ReviewSection::ReviewSection(const QString& title, const std::string& systemImage, const QColor& tint,
                             QWidget* parent)
    : ReviewSection(title, systemImage, fixed(tint), parent) {}

ReviewSection::ReviewSection(const QString& title, const std::string& systemImage, ThemedColor tint, QWidget* parent)
    : QFrame(parent), systemImage_(systemImage), tint_(std::move(tint)) {
    setObjectName("reviewSection");
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);

    auto* headingRow = new QHBoxLayout();
    headingRow->setSpacing(6);
    symbol_ = new QLabel(this);
    symbol_->setAccessibleName(QString());
    heading_ = new QLabel(title, this);
    heading_->setObjectName("reviewSectionHeading");
    heading_->setTextFormat(Qt::PlainText);
    // The headline font: the body font, semibold and a step larger.
    QFont headline = textFont(heading_->font(), TextStyle::headline);
    heading_->setFont(headline);
    heading_->setAccessibleName(title);
    heading_->setAccessibleDescription("heading");
    headingRow->addWidget(symbol_);
    headingRow->addWidget(heading_, 1);
    column->addLayout(headingRow);

    content_ = new QVBoxLayout();
    content_->setContentsMargins(0, 0, 0, 0);
    content_->setSpacing(8);
    column->addLayout(content_);
    updateSymbol();
}

QColor ReviewSection::cardFill(const QPalette& palette) {
    QColor fill = palette.color(QPalette::WindowText);
    fill.setAlphaF(fillOpacity);
    return fill;
}

QColor ReviewSection::cardStroke(const QPalette& palette) {
    QColor stroke = palette.color(QPalette::WindowText);
    stroke.setAlphaF(strokeOpacity);
    return stroke;
}

namespace {

constexpr char solidBackdropProperty[] = "reviewSolidBackdrop";

// `fill` blended over the opaque `backdrop` as the painter's target would
// blend it: one pixel of the target's format, painted the same way.
QColor blendedOver(const QColor& fill, const QColor& backdrop, const QPainter& painter) {
    QImage::Format format = QImage::Format_ARGB32_Premultiplied;
    if (const QPaintEngine* engine = painter.paintEngine();
        engine && engine->paintDevice() && engine->paintDevice()->devType() == QInternal::Image) {
        format = static_cast<const QImage*>(engine->paintDevice())->format();
    }
    QImage pixel(1, 1, format);
    pixel.fill(backdrop);
    {
        QPainter blend(&pixel);
        blend.fillRect(QRect(0, 0, 1, 1), fill);
    }
    return pixel.pixelColor(0, 0);
}

} // namespace

void ReviewSection::markSolidBackdrop(QWidget* widget) {
    widget->setProperty(solidBackdropProperty, true);
}

std::optional<QColor> ReviewSection::solidBackdrop(const QWidget* card) {
    // An effect draws what lies under it into a picture of its own, clear
    // where nothing painted: there the backdrop is not under the card.
    if (card->graphicsEffect()) {
        return std::nullopt;
    }
    for (const QWidget* widget = card->parentWidget(); widget; widget = widget->parentWidget()) {
        if (widget->graphicsEffect()) {
            return std::nullopt;
        }
        if (!widget->autoFillBackground()) {
            if (widget->isWindow()) {
                return std::nullopt;
            }
            continue;
        }
        const QBrush brush = widget->palette().brush(widget->backgroundRole());
        if (!widget->property(solidBackdropProperty).toBool() || brush.style() != Qt::SolidPattern ||
            !brush.isOpaque()) {
            return std::nullopt;
        }
        return brush.color();
    }
    return std::nullopt;
}

void ReviewSection::paintCard(QPainter& painter, const QRectF& rect, const QPalette& palette,
                              const std::optional<QColor>& backdrop) {
    painter.save();
    const QColor fill = cardFill(palette);
    const QColor stroke = cardStroke(palette);
    QPainterPath card;
    card.addRoundedRect(rect, cornerRadius, cornerRadius);
    // Stroked inside the edge: half a pixel in from the bounds.
    QPainterPath edge;
    edge.addRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius - 0.5, cornerRadius - 0.5);
    // The card as a path, antialiased throughout (within any clip set).
    const auto drawAntialiasedAndRestore = [&] {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(stroke, 1));
        painter.setBrush(Qt::NoBrush);
        BandedPainting::draw(painter, rect.toAlignedRect(), [&] {
            painter.fillPath(card, fill);
            painter.drawPath(edge);
        });
        painter.restore();
    };
    const QRect bounds = rect.toRect();
    const int corner = static_cast<int>(std::ceil(cornerRadius));
    if (QRectF(bounds) != rect || bounds.width() <= 2 * corner || bounds.height() <= 2 * corner) {
        drawAntialiasedAndRestore();
        return;
    }
    // Antialiasing costs per pixel of the whole path, and a card is most of
    // a screen: the straight runs, on whole pixels, are filled plainly
    // (the same pixels), and only the four corners are drawn antialiased.
    const int left = bounds.left();
    const int top = bounds.top();
    const int width = bounds.width();
    const int height = bounds.height();
    const int right = left + width - corner;
    const int bottom = top + height - corner;
    const bool plain = backdrop && backdrop->alpha() == 255 &&
                       painter.compositionMode() == QPainter::CompositionMode_SourceOver && painter.opacity() == 1.0;
    const QColor runs = plain ? blendedOver(fill, *backdrop, painter) : fill;
    // In bands: a translucent fill (a card on a backdrop that is not one
    // plain colour) or a translucent edge would otherwise go to Qt's pool.
    BandedPainting::fillRect(painter, QRect(left + corner, top, width - 2 * corner, height), runs);
    BandedPainting::fillRect(painter, QRect(left, top + corner, corner, height - 2 * corner), runs);
    BandedPainting::fillRect(painter, QRect(right, top + corner, corner, height - 2 * corner), runs);
    painter.fillRect(QRect(left + corner, top, width - 2 * corner, 1), stroke);
    painter.fillRect(QRect(left + corner, top + height - 1, width - 2 * corner, 1), stroke);
    BandedPainting::fillRect(painter, QRect(left, top + corner, 1, height - 2 * corner), stroke);
    BandedPainting::fillRect(painter, QRect(left + width - 1, top + corner, 1, height - 2 * corner), stroke);
    // Each corner antialiased on its own: a card of the corner's side four
    // times over, sharing that corner, has the same path within it, and the
    // rasteriser then works through a few rows instead of the whole card's.
    const int side = 4 * corner;
    const struct {
        QRect square;
        QRect card;
    } corners[] = {
        {{left, top, corner, corner}, {left, top, side, side}},
        {{right, top, corner, corner}, {left + width - side, top, side, side}},
        {{left, bottom, corner, corner}, {left, top + height - side, side, side}},
        {{right, bottom, corner, corner}, {left + width - side, top + height - side, side, side}},
    };
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(stroke, 1));
    painter.setBrush(Qt::NoBrush);
    for (const auto& at : corners) {
        painter.save();
        painter.setClipRect(at.square, Qt::IntersectClip);
        const QRectF small(at.card);
        QPainterPath cornerFill;
        cornerFill.addRoundedRect(small, cornerRadius, cornerRadius);
        painter.fillPath(cornerFill, fill);
        QPainterPath cornerEdge;
        cornerEdge.addRoundedRect(small.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius - 0.5, cornerRadius - 0.5);
        painter.drawPath(cornerEdge);
        painter.restore();
    }
    painter.restore();
}

void ReviewSection::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintCard(painter, QRectF(rect()), palette(), solidBackdrop(this));
}

void ReviewSection::changeEvent(QEvent* event) {
    QFrame::changeEvent(event);
    // The symbol's size follows the heading's font.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        updateSymbol();
    }
}

void ReviewSection::setTint(ThemedColor tint) {
    tint_ = std::move(tint);
    updateSymbol();
}

void ReviewSection::setTint(const QColor& tint) { setTint(fixed(tint)); }

void ReviewSection::updateSymbol() {
    const int side = heading_->fontMetrics().height();
    symbol_->setVisible(SymbolIcon::showTinted(symbol_, systemImage_, side, tint_));
    symbol_->setFixedSize(side, side);
}

} // namespace mirvak
