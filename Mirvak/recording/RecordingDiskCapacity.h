#pragma once

#include "MirvakCore/platform/SerialExecutor.h"

#include <cstdint>
#include <filesystem>
#include <future>
#include <optional>

namespace mirvak {

// Where one storage outlook measures the free space of the recording
// drive: one query at a time, never on the GUI thread.
class RecordingDiskCapacity {
public:
    // The free bytes of the volume holding `root`; none when the query
    // fails.
    std::future<std::optional<std::int64_t>> freeBytes(std::filesystem::path root);

private:
    SerialExecutor executor_;
};

} // namespace mirvak
