#pragma once

#include <QWidget>

#include <string>

class QLabel;

namespace mirvak {

// The inline label every panel shows a problem with: a warning symbol in
// orange before the problem text in the primary text colour. The caller
// passes both (there is no default symbol) and adds what its context needs:
// a font (caption for secondary problems, callout for a panel's main
// failure), selectable text so an error can be copied, and wrapping so a
// long message takes more lines instead of being cut off. The text is shown
// as given, never as rich text, since it is often an error's description.
class ProblemLabel : public QWidget {
    Q_OBJECT

public:
    ProblemLabel(const QString& text, const std::string& systemImage, QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    void setSelectable(bool selectable);
    void setWrapping(bool wraps);
    // The font of the text; the symbol follows its height.
    void setTextFont(const QFont& font);

    // The symbol's colour: the system orange of the current scheme.
    static QColor symbolColor(bool dark);

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void updateSymbol();
    void drawSymbol();

    std::string systemImage_;
    QLabel* icon_;
    QLabel* label_;
    // The symbol's picture waits for the label to show.
    bool symbolStale_ = true;
};

} // namespace mirvak
