/*
 * Presents one RecorderStore through the CollectionsStore interface, so that views written against
 * the interface read and edit the recorder's collections. Queries and edits go straight to the
 * referenced store and nothing is cached here, so a listener that hears `changed` reads the
 * current state through the getters. The store is held by reference and must outlive this object.
 */
#include "Mirvak/archive/RecorderCollectionsStore.h"

#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/ui/SymbolIcon.h"

#include <QApplication>
#include <QPalette>

namespace mirvak {

RecorderCollectionsStore::RecorderCollectionsStore(RecorderStore& store, QObject* parent)
    : CollectionsStore(parent), store_(store) {
    // Signal to signal: the store's notice is emitted again as this object's own, and Qt drops the
    // connection when either object is destroyed.
    connect(&store_, &RecorderStore::changed, this, &CollectionsStore::changed);
}

const ArchiveCollections& RecorderCollectionsStore::collections() const {
    return store_.organization().collections;
}

const std::vector<ArchiveEntry>& RecorderCollectionsStore::entries() const {
    return store_.entries();
}

bool RecorderCollectionsStore::organizationLoaded() const {
    return store_.organizationLoaded();
}

bool RecorderCollectionsStore::collectionMutationPending() const {
    return store_.collectionMutationPending();
}

bool RecorderCollectionsStore::isRecording() const {
    return store_.isRecording();
}

bool RecorderCollectionsStore::canOrganize(const ArchiveEntry& entry) const {
    return store_.canOrganize(entry);
}

void RecorderCollectionsStore::beginNewCollection(const ArchiveEntry& entry) {
    store_.beginNewCollection(entry);
}

void RecorderCollectionsStore::updateCollections(CollectionChange change, std::function<void(bool)> done) {
    store_.updateCollections(std::move(change), std::move(done));
}

void RecorderCollectionsStore::openCollection(const std::string& collectionID) {
    // The section is set before the other calls, so that none of them runs while the former
    // section is still the chosen one.
    store_.setArchiveSection(ArchiveSection::collection(collectionID));
    store_.showArchive();
    store_.scheduleSearch(true);
    store_.loadOrganization();
}

QIcon RecorderCollectionsStore::symbolIcon(std::string_view symbol) const {
    return SymbolIcon::icon(symbol);
}

QColor RecorderCollectionsStore::accentColor() const {
    return QApplication::palette().color(QPalette::Highlight);
}

} // namespace mirvak
