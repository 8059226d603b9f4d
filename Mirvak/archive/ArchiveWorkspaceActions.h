#pragma once

#include "Mirvak/catalog/ArchiveEntry.h"
#include "MirvakCore/search/MeetingWorkspaceMetadata.h"

#include <array>

class QMenu;

namespace mirvak {

class ArchiveWorkspaceModel;

// The three organisation items of a meeting's menu: favourite on or off,
// review later on or off, and "Edit Tags…". The labels say what a choice
// will do (no check marks), from the marks read when the menu is made, so
// a menu must be made afresh each time it opens.
struct ArchiveWorkspaceActions {
    struct Item {
        const char* objectName;
        const char* label;
        const char* symbol;
        bool operator==(const Item&) const = default;
    };

    // The items for a meeting with `marks`, in menu order.
    static std::array<Item, 3> items(const MeetingWorkspaceMetadata& marks);
    // Whether the items may act: the organisation is loaded and idle.
    static bool enabled(const ArchiveWorkspaceModel& workspace);

    // Adds the items for `entry` to `menu`. The two marks send one change
    // each with the negation of the flag read now; "Edit Tags…" asks the
    // model for the tag editor. Without a model nothing is added.
    static void addTo(QMenu& menu, const ArchiveEntry& entry, ArchiveWorkspaceModel* workspace);
};

} // namespace mirvak
