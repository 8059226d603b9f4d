/*
 * Keeps the browser's rows once, in the order given, and shows them through a list of indices, so
 * a sort rewrites that list and leaves the entries where they are. A cell's text is worked out
 * when `data` is asked for it. Asking for a description notes the meeting as wanted and queues one
 * call of `requestLoads` on the event loop; the loader's answer goes into a cached record and is
 * announced as a change of that one cell. The records are keyed by meeting id, so they outlast a
 * sort and a new listing that still has the meeting.
 */
#include "Mirvak/archive/ArchiveTableModel.h"

#include "Mirvak/cloud/CloudUploadCoordinator.h"

#include "Mirvak/archive/ArchiveEntryPresentation.h"
#include "Mirvak/ui/SymbolIcon.h"
#include "MirvakCore/platform/ByteCountText.h"
#include "MirvakCore/search/ArchiveWorkspace.h"

#include <QPointer>
#include <QTimer>

namespace mirvak {

namespace {

QString qt(const std::string& text) { return QString::fromStdString(text); }

ArchiveTableColumn columnOf(int section) { return static_cast<ArchiveTableColumn>(section); }

} // namespace

ArchiveTableModel::ArchiveTableModel(QObject* parent) : QAbstractTableModel(parent) {}

ArchiveTableModel::~ArchiveTableModel() = default;

// A full model reset: views drop their selection and persistent indexes, so the caller has to
// select again afterwards. Records of meetings that stay keep their old `requestedRevision`, which
// is how a new revision makes `descriptionText` ask for them again.
void ArchiveTableModel::setRows(SharedArchiveEntries entries, std::int64_t revision,
                                const ArchiveTableSortOrder& order) {
    beginResetModel();
    entries_ = std::move(entries);
    revision_ = revision;
    sortOrder_ = order;
    // The keys hold a pointer to `entries_`, not a copy, so their cached columns describe the old
    // rows until this reset. It must stand after the assignment and before `sorted`.
    keys_.reset(&entries_);
    shown_ = keys_.sorted(sortOrder_);
    // Previews of meetings no longer listed are not needed again soon.
    std::map<std::string, Description> kept;
    for (const SharedArchiveEntry& entry : entries_) {
        // A meeting id listed twice is carried over once, since `insert` leaves an existing key
        // alone.
        if (auto found = descriptions_.find(entry->id()); found != descriptions_.end()) {
            kept.insert(*found);
        }
    }
    descriptions_ = std::move(kept);
    endResetModel();
}

// Announced as a layout change, not a reset, so that selection and current row stay on their
// meetings. With entries 0, 1, 2 shown as {2, 0, 1}, an index on row 0 stands for entry 2; if the
// new order is {0, 1, 2}, that index is moved to row 2.
void ArchiveTableModel::setSortOrder(const ArchiveTableSortOrder& order) {
    if (order == sortOrder_) {
        return;
    }
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Read after the signal above, because views and selection models may create persistent
    // indexes in answer to it.
    const QModelIndexList before = persistentIndexList();
    std::vector<std::size_t> rowsBefore;
    rowsBefore.reserve(static_cast<std::size_t>(before.size()));
    for (const QModelIndex& index : before) {
        rowsBefore.push_back(shown_[static_cast<std::size_t>(index.row())]);
    }
    sortOrder_ = order;
    shown_ = keys_.sorted(sortOrder_);
    // The inverse of `shown_`: entry position to row. `shown_` holds each entry position exactly
    // once, so no slot is left unset.
    std::vector<int> rowOfEntry(shown_.size());
    for (std::size_t row = 0; row < shown_.size(); ++row) {
        rowOfEntry[shown_[row]] = static_cast<int>(row);
    }
    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype i = 0; i < before.size(); ++i) {
        after.push_back(index(rowOfEntry[rowsBefore[static_cast<std::size_t>(i)]], before[i].column()));
    }
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// The change is announced even for the same pointer, since the document behind it may have new
// contents. The pointer is kept, so the workspace has to outlive its use here.
void ArchiveTableModel::setWorkspace(const ArchiveWorkspace* workspace) {
    workspace_ = workspace;
    if (!entries_.empty()) {
        emit dataChanged(index(0, 0), index(rowCount() - 1, 0), {favoriteRole, reviewLaterRole});
    }
}

void ArchiveTableModel::setCloudUploads(const CloudUploadCoordinator* cloud) {
    cloud_ = cloud;
    uploadsChanged();
}

void ArchiveTableModel::uploadsChanged() {
    // With no rows, `index(-1, 0)` would be invalid, so nothing is announced.
    if (rowCount() > 0) {
        emit dataChanged(index(0, 0), index(rowCount() - 1, 0), {uploadsRole});
    }
}

// `row` must be a shown row; `entryAt` does not check the range.
CloudUploadJobIndex::Jobs ArchiveTableModel::uploadsAt(int row) const {
    return cloud_ ? cloud_->jobs(entryAt(row).id()) : CloudUploadJobIndex::Jobs{};
}

SharedArchiveEntries ArchiveTableModel::sortedEntries() const {
    SharedArchiveEntries result;
    result.reserve(shown_.size());
    for (std::size_t index : shown_) {
        result.push_back(entries_[index]);
    }
    return result;
}

const ArchiveEntry* ArchiveTableModel::entryWithID(const std::string& meetingID) const {
    const std::optional<std::size_t> index = indexOf(meetingID);
    return index ? entries_[*index].get() : nullptr;
}

std::optional<std::size_t> ArchiveTableModel::indexOf(const std::string& meetingID) const {
    for (std::size_t index = 0; index < entries_.size(); ++index) {
        if (entries_[index]->id() == meetingID) {
            return index;
        }
    }
    return std::nullopt;
}

// Two steps, as ids are found in `entries_` but rows are positions in `shown_`. With entries A, B,
// C shown as {2, 0, 1}, B is entry 1 and therefore row 2.
std::optional<int> ArchiveTableModel::rowOf(const std::string& meetingID) const {
    const std::optional<std::size_t> index = indexOf(meetingID);
    if (!index) {
        return std::nullopt;
    }
    const std::size_t wanted = *index;
    for (std::size_t row = 0; row < shown_.size(); ++row) {
        if (shown_[row] == wanted) {
            return static_cast<int>(row);
        }
    }
    return std::nullopt;
}

QString ArchiveTableModel::header(ArchiveTableColumn column) {
    switch (column) {
    case ArchiveTableColumn::title:
        return "Title";
    case ArchiveTableColumn::date:
        return "Date";
    case ArchiveTableColumn::duration:
        return "Duration";
    case ArchiveTableColumn::size:
        return "Size";
    case ArchiveTableColumn::provider:
        return "Provider";
    case ArchiveTableColumn::attendees:
        return "Attendees";
    case ArchiveTableColumn::status:
        return "Status";
    case ArchiveTableColumn::description:
        return "Description";
    }
    return {};
}

int ArchiveTableModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a cell, and cells of a flat table have no children.
    return parent.isValid() ? 0 : static_cast<int>(shown_.size());
}

int ArchiveTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : archiveTableColumnCount;
}

QVariant ArchiveTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= archiveTableColumnCount) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    if (role == Qt::DisplayRole) {
        return header(columnOf(section));
    }
    if (role == Qt::TextAlignmentRole) {
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    }
    return {};
}

// Runs inside painting and tooltips, so it only notes the wish and returns what is there now.
// Looking up an unknown id adds a record whose `requestedRevision` is -1, which differs from
// revision 0 and so leads to a first load.
QString ArchiveTableModel::descriptionText(const ArchiveEntry& entry) const {
    Description& description = descriptions_[entry.id()];
    if (loader_ && description.requestedRevision != revision_) {
        wanted_.insert(entry.id());
        // One queued call serves all cells asked for until it runs, and the set holds an id once
        // however often its cell is painted.
        if (!loadScheduled_) {
            loadScheduled_ = true;
            // Not from inside a paint: the loader may answer at once.
            QTimer::singleShot(0, const_cast<ArchiveTableModel*>(this), [self = QPointer(this)] {
                if (self) {
                    const_cast<ArchiveTableModel*>(self.data())->requestLoads();
                }
            });
        }
    }
    return qt(description.text.value_or(entry.sourcesText()));
}

void ArchiveTableModel::requestLoads() {
    // Cleared before any loader runs: an answer given at once announces a change, and cells asked
    // for from then on need a new queued call.
    loadScheduled_ = false;
    // The set is taken out first, so wishes added while the loop runs go into the fresh `wanted_`
    // and cannot disturb the iteration.
    const std::set<std::string> wanted = std::move(wanted_);
    wanted_.clear();
    for (const std::string& id : wanted) {
        // The listing may have changed since the cell was painted, so the id is looked up afresh.
        const ArchiveEntry* entry = entryWithID(id);
        if (!entry || !loader_) {
            continue;
        }
        Description& description = descriptions_[id];
        if (description.requestedRevision == revision_) {
            continue;
        }
        // Marked before the loader is called, so that a repaint during the load does not ask again
        // for the same revision.
        description.requestedRevision = revision_;
        description.generation = ++generation_;
        QPointer<ArchiveTableModel> self(this);
        // The callback holds the id and its generation rather than the record, which a new listing
        // may drop. If a meeting leaves while load 4 runs, then returns and starts load 5, the
        // answer of load 4 finds generation 5 and is ignored.
        loader_(*entry, revision_, [self, id, generation = description.generation](std::string text) {
            if (!self) {
                return;
            }
            const auto found = self->descriptions_.find(id);
            if (found == self->descriptions_.end() || found->second.generation != generation) {
                return; // a newer load, or the row left
            }
            found->second.text = std::move(text);
            // The row is looked up when the answer comes, as a sort may have moved it since the
            // request.
            if (const std::optional<int> row = self->rowOf(id)) {
                const QModelIndex cell = self->index(*row, static_cast<int>(ArchiveTableColumn::description));
                emit self->dataChanged(cell, cell, {Qt::DisplayRole, Qt::ToolTipRole});
            }
        });
    }
}

