#include "Mirvak/ui/ApplicationStyle.h"

#include "Mirvak/ui/BandedPainting.h"
#include "Mirvak/ui/FocusRing.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyleFactory>
#include <QStyleOption>
#include <QWidget>

namespace mirvak {

ApplicationStyle::ApplicationStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

void ApplicationStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                     const QWidget* widget) const {
    if (element == PE_FrameFocusRect) {
        // A push button drawn by this style gets its ring with the button
        // itself (see drawControl).
        if (qobject_cast<const QPushButton*>(widget) && widget->style() == this) {
            return;
        }
        // A focus frame's option need not carry the focus state itself:
        // the style is asked for it only where the focus is.
        if (painter && option->state.testFlag(State_KeyboardFocusChange)) {
            FocusRing::paint(*painter, option->palette, QRectF(option->rect), focusRadius);
        }
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    if (element != PE_IndicatorCheckBox && element != PE_IndicatorRadioButton) {
        return;
    }
    // Keyboard focus keeps Fusion's highlighted outline.
    if (option->state.testFlag(State_HasFocus) && option->state.testFlag(State_KeyboardFocusChange)) {
        return;
    }
    QColor outline = option->palette.color(QPalette::Active, QPalette::WindowText);
    outline.setAlphaF(static_cast<float>(outlineOpacity * (option->state.testFlag(State_Enabled) ? 1.0 : 0.5)));
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(outline, 1));
    // The geometry Fusion draws its own outline on.
    if (element == PE_IndicatorCheckBox) {
        painter->translate(0.5, 0.5);
        painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
    } else {
        const QRectF circle = QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5);
        painter->drawEllipse(circle);
    }
    painter->restore();
}

void ApplicationStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                   const QWidget* widget) const {
    QProxyStyle::drawControl(element, option, painter, widget);
    if (element != CE_PushButton || !painter) {
        return;
    }
    const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
    if (!button || !FocusRing::shows(*option)) {
        return;
    }
    // Fusion draws no focus of its own on a flat button, and on a default
    // button only the highlighted outline it always has; a framed button's
    // ring lies inside that outline, on the button's own face.
    const bool flat = button->features.testFlag(QStyleOptionButton::Flat);
    const QRectF bounds = flat ? QRectF(option->rect) : QRectF(option->rect).adjusted(1, 1, -1, -1);
    FocusRing::paint(*painter, option->palette, bounds, focusRadius);
}

void ApplicationStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                          QPainter* painter, const QWidget* widget) const {
    if (control != CC_ScrollBar || !painter) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    // Fusion sets clips of its own inside a scroll bar, so a band's clip
    // would not hold: each band is drawn on an image of its own.
    BandedPainting::drawThroughImages(*painter, option->rect, [&](QPainter& onBand) {
        QProxyStyle::drawComplexControl(control, option, &onBand, widget);
    });
}

} // namespace mirvak
