#pragma once

#include "Mirvak/catalog/ArchiveEntry.h"
#include "Mirvak/catalog/CollectionChange.h"
#include "MirvakCore/search/ArchiveCollections.h"

#include <QColor>
#include <QIcon>
#include <QObject>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace mirvak {

// What the collection views read of the application's recorder and what
// they ask of it. The views own no data: they redraw from these members on
// `changed()` and change collections only through `updateCollections`,
// which applies one change at a time and reports its own failures.
//
// Threading: a GUI-thread object; every member is called and `changed()` is
// emitted on the GUI thread.
class CollectionsStore : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    ~CollectionsStore() override;

    // The saved collections in stored order.
    virtual const ArchiveCollections& collections() const = 0;
    // The live archive's meetings in the store's order.
    virtual const std::vector<ArchiveEntry>& entries() const = 0;
    // True once the first load of the collections finished.
    virtual bool organizationLoaded() const = 0;
    // True while a collection change is being applied.
    virtual bool collectionMutationPending() const = 0;
    virtual bool isRecording() const = 0;
    // Whether the meeting may be put into a new collection now.
    virtual bool canOrganize(const ArchiveEntry& entry) const = 0;
    // Opens the new-collection form for the meeting.
    virtual void beginNewCollection(const ArchiveEntry& entry) = 0;
    // Applies one change; `done(true)` once it was applied, `done(false)`
    // when it was refused or failed (the store has shown why).
    virtual void updateCollections(CollectionChange change, std::function<void(bool applied)> done) = 0;
    // Shows the collection in the archive browser.
    virtual void openCollection(const std::string& collectionID) = 0;
    // The icon of one of the windows' symbol names (empty when the desktop
    // has none) and the theme's accent colour.
    virtual QIcon symbolIcon(std::string_view symbol) const = 0;
    virtual QColor accentColor() const = 0;

signals:
    void changed();
};

} // namespace mirvak
