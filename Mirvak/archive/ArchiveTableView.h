#pragma once

#include "Mirvak/archive/ArchivePresentation.h"

#include <QFont>
#include <QPointer>
#include <QRect>

#include <optional>
#include <string>

class QLabel;
class QPushButton;
class QTableView;
class QToolButton;

namespace mirvak {

class ArchiveTableModel;
class ArchiveTrashButton;
class ArchiveWorkspaceModel;
class CloudUploadCoordinator;
class MeetingCollectionsMenu;
class MeetingRenameButton;
class RecorderCollectionsStore;

// The archive as a table: one row per meeting, eight columns (Title, Date,
// Duration, Size, Provider, Attendees, Status, Description), sorted by the
// browser's list of comparisons and bound to its selection, with a footer
// bar below: the row count, then the selected meeting's title and its
// commands ("Open Meeting", "Rename Meeting…", "Collections", "Move to
// Trash"), or "Select a recording to review".
//
// A header click puts its column first (ascending) or reverses it when it
// was first, keeping the other comparisons behind it; "Description" does
// not sort. Double-click and Return open the row with the rows in the order
// shown as its neighbours; a right click on a row shows its meeting menu,
// on the empty area nothing. Selection and sort order are written back to
// the browser's bindings, so that they outlive the table. GUI thread only.
class ArchiveTableView : public ArchivePresentation {
    Q_OBJECT

public:
    explicit ArchiveTableView(QWidget* parent = nullptr);
    ~ArchiveTableView() override;
    void update(const ArchivePresentationContext& context) override;

    QTableView* table() const { return table_; }
    ArchiveTableModel* model() const { return model_; }
    QWidget* footerBar() const { return footer_; }
    QLabel* countLabel() const { return count_; }
    QLabel* selectionTitle() const { return selectionTitle_; }
    QLabel* placeholder() const { return placeholder_; }
    QPushButton* openButton() const { return open_; }
    QToolButton* renameButton() const { return rename_; }
    QToolButton* collectionsButton() const { return collections_; }
    QToolButton* trashButton() const { return trash_; }

    // What a header click on `column` does (also from tests).
    void sortBy(int column);
    // The primary action on the shown row `row` (double-click, Return).
    void openRow(int row);
    // The row menu at a point of the table's viewport; none on the empty
    // area (the menu is shown unless `show` is false).
    QMenu* contextMenuAt(const QPoint& viewportPosition, bool show = true);

    static constexpr const char* noSelectionText = "Select a recording to review";

    // A row's height: one line of text, and one more for each of the
    // meeting's upload lines, which stand under its title.
    static int rowHeight(int uploadLines, const QFont& font);
    // Where shown row `row` draws its title and its upload line `line`, in
    // the table's viewport.
    QRect titleLineRect(int row) const;
    QRect uploadsLineRect(int row, int line) const;

private:
    void fitRowHeights();
    void applySelection();
    void userSelected();
    void updateFooter();
    void updateSortIndicator();
    void open(const ArchiveEntry& entry);

    ArchivePresentationContext context_;
    QTableView* table_ = nullptr;
    ArchiveTableModel* model_ = nullptr;
    QWidget* footer_ = nullptr;
    QLabel* count_ = nullptr;
    QLabel* selectionTitle_ = nullptr;
    QLabel* placeholder_ = nullptr;
    QPushButton* open_ = nullptr;
    QToolButton* rename_ = nullptr;
    QToolButton* collections_ = nullptr;
    QToolButton* trash_ = nullptr;
    MeetingRenameButton* renameAction_ = nullptr;
    ArchiveTrashButton* trashAction_ = nullptr;
    MeetingCollectionsMenu* collectionsMenu_ = nullptr;
    RecorderCollectionsStore* collectionsStore_ = nullptr;
    RecorderStore* commandsStore_ = nullptr;
    QPointer<ArchiveWorkspaceModel> workspace_;
    // The cloud backup whose jobs the title cells show.
    QPointer<CloudUploadCoordinator> cloud_;
    bool applyingSelection_ = false;
};

} // namespace mirvak
