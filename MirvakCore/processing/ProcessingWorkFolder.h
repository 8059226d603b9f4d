#pragma once

#include "MirvakCore/platform/FileDescriptor.h"

#include <filesystem>
#include <string>

namespace mirvak {

// The work folder of one attempt at a job, `<meeting>/processing/work/<name>`
// (name: "<job id>-<lease token>"), where a worker keeps what it hands its
// tools, the meeting's audio decoded among it. Created on construction
// without following a link below the meeting folder (see
// `createProcessingFolder`), and locked (flock, exclusive) for as long as
// the object lives: the library's sweep of abandoned items takes an old
// work folder it can lock for the leftover of a worker that was killed,
// since the kernel drops the lock with the process. Removed with everything
// in it when the object goes away, unless made with `removedWhenDone`
// false: then only `remove` removes it, and a failed attempt leaves its
// folder (its tool's log) to be read until the sweep takes it. A failure to
// remove is ignored (the sweep takes it later). Not copyable; one thread.
class ProcessingWorkFolder {
public:
    // Throws `PosixError` when the folder cannot be created or locked.
    ProcessingWorkFolder(const std::filesystem::path& meeting, const std::string& name, bool removedWhenDone = true);
    ~ProcessingWorkFolder();
    ProcessingWorkFolder(const ProcessingWorkFolder&) = delete;
    ProcessingWorkFolder& operator=(const ProcessingWorkFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // Removes the folder with everything in it now, ignoring a failure.
    void remove() const noexcept;

private:
    std::filesystem::path path_;
    bool removedWhenDone_;
    FileDescriptor lock_;
};

} // namespace mirvak
