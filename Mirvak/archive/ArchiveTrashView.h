#pragma once

#include <QWidget>

class QLineEdit;
class QListView;
class QPushButton;
class QTimer;

namespace mirvak {

class ArchiveEmptyStateView;
class ArchiveTrashListModel;
class ListBodyPages;
class RecorderStore;
class SkeletonListRows;

// The Trash section: the trashed meetings with a search field, "Restore"
// on each row and "Refresh" in the header. Everything but the search text
// is the recorder's state, followed live: a restore removes its row at
// once. The screen does not load the Trash when shown; "Refresh" does.
//
// Threading: GUI thread. Each press starts one store operation, neither
// kept nor cancelled; controls are disabled while the store would refuse.
class ArchiveTrashView : public QWidget {
    Q_OBJECT

public:
    explicit ArchiveTrashView(RecorderStore& store, QWidget* parent = nullptr);

    QPushButton* refreshButton() const { return refresh_; }
    QLineEdit* searchField() const { return search_; }
    QListView* list() const { return list_; }
    ArchiveTrashListModel* model() const { return model_; }
    SkeletonListRows* loadingRows() const;
    ArchiveEmptyStateView* emptyState() const { return empty_; }
    // The content page shown: the loading rows, the empty state or the list.
    QWidget* shownContent() const;

    // Starts the restore of the row's meeting, as its "Restore" does.
    void restore(int row);

protected:
    // Return, Enter or Space on the list restores the current row, as its
    // "Restore" does, so that the list works without a mouse.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow();

    RecorderStore& store_;
    QPushButton* refresh_ = nullptr;
    ListBodyPages* content_ = nullptr;
    ArchiveEmptyStateView* empty_ = nullptr;
    QWidget* listPage_ = nullptr;
    QLineEdit* search_ = nullptr;
    QListView* list_ = nullptr;
    ArchiveTrashListModel* model_ = nullptr;
    // Turns the row's progress indicator while a restore runs.
    QTimer* spinner_ = nullptr;
    int spinnerPhase_ = 0; // degrees
};

} // namespace mirvak
