/*
 * Creates the shared widgets of the organisation views, each a new child of the given parent,
 * which then owns it.
 */
#include "Mirvak/archive/ArchiveWorkspaceLooks.h"

#include <QLabel>
#include <QPushButton>

#include <algorithm>

namespace mirvak {

QPushButton* ArchiveWorkspaceLooks::linkButton(const QString& title, QWidget* parent) {
    auto* button = new QPushButton(title, parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    // Colours are palette roles, so they follow the palette. The second rule is needed because the
    // link colour would otherwise apply to a disabled button too.
    button->setStyleSheet("QPushButton { color: palette(link); border: none; padding: 0px; text-align: left; }"
                          "QPushButton:disabled { color: palette(mid); }");
    button->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return button;
}

QLabel* ArchiveWorkspaceLooks::rowLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // 70 is a floor: a text 50 wide gets 70, while one 85 wide keeps 85 and is not cut off.
    label->setMinimumWidth(std::max(70, label->sizeHint().width()));
    return label;
}

QLabel* ArchiveWorkspaceLooks::secondaryLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setForegroundRole(QPalette::PlaceholderText);
    label->setWordWrap(true);
    // Shows text such as "<b>" literally instead of letting the label detect it as markup.
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace mirvak
