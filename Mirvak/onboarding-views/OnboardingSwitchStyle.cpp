#include "Mirvak/onboarding-views/OnboardingSwitchStyle.h"

#include <QCheckBox>
#include <QPainter>
#include <QStyleOption>

namespace mirvak {

namespace {
constexpr int trackWidth = 32;
constexpr int trackHeight = 18;
} // namespace

OnboardingSwitchStyle::OnboardingSwitchStyle() = default;

QCheckBox* OnboardingSwitchStyle::makeSwitch(const QString& accessibleName, QWidget* parent) {
    auto* box = new QCheckBox(parent);
    auto* style = new OnboardingSwitchStyle;
    style->setParent(box);
    box->setStyle(style);
    box->setAccessibleName(accessibleName);
    box->setCursor(Qt::PointingHandCursor);
    return box;
}

int OnboardingSwitchStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
    switch (metric) {
    case PM_IndicatorWidth: return trackWidth;
    case PM_IndicatorHeight: return trackHeight;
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
    const QRectF track(option->rect.x() + 0.5, option->rect.center().y() - trackHeight / 2.0 + 0.5, trackWidth - 1,
                       trackHeight - 1);
    QColor fill = on ? option->palette.color(QPalette::Highlight) : option->palette.color(QPalette::WindowText);
    if (!on) {
        fill.setAlphaF(0.22);
    }
    if (!enabled) {
        fill.setAlphaF(fill.alphaF() * 0.45);
    }
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(fill);
    painter->drawRoundedRect(track, track.height() / 2, track.height() / 2);
    const qreal knob = track.height() - 4;
    const qreal x = on ? track.right() - 2 - knob : track.left() + 2;
    painter->setBrush(QColor(255, 255, 255, enabled ? 255 : 200));
    painter->setPen(QPen(QColor(0, 0, 0, 40), 0.5));
    painter->drawEllipse(QRectF(x, track.top() + 2, knob, knob));
    if (option->state & State_HasFocus) {
        QColor ring = option->palette.color(QPalette::Highlight);
        ring.setAlphaF(0.5);
        painter->setPen(QPen(ring, 2));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(track.adjusted(-2, -2, 2, 2), track.height() / 2 + 2, track.height() / 2 + 2);
    }
    painter->restore();
}

} // namespace mirvak
