#include "Mirvak/recording/RecordingStyle.h"

#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QWidget>

namespace mirvak {

namespace {

// The text styles as points of a 13-point body text.
double points(RecordingStyle::TextStyle style) {
    switch (style) {
    case RecordingStyle::TextStyle::largeTitle:
        return 26;
    case RecordingStyle::TextStyle::pageTitle:
        return 34;
    case RecordingStyle::TextStyle::title2:
        return 17;
    case RecordingStyle::TextStyle::title3:
        return 15;
    case RecordingStyle::TextStyle::headline:
    case RecordingStyle::TextStyle::body:
        return 13;
    case RecordingStyle::TextStyle::callout:
        return 12;
    case RecordingStyle::TextStyle::caption:
        return 10.5;
    }
    return 13;
}

} // namespace

QFont RecordingStyle::font(const QWidget* widget, TextStyle style) {
    QFont base = widget != nullptr ? widget->font() : QFont();
    QFont result = base;
    const double size = base.pointSizeF() > 0 ? base.pointSizeF() : 10;
    result.setPointSizeF(size * points(style) / 13.0);
    if (style == TextStyle::headline) {
        result.setWeight(QFont::DemiBold);
    }
    return result;
}

void RecordingStyle::setFont(QWidget* widget, TextStyle style) { widget->setFont(font(widget->parentWidget(), style)); }

Theme::Scheme RecordingStyle::scheme(const QWidget* widget) {
    return widget->palette().color(QPalette::Window).lightness() < 128 ? Theme::Scheme::dark : Theme::Scheme::light;
}

QColor RecordingStyle::accent(const QWidget* widget, double opacity) {
    QColor color = widget->palette().color(QPalette::Active, QPalette::Highlight);
    color.setAlphaF(static_cast<float>(opacity));
    return color;
}

QColor RecordingStyle::color(const QWidget* widget, std::uint32_t light, std::uint32_t dark, double opacity) {
    Theme theme;
    theme.scheme = scheme(widget);
    return Theme::toQColor(theme.color(light, dark), opacity);
}

QColor RecordingStyle::text(const QWidget* widget, double opacity) {
    QColor color = widget->palette().color(QPalette::WindowText);
    color.setAlphaF(static_cast<float>(opacity));
    return color;
}

void RecordingStyle::makeSecondary(QWidget* widget) {
    QPalette palette = widget->palette();
    const QColor secondary = secondaryText(widget);
    palette.setColor(QPalette::WindowText, secondary);
    palette.setColor(QPalette::Text, secondary);
    widget->setPalette(palette);
}

void RecordingStyle::makeProminent(QPushButton* button, const QColor& tint, bool large) {
    const QColor label = tint.lightnessF() > 0.6 ? QColor(Qt::black) : QColor(Qt::white);
    QColor disabled = tint;
    disabled.setAlphaF(0.4f);
    const QString padding = large ? "7px 16px" : "4px 12px";
    button->setStyleSheet(QString("QPushButton { background: %1; color: %2; border: none; border-radius: 6px;"
                                  " padding: %3; }"
                                  "QPushButton:hover { background: %4; }"
                                  "QPushButton:pressed { background: %5; }"
                                  "QPushButton:disabled { background: %6; color: %7; }"
                                  "QPushButton:focus { outline: none; }")
                              .arg(tint.name(), label.name(), padding, tint.lighter(110).name(), tint.darker(115).name(),
                                   disabled.name(QColor::HexArgb), QColor(label.red(), label.green(), label.blue(), 170).name(QColor::HexArgb)));
}

void RecordingStyle::drawWindowSymbol(QPainter& painter, const QRectF& rect, const QColor& color) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const double side = std::min(rect.width(), rect.height() / 0.8);
    const QRectF frame(rect.center().x() - side / 2, rect.center().y() - side * 0.4, side, side * 0.8);
    const double line = std::max(1.5, side / 16);
    QPen pen(color, line);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const QRectF outline = frame.adjusted(line / 2, line / 2, -line / 2, -line / 2);
    painter.drawRoundedRect(outline, side / 8, side / 8);
    const double bar = outline.top() + side * 0.2;
    painter.drawLine(QPointF(outline.left(), bar), QPointF(outline.right(), bar));
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    const double dot = side / 16;
    for (int index = 0; index < 3; ++index) {
        painter.drawEllipse(QPointF(outline.left() + side * (0.12 + 0.1 * index), outline.top() + side * 0.1), dot, dot);
    }
    painter.restore();
}

void RecordingStyle::drawCheckmarkCircle(QPainter& painter, const QRectF& rect, const QColor& circle,
                                         const QColor& check) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(circle);
    painter.drawEllipse(rect);
    QPainterPath path;
    path.moveTo(rect.left() + rect.width() * 0.28, rect.top() + rect.height() * 0.52);
    path.lineTo(rect.left() + rect.width() * 0.44, rect.top() + rect.height() * 0.68);
    path.lineTo(rect.left() + rect.width() * 0.73, rect.top() + rect.height() * 0.35);
    QPen pen(check, std::max(1.5, rect.width() / 9));
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    painter.restore();
}

} // namespace mirvak
