/*
 * Picks the widget for a view mode: a registered factory wins, then the built-in views, and the
 * plain list takes whatever is left.
 */
#include "Mirvak/archive/ArchivePresentation.h"

#include "Mirvak/archive/calendar/ArchiveCalendarView.h"
#include "Mirvak/archive/ArchiveGridView.h"
#include "Mirvak/archive/ArchiveListPresentation.h"
#include "Mirvak/archive/ArchiveTableView.h"
#include "Mirvak/archive/ArchiveTimelineView.h"

namespace mirvak {

ArchivePresentation* ArchivePresentations::make(ArchiveViewMode mode, const ArchivePresentationContext& context,
                                                QWidget* parent) const {
    // An entry holding an empty function is passed over, since calling it would throw. A factory
    // gets the context and has to apply it itself; only the built-in views are updated here.
    if (const auto factory = factories.find(mode); factory != factories.end() && factory->second) {
        return factory->second(context, parent);
    }
    if (mode == ArchiveViewMode::grid) {
        auto* grid = new ArchiveGridView(parent);
        grid->update(context);
        return grid;
    }
    if (mode == ArchiveViewMode::table) {
        auto* table = new ArchiveTableView(parent);
        table->update(context);
        return table;
    }
    if (mode == ArchiveViewMode::calendar) {
        auto* calendar = new ArchiveCalendarView(parent);
        calendar->update(context);
        return calendar;
    }
    if (mode == ArchiveViewMode::timeline) {
        auto* timeline = new ArchiveTimelineView(parent);
        timeline->update(context);
        return timeline;
    }
    // No check of the mode, so a newly added one still gets a working view.
    auto* list = new ArchiveListPresentation(parent);
    list->update(context);
    return list;
}

} // namespace mirvak
