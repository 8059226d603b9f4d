#include "Mirvak/detection-views/DetectionViewStyle.h"

#include "Mirvak/ui/SymbolIcon.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPalette>
#include <QWidget>

namespace mirvak {

QLabel* DetectionViewStyle::label(const QString& text, TextStyle style, bool secondary, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(textFont(label->font(), style));
    if (secondary) {
        setTextColor(label, ColorRole::secondaryText);
    }
    return label;
}

QWidget* DetectionViewStyle::symbolLabel(std::string_view symbol, TextStyle style, QLabel** text, QLabel** icon,
                                         QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* image = new QLabel(row);
    auto* words = label(QString(), style, false, row);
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
    SymbolIcon::show(icon, image, side);
    icon->setFixedWidth(image.isNull() ? 0 : side);
    icon->setVisible(!image.isNull());
    icon->setProperty("symbol", QString::fromUtf8(symbol.data(), static_cast<int>(symbol.size())));
}

} // namespace mirvak
