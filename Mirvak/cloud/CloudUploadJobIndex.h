#pragma once

#include "Mirvak/cloud/CloudUploadJob.h"
#include "Mirvak/cloud/CloudUploadState.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace mirvak {

// The newest job of each meeting per destination in one queue state, for
// the views that ask for every visible meeting on every redraw. Built once
// per state (one pass over the jobs); a lookup is one hash of the meeting
// id. Holds the state it was built from; immutable, so it may be read from
// any thread.
class CloudUploadJobIndex {
public:
    // An empty state.
    CloudUploadJobIndex();
    explicit CloudUploadJobIndex(std::shared_ptr<const CloudUploadState> state);

    const CloudUploadState& state() const { return *state_; }
    // For each destination in their listed order, the last job of the
    // state's list for `meetingID` there; at most one per destination.
    std::vector<CloudUploadJob> jobs(std::string_view meetingID) const;

private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
    };
    // Per destination (in listed order) the position of its latest job in
    // the list, or -1.
    using Latest = std::array<std::int64_t, allCloudStorageDestinations.size()>;

    std::shared_ptr<const CloudUploadState> state_;
    std::unordered_map<std::string, Latest, Hash, std::equal_to<>> latest_;
};

} // namespace mirvak
