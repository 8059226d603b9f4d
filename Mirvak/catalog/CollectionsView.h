#pragma once

#include "Mirvak/catalog/CollectionEditorSheet.h"
#include "Mirvak/catalog/CollectionsViewRules.h"
#include "MirvakCore/search/MeetingCollection.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <map>
#include <optional>
#include <utility>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace mirvak {

class CollectionsStore;
class ListBodyPages;

// The archive screen of the user's collections: a header, then the loading
// placeholder, the empty placard or one row per collection (symbol, name
// and meeting count opening it, "Rename", and a trash button asking to
// delete it). Owns no data: it redraws from the store on every `changed()`
// and hands each edit to `CollectionsStore::updateCollections`, which
// reports failures itself.
//
// The editor sheet stays open after a failed save, with the typed name, and
// closes after a successful one. The delete alert closes at once on either
// button; the list changes when the store publishes the change.
class CollectionsView : public QWidget {
    Q_OBJECT

public:
    explicit CollectionsView(CollectionsStore& store, QWidget* parent = nullptr);
    ~CollectionsView() override;

    CollectionsViewRules::Body body() const { return body_; }
    // The open editor sheet and delete alert, if any.
    CollectionEditorSheet* editor() const { return editor_; }
    QMessageBox* deleteAlert() const { return alert_; }
    // The row widgets, in the store's order.
    QWidget* listWidget() const { return list_; }

    // The view's actions, as its buttons run them.
    void beginCreating();
    void beginRenaming(const MeetingCollection& collection);
    void save();
    void askToDelete(const MeetingCollection& collection);
    // The alert's destructive button: removes the collection, the result
    // not awaited.
    void deleteCollection(const std::string& collectionID);
    void open(const MeetingCollection& collection);

private:
    void refresh();
    void rebuildRows();
    QWidget* makeRow(const MeetingCollection& collection, std::int64_t count);
    QPushButton* newCollectionButton(QWidget* parent);
    void closeEditor();

    CollectionsStore& store_;
    CollectionsViewRules::Body body_ = CollectionsViewRules::Body::loading;
    std::optional<MeetingCollection> editing_;
    std::optional<MeetingCollection> deleting_;
    QPushButton* headerNew_ = nullptr;
    ListBodyPages* stack_ = nullptr;
    QWidget* placard_ = nullptr;
    QWidget* list_ = nullptr;
    QVBoxLayout* rows_ = nullptr;
    // The collections and counts the rows show.
    std::optional<std::pair<ArchiveCollections, std::map<std::string, std::int64_t>>> shownRows_;
    QPointer<CollectionEditorSheet> editor_;
    QPointer<QMessageBox> alert_;
};

} // namespace mirvak
