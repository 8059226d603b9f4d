#pragma once

#include "MirvakCore/platform/Date.h"
#include "MirvakCore/surfaces/WidgetSnapshotStorage.h"
#include "widgets/RecorderWidgetEntry.h"

#include <functional>
#include <optional>

namespace mirvak {

// Turns the shared snapshot file into what the widget draws and tells the
// host when to ask again. Keeps no state between calls: every current entry
// reads the file afresh (at most 32,768 bytes). The clock and the place of
// the file are injected so that tests control both.
class RecorderWidgetProvider {
public:
    using Clock = std::function<Date()>;
    using StorageLookup = std::function<std::optional<WidgetSnapshotStorage>()>;

    // The wall clock and `WidgetSnapshotStorage::shared`.
    RecorderWidgetProvider();
    RecorderWidgetProvider(Clock clock, StorageLookup storage);

    static constexpr double reloadSeconds = 60;
    // Just past the snapshot's 90-second freshness window.
    static constexpr double staleEntrySeconds = 91;

    // For galleries and previews: an idle recorder and five sample meetings,
    // titles hidden, the newest still being transcribed.
    RecorderWidgetEntry placeholder() const;
    // The placeholder in a preview, otherwise the current entry.
    RecorderWidgetEntry snapshot(bool isPreview) const;
    // The current entry: now, with the stored snapshot (the unavailable one
    // when there is no shared folder or the file is refused).
    RecorderWidgetEntry currentEntry() const;
    // [E1, E2] and a reload after now + 60 s. E1 is the current entry; E2
    // repeats its snapshot at the later of updatedAt + 91 s and now + 1 s,
    // so a recording the application stops renewing turns unavailable by
    // itself.
    RecorderWidgetTimeline timeline() const;

    // The injected clock.
    Date now() const { return clock_(); }
    // The snapshot file the current entry reads, when there is a shared
    // folder.
    std::optional<WidgetSnapshotStorage> storage() const { return storage_(); }

private:
    Clock clock_;
    StorageLookup storage_;
};

} // namespace mirvak
