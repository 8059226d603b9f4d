#pragma once

#include "Mirvak/catalog/CollectionsStore.h"

namespace mirvak {

class RecorderStore;

// The recorder as the collection views see it: its collections, archive
// rows and organising state, its collection edits, and the section switch
// that opens a collection. Forwards the recorder's `changed()`.
class RecorderCollectionsStore : public CollectionsStore {
    Q_OBJECT

public:
    explicit RecorderCollectionsStore(RecorderStore& store, QObject* parent = nullptr);

    const ArchiveCollections& collections() const override;
    const std::vector<ArchiveEntry>& entries() const override;
    bool organizationLoaded() const override;
    bool collectionMutationPending() const override;
    bool isRecording() const override;
    bool canOrganize(const ArchiveEntry& entry) const override;
    void beginNewCollection(const ArchiveEntry& entry) override;
    void updateCollections(CollectionChange change, std::function<void(bool applied)> done) override;
    // The application's switch of the archive section: the collection, the
    // archive in front, a new search, the organisation loaded again.
    void openCollection(const std::string& collectionID) override;
    QIcon symbolIcon(std::string_view symbol) const override;
    // The theme installs its accent as the palette's highlight.
    QColor accentColor() const override;

private:
    RecorderStore& store_;
};

} // namespace mirvak
