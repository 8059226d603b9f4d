#pragma once

#include "Mirvak/catalog/SharedArchiveEntries.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace mirvak {

// The archive table's columns, left to right.
enum class ArchiveTableColumn { title,
                                date,
                                duration,
                                size,
                                provider,
                                attendees,
                                status,
                                description };
inline constexpr int archiveTableColumnCount = 8;

// One comparison of the table's sort order: a column's value and a
// direction.
struct ArchiveTableComparison {
    ArchiveTableColumn column = ArchiveTableColumn::date;
    bool ascending = false;
    bool operator==(const ArchiveTableComparison&) const = default;
};

// The comparisons in order of precedence, the first deciding unless it
// finds two rows equal.
struct ArchiveTableSortOrder {
    std::vector<ArchiveTableComparison> comparisons{{ArchiveTableColumn::date, false}};
    bool operator==(const ArchiveTableSortOrder&) const = default;

    static bool sortable(ArchiveTableColumn column) { return column != ArchiveTableColumn::description; }
    // After a click on `column`'s header: the column first, ascending, or
    // its direction reversed when it was first already; the other
    // comparisons stay behind it as tie-breakers. A column that cannot be
    // sorted changes nothing.
    ArchiveTableSortOrder clicked(ArchiveTableColumn column) const;
};

// The sort keys of a list of rows, made once per column and list: the text
// columns by their collation keys in the user's locale (case ignored,
// digits by value), so that sorting compares bytes, never calling the
// collator per comparison. GUI thread; reset it when the rows change.
class ArchiveTableSortKeys {
public:
    void reset(const SharedArchiveEntries* entries);
    // The rows' indices in the order's sequence; rows equal under every
    // comparison keep their order (a stable sort), and an empty order
    // leaves the rows as given.
    std::vector<std::size_t> sorted(const ArchiveTableSortOrder& order);
    // The text a text column shows and sorts by.
    static std::string text(const ArchiveEntry& entry, ArchiveTableColumn column);

private:
    const std::vector<std::string>& keys(ArchiveTableColumn column);
    int compare(ArchiveTableColumn column, std::size_t a, std::size_t b);

    const SharedArchiveEntries* entries_ = nullptr;
    std::array<std::optional<std::vector<std::string>>, archiveTableColumnCount> keys_;
};

} // namespace mirvak