QVariant ArchiveTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= archiveTableColumnCount) {
        return {};
    }
    const ArchiveEntry& entry = entryAt(index.row());
    const ArchiveTableColumn column = columnOf(index.column());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        switch (column) {
        case ArchiveTableColumn::title:
        case ArchiveTableColumn::provider:
        case ArchiveTableColumn::attendees:
        case ArchiveTableColumn::status:
            // The same function feeds the sort keys, so these columns are ordered by the text they
            // show.
            return qt(ArchiveTableSortKeys::text(entry, column));
        case ArchiveTableColumn::date:
            return qt(ArchiveEntryPresentation::format(entry.startedAt(), ArchiveEntryPresentation::DateForm::full));
        case ArchiveTableColumn::duration:
            return qt(entry.durationText());
        case ArchiveTableColumn::size:
            return qt(ByteCountText::file(entry.totalMediaBytes));
        case ArchiveTableColumn::description:
            return descriptionText(entry);
        }
        return {};
    case Qt::ToolTipRole:
        switch (column) {
        case ArchiveTableColumn::title:
            return qt(entry.displayTitle());
        case ArchiveTableColumn::size:
            return QString(sizeHelp);
        case ArchiveTableColumn::description:
            return descriptionText(entry);
        default:
            return {};
        }
    case Qt::DecorationRole:
        if (column == ArchiveTableColumn::title) {
            return SymbolIcon::icon("waveform");
        }
        return {};
    case favoriteRole:
        return workspace_ && workspace_->metadata(entry.id()).isFavorite;
    case reviewLaterRole:
        return workspace_ && workspace_->metadata(entry.id()).reviewLater;
    // Answered in each column, not just the title: the delegate reads it to keep the other cells'
    // text on the first line, and the view derives the row height from it.
    case uploadsRole:
        return cloud_ ? static_cast<int>(cloud_->jobs(entry.id()).size()) : 0;
    case Qt::UserRole:
        return qt(entry.id());
    default:
        return {};
    }
}

} // namespace mirvak
