/*
 * Pairs a text label with a glyph drawn as an image. The image is fixed pixels, so the setters for
 * its symbol, colour, box width or the text's font end in updateSymbol(), which reads the stored
 * values and the label's font and draws it afresh. Changing the text alone leaves the picture as
 * it is.
 */
#include "Mirvak/onboarding-views/OnboardingSymbolLabel.h"

#include "Mirvak/ui/TextStyle.h"

#include "Mirvak/onboarding-views/OnboardingGlyph.h"
#include "Mirvak/onboarding-views/OnboardingLooks.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>

#include <cmath>

namespace mirvak {

OnboardingSymbolLabel::OnboardingSymbolLabel(std::string symbol, const QString& text, QWidget* parent)
    : QWidget(parent), symbol_(std::move(symbol)), icon_(new QLabel(this)),
      label_(OnboardingLooks::wrappingLabel(text, this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    icon_->setAccessibleName(QString());
    icon_->setAlignment(Qt::AlignCenter);
    layout->addWidget(icon_, 0, Qt::AlignTop);
    label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(label_, 1, Qt::AlignTop);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    updateSymbol();
}

QString OnboardingSymbolLabel::text() const { return label_->text(); }

void OnboardingSymbolLabel::setText(const QString& text) { label_->setText(text); }

void OnboardingSymbolLabel::setSymbol(const std::string& symbol) {
    if (symbol_ != symbol) {
        symbol_ = symbol;
        updateSymbol();
    }
}

// Overwrites a colour set earlier by setSymbolColor, so a symbol that differs from the text needs
// that call after this one.
void OnboardingSymbolLabel::setColor(ThemedColor color) {
    setTextColor(label_, color);
    symbolColor_ = std::move(color);
    updateSymbol();
}

// An empty optional puts the symbol back on the palette's WindowText; the text keeps its colour.
void OnboardingSymbolLabel::setSymbolColor(std::optional<ThemedColor> color) {
    symbolColor_ = std::move(color);
    updateSymbol();
}

void OnboardingSymbolLabel::setTextFont(const QFont& font) {
    label_->setFont(font);
    updateSymbol();
}

void OnboardingSymbolLabel::setSelectable(bool selectable) {
    label_->setTextInteractionFlags(selectable ? Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard
                                               : Qt::NoTextInteraction);
}

void OnboardingSymbolLabel::setSymbolWidth(int width) {
    symbolWidth_ = width;
    updateSymbol();
}

void OnboardingSymbolLabel::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The symbol is a picture in the colours of its moment: a new scheme
    // draws it again.
    if (event->type() == QEvent::PaletteChange) {
        updateSymbol();
    }
}

void OnboardingSymbolLabel::updateSymbol() {
    const QFontMetrics metrics(label_->font());
    const int side = metrics.height();
    // The line's own palette: the text's follows it only after this hears
    // of a change.
    const QColor color = symbolColor_ ? symbolColor_->of(palette()) : palette().color(QPalette::WindowText);
    const qreal ratio = devicePixelRatioF();
    // Slightly smaller than its box: a font height of 20 gives lround(18.4) = 18.
    const QImage glyph = OnboardingGlyph::image(symbol_, static_cast<int>(std::lround(side * 0.92)), color, ratio);
    icon_->setPixmap(QPixmap::fromImage(glyph));
    // The width never falls below the font height: at a height of 17, a symbolWidth_ of 22 gives
    // 22 by 17 and the default 0 gives 17 by 17.
    icon_->setFixedSize(std::max(symbolWidth_, side), side);
    // A null image hides the box, and the layout then gives its room to the text.
    icon_->setVisible(!glyph.isNull());
}

} // namespace mirvak
