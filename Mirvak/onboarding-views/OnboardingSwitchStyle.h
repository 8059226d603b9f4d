#pragma once

#include <QProxyStyle>

class QCheckBox;

namespace mirvak {

// Draws a check box as a small switch: a rounded track in the accent
// colour (the palette's highlight) when on, grey when off, with a white
// knob. Only the indicator changes; the check box keeps its behaviour,
// its keyboard handling and its accessible role.
class OnboardingSwitchStyle : public QProxyStyle {
    Q_OBJECT

public:
    OnboardingSwitchStyle();

    // A check box drawn as a switch, its label hidden (the row shows the
    // title) but kept as its accessible name.
    static QCheckBox* makeSwitch(const QString& accessibleName, QWidget* parent = nullptr);

    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
};

} // namespace mirvak
