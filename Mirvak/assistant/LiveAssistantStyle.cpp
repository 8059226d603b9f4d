#include "Mirvak/assistant/LiveAssistantStyle.h"

#include "Mirvak/ui/SymbolIcon.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPalette>
#include <QWidget>

#include <cstring>

namespace mirvak::liveAssistantStyle {

namespace {

// What stands in for a symbol when the icon theme lacks it; the icons
// themselves come from the application's one symbol table.
const char* fallbackOf(const char* name) {
    return std::strcmp(name, "exclamationmark.triangle") == 0 ? "\u26A0" : "";
}

QFont scaled(const QFont& base, double delta, std::optional<QFont::Weight> weight = std::nullopt) {
    QFont font = base;
    if (font.pointSizeF() > 0) {
        font.setPointSizeF(std::max(6.0, font.pointSizeF() + delta));
    } else if (font.pixelSize() > 0) {
        font.setPixelSize(std::max(8, font.pixelSize() + static_cast<int>(delta * 4 / 3)));
    }
    if (weight) {
        font.setWeight(*weight);
    }
    return font;
}

} // namespace

QFont headline(const QFont& base) {
    return scaled(base, 0, QFont::DemiBold);
}

QFont title(const QFont& base) {
    return scaled(base, 5, QFont::DemiBold);
}

QFont callout(const QFont& base) {
    return scaled(base, -0.5);
}

QFont caption(const QFont& base) {
    return scaled(base, -1.5);
}

QColor secondary(const QWidget& widget) {
    return widget.palette().color(QPalette::PlaceholderText);
}

QColor warning() {
    return QColor(0xd9, 0x6c, 0x00);
}

QIcon symbol(const char* name) { return SymbolIcon::icon(name); }

QString symbolFallback(const char* name) { return QString::fromUtf8(fallbackOf(name)); }

void setSymbol(QAbstractButton& button, const char* name) {
    const QIcon icon = symbol(name);
    if (!icon.isNull()) {
        button.setIcon(icon);
    }
}

QLabel* symbolLabel(const char* name, QWidget* parent) {
    auto* label = new QLabel(parent);
    const QIcon icon = symbol(name);
    if (!icon.isNull()) {
        const int size = label->fontMetrics().height();
        label->setPixmap(icon.pixmap(size, size));
    } else {
        label->setText(symbolFallback(name));
        label->setVisible(!label->text().isEmpty());
    }
    return label;
}

} // namespace mirvak::liveAssistantStyle
