#include "Mirvak/meeting/PanelParts.h"

#include "Mirvak/ui/TextStyle.h"
#include "Mirvak/ui/SymbolIcon.h"

#include <QLabel>
#include <QPainter>
#include <QToolButton>

namespace mirvak {

QLabel* panelText(const QString& text, QWidget* parent, TextStyle style, bool secondary) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(textFont(label->font(), style));
    if (secondary) {
        label->setForegroundRole(QPalette::PlaceholderText);
    }
    return label;
}

QToolButton* panelIconButton(const char* symbol, const QString& name, const QString& help, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setText(name);
    button->setAccessibleName(name);
    button->setToolTip(help);
    const QString themed = QString::fromUtf8(SymbolIcon::freedesktopName(symbol).data(),
                                             qsizetype(SymbolIcon::freedesktopName(symbol).size()));
    const QIcon icon = QIcon::fromTheme(themed + QLatin1String("-symbolic"), QIcon::fromTheme(themed));
    const int side = 16;
    const QPixmap normal =
        SymbolIcon::tinted(icon, side, parent->devicePixelRatioF(), parent->palette().color(QPalette::ButtonText));
    if (!normal.isNull()) {
        QIcon drawn;
        drawn.addPixmap(normal, QIcon::Normal);
        drawn.addPixmap(SymbolIcon::tinted(icon, side, parent->devicePixelRatioF(),
                                           parent->palette().color(QPalette::Disabled, QPalette::ButtonText)),
                        QIcon::Disabled);
        button->setIcon(drawn);
        button->setIconSize(QSize(side, side));
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    }
    return button;
}

void tintText(QLabel* label, const QColor& tint) {
    label->setStyleSheet(QStringLiteral("color: %1;").arg(tint.name(QColor::HexRgb)));
}

HighlightedRow::HighlightedRow(bool highlighted, QWidget* parent) : QWidget(parent), highlighted_(highlighted) {}

void HighlightedRow::setHighlighted(bool highlighted) {
    if (highlighted != highlighted_) {
        highlighted_ = highlighted;
        update();
    }
}

void HighlightedRow::setTint(QColor tint) {
    tint_ = tint;
    update();
}

void HighlightedRow::paintEvent(QPaintEvent*) {
    if (!highlighted_) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor tint = tint_;
    if (!tint.isValid()) {
        tint = palette().color(QPalette::Active, QPalette::Highlight);
        tint.setAlphaF(0.10);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(tint);
    painter.drawRoundedRect(QRectF(rect()), 6, 6);
}

} // namespace mirvak
