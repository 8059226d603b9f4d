#pragma once

#include <QString>

class QToolButton;
class QWidget;

namespace mirvak {

// The small arrow beside the titled button of a disclosure ("Meeting
// detection", "Listening tools"): a second way to open and close the same
// section, right while closed, down while open. It is no stop for Tab of
// its own (the titled button is), and it carries the section's title as its
// name, so that a screen reader that meets it does not announce a nameless
// button.
QToolButton* disclosureArrow(const QString& title, QWidget* parent);
// Points the arrow down while the section is open, right while closed.
void setDisclosureArrowOpen(QToolButton* arrow, bool open);

} // namespace mirvak
