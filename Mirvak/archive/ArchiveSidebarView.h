#pragma once

#include "Mirvak/archive/ArchiveSidebarRules.h"
#include "Mirvak/archive/ArchiveViewMode.h"

#include <QWidget>

#include <vector>

class QLabel;
class QListView;
class QStandardItemModel;
class QVBoxLayout;

namespace mirvak {

class RecorderStore;
class SidebarUpdateButton;

// The archive window's sidebar: one list of the sections in three groups,
// each row with its symbol and, where it has one, its count; below it an
// optional accessory (the shell puts the possible-call card there) and the
// update banner pinned to the bottom edge.
//
// It keeps no state of its own: rows, counts, highlight and banner are
// derived from the recorder and its update controller once per turn of the
// event loop after they change. A click (also on the current row) or a
// selection moved with the keyboard chooses the section; the whole list is
// disabled while recording. GUI thread only.
class ArchiveSidebarView : public QWidget {
    Q_OBJECT

public:
    ArchiveSidebarView(RecorderStore& store, ArchiveViewMode mode, QWidget* parent = nullptr);
    ~ArchiveSidebarView() override;

    // The view mode, used only for the "Browse Meetings" symbol.
    void setMode(ArchiveViewMode mode);
    ArchiveViewMode mode() const { return mode_; }
    // Placed between the list and the banner; owned by the sidebar.
    void setAccessory(QWidget* accessory);

    QListView* list() const { return list_; }
    const std::vector<ArchiveSidebarRow>& rows() const { return rows_; }
    // The row of a section, or -1.
    int rowOf(const ArchiveSection& section) const;
    SidebarUpdateButton* updateButton() const { return updateButton_; }
    QWidget* pendingUpdateBanner() const { return pendingUpdateBanner_; }

    // Redraws from the recorder now.
    void refresh();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void scheduleRefresh();
    void rebuildRows(std::vector<ArchiveSidebarRow> rows);
    void updateSelection();
    void updateBanner();
    void chooseRow(int row);

    RecorderStore& store_;
    ArchiveViewMode mode_;
    std::vector<ArchiveSidebarRow> rows_;
    QListView* list_ = nullptr;
    QStandardItemModel* model_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    QWidget* accessory_ = nullptr;
    QWidget* bannerDivider_ = nullptr;
    QWidget* pendingUpdateBanner_ = nullptr;
    QWidget* updateRow_ = nullptr;
    SidebarUpdateButton* updateButton_ = nullptr;
    bool updatingSelection_ = false;
    bool pointerPressed_ = false;
    bool refreshScheduled_ = false;
};

} // namespace mirvak
