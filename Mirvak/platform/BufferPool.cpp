/*
 * Lends byte buffers whose deleter brings them back to a free list. The list and the count of
 * buffers out sit in one block behind a mutex, shared by `take` and the deleters.
 */
#include "Mirvak/platform/BufferPool.h"

namespace mirvak {

BufferPool::BufferPool(std::size_t byteCount, int allocationThreshold)
    : byteCount_(byteCount), allocationThreshold_(allocationThreshold), shared_(std::make_shared<Shared>()) {}

std::shared_ptr<std::vector<std::uint8_t>> BufferPool::take() {
    std::unique_ptr<std::vector<std::uint8_t>> buffer;
    {
        std::lock_guard lock(shared_->mutex);
        if (shared_->outstanding >= allocationThreshold_) {
            return nullptr;
        }
        // Counted before the buffer exists: allocation runs outside the lock, and other callers
        // must already see this one against the threshold.
        ++shared_->outstanding;
        if (!shared_->free.empty()) {
            buffer = std::move(shared_->free.back());
            shared_->free.pop_back();
        }
    }
    if (!buffer) {
        try {
            buffer = std::make_unique<std::vector<std::uint8_t>>(byteCount_);
        } catch (...) {
            std::lock_guard lock(shared_->mutex);
            --shared_->outstanding;
            throw;
        }
    }
    // Weak, so a buffer still out does not keep the free list alive after the pool.
    std::weak_ptr<Shared> home = shared_;
    return std::shared_ptr<std::vector<std::uint8_t>>(buffer.release(), [home](std::vector<std::uint8_t>* returned) {
        std::unique_ptr<std::vector<std::uint8_t>> owned(returned);
        if (auto shared = home.lock()) {
            std::lock_guard lock(shared->mutex);
            --shared->outstanding;
            shared->free.push_back(std::move(owned));
        }
    });
}

int BufferPool::outstanding() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->outstanding;
}

} // namespace mirvak
