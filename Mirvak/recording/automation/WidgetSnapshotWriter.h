#pragma once

#include "MirvakCore/platform/SerialExecutor.h"
#include "MirvakCore/surfaces/RecorderWidgetSnapshot.h"

#include <future>

namespace mirvak {

// Writes the widget's status file one snapshot at a time, off the GUI
// thread, into the shared folder the widget reads.
class WidgetSnapshotWriter {
public:
    // Fails with ENOENT when there is no shared folder, else with what the
    // storage's write fails with (too large, folder, atomic replace).
    std::future<void> write(RecorderWidgetSnapshot snapshot);

private:
    SerialExecutor executor_;
};

} // namespace mirvak
