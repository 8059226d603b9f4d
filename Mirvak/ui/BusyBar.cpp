#include "Mirvak/ui/BusyBar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>

namespace mirvak {

QProgressBar* busyBar(QSize size, const QString& accessibleName, QWidget* parent) {
    auto* bar = new QProgressBar(parent);
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedSize(size);
    if (!accessibleName.isEmpty()) {
        bar->setAccessibleName(accessibleName);
    }
    return bar;
}

QWidget* busyRow(const QString& text, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(busyBar(QSize(48, 8), QString(), row));
    layout->addWidget(new QLabel(text, row));
    return row;
}

} // namespace mirvak
