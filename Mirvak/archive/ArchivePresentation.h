#pragma once

#include "Mirvak/archive/calendar/ArchiveCalendarPeriod.h"
#include "Mirvak/archive/ArchiveTableSortOrder.h"
#include "Mirvak/archive/ArchiveViewMode.h"
#include "Mirvak/catalog/SharedArchiveEntries.h"
#include "MirvakCore/platform/Date.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace mirvak {

class ArchivePreviewLoader;
class ArchiveWorkspaceModel;
class RecorderStore;

// The browser's state a presentation reads and writes: it lives as long as
// the browser, so that it survives a change of mode (the table's selection
// shows the meeting last opened from any presentation).
struct ArchivePresentationBindings {
    Date selectedDate = Date::now();
    ArchiveCalendarPeriod calendarPeriod = ArchiveCalendarPeriod::month;
    std::optional<std::string> tableSelection;
    ArchiveTableSortOrder tableSort;
};

// Loads a meeting's one-line summary preview for an archive revision
// through the preview loader; `done` runs on the GUI thread with the
// text, at most once.
using ArchiveDescriptionLoader =
    std::function<void(const ArchiveEntry& entry, std::int64_t revision, std::function<void(std::string)> done)>;

// What every presentation is given: the visible rows in the browser's
// order, the archive's change counter, how to open a row, the browser's
// bindings and the organisation model. The rows are shared with the
// recorder's listing: a presentation keeps, sorts and hands on the pointers
// and never copies a row to show it.
struct ArchivePresentationContext {
    SharedArchiveEntries entries;
    std::int64_t revision = 0;
    // Opens a row in the review with the list it belongs to as its
    // sequence (timeline, grid, table).
    std::function<void(const ArchiveEntry&, const SharedArchiveEntries&)> openInSequence;
    // Opens a row with the browser's own sequence (the calendar).
    std::function<void(const ArchiveEntry&)> open;
    ArchivePresentationBindings* bindings = nullptr;
    ArchiveWorkspaceModel* workspace = nullptr;
    // The recorder, which the meetings' commands (rename, collections,
    // trash) act through; none in views shown without one.
    RecorderStore* store = nullptr;
    // Summary previews; none asks `previews`.
    ArchiveDescriptionLoader describe;
    // The application's preview loader (descriptions and poster frames);
    // none leaves every preview at its placeholder.
    ArchivePreviewLoader* previews = nullptr;
};

// One way of listing the visible rows. The browser makes it when the mode
// is chosen and hands it every later update; its own state (paging,
// focus, columns) starts afresh each time it is made.
class ArchivePresentation : public QWidget {
    Q_OBJECT

public:
    using QWidget::QWidget;
    virtual void update(const ArchivePresentationContext& context) = 0;
};

using ArchivePresentationFactory =
    std::function<ArchivePresentation*(const ArchivePresentationContext& context, QWidget* parent)>;

// The factory of each view mode. A mode without a factory given here gets
// its built-in presentation (calendar, timeline, grid or table); the plain
// list (ArchiveListPresentation) stands in for any mode without one.
struct ArchivePresentations {
    std::map<ArchiveViewMode, ArchivePresentationFactory> factories;
    // The previews' loader every presentation shares, so that its caches
    // outlive a change of mode or section.
    std::shared_ptr<ArchivePreviewLoader> previews;

    ArchivePresentation* make(ArchiveViewMode mode, const ArchivePresentationContext& context, QWidget* parent) const;
};

} // namespace mirvak
