#pragma once

#include "Mirvak/platform/PixelBuffer.h"

#include <memory>
#include <mutex>
#include <vector>

namespace mirvak {

// Reuses pixel buffers of one size. A buffer goes back to the pool when its
// last holder releases it, so a steady stream of frames allocates nothing;
// at most `allocationThreshold` buffers can be out at once, which bounds
// the memory a stalled consumer can pin. The pool may go away while
// buffers are still out; they are then simply freed.
class PixelBufferPool {
public:
    PixelBufferPool(int width, int height, int allocationThreshold);

    // A buffer of the pool's size with undefined contents, or null when
    // `allocationThreshold` buffers are out. Thread-safe.
    std::shared_ptr<PixelBuffer> take();

    int width() const noexcept { return width_; }
    int height() const noexcept { return height_; }
    int outstanding() const;

private:
    struct Shared {
        std::mutex mutex;
        std::vector<std::unique_ptr<PixelBuffer>> free;
        int outstanding = 0;
    };

    int width_;
    int height_;
    int allocationThreshold_;
    std::shared_ptr<Shared> shared_;
};

} // namespace mirvak
