#include "Mirvak/settings/SettingsPaneStyle.h"

#include "Mirvak/ui/ScrollPane.h"
#include "Mirvak/ui/TextStyle.h"
#include "Mirvak/ui/ScrollWheelGuard.h"
#include "Mirvak/ui/SymbolIcon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <QScrollArea>
#include <QWidget>

#include <algorithm>

namespace mirvak::settings_style {

namespace {

// The secondary colour follows the palette, so it suits light and dark.
void makeSecondary(QLabel* label) {
    label->setForegroundRole(QPalette::PlaceholderText);
}

} // namespace

int adaptiveColumns(int width, int minimum, int spacing) {
    return std::max(1, (width + spacing) / (minimum + spacing));
}

QLabel* title(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont font = textFont(label->font(), TextStyle::largeTitle, QFont::DemiBold);
    label->setFont(font);
    return label;
}

QLabel* secondary(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    makeSecondary(label);
    return label;
}

QLabel* caption(const QString& text, QWidget* parent) {
    QLabel* label = secondary(text, parent);
    label->setFont(textFont(label->font(), TextStyle::caption));
    return label;
}

QLabel* fieldLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setWeight(QFont::Medium);
    label->setFont(font);
    return label;
}

QVBoxLayout* scrollingColumn(QWidget* pane) {
    auto* outer = new QVBoxLayout(pane);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = ScrollPane().horizontalBar(Qt::ScrollBarAsNeeded).make(pane);
    outer->addWidget(scroll);
    auto* content = new QWidget(scroll);
    scroll->setWidget(content);
    ScrollWheelGuard::install(scroll);
    return new QVBoxLayout(content);
}

QWidget* section(const QString& header, QWidget* parent, QVBoxLayout*& rows) {
    auto* section = new QWidget(parent);
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* label = new QLabel(header, section);
    label->setObjectName("sectionHeader");
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    column->addWidget(label);
    rows = new QVBoxLayout;
    rows->setSpacing(8);
    column->addLayout(rows);
    return section;
}

QWidget* symbolLine(std::string_view symbol, const QString& text, QWidget* parent) {
    auto* line = new QWidget(parent);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto* label = new QLabel(text, line);
    label->setObjectName("text");
    label->setFont(textFont(label->font(), TextStyle::caption));
    const int side = QFontMetrics(label->font()).height();
    auto* icon = new QLabel(line);
    SymbolIcon::show(icon, SymbolIcon::icon(symbol), side);
    row->addWidget(icon);
    row->addWidget(label);
    row->addStretch();
    return line;
}

} // namespace mirvak::settings_style
