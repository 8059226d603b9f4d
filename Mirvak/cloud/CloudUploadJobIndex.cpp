/*
 * Finds a meeting's newest job per destination from positions recorded in one pass over the
 * state's list. The positions hold because the state is const and is shared with every result that
 * has jobs. The state passed in must not be null.
 */
#include "Mirvak/cloud/CloudUploadJobIndex.h"

#include <cstddef>
#include <utility>

namespace mirvak {

namespace {

std::size_t slot(CloudStorageDestination destination) {
    for (std::size_t index = 0; index < allCloudStorageDestinations.size(); ++index) {
        if (allCloudStorageDestinations[index] == destination) {
            return index;
        }
    }
    return 0;
}

} // namespace

CloudUploadJobIndex::CloudUploadJobIndex() : CloudUploadJobIndex(std::make_shared<const CloudUploadState>()) {}

CloudUploadJobIndex::CloudUploadJobIndex(std::shared_ptr<const CloudUploadState> state) : state_(std::move(state)) {
    const std::vector<CloudUploadJob>& jobs = state_->jobs;
    latest_.reserve(jobs.size());
    for (std::size_t position = 0; position < jobs.size(); ++position) {
        const CloudUploadJob& job = jobs[position];
        auto [found, added] = latest_.try_emplace(job.meetingID);
        // A new row holds zeros, and 0 is a real position, so its slots are first marked as having
        // no job.
        if (added) {
            found->second.fill(-1);
        }
        // A later job of the list replaces an earlier one.
        found->second[slot(job.destination)] = static_cast<std::int64_t>(position);
    }
}

CloudUploadJobIndex::Jobs CloudUploadJobIndex::jobs(std::string_view meetingID) const {
    Jobs result;
    const auto found = latest_.find(meetingID);
    // This result is empty and has no state, so it must not be indexed.
    if (found == latest_.end()) {
        return result;
    }
    result.state_ = state_;
    for (const std::int64_t position : found->second) {
        // Closes the gaps: a row of -1 and 4 gives one job, position 4 at index 0.
        if (position >= 0) {
            result.positions_[result.count_++] = position;
        }
    }
    return result;
}

} // namespace mirvak
