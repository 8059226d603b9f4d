#include "Mirvak/detection-views/DetectionViewStyle.h"

#include "Mirvak/ui/SymbolIcon.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPalette>
#include <QWidget>

namespace mirvak {

QFont DetectionViewStyle::font(Role role, const QFont& base) {
    QFont font = base;
    const double size = base.pointSizeF() > 0 ? base.pointSizeF() : 10;
    switch (role) {
    case Role::largeTitle:
        font.setPointSizeF(size * 2.0);
        font.setWeight(QFont::DemiBold);
        break;
    case Role::headline:
        font.setWeight(QFont::DemiBold);
        break;
    case Role::body:
        break;
    case Role::callout:
        font.setPointSizeF(size * 0.94);
        break;
    case Role::caption:
        font.setPointSizeF(size * 0.85);
        break;
    case Role::caption2:
        font.setPointSizeF(size * 0.78);
        break;
    }
    return font;
}

void DetectionViewStyle::makeSecondary(QWidget* widget) {
    QPalette palette = widget->palette();
    QColor secondary = palette.color(QPalette::WindowText);
    secondary.setAlphaF(0.62);
    palette.setColor(QPalette::WindowText, secondary);
    palette.setColor(QPalette::Text, secondary);
    widget->setPalette(palette);
}

QLabel* DetectionViewStyle::label(const QString& text, Role role, bool secondary, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(font(role, label->font()));
    if (secondary) {
        makeSecondary(label);
    }
    return label;
}

QWidget* DetectionViewStyle::symbolLabel(std::string_view symbol, Role role, QLabel** text, QLabel** icon,
                                         QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* image = new QLabel(row);
    auto* words = label(QString(), role, false, row);
    image->setFont(words->font());
    setSymbol(image, symbol);
    layout->addWidget(image, 0, Qt::AlignTop);
    layout->addWidget(words, 1);
    if (text) {
        *text = words;
    }
    if (icon) {
        *icon = image;
    }
    return row;
}

QString DetectionViewStyle::timeOfDay(const QDateTime& time) {
    const QLocale locale;
    QString format = locale.timeFormat(QLocale::LongFormat);
    format.remove(QLatin1Char('t'));
    return locale.toString(time.time(), format.trimmed());
}

QString DetectionViewStyle::dateAndTime(const QDateTime& time) {
    return QLocale().toString(time.date(), QLocale::ShortFormat) + " " + timeOfDay(time);
}

void DetectionViewStyle::setSymbol(QLabel* icon, std::string_view symbol) {
    const int side = QFontMetrics(icon->font()).height();
    const QIcon image = SymbolIcon::icon(symbol);
    icon->setPixmap(image.isNull() ? QPixmap() : image.pixmap(side, side));
    icon->setFixedWidth(image.isNull() ? 0 : side);
    icon->setVisible(!image.isNull());
    icon->setProperty("symbol", QString::fromUtf8(symbol.data(), static_cast<int>(symbol.size())));
}

} // namespace mirvak
