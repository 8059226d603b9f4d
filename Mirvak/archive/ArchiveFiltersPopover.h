#pragma once

#include <QFrame>

namespace mirvak {

class ArchiveFiltersView;
class ArchiveWorkspaceFiltersView;
class ArchiveWorkspaceModel;
class RecorderStore;

// The Filters popover of the archive browser: "Filter recordings", the
// provider and day filters, a divider, the organisation filters. Every
// choice takes effect at once; there is no Apply button. It follows the
// height of what it shows and closes (and deletes itself) when dismissed.
class ArchiveFiltersPopover : public QFrame {
    Q_OBJECT

public:
    ArchiveFiltersPopover(RecorderStore& store, ArchiveWorkspaceModel& workspace, QWidget* parent);

    ArchiveFiltersView* filters() const { return filters_; }
    ArchiveWorkspaceFiltersView* organisationFilters() const { return organisation_; }

    static constexpr int width = 340;

    // Shows the popover below `anchor`, its leading edges aligned.
    void popUp(QWidget* anchor);

private:
    ArchiveFiltersView* filters_;
    ArchiveWorkspaceFiltersView* organisation_;
};

} // namespace mirvak
