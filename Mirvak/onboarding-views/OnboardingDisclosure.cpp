/*
 * Draws and runs the header button of an expandable group. A click and a call to setExpanded()
 * take the same path: store the state, redraw the chevron, then emit the signal. The chevron is a
 * bitmap of one fixed colour, so it is drawn again when the palette or the enabled state changes.
 */
#include "Mirvak/onboarding-views/OnboardingDisclosure.h"

#include "Mirvak/onboarding-views/OnboardingGlyph.h"

#include <QEvent>
#include <QPainter>
#include <QTransform>

namespace mirvak {

OnboardingDisclosure::OnboardingDisclosure(const QString& title, QWidget* parent) : QPushButton(title, parent) {
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setStyleSheet("QPushButton { text-align: left; border: none; padding: 3px 0; }");
    connect(this, &QPushButton::clicked, this, [this] { setExpanded(!expanded_); });
    updateChevron();
}

void OnboardingDisclosure::setExpanded(bool expanded) {
    if (expanded_ == expanded) {
        return;
    }
    // State and chevron are updated before the signal, so a listener that calls isExpanded() gets
    // the new value.
    expanded_ = expanded;
    updateChevron();
    emit expandedChanged(expanded_);
}

void OnboardingDisclosure::changeEvent(QEvent* event) {
    QPushButton::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::EnabledChange) {
        updateChevron();
    }
}

void OnboardingDisclosure::updateChevron() {
    const int side = QFontMetrics(font()).height() - 4;
    const QColor color = palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText);
    // The left chevron turned to point right (collapsed) or down (open).
    QImage chevron = OnboardingGlyph::image("chevron.left", side, color, devicePixelRatioF());
    // Positive angles turn clockwise: 180 takes left to right, and 270 takes it through up and
    // right to down.
    chevron = chevron.transformed(QTransform().rotate(expanded_ ? 270 : 180));
    chevron.setDevicePixelRatio(devicePixelRatioF());
    setIcon(QIcon(QPixmap::fromImage(chevron)));
    setIconSize(QSize(side, side));
    setAccessibleDescription(expanded_ ? "Expanded" : "Collapsed");
}

} // namespace mirvak
