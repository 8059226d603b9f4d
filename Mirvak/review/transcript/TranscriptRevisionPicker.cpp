#include "Mirvak/review/transcript/TranscriptRevisionPicker.h"

#include <QFontMetrics>
#include <QStyleOptionComboBox>
#include <QStylePainter>

namespace mirvak {

TranscriptRevisionPicker::TranscriptRevisionPicker(QWidget* parent) : QComboBox(parent) {}

QString TranscriptRevisionPicker::closedText(const QString& label, const QFontMetrics& metrics, int width) {
    const auto fits = [&](const QString& text) { return metrics.horizontalAdvance(text) <= width; };
    if (fits(label)) {
        return label;
    }
    // "<track> · <kind> … · <date>, <time>": the date goes first, then the
    // track's name is cut at its end, so that what sort of revision it is
    // and its time stay whole as long as a few letters of the track do.
    static const QString separator = QStringLiteral(" \u00B7 ");
    static const QString ellipsis = QStringLiteral("\u2026");
    const qsizetype lastSeparator = label.lastIndexOf(separator);
    const qsizetype firstSeparator = label.indexOf(separator);
    if (lastSeparator > firstSeparator && firstSeparator > 0) {
        const QString time = label.mid(lastSeparator + separator.size()).section(QStringLiteral(", "), -1);
        const QString rest = label.mid(firstSeparator, lastSeparator - firstSeparator) + separator + ellipsis + " " + time;
        const QString track = label.left(firstSeparator);
        if (fits(track + rest)) {
            return track + rest;
        }
        constexpr int fewestLetters = 4;
        const int room = width - metrics.horizontalAdvance(rest);
        const QString cut = metrics.elidedText(track, Qt::ElideRight, room);
        if (room > 0 && cut.endsWith(ellipsis) && cut.size() - 1 >= fewestLetters && fits(cut + rest)) {
            return cut + rest;
        }
    }
    return metrics.elidedText(label, Qt::ElideMiddle, width);
}

QString TranscriptRevisionPicker::shownText() const {
    QStyleOptionComboBox option;
    initStyleOption(&option);
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    int room = field.width();
    if (!option.currentIcon.isNull()) {
        room -= option.iconSize.width() + 4;
    }
    return closedText(option.currentText, fontMetrics(), room);
}

void TranscriptRevisionPicker::paintEvent(QPaintEvent*) {
    // As QComboBox paints itself, with the label shortened here: the style
    // would cut it at its end.
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    if (currentIndex() >= 0) {
        option.currentText = shownText();
    } else if (!placeholderText().isEmpty()) {
        option.palette.setBrush(QPalette::ButtonText, option.palette.placeholderText());
        option.currentText = placeholderText();
    }
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

} // namespace mirvak
