#include "Mirvak/review/ReviewFactLabel.h"

#include "Mirvak/ui/SymbolIcon.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>

namespace mirvak {

ReviewFactLabel::ReviewFactLabel(const std::string& systemImage, QWidget* parent)
    : QWidget(parent), systemImage_(systemImage) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    symbol_ = new QLabel(this);
    text_ = new QLabel(this);
    text_->setTextFormat(Qt::PlainText);
    text_->setForegroundRole(QPalette::PlaceholderText);
    row->addWidget(symbol_);
    row->addWidget(text_);
    updateSymbol();
}

void ReviewFactLabel::setText(const QString& text) {
    // The text's label speaks the fact; the row around it stays unnamed,
    // so a reader meets the fact once and a new value is told once.
    if (text_->text() != text) {
        text_->setText(text);
    }
}

QString ReviewFactLabel::text() const {
    return text_->text();
}

void ReviewFactLabel::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange) {
        text_->setFont(font());
        updateSymbol();
    }
}

void ReviewFactLabel::updateSymbol() {
    // The small symbol scale: a little below the text's height.
    const int side = static_cast<int>(fontMetrics().height() * 0.8);
    const QPixmap pixmap = SymbolIcon::tinted(systemImage_, side, devicePixelRatioF(),
                                              palette().color(QPalette::PlaceholderText));
    symbol_->setPixmap(pixmap);
    symbol_->setVisible(!pixmap.isNull());
}

} // namespace mirvak
