#include "Mirvak/review/transcript/TranscriptRevisionPicker.h"

#include <QFontMetrics>
#include <QStyleOptionComboBox>
#include <QStylePainter>

namespace mirvak {

TranscriptRevisionPicker::TranscriptRevisionPicker(QWidget* parent) : QComboBox(parent) {}

QString TranscriptRevisionPicker::closedText(const QString& label, const QFontMetrics& metrics, int width) {
    if (metrics.horizontalAdvance(label) <= width) {
        return label;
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
