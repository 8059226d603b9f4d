/*
 * Paints a check box's indicator as a sliding switch and leaves other style work to the proxied
 * style. The metrics reserve a box of track plus ring margin, and the drawing insets the track by
 * that same margin, so the two must change together. Nothing is remembered between paints: on,
 * enabled and focus come from the style option each time.
 */
#include "Mirvak/onboarding-views/OnboardingSwitchStyle.h"
#include "Mirvak/ui/FocusRing.h"

#include <QCheckBox>
#include <QPainter>
#include <QStyleOption>

namespace mirvak {

namespace {
constexpr int trackWidth = 32;
constexpr int trackHeight = 18;
constexpr int ringMargin = 3; // the focus ring round the track
} // namespace

OnboardingSwitchStyle::OnboardingSwitchStyle() = default;

QCheckBox* OnboardingSwitchStyle::makeSwitch(const QString& accessibleName, QWidget* parent) {
    auto* box = new QCheckBox(parent);
    auto* style = new OnboardingSwitchStyle;
    // setStyle does not take ownership, so parenting the style to the box is what frees it along
    // with the box.
    style->setParent(box);
    box->setStyle(style);
    box->setAccessibleName(accessibleName);
    box->setCursor(Qt::PointingHandCursor);
    return box;
}

int OnboardingSwitchStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
    switch (metric) {
    // Room for the focus ring round the track.
    case PM_IndicatorWidth: return trackWidth + 2 * ringMargin;
    case PM_IndicatorHeight: return trackHeight + 2 * ringMargin;
    // The box is created without text, so no gap is kept for a label.
    case PM_CheckBoxLabelSpacing: return 0;
    default: return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

void OnboardingSwitchStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                          const QWidget* widget) const {
    if (element != PE_IndicatorCheckBox) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    const bool on = option->state & State_On;
    const bool enabled = option->state & State_Enabled;
    // With rect.x() at 0 the track spans 3.5 to 34.5, leaving the margin free on both sides.
    const QRectF track(option->rect.x() + ringMargin + 0.5, option->rect.center().y() - trackHeight / 2.0 + 0.5,
                       trackWidth - 1, trackHeight - 1);
    QColor fill = on ? option->palette.color(QPalette::Highlight) : option->palette.color(QPalette::WindowText);
    if (!on) {
        fill.setAlphaF(0.22);
    }
    // Dimming multiplies the alpha already set, so a disabled switch that is off ends near 0.1
    // (0.22 * 0.45).
    if (!enabled) {
        fill.setAlphaF(fill.alphaF() * 0.45);
    }
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(fill);
    painter->drawRoundedRect(track, track.height() / 2, track.height() / 2);
    // The knob keeps 2 pixels from the track's edge: 17 - 4 gives 13 across.
    const qreal knob = track.height() - 4;
    const qreal x = on ? track.right() - 2 - knob : track.left() + 2;
    painter->setBrush(QColor(255, 255, 255, enabled ? 255 : 200));
    painter->setPen(QPen(QColor(0, 0, 0, 40), 0.5));
    painter->drawEllipse(QRectF(x, track.top() + 2, knob, knob));
    // The shared ring around the track, a pixel of the window between: at
    // half strength the highlight vanished beside a track filled with it.
    if (FocusRing::shows(*option)) {
        FocusRing::paint(*painter, option->palette, track.adjusted(-3, -3, 3, 3), track.height() / 2 + 3);
    }
    painter->restore();
}

} // namespace mirvak
