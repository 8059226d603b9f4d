/*
 * Maps job states to their stored text and back, with the switch as the one table for both
 * directions.
 */
#include "MirvakCore/archive/catalog/ProcessingJobState.h"

namespace mirvak {

std::string_view toString(ProcessingJobState state) {
    switch (state) {
    case ProcessingJobState::queued:
        return "queued";
    case ProcessingJobState::running:
        return "running";
    case ProcessingJobState::succeeded:
        return "succeeded";
    case ProcessingJobState::failed:
        return "failed";
    }
    return {};
}

// Compares exactly, so "Queued" gives no value. A new state must be added to this list as well, or
// its stored text could not be read back.
std::optional<ProcessingJobState> parseProcessingJobState(std::string_view text) {
    for (ProcessingJobState state : {ProcessingJobState::queued, ProcessingJobState::running,
                                     ProcessingJobState::succeeded, ProcessingJobState::failed}) {
        if (toString(state) == text) {
            return state;
        }
    }
    return std::nullopt;
}

} // namespace mirvak
