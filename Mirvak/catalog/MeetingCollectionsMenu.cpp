/*
 * Builds one meeting's collections menu from the store and hands the user's choices back to it.
 * The store's changed signal only refreshes visibility and the enabled state through follow; the
 * items themselves are made anew by rebuild when the menu is about to show. The store is held by a
 * QPointer, so it is tested again whenever an action fires.
 */
#include "Mirvak/catalog/MeetingCollectionsMenu.h"

#include "Mirvak/catalog/CollectionsStore.h"
#include "Mirvak/catalog/CollectionsViewRules.h"
#include "Mirvak/ui/MnemonicText.h"

namespace mirvak {

MeetingCollectionsMenu::MeetingCollectionsMenu(CollectionsStore* store, std::optional<ArchiveEntry> entry,
                                               QWidget* parent)
    : QMenu("Collections", parent), store_(store), entry_(std::move(entry)) {
    setObjectName("meetingCollectionsMenu");
    if (store_) {
        setIcon(store_->symbolIcon("folder.badge.plus"));
        connect(store_, &CollectionsStore::changed, this, &MeetingCollectionsMenu::follow);
    }
    connect(this, &QMenu::aboutToShow, this, &MeetingCollectionsMenu::rebuild);
    follow();
}

void MeetingCollectionsMenu::setEntry(std::optional<ArchiveEntry> entry) {
    entry_ = std::move(entry);
    follow();
}

void MeetingCollectionsMenu::follow() {
    menuAction()->setVisible(store_ != nullptr);
    // The items are read when the menu shows; rebuilding them while it is
    // open would take away the item under the pointer.
    setEnabled(store_ && !store_->collectionMutationPending());
}

void MeetingCollectionsMenu::rebuild() {
    // Clearing comes before the check, so a menu that lost its entry or store shows no stale
    // items.
    clear();
    if (!store_ || !entry_) {
        return;
    }
    const ArchiveEntry& entry = *entry_;
    QAction* create = addAction("New Collection…");
    create->setObjectName("newCollectionForMeeting");
    create->setEnabled(store_->canOrganize(entry));
    // The entry is captured by value: the action keeps the meeting it was built for even if
    // setEntry replaces entry_.
    connect(create, &QAction::triggered, this, [this, entry] {
        if (store_) {
            store_->beginNewCollection(entry);
        }
    });
    const ArchiveCollections& collections = store_->collections();
    if (!collections.collections.empty()) {
        addSeparator();
    }
    for (const MeetingCollection& collection : collections.collections) {
        QAction* item = addAction(literalMnemonicText(collection.name));
        item->setObjectName(QString::fromStdString("collection:" + collection.id));
        item->setCheckable(true);
        const bool member = CollectionsViewRules::isMember(collections, collection.id, entry.meeting.id());
        item->setChecked(member);
        // The ids are copied because the loop's reference points into the store's collections,
        // which may change before the item is chosen.
        const std::string collectionID = collection.id;
        const std::string meetingID = entry.meeting.id();
        connect(item, &QAction::triggered, this, [this, item, meetingID, collectionID, member] {
            // Qt has already toggled the checkable item when triggered arrives. For a member the
            // mark went from on to off; it is set on again, and the change sent below asks for
            // !member, a removal.
            item->setChecked(member);
            if (!store_) {
                return;
            }
            // The item's own check mark is put back: it shows the store's
            // state, which the menu reads again when it shows next.
            store_->updateCollections(CollectionChange::membership(meetingID, collectionID, !member), [](bool) {});
        });
    }
}

} // namespace mirvak
