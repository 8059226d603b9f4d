#include "Mirvak/onboarding-views/OnboardingSymbolBadge.h"

#include "Mirvak/onboarding-views/OnboardingGlyph.h"

#include <QPainter>

#include <cmath>

namespace mirvak {

OnboardingSymbolBadge::OnboardingSymbolBadge(const Theme& theme, std::string symbol, std::optional<QColor> tint,
                                             qreal size, QWidget* parent)
    : QWidget(parent), theme_(theme), symbol_(std::move(symbol)), tint_(std::move(tint)), size_(size) {
    const int side = static_cast<int>(std::ceil(size_));
    setFixedSize(side, side);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Not an accessible element of its own: an empty name and the role of
    // decoration keep screen readers on the text beside it.
    setAccessibleName(QString());
    setAccessibleDescription(QString());
}

void OnboardingSymbolBadge::setSymbol(const std::string& symbol) {
    if (symbol_ != symbol) {
        symbol_ = symbol;
        update();
    }
}

void OnboardingSymbolBadge::setTint(std::optional<QColor> tint) {
    if (tint_ != tint) {
        tint_ = std::move(tint);
        update();
    }
}

void OnboardingSymbolBadge::setTheme(const Theme& theme) {
    if (!(theme_ == theme)) {
        theme_ = theme;
        update();
    }
}

QColor OnboardingSymbolBadge::color() const { return tint_ ? *tint_ : Theme::toQColor(theme_.accent()); }

QSize OnboardingSymbolBadge::sizeHint() const {
    const int side = static_cast<int>(std::ceil(size_));
    return {side, side};
}

void OnboardingSymbolBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor badge = color();
    QColor wash = badge;
    wash.setAlphaF(badge.alphaF() * 0.14);
    const QRectF circle(0, 0, size_, size_);
    painter.setPen(Qt::NoPen);
    painter.setBrush(wash);
    painter.drawEllipse(circle);
    const qreal glyph = symbolSize();
    OnboardingGlyph::paint(painter, symbol_,
                           QRectF(circle.center().x() - glyph / 2, circle.center().y() - glyph / 2, glyph, glyph),
                           badge);
}

} // namespace mirvak
