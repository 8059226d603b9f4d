#pragma once

#include <QFont>
#include <QString>

#include <string_view>

class QDateTime;
class QLabel;
class QWidget;

namespace mirvak {

// The text roles of the detection views (large title, headline, callout,
// caption, caption2) as sizes relative to the widget's own font, the
// secondary text style, and the labels they are shown in.
struct DetectionViewStyle {
    enum class Role { largeTitle,
                      headline,
                      body,
                      callout,
                      caption,
                      caption2 };

    static QFont font(Role role, const QFont& base);
    // Dims the text colour of `widget` the way secondary text is drawn.
    static void makeSecondary(QWidget* widget);
    // A wrapping plain-text label in a role, secondary when asked.
    static QLabel* label(const QString& text, Role role, bool secondary, QWidget* parent);
    // A label with a symbol before its text (the symbol follows the text's
    // height); the text part is returned through `text`.
    static QWidget* symbolLabel(std::string_view symbol, Role role, QLabel** text, QLabel** icon, QWidget* parent);
    static void setSymbol(QLabel* icon, std::string_view symbol);
    // A time of day with seconds in the user's locale, without the zone.
    static QString timeOfDay(const QDateTime& time);
    // The abbreviated date and that time.
    static QString dateAndTime(const QDateTime& time);
    static QString text(const std::string& utf8) { return QString::fromStdString(utf8); }
};

} // namespace mirvak
