#pragma once

#include "MirvakCore/detection/DetectionInbox.h"
#include "MirvakCore/detection/StoredDetection.h"

#include <functional>
#include <string>

namespace mirvak {

// Watches the detection inbox and hands every browser record to its owner
// once. `start` and `stop` only hand work to the observer's own thread; the
// callbacks run there, so their owner moves them onto its own thread.
class BrowserEvidenceObserver {
public:
    struct Callbacks {
        std::function<void(StoredDetection record)> record;
        // A problem of the inbox, as its description alone.
        std::function<void(std::string message)> failure;
    };

    virtual ~BrowserEvidenceObserver() = default;
    virtual void start() = 0;
    virtual void stop() = 0;
};

} // namespace mirvak
