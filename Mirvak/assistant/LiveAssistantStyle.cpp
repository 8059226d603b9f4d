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

} // namespace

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
        SymbolIcon::show(label, icon, size);
    } else {
        label->setText(symbolFallback(name));
        label->setVisible(!label->text().isEmpty());
    }
    return label;
}

} // namespace mirvak::liveAssistantStyle
