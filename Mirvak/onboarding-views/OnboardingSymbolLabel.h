#pragma once

#include "Mirvak/ui/ThemedColor.h"

#include <QWidget>

#include <optional>
#include <string>

class QLabel;

namespace mirvak {

// A line of text led by a symbol, the symbol as tall as the text: status
// lines, the summary's lines, notes and problems. The text wraps and keeps
// the height of all its lines; the symbol is decoration (the text is what
// assistive tools read). Colours default to the window text; a colour is
// worked out from the palette around the line, again whenever that
// changes.
class OnboardingSymbolLabel : public QWidget {
    Q_OBJECT

public:
    OnboardingSymbolLabel(std::string symbol, const QString& text, QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    void setSymbol(const std::string& symbol);
    const std::string& symbol() const { return symbol_; }
    // Both the text and the symbol, or the symbol alone.
    void setColor(ThemedColor color);
    void setSymbolColor(std::optional<ThemedColor> color);
    void setTextFont(const QFont& font);
    void setSelectable(bool selectable);
    // The symbol sits in a box this wide (the summary's 22 points).
    void setSymbolWidth(int width);
    QLabel* label() const { return label_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void updateSymbol();

    std::string symbol_;
    std::optional<ThemedColor> symbolColor_;
    int symbolWidth_ = 0;
    QLabel* icon_;
    QLabel* label_;
};

} // namespace mirvak
