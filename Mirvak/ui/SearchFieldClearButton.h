#pragma once

#include <QString>

class QLineEdit;

namespace mirvak {

// Turns on the field's clear button and names it: Qt draws it as a bare
// icon that a screen reader would announce as a nameless button. The name
// is also its tooltip.
void enableNamedClearButton(QLineEdit& field, const QString& name = QStringLiteral("Clear Search"));

} // namespace mirvak
