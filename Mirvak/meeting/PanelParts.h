#pragma once

// Qt's headers first: moc reads the standard headers that the project's
// pull in only once Qt's have set up the library's configuration.
#include <QColor>
#include <QString>
#include <QWidget>

#include "Mirvak/ui/TextStyle.h"

class QLabel;
class QToolButton;

namespace mirvak {

// Pieces the meeting panels build their rows from, so that the moments,
// chapters and insights sections look and behave alike.

// Plain, wrapping text in a text style of the widget font, in the secondary
// colour when asked.
QLabel* panelText(const QString& text, QWidget* parent, TextStyle style = TextStyle::body, bool secondary = false);

// The same for a text that stays as made (a row that is built again when its
// text changes): its height for a width is measured once per width and font.
// Qt measures a wrapping label again on every query, in a text document when
// it is selectable, and a layout pass asks each label several times; a long
// meeting's note rows made every layout of the column slow.
QLabel* fixedPanelText(const QString& text, QWidget* parent, TextStyle style = TextStyle::body,
                       bool secondary = false);

// An icon-only borderless button with its name for assistive technology
// and its help text; the name shows where the icon theme has no icon. The
// theme's symbolic form is preferred and drawn in the text colour, so the
// row's buttons look alike whatever mix of icons the theme has.
QToolButton* panelIconButton(const char* symbol, const QString& name, const QString& help, QWidget* parent);

// Text in a panel's tint, worked out again whenever the colours around it
// change (a palette an ancestor sets later keeps it too).
void tintText(QLabel* label, ThemedColor tint);

// A row that lies, while highlighted, on a tint in a 6-point rounded
// rectangle (the accent at 10 % unless a tint is given).
class HighlightedRow : public QWidget {
public:
    explicit HighlightedRow(bool highlighted, QWidget* parent = nullptr);
    void setHighlighted(bool highlighted);
    bool isHighlighted() const { return highlighted_; }
    // None: the palette's highlight at 10 %.
    void setTint(QColor tint);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool highlighted_;
    QColor tint_;
};

} // namespace mirvak
