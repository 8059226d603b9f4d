#include "Mirvak/archive/ArchiveFiltersPopover.h"

#include "Mirvak/ui/TextStyle.h"

#include "Mirvak/archive/ArchiveFiltersView.h"
#include "Mirvak/archive/ArchiveWorkspaceFiltersView.h"
#include "Mirvak/archive/ArchiveWorkspaceLooks.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QVBoxLayout>

namespace mirvak {

ArchiveFiltersPopover::ArchiveFiltersPopover(RecorderStore& store, ArchiveWorkspaceModel& workspace, QWidget* parent)
    : QFrame(parent, Qt::Popup) {
    setObjectName("filtersPopover");
    setAccessibleName("Filter recordings");
    setAttribute(Qt::WA_DeleteOnClose);
    setFrameShape(QFrame::StyledPanel);
    // The popover keeps the regular control size whatever its surroundings
    // use.
    setFont(QApplication::font());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(16);
    // The height follows the rows shown (the day pickers, the Tag picker,
    // the problem line, the clear buttons).
    column->setSizeConstraint(QLayout::SetFixedSize);
    auto* heading = new QLabel("Filter recordings", this);
    heading->setFont(textFont(font(), TextStyle::headline));
    filters_ = new ArchiveFiltersView(store, this);
    organisation_ = new ArchiveWorkspaceFiltersView(workspace, this);
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setStyleSheet("color: palette(mid);");
    for (QWidget* child : {static_cast<QWidget*>(heading), static_cast<QWidget*>(filters_),
                           static_cast<QWidget*>(divider), static_cast<QWidget*>(organisation_)}) {
        child->setFixedWidth(width - 40);
        column->addWidget(child);
    }
}

void ArchiveFiltersPopover::popUp(QWidget* anchor) {
    adjustSize();
    move(anchor->mapToGlobal(QPoint(0, anchor->height() + 4)));
    show();
    // Keyboard users start at the first picker; arrow keys then choose.
    filters_->providerPicker()->setFocus(Qt::PopupFocusReason);
}

} // namespace mirvak
