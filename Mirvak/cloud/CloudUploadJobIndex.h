#pragma once

#include "Mirvak/cloud/CloudUploadJob.h"
#include "Mirvak/cloud/CloudUploadState.h"

#include <array>
#include <cstddef>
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
    // Per destination (in listed order) the position of its latest job in
    // the list, or -1.
    using Latest = std::array<std::int64_t, allCloudStorageDestinations.size()>;

public:
    // One meeting's latest jobs, at most one per destination, in the
    // destinations' listed order. It keeps the state they belong to, so
    // the jobs stay valid however long it is held; nothing is copied.
    class Jobs {
    public:
        class Iterator {
        public:
            using value_type = CloudUploadJob;
            using difference_type = std::ptrdiff_t;
            const CloudUploadJob& operator*() const { return (*jobs_)[index_]; }
            const CloudUploadJob* operator->() const { return &(*jobs_)[index_]; }
            Iterator& operator++() {
                ++index_;
                return *this;
            }
            bool operator==(const Iterator& other) const { return index_ == other.index_; }

        private:
            friend class Jobs;
            Iterator(const Jobs* jobs, std::size_t index) : jobs_(jobs), index_(index) {}
            const Jobs* jobs_;
            std::size_t index_;
        };

        std::size_t size() const { return count_; }
        bool empty() const { return count_ == 0; }
        const CloudUploadJob& operator[](std::size_t index) const {
            return state_->jobs[static_cast<std::size_t>(positions_[index])];
        }
        Iterator begin() const { return Iterator(this, 0); }
        Iterator end() const { return Iterator(this, count_); }

    private:
        friend class CloudUploadJobIndex;
        std::shared_ptr<const CloudUploadState> state_;
        Latest positions_{};
        std::size_t count_ = 0;
    };

    // An empty state.
    CloudUploadJobIndex();
    explicit CloudUploadJobIndex(std::shared_ptr<const CloudUploadState> state);

    const CloudUploadState& state() const { return *state_; }
    // For each destination in their listed order, the last job of the
    // state's list for `meetingID` there; at most one per destination.
    Jobs jobs(std::string_view meetingID) const;

private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
    };

    std::shared_ptr<const CloudUploadState> state_;
    std::unordered_map<std::string, Latest, Hash, std::equal_to<>> latest_;
};

} // namespace mirvak
