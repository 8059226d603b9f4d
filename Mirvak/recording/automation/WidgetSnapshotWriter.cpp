/*
 * Moves each snapshot into the queued task, so the caller's object may be gone by the time the
 * executor looks up the shared folder and writes.
 */
#include "Mirvak/recording/automation/WidgetSnapshotWriter.h"

#include "MirvakCore/platform/Error.h"
#include "MirvakCore/surfaces/WidgetSnapshotStorage.h"

#include <cerrno>

namespace mirvak {

std::future<void> WidgetSnapshotWriter::write(RecorderWidgetSnapshot snapshot) {
    return executor_.submit([snapshot = std::move(snapshot)] {
        const auto storage = WidgetSnapshotStorage::shared();
        if (!storage) {
            throw PosixError(ENOENT, "");
        }
        storage->write(snapshot);
    });
}

} // namespace mirvak
