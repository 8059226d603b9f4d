/*
 * Builds a flat tool button in the closed state and repoints its arrow when the caller reports a
 * change.
 */
#include "Mirvak/ui/DisclosureArrow.h"

#include <QToolButton>

namespace mirvak {

QToolButton* disclosureArrow(const QString& title, QWidget* parent) {
    auto* arrow = new QToolButton(parent);
    arrow->setArrowType(Qt::RightArrow);
    arrow->setAutoRaise(true);
    arrow->setFocusPolicy(Qt::NoFocus);
    arrow->setAccessibleName(title);
    return arrow;
}

void setDisclosureArrowOpen(QToolButton* arrow, bool open) {
    // disclosureArrow leaves the button uncheckable; where a caller made it checkable, setChecked
    // emits toggled on a change.
    if (arrow->isCheckable()) {
        arrow->setChecked(open);
    }
    arrow->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
}

} // namespace mirvak
