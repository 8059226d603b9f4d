#pragma once

#include "MirvakCore/platform/Date.h"
#include "MirvakCore/surfaces/RecorderWidgetSnapshot.h"

#include <vector>

namespace mirvak {

// One timeline entry: the snapshot as it is to be drawn from `date` on.
struct RecorderWidgetEntry {
    Date date;
    RecorderWidgetSnapshot snapshot;

    bool operator==(const RecorderWidgetEntry&) const = default;
};

// The entries to show in order, each from its date, and when to ask for a
// new timeline at the earliest.
struct RecorderWidgetTimeline {
    std::vector<RecorderWidgetEntry> entries;
    Date reloadAfter;

    bool operator==(const RecorderWidgetTimeline&) const = default;
};

} // namespace mirvak
