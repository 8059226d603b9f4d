/*
 * Passes snapshots from a publisher to one reader through a single mutex-guarded slot, where a
 * newer snapshot overwrites an untaken one and only filling an empty slot calls the wake function.
 */
#include "Mirvak/cloud/CloudUploadSubscription.h"

#include <utility>

namespace mirvak {

CloudUploadSubscription::CloudUploadSubscription(std::function<void()> wake,
                                                 std::shared_ptr<const CloudUploadSnapshot> first)
    : newest_(std::move(first)), wake_(std::move(wake)) {}

std::shared_ptr<const CloudUploadSnapshot> CloudUploadSubscription::take() {
    std::lock_guard lock(mutex_);
    return std::exchange(newest_, nullptr);
}

void CloudUploadSubscription::deliver(std::shared_ptr<const CloudUploadSnapshot> snapshot) {
    bool wasEmpty = false;
    {
        std::lock_guard lock(mutex_);
        // Read before the overwrite, which would hide whether the reader still has a wake
        // outstanding.
        wasEmpty = newest_ == nullptr;
        newest_ = std::move(snapshot);
    }
    // Outside the lock: the wake function may take the snapshot at once.
    if (wasEmpty && wake_) {
        wake_();
    }
}

} // namespace mirvak
