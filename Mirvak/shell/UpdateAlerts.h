#pragma once

namespace mirvak {

class MirvakUpdater;

// The update controller's dialogs, as modal message boxes: "Could Not
// Check for Updates", "Restart Mirvak to Install Update?" and, for the
// feed engine, the answer of a check the user asked for.
struct UpdateAlerts {
    static void install(MirvakUpdater& updates);
};

} // namespace mirvak
