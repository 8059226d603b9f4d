#include "Mirvak/calendar/CalendarCacheRemoval.h"

#include "MirvakCore/platform/SerialExecutor.h"

#include <system_error>

namespace mirvak {

struct CalendarCacheRemoval::State {
    SerialExecutor executor;
};

CalendarCacheRemoval::CalendarCacheRemoval() : state_(new State) {}

// Lives for the whole process: removals asked for while it ends still run.
CalendarCacheRemoval::~CalendarCacheRemoval() = default;

CalendarCacheRemoval& CalendarCacheRemoval::shared() {
    static CalendarCacheRemoval* const removal = new CalendarCacheRemoval();
    return *removal;
}

std::future<void> CalendarCacheRemoval::remove(std::filesystem::path file) {
    return state_->executor.submit([file = std::move(file)] {
        std::error_code error;
        const std::filesystem::file_status status = std::filesystem::symlink_status(file, error);
        if (error || !std::filesystem::exists(status)) {
            return;
        }
        if (!std::filesystem::remove(file, error) && error) {
            throw std::filesystem::filesystem_error("Could not delete the calendar cache", file, error);
        }
    });
}

} // namespace mirvak
