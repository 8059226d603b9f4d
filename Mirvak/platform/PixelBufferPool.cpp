#include "Mirvak/platform/PixelBufferPool.h"

namespace mirvak {

PixelBufferPool::PixelBufferPool(int width, int height, int allocationThreshold)
    : width_(width), height_(height), allocationThreshold_(allocationThreshold), shared_(std::make_shared<Shared>()) {}

std::shared_ptr<PixelBuffer> PixelBufferPool::take() {
    std::unique_ptr<PixelBuffer> buffer;
    {
        std::lock_guard lock(shared_->mutex);
        if (shared_->outstanding >= allocationThreshold_) {
            return nullptr;
        }
        ++shared_->outstanding;
        if (!shared_->free.empty()) {
            buffer = std::move(shared_->free.back());
            shared_->free.pop_back();
        }
    }
    if (!buffer) {
        try {
            buffer = std::make_unique<PixelBuffer>(width_, height_);
        } catch (...) {
            std::lock_guard lock(shared_->mutex);
            --shared_->outstanding;
            throw;
        }
    }
    std::weak_ptr<Shared> home = shared_;
    return std::shared_ptr<PixelBuffer>(buffer.release(), [home](PixelBuffer* returned) {
        std::unique_ptr<PixelBuffer> owned(returned);
        if (auto shared = home.lock()) {
            std::lock_guard lock(shared->mutex);
            --shared->outstanding;
            shared->free.push_back(std::move(owned));
        }
    });
}

int PixelBufferPool::outstanding() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->outstanding;
}

} // namespace mirvak
