#include "Mirvak/assistant/LiveAssistantStyle.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPalette>
#include <QWidget>

#include <cstring>

namespace mirvak::liveAssistantStyle {

namespace {

struct Symbol {
    const char* name;
    const char* iconName; // freedesktop icon naming
    const char* fallback;
};

constexpr Symbol symbols[] = {
    {"bubble.left.and.text.bubble.right", "dialog-question", ""},
    {"character.bubble", "preferences-desktop-locale", ""},
    {"lightbulb", "dialog-information", ""},
    {"list.bullet.rectangle", "view-list-text", ""},
    {"text.bubble", "mail-reply-sender", ""},
    {"stop.circle", "process-stop", ""},
    {"exclamationmark.triangle", "dialog-warning", "\u26A0"},
};

const Symbol* find(const char* name) {
    for (const Symbol& symbol : symbols) {
        if (std::strcmp(symbol.name, name) == 0) {
            return &symbol;
        }
    }
    return nullptr;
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

QIcon symbol(const char* name) {
    const Symbol* found = find(name);
    return found ? QIcon::fromTheme(QString::fromUtf8(found->iconName)) : QIcon();
}

QString symbolFallback(const char* name) {
    const Symbol* found = find(name);
    return found ? QString::fromUtf8(found->fallback) : QString();
}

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
