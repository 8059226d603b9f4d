#pragma once

#include <optional>
#include <string_view>

namespace mirvak {

// Where a job of the processing queue stands, stored as text.
enum class ProcessingJobState {
    queued,    // waiting; may be leased once its availableAt has come
    running,   // leased to a worker until its leaseUntil
    succeeded, // finished; never leased again
    failed,    // given up; leased again only after a retry
};

std::string_view toString(ProcessingJobState state);
// The state whose stored text this is; no value for any other text.
std::optional<ProcessingJobState> parseProcessingJobState(std::string_view text);

} // namespace mirvak
