/*
 * Works out the table's sort order after a header click and turns an order into a sequence of row
 * indices. `sorted` fills the collation keys of the text columns it needs, then runs one stable
 * sort that tries the comparisons in turn. Keys and comparisons go by position in the entry list,
 * so the list must stay alive and unchanged between `reset` and the last use.
 */
#include "Mirvak/archive/ArchiveTableSortOrder.h"

#include "MirvakCore/platform/Text.h"

#include <algorithm>
#include <numeric>

namespace mirvak {

namespace {

bool sortsByText(ArchiveTableColumn column) {
    return column == ArchiveTableColumn::title || column == ArchiveTableColumn::provider ||
           column == ArchiveTableColumn::attendees || column == ArchiveTableColumn::status;
}

template <class T>
int threeWay(const T& a, const T& b) {
    // Needs only `<`; two values of which neither is less count as equal.
    return a < b ? -1 : (b < a ? 1 : 0);
}

} // namespace

// Starting from date descending, a click on Title gives title ascending, date descending. A second
// click gives title descending, date descending, and a click on Date then gives date ascending,
// title descending.
ArchiveTableSortOrder ArchiveTableSortOrder::clicked(ArchiveTableColumn column) const {
    if (!sortable(column)) {
        return *this;
    }
    ArchiveTableSortOrder result = *this;
    auto& list = result.comparisons;
    if (!list.empty() && list.front().column == column) {
        list.front().ascending = !list.front().ascending;
        return result;
    }
    // The column's older entry goes first, so a column stands in the list only once; its former
    // direction is forgotten.
    std::erase_if(list, [column](const ArchiveTableComparison& comparison) { return comparison.column == column; });
    list.insert(list.begin(), ArchiveTableComparison{column, true});
    return result;
}

void ArchiveTableSortKeys::reset(const SharedArchiveEntries* entries) {
    entries_ = entries;
    for (auto& column : keys_) {
        column.reset();
    }
}

std::string ArchiveTableSortKeys::text(const ArchiveEntry& entry, ArchiveTableColumn column) {
    switch (column) {
    case ArchiveTableColumn::title:
        return entry.displayTitle();
    case ArchiveTableColumn::provider:
        return entry.providerText();
    case ArchiveTableColumn::attendees:
        return entry.attendeesText();
    case ArchiveTableColumn::status:
        return entry.statusText();
    case ArchiveTableColumn::date:
    case ArchiveTableColumn::duration:
    case ArchiveTableColumn::size:
    case ArchiveTableColumn::description:
        break;
    }
    return {};
}

// Made on first use and kept until `reset`. `entries_` must not be null here; `sorted` checks that
// before calling.
const std::vector<std::string>& ArchiveTableSortKeys::keys(ArchiveTableColumn column) {
    auto& slot = keys_[static_cast<std::size_t>(column)];
    if (!slot) {
        std::vector<std::string> made;
        made.reserve(entries_->size());
        for (const SharedArchiveEntry& entry : *entries_) {
            // The first `text` is the namespace, because a name before `::` is never looked up as
            // a function; the second is this class's method.
            made.push_back(text::localizedStandardSortKey(text(*entry, column)));
        }
        slot = std::move(made);
    }
    return *slot;
}

int ArchiveTableSortKeys::compare(ArchiveTableColumn column, std::size_t a, std::size_t b) {
    const ArchiveEntry& first = *(*entries_)[a];
    const ArchiveEntry& second = *(*entries_)[b];
    switch (column) {
    case ArchiveTableColumn::date:
        return threeWay(first.meeting.startedAt, second.meeting.startedAt);
    case ArchiveTableColumn::duration:
        return threeWay(first.durationSeconds, second.durationSeconds);
    case ArchiveTableColumn::size:
        return threeWay(first.totalMediaBytes, second.totalMediaBytes);
    case ArchiveTableColumn::title:
    case ArchiveTableColumn::provider:
    case ArchiveTableColumn::attendees:
    case ArchiveTableColumn::status: {
        const std::vector<std::string>& columnKeys = keys(column);
        return threeWay(columnKeys[a], columnKeys[b]);
    }
    case ArchiveTableColumn::description:
        break;
    }
    return 0;
}

std::vector<std::size_t> ArchiveTableSortKeys::sorted(const ArchiveTableSortOrder& order) {
    std::vector<std::size_t> indices(entries_ ? entries_->size() : 0);
    std::iota(indices.begin(), indices.end(), std::size_t{0});
    if (!entries_ || order.comparisons.empty()) {
        return indices;
    }
    for (const ArchiveTableComparison& comparison : order.comparisons) {
        if (sortsByText(comparison.column)) {
            keys(comparison.column); // made before the sort, not inside it
        }
    }
    // Must be a strict ordering: rows equal in all comparisons give false both ways. Descending
    // therefore tests `result > 0` instead of negating the ascending answer, which would call
    // equal rows less than each other.
    std::stable_sort(indices.begin(), indices.end(), [&](std::size_t a, std::size_t b) {
        for (const ArchiveTableComparison& comparison : order.comparisons) {
            if (!ArchiveTableSortOrder::sortable(comparison.column)) {
                continue;
            }
            const int result = compare(comparison.column, a, b);
            if (result != 0) {
                return comparison.ascending ? result < 0 : result > 0;
            }
        }
        return false;
    });
    return indices;
}

} // namespace mirvak
