/*
 * Keeps the list's rows and turns each new list into the smallest set of model signals it can:
 * removals first, then a merge that updates kept rows and inserts the new ones. That works only if
 * identities are unique and kept rows hold their order, so other cases, and the switch to or from
 * the hint, go through a full reset. An index from identity to row is rebuilt after either path,
 * and serves the lookup and tells whether the present rows are unique.
 */
#include "Mirvak/calendar-views/MeetingBriefList.h"

#include <iterator>
#include <string_view>
#include <utility>

namespace mirvak {

MeetingBriefList::MeetingBriefList(QObject* parent) : QAbstractListModel(parent) {}

void MeetingBriefList::setRows(std::vector<Row> rows) {
    // Where each identity of the new list stands: the views point into
    // `rows`, which stay in place until the insertions below move them.
    std::unordered_map<std::string_view, int> incoming;
    incoming.reserve(rows.size());
    bool unique = true;
    for (std::size_t row = 0; row < rows.size() && unique; ++row) {
        // `emplace` refuses an identity that is already there, which ends the loop and leads to a
        // reset.
        unique = incoming.emplace(rows[row].identity, static_cast<int>(row)).second;
    }
    // Kept rows must appear at rising positions in the new list; rows that left are skipped. From
    // A B C to B A C, A is found at 1 and then B at 0, which is not greater, so the list is reset.
    // From A B C to A C X, the positions 0 and 1 rise and the change is made in place.
    bool ordered = unique && unique_ && !hint_;
    for (int row = 0, last = -1; ordered && row < static_cast<int>(rows_.size()); ++row) {
        if (const auto found = incoming.find(rows_[row].identity); found != incoming.end()) {
            ordered = found->second > last;
            last = found->second;
        }
    }
    if (!ordered) {
        reset(std::move(rows), std::nullopt);
        return;
    }
    if (rows == rows_) {
        return;
    }
    // The rows that left, the last run first so that the runs before it
    // keep their places.
    for (int end = static_cast<int>(rows_.size()); end > 0;) {
        if (incoming.contains(rows_[end - 1].identity)) {
            --end;
            continue;
        }
        int begin = end - 1;
        while (begin > 0 && !incoming.contains(rows_[begin - 1].identity)) {
            --begin;
        }
        beginRemoveRows({}, begin, end - 1);
        rows_.erase(rows_.begin() + begin, rows_.begin() + end);
        endRemoveRows();
        end = begin;
    }
    // What is left is the kept rows in the new order: the runs of rows that
    // came go between them.
    std::size_t at = 0;
    // `at` walks the model and `next` the new list. With A D in the model and A X Y D wanted, A
    // matches, then X and Y form a run inserted as rows 1 to 2, and both counters stand at 3,
    // where D matches. Entries may be moved out of `rows` here since `incoming`, whose views point
    // into it, is no longer read.
    for (std::size_t next = 0; next < rows.size();) {
        if (at < rows_.size() && rows_[at].identity == rows[next].identity) {
            if (!(rows_[at] == rows[next])) {
                rows_[at] = std::move(rows[next]);
                const QModelIndex changed = index(static_cast<int>(at));
                emit dataChanged(changed, changed);
            }
            ++at;
            ++next;
            continue;
        }
        std::size_t end = next + 1;
        while (end < rows.size() && !(at < rows_.size() && rows_[at].identity == rows[end].identity)) {
            ++end;
        }
        beginInsertRows({}, static_cast<int>(at), static_cast<int>(at + (end - next) - 1));
        rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(at), std::make_move_iterator(rows.begin() + next),
                     std::make_move_iterator(rows.begin() + end));
        endInsertRows();
        at += end - next;
        next = end;
    }
    unique_ = reindex();
}

void MeetingBriefList::setHint(const QString& hint) {
    // Setting the same hint again tells the view nothing.
    if (hint_ == hint && rows_.empty()) {
        return;
    }
    reset({}, hint);
}

int MeetingBriefList::rowOf(const std::string& identity) const {
    const auto found = rowOf_.find(identity);
    return found == rowOf_.end() ? -1 : found->second;
}

int MeetingBriefList::rowCount(const QModelIndex& parent) const {
    // A flat list: only the invisible root has rows.
    if (parent.isValid()) {
        return 0;
    }
    return hint_ ? 1 : static_cast<int>(rows_.size());
}

QVariant MeetingBriefList::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    // Must come before the row lookup: with a hint the model reports one row while `rows_` is
    // empty.
    if (hint_) {
        return role == Qt::DisplayRole || role == Qt::AccessibleTextRole ? QVariant(*hint_) : QVariant();
    }
    const Row& row = rows_[static_cast<std::size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return row.title;
    case Qt::AccessibleTextRole:
        // A screen reader reads the row as it is drawn: title, then start.
        return row.title + ", " + row.start;
    case identityRole:
        return QString::fromStdString(row.identity);
    case startRole:
        return row.start;
    default:
        return {};
    }
}

Qt::ItemFlags MeetingBriefList::flags(const QModelIndex& index) const {
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    return hint_ ? Qt::ItemIsEnabled : Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

void MeetingBriefList::reset(std::vector<Row> rows, std::optional<QString> hint) {
    beginResetModel();
    rows_ = std::move(rows);
    hint_ = std::move(hint);
    // Rebuilt before the reset ends, so a view that answers the signal already finds the new
    // positions through `rowOf`.
    unique_ = reindex();
    endResetModel();
}

bool MeetingBriefList::reindex() {
    rowOf_.clear();
    rowOf_.reserve(rows_.size());
    bool unique = true;
    for (std::size_t row = 0; row < rows_.size(); ++row) {
        // The call stands left of `&&` so that every row is tried even after a duplicate. Of two
        // rows with one identity the first keeps the entry.
        unique = rowOf_.emplace(rows_[row].identity, static_cast<int>(row)).second && unique;
    }
    return unique;
}

} // namespace mirvak
