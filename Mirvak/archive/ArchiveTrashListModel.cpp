/*
 * Holds the filtered copy of the trash list that a view draws, plus one restore state shared by
 * the rows. The two setters compare before they signal, so a caller may pass the full state on
 * every change and the view only hears of real differences. Texts and flags are worked out in
 * data() on request, through the same rules the rest of the screen uses.
 */
#include "Mirvak/archive/ArchiveTrashListModel.h"

#include "Mirvak/archive/ArchiveTrashRules.h"

#include <algorithm>

namespace mirvak {

ArchiveTrashListModel::ArchiveTrashListModel(QObject* parent) : QAbstractListModel(parent) {}

void ArchiveTrashListModel::setRows(const std::vector<ArchiveEntry>& trash, const std::string& search) {
    std::vector<ArchiveEntry> rows = ArchiveTrashRules::filter(trash, search);
    // Order counts too: the same meetings in another order still reset the list.
    const bool same = rows == rows_;
    if (same) {
        return; // keeps the list's scroll position and selection
    }
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

void ArchiveTrashListModel::setRestoreState(std::optional<std::string> restoringMeetingID, bool restoreEnabled) {
    if (restoringMeetingID == restoringMeetingID_ && restoreEnabled == restoreEnabled_) {
        return;
    }
    restoringMeetingID_ = std::move(restoringMeetingID);
    restoreEnabled_ = restoreEnabled;
    // With no rows, index(rowCount() - 1) would be invalid.
    if (!rows_.empty()) {
        emit dataChanged(index(0), index(rowCount() - 1), {restoringRole, restoreEnabledRole});
    }
}

int ArchiveTrashListModel::rowCount(const QModelIndex& parent) const {
    // A flat list: rows have no children.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant ArchiveTrashListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const ArchiveEntry& row = entry(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return QString::fromStdString(row.displayTitle());
    case Qt::AccessibleDescriptionRole:
    case subtitleRole:
        return QString::fromStdString(ArchiveTrashRules::subtitle(row));
    case restoringRole:
        return ArchiveTrashRules::isRestoring(row, restoringMeetingID_);
    case restoreEnabledRole:
        return restoreEnabled_;
    default:
        return {};
    }
}

} // namespace mirvak
