#pragma once

#include "Mirvak/cloud/CloudUploadSnapshot.h"

#include <functional>
#include <memory>
#include <mutex>

namespace mirvak {

// One subscriber's view of the upload queue: a slot that keeps only the
// newest snapshot the queue published, and a wake function.
//
// The queue puts each snapshot in the slot as it publishes it (on the
// queue's executor); when the slot was empty it then calls the wake
// function, so a subscriber is woken once per batch of snapshots, however
// many arrive before it takes one. `take()` empties the slot: a slow
// subscriber sees the latest state and skips the ones in between. The
// first snapshot is in the slot when `subscribe` hands the subscription
// out.
//
// The wake function runs on the queue's executor and must return quickly;
// it may call `take()` but no operation of the queue (it would wait for
// itself). A GUI subscriber posts one queued call from it.
//
// Letting go of the subscription unsubscribes: the queue holds it weakly
// and forgets it at its next publication.
class CloudUploadSubscription {
public:
    // Holds `first` in its slot from the start, without a wake.
    CloudUploadSubscription(std::function<void()> wake, std::shared_ptr<const CloudUploadSnapshot> first);
    CloudUploadSubscription(const CloudUploadSubscription&) = delete;
    CloudUploadSubscription& operator=(const CloudUploadSubscription&) = delete;

    // The newest snapshot not yet taken, or none. Any thread.
    std::shared_ptr<const CloudUploadSnapshot> take();

    // The queue's side: keeps `snapshot` as the newest and wakes the
    // subscriber when the slot was empty.
    void deliver(std::shared_ptr<const CloudUploadSnapshot> snapshot);

private:
    std::mutex mutex_;
    std::shared_ptr<const CloudUploadSnapshot> newest_;
    std::function<void()> wake_;
};

} // namespace mirvak
