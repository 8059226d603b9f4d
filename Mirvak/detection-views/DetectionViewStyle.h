#pragma once

#include "Mirvak/ui/TextStyle.h"

#include <QString>

#include <string_view>

class QDateTime;
class QLabel;
class QWidget;

namespace mirvak {

// The labels the detection views show their text in (in the shared text
// styles), and their times of day.
struct DetectionViewStyle {
    // A wrapping plain-text label in a style, secondary when asked.
    static QLabel* label(const QString& text, TextStyle style, bool secondary, QWidget* parent);
    // A label with a symbol before its text (the symbol follows the text's
    // height); the text part is returned through `text`.
    static QWidget* symbolLabel(std::string_view symbol, TextStyle style, QLabel** text, QLabel** icon,
                                QWidget* parent);
    static void setSymbol(QLabel* icon, std::string_view symbol);
    // A time of day with seconds in the user's locale, without the zone.
    static QString timeOfDay(const QDateTime& time);
    // The abbreviated date and that time.
    static QString dateAndTime(const QDateTime& time);
    static QString text(const std::string& utf8) { return QString::fromStdString(utf8); }
};

} // namespace mirvak
