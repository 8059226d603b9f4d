/*
 * Shows a symbol on a tinted disc and can make the symbol bounce. The setters only store values
 * and request a repaint; colour and glyph size are worked out anew in each paint. The bounce
 * animation changes nothing but the symbol's scale, so the disc and the widget's fixed size stay
 * still while it runs.
 */
#include "Mirvak/onboarding-views/OnboardingSymbolBadge.h"

#include "Mirvak/onboarding-views/OnboardingGlyph.h"

#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

namespace mirvak {

OnboardingSymbolBadge::OnboardingSymbolBadge(const Theme& theme, std::string symbol, std::optional<ThemedColor> tint,
                                             qreal size, QWidget* parent)
    : QWidget(parent), theme_(theme), symbol_(std::move(symbol)), tint_(std::move(tint)), size_(size) {
    // Rounded up so that a fractional diameter is not clipped: 27.5 gives a 28 pixel widget.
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

// Repaints on every call, without comparing tints. Passing nullopt returns the badge to the
// theme's accent.
void OnboardingSymbolBadge::setTint(std::optional<ThemedColor> tint) {
    tint_ = std::move(tint);
    update();
}

void OnboardingSymbolBadge::setTint(const QColor& tint) {
    setTint(ThemedColor([tint](const QPalette&) { return tint; }));
}

void OnboardingSymbolBadge::setTheme(const Theme& theme) {
    if (!(theme_ == theme)) {
        theme_ = theme;
        update();
    }
}

QColor OnboardingSymbolBadge::color() const {
    return tint_ ? tint_->of(palette()) : Theme::toQColor(theme_.accent());
}

void OnboardingSymbolBadge::bounce() {
    // Built on first use and then reused, so the signals are connected once; the badge owns it as
    // parent.
    if (!bounce_) {
        bounce_ = new QVariantAnimation(this);
        bounce_->setStartValue(0.0);
        bounce_->setEndValue(1.0);
        bounce_->setDuration(450);
        connect(bounce_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            // Up to 125 % in the first third, then back through a small dip
            // to rest.
            const double t = value.toDouble();
            // Both branches meet at 1.25 when t is 0.33. Halfway through the second part (u = 0.5)
            // the scale is about 0.91, and the factor 1 - u brings it to exactly 1 at the end.
            const double u = (t - 0.33) / 0.67;
            symbolScale_ = t < 0.33 ? 1.0 + 0.25 * (t / 0.33) : 1.0 + 0.25 * std::cos(u * 1.5 * M_PI) * (1.0 - u);
            update();
        });
        connect(bounce_, &QVariantAnimation::finished, this, [this] {
            symbolScale_ = 1.0;
            update();
        });
    }
    // Calling start on a running animation does nothing, so stopping first lets a repeated call
    // begin again from zero.
    bounce_->stop();
    bounce_->start();
}

bool OnboardingSymbolBadge::bouncing() const {
    return bounce_ && bounce_->state() == QAbstractAnimation::Running;
}

QSize OnboardingSymbolBadge::sizeHint() const {
    const int side = static_cast<int>(std::ceil(size_));
    return {side, side};
}

void OnboardingSymbolBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor badge = color();
    QColor wash = badge;
    // Scales the tint's own alpha, so a half transparent tint gives a wash of 0.07.
    wash.setAlphaF(badge.alphaF() * 0.14);
    const QRectF circle(0, 0, size_, size_);
    painter.setPen(Qt::NoPen);
    painter.setBrush(wash);
    painter.drawEllipse(circle);
    // For a diameter of 50 the glyph is 22 at rest and 27.5 at the peak, growing from the centre.
    const qreal glyph = symbolSize() * symbolScale_;
    OnboardingGlyph::paint(painter, symbol_,
                           QRectF(circle.center().x() - glyph / 2, circle.center().y() - glyph / 2, glyph, glyph),
                           badge);
}

} // namespace mirvak
