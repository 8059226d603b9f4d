#pragma once

#include "Mirvak/catalog/ArchiveEntry.h"

#include <QMenu>
#include <QPointer>

#include <optional>

namespace mirvak {

class CollectionsStore;

// The "Collections" menu of one meeting: "New Collection…", then one
// checkable item per collection in stored order, checked when the
// collection holds the meeting. Choosing an item hands a membership change
// to the store; the check marks follow the store, so a failed change leaves
// them as they were. The items are rebuilt each time the menu is about to
// show; the whole menu is disabled while a change is pending, and without a
// store the menu is hidden.
class MeetingCollectionsMenu : public QMenu {
    Q_OBJECT

public:
    // Without an entry (none chosen yet) the menu has no items.
    MeetingCollectionsMenu(CollectionsStore* store, std::optional<ArchiveEntry> entry, QWidget* parent = nullptr);

    const std::optional<ArchiveEntry>& entry() const { return entry_; }
    void setEntry(std::optional<ArchiveEntry> entry);
    // Rebuilds the items from the store now.
    void rebuild();

private:
    void follow();

    QPointer<CollectionsStore> store_;
    std::optional<ArchiveEntry> entry_;
};

} // namespace mirvak
