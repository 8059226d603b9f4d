#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace mirvak {

// Reuses byte buffers of one size, such as the pictures of a video stream.
// A buffer goes back to the pool when its last holder releases it, so a
// steady stream allocates nothing; at most `allocationThreshold` buffers can
// be out at once, which bounds the memory a stalled consumer can pin. The
// pool may go away while buffers are still out; they are then simply freed.
class BufferPool {
public:
    BufferPool(std::size_t byteCount, int allocationThreshold);

    // A buffer of `byteCount` bytes with undefined contents, or null while
    // `allocationThreshold` buffers are out. Thread-safe.
    std::shared_ptr<std::vector<std::uint8_t>> take();

    std::size_t byteCount() const noexcept { return byteCount_; }
    int outstanding() const;

private:
    struct Shared {
        std::mutex mutex;
        std::vector<std::unique_ptr<std::vector<std::uint8_t>>> free;
        int outstanding = 0;
    };

    std::size_t byteCount_;
    int allocationThreshold_;
    std::shared_ptr<Shared> shared_;
};

} // namespace mirvak
