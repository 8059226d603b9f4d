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
// in it when the object goes away; a failure to remove is ignored (the
// sweep takes it later). Not copyable; one thread.
class ProcessingWorkFolder {
public:
    // Throws `PosixError` when the folder cannot be created or locked.
    ProcessingWorkFolder(const std::filesystem::path& meeting, const std::string& name);
    ~ProcessingWorkFolder();
    ProcessingWorkFolder(const ProcessingWorkFolder&) = delete;
    ProcessingWorkFolder& operator=(const ProcessingWorkFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
    FileDescriptor lock_;
};

} // namespace mirvak
