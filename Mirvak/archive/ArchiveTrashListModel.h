#pragma once

#include "Mirvak/catalog/ArchiveEntry.h"

#include <QAbstractListModel>

#include <optional>
#include <string>
#include <vector>

namespace mirvak {

// The rows of the Trash screen: the trashed meetings that pass the search,
// in the store's order. Texts are made only for the rows a view asks for,
// so thousands of trashed meetings cost nothing until shown.
//
// Threading: GUI thread.
class ArchiveTrashListModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        subtitleRole = Qt::UserRole + 1, // QString
        restoringRole,                   // bool: this row's restore runs
        restoreEnabledRole,              // bool: "Restore" is offered
    };

    explicit ArchiveTrashListModel(QObject* parent = nullptr);

    // The store's trash list and the search text; rows are reset only when
    // the shown meetings change.
    void setRows(const std::vector<ArchiveEntry>& trash, const std::string& search);
    // The restore state every row shows.
    void setRestoreState(std::optional<std::string> restoringMeetingID, bool restoreEnabled);

    const ArchiveEntry& entry(int row) const { return rows_.at(static_cast<std::size_t>(row)); }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    std::vector<ArchiveEntry> rows_;
    std::optional<std::string> restoringMeetingID_;
    bool restoreEnabled_ = true;
};

} // namespace mirvak
