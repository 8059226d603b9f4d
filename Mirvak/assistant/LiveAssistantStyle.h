#pragma once

#include <QIcon>
#include <QString>

class QLabel;
class QAbstractButton;
class QWidget;

namespace mirvak::liveAssistantStyle {

// The symbols the live assistant views show; their text styles and colours
// come from TextStyle.

// The desktop icon for one of the views' symbols ("lightbulb",
// "stop.circle"…): a freedesktop icon name when the theme has it.
QIcon symbol(const char* name);
// What stands in for the symbol when the theme has no icon.
QString symbolFallback(const char* name);
// Shows the symbol on a button, or nothing extra when there is no icon.
void setSymbol(QAbstractButton& button, const char* name);
// A label that shows the symbol's icon, or its fallback character.
QLabel* symbolLabel(const char* name, QWidget* parent);

} // namespace mirvak::liveAssistantStyle
