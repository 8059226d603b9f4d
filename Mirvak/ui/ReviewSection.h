#pragma once

#include "Mirvak/ui/ThemedColor.h"

#include <QColor>
#include <QFrame>

#include <optional>
#include <string>

class QLabel;
class QPainter;
class QVBoxLayout;

namespace mirvak {

// A titled card of the review column: a headline with its symbol in the
// section's tint, then the content, padded 16 px on a rounded card (radius
// 14) filled with the text colour at 0.045 and edged with it at 0.08. The
// player card shares the card's look through `paintCard`.
class ReviewSection : public QFrame {
    Q_OBJECT

public:
    static constexpr double cornerRadius = 14;
    static constexpr double fillOpacity = 0.045;
    static constexpr double strokeOpacity = 0.08;

    // The symbol in `tint`, worked out again whenever the colours change
    // (the theme's accent, a colour of its palette), or in a fixed colour.
    ReviewSection(const QString& title, const std::string& systemImage, ThemedColor tint, QWidget* parent = nullptr);
    ReviewSection(const QString& title, const std::string& systemImage, const QColor& tint,
                  QWidget* parent = nullptr);

    // Where the section's body goes (leading, spacing 12 below the heading).
    QVBoxLayout* content() const { return content_; }
    QLabel* heading() const { return heading_; }
    // Another tint for the symbol.
    void setTint(ThemedColor tint);
    void setTint(const QColor& tint);

    // The card behind a section or the player card, for `palette`'s text
    // colour: fill inside `rect`, then the 1-px border inside its edge.
    // With `backdrop`, the opaque colour known to lie under the card, its
    // straight runs are filled with the fill already blended over it: the
    // same pixels, written plainly instead of blended one by one (a card is
    // most of a screen, and blending it is most of a repaint).
    static void paintCard(QPainter& painter, const QRectF& rect, const QPalette& palette,
                          const std::optional<QColor>& backdrop = std::nullopt);
    static QColor cardFill(const QPalette& palette);
    static QColor cardStroke(const QPalette& palette);
    // Marks `widget` as filling its background (autoFillBackground) with
    // a solid colour that nothing else covers below the cards placed in it.
    static void markSolidBackdrop(QWidget* widget);
    // The solid colour under `card`: that of the nearest ancestor filling
    // its background, when that one is marked; none otherwise.
    static std::optional<QColor> solidBackdrop(const QWidget* card);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void updateSymbol();

    std::string systemImage_;
    ThemedColor tint_;
    QLabel* symbol_ = nullptr;
    QLabel* heading_ = nullptr;
    QVBoxLayout* content_ = nullptr;
};

} // namespace mirvak
