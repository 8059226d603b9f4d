/*
 * Presents the live transcript as a Qt list model and changes it in small steps. update matches
 * new rows to stored ones by id and announces each removal, insertion or edit, so that views can
 * follow; rowCount and data only read the result. Translations sit in a map of their own, also
 * keyed by row id, and are joined to a row when it is read.
 */
#include "Mirvak/recording/LiveTranscriptListModel.h"

#include "Mirvak/catalog/PlaybackTimestamp.h"

#include <set>

namespace mirvak {

std::string LiveTranscriptListModel::caption(const LiveTranscriptUpdate& update) {
    return playbackTimestamp(update.start, true) + " \u00B7 " +
           (update.sourceID == "application_audio" ? "Meeting audio" : "Microphone");
}

// A missing translation reads as an empty one, so update sees no change between the two.
std::string LiveTranscriptListModel::translation(const std::string& id) const {
    const auto found = translations_.find(id);
    return found != translations_.end() ? found->second : std::string();
}

// Ids must be unique within rows, because stored rows are recognised by id alone. After the call
// the stored rows have the same order and content as the argument.
void LiveTranscriptListModel::update(const std::vector<LiveTranscriptUpdate>& rows,
                                     const std::map<std::string, std::string>& translations) {
    // Rows no longer present go first, from the end so indexes stay valid.
    std::set<std::string> wanted;
    for (const LiveTranscriptUpdate& row : rows) {
        wanted.insert(row.id);
    }
    for (int index = static_cast<int>(rows_.size()) - 1; index >= 0; --index) {
        if (!wanted.contains(rows_[static_cast<std::size_t>(index)].id)) {
            // Qt requires the begin call before the vector changes and the end call after it;
            // otherwise views and persistent indexes lose track of their rows.
            beginRemoveRows({}, index, index);
            rows_.erase(rows_.begin() + index);
            endRemoveRows();
        }
    }
    // Then the new order is walked once: a row already at its place is
    // compared, one that is missing is inserted there, one that moved (its
    // start was revised) is taken out and inserted again.
    const std::map<std::string, std::string> previousTranslations = translations_;
    // Replaced before the walk, so a view that reads data in response to a signal already gets the
    // new translation; the copy above serves the comparison.
    translations_ = translations;
    for (std::size_t index = 0; index < rows.size(); ++index) {
        const LiveTranscriptUpdate& row = rows[index];
        if (index < rows_.size() && rows_[index].id == row.id) {
            const auto before = previousTranslations.find(row.id);
            const std::string oldTranslation = before != previousTranslations.end() ? before->second : std::string();
            if (!(rows_[index].text == row.text && rows_[index].start == row.start && rows_[index].end == row.end &&
                  rows_[index].sourceID == row.sourceID && oldTranslation == translation(row.id))) {
                rows_[index] = row;
                const QModelIndex changed = createIndex(static_cast<int>(index), 0);
                emit dataChanged(changed, changed);
            }
            continue;
        }
        // Places before index are already settled, so the search starts after it. With A, B, C
        // stored and A, C, B wanted, C is taken from place 2 and inserted at 1; B then matches at
        // 2 without a move.
        for (std::size_t later = index + 1; later < rows_.size(); ++later) {
            if (rows_[later].id == row.id) {
                beginRemoveRows({}, static_cast<int>(later), static_cast<int>(later));
                rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(later));
                endRemoveRows();
                break;
            }
        }
        // The places below index are filled by now, so index is at most the current size and the
        // insertion point exists.
        beginInsertRows({}, static_cast<int>(index), static_cast<int>(index));
        rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(index), row);
        endInsertRows();
    }
}

int LiveTranscriptListModel::rowCount(const QModelIndex& parent) const {
    // A flat list: Qt asks with a valid parent for the children of a row, and there are none.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant LiveTranscriptListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= static_cast<int>(rows_.size())) {
        return {};
    }
    const LiveTranscriptUpdate& row = rows_[static_cast<std::size_t>(index.row())];
    switch (role) {
    case captionRole:
        return QString::fromStdString(caption(row));
    case Qt::DisplayRole:
    case textRole:
        return QString::fromStdString(row.text);
    case translationRole:
        return QString::fromStdString(translation(row.id));
    // Gives screen readers the caption and the text as one phrase.
    case Qt::AccessibleTextRole:
        return QString::fromStdString(caption(row) + ". " + row.text);
    default:
        return {};
    }
}

} // namespace mirvak
