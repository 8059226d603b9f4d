#pragma once

#include <QSize>
#include <QString>

class QProgressBar;
class QWidget;

namespace mirvak {

// A small bar for work of unknown length (no range, no text), `size` pixels
// and named `accessibleName` for assistive technology when that is given.
QProgressBar* busyBar(QSize size, const QString& accessibleName, QWidget* parent);

// The bar beside its label, as the sheets show while they save: a row with
// no margins that the caller shows only while the work lasts.
QWidget* busyRow(const QString& text, QWidget* parent);

} // namespace mirvak
