/*
 * Draws a button that moves between a round glyph and a worded pill, governed by one number,
 * expansion_. Pointer and focus events update the wanted state in updateShowsTitle, which runs the
 * animation or jumps to its end. Each step stores expansion_ and resizes the widget to sizeHint,
 * and paintEvent takes both opacities from the same value, so that width and fade stay in step.
 */
#include "Mirvak/ui/SidebarUpdateButton.h"

#include "Mirvak/ui/ThemeFollower.h"

#include <QEasingCurve>
#include <QEnterEvent>
#include <QFocusEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace mirvak {
namespace {

// Used for measuring in titleWidth as well as for painting, so the pill is sized for the very font
// its word is drawn in.
QFont titleFont(const QFont& base) {
    QFont font = base;
    font.setPixelSize(17);
    font.setWeight(QFont::DemiBold);
    return font;
}

// The download glyph: an arrow pointing down onto a line, 16 px tall.
void drawGlyph(QPainter& painter, const QPointF& centre, const QColor& colour) {
    QPen pen(colour, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const double top = centre.y() - 8;
    const double tip = centre.y() + 3.5;
    painter.drawLine(QPointF(centre.x(), top), QPointF(centre.x(), tip));
    QPainterPath head;
    head.moveTo(centre.x() - 5, tip - 5);
    head.lineTo(centre.x(), tip);
    head.lineTo(centre.x() + 5, tip - 5);
    painter.drawPath(head);
    painter.drawLine(QPointF(centre.x() - 6.5, centre.y() + 7.5), QPointF(centre.x() + 6.5, centre.y() + 7.5));
}

} // namespace

SidebarUpdateButton::SidebarUpdateButton(std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent), action_(std::move(action)), animation_(new QVariantAnimation(this)) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setToolTip("Update");
    setAccessibleName("Update Mirvak");
    setAccessibleDescription("A new version is available. Opens update details.");
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    animation_->setDuration(160);
    animation_->setEasingCurve(QEasingCurve::InOutQuad);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        expansion_ = value.toDouble();
        updateGeometry();
        resize(sizeHint());
        update();
    });
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (action_) {
            action_();
        }
    });
    resize(sizeHint());
    followTheme(this, ThemedAspect::look, [this](const Theme& theme) { setTheme(theme); });
}

void SidebarUpdateButton::setTheme(const Theme& theme) {
    theme_ = theme;
    update();
}

QColor SidebarUpdateButton::foreground(const Theme& theme) {
    return theme.scheme == Theme::Scheme::dark ? QColor(Qt::black) : QColor(Qt::white);
}

// The pill grows past wideWidth when the word needs it: a 60 px word asks for 60 + 36 = 96 and
// gets 102, an 80 px word gets 116.
int SidebarUpdateButton::titleWidth() const {
    const QFontMetrics metrics(titleFont(font()));
    return std::max(wideWidth, metrics.horizontalAdvance("Update") + 2 * titlePadding);
}

QSize SidebarUpdateButton::sizeHint() const {
    // Linear between the two widths: with a title width of 102, an expansion of 0.5 gives 36 + 66
    // × 0.5 = 69.
    const double width = narrowWidth + (titleWidth() - narrowWidth) * expansion_;
    return QSize(static_cast<int>(std::lround(width)), height);
}

// Hover and focus count together, so losing one while the other lasts changes nothing.
void SidebarUpdateButton::updateShowsTitle() {
    const bool shows = hovered_ || hasFocus();
    if (shows == showsTitle_) {
        return;
    }
    showsTitle_ = shows;
    const double target = shows ? 1.0 : 0.0;
    animation_->stop();
    if (reduceMotion_) {
        expansion_ = target;
        updateGeometry();
        resize(sizeHint());
        update();
        return;
    }
    // Starts from where the last run stopped, so a reversal midway does not jump: a pointer
    // leaving at 0.4 shrinks the pill from 0.4 to 0.
    animation_->setStartValue(expansion_);
    animation_->setEndValue(target);
    animation_->start();
}

void SidebarUpdateButton::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    updateShowsTitle();
    QAbstractButton::enterEvent(event);
}

void SidebarUpdateButton::leaveEvent(QEvent* event) {
    hovered_ = false;
    updateShowsTitle();
    QAbstractButton::leaveEvent(event);
}

void SidebarUpdateButton::focusInEvent(QFocusEvent* event) {
    QAbstractButton::focusInEvent(event);
    // Qt moves the focus before it sends the focus events, so hasFocus() already gives the new
    // state here and in focusOutEvent.
    updateShowsTitle();
}

void SidebarUpdateButton::focusOutEvent(QFocusEvent* event) {
    QAbstractButton::focusOutEvent(event);
    updateShowsTitle();
}

// Only the rounded shape takes clicks. At 36 × 36 it is a circle of radius 18 round (18, 18), so a
// press at (2, 2), about 22.6 away, misses.
bool SidebarUpdateButton::hitButton(const QPoint& position) const {
    QPainterPath capsule;
    const QRectF bounds = rect();
    capsule.addRoundedRect(bounds, bounds.height() / 2, bounds.height() / 2);
    return capsule.contains(position);
}

void SidebarUpdateButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(isEnabled() ? 1.0 : 0.5);
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::toQColor(theme_.accent()));
    painter.drawRoundedRect(bounds, bounds.height() / 2, bounds.height() / 2);

    const QColor colour = foreground(theme_);
    // The fades multiply the opacity set above: disabled and at expansion 0.25, the glyph is drawn
    // at 0.5 × 0.75 = 0.375 and the word at 0.5 × 0.25 = 0.125.
    const double glyph = 1.0 - expansion_;
    const double opacity = painter.opacity();
    if (glyph > 0) {
        painter.setOpacity(opacity * glyph);
        drawGlyph(painter, bounds.center(), colour);
    }
    if (expansion_ > 0) {
        painter.setOpacity(opacity * expansion_);
        painter.setFont(titleFont(font()));
        painter.setPen(colour);
        painter.drawText(bounds, Qt::AlignCenter, "Update");
    }
}

} // namespace mirvak
