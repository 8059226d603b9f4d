#pragma once

#include <filesystem>
#include <future>

namespace mirvak {

// Deletes calendar cache files off the GUI thread, one at a time: a single
// serial executor for the whole process, made on first use.
class CalendarCacheRemoval {
public:
    static CalendarCacheRemoval& shared();

    // Deletes the file when one exists; a missing file is no error. A file
    // system failure is the future's error.
    std::future<void> remove(std::filesystem::path file);

private:
    CalendarCacheRemoval();
    ~CalendarCacheRemoval();
    struct State;
    State* state_;
};

} // namespace mirvak
