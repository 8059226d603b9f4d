/*
 * Manages the counted buffer behind SharedText: construction makes a block with one holder, copies
 * add a holder, and release drops one and frees the block with the last. Moves hand over the
 * pointer without touching the count.
 */
#include "MirvakCore/platform/SharedText.h"

#include <utility>

namespace mirvak {

SharedText::SharedText(std::string text) {
    if (!text.empty()) {
        // Not over-allocated: a shared buffer lives as long as its longest holder.
        text.shrink_to_fit();
        block_ = new Block{1, std::move(text)};
    }
}

SharedText::SharedText(const SharedText& other) noexcept : block_(other.block_) {
    if (block_ != nullptr) {
        block_->holders.fetch_add(1, std::memory_order_relaxed);
    }
}

SharedText& SharedText::operator=(const SharedText& other) noexcept {
    if (block_ != other.block_) {
        // The copy takes its hold first; after the swap its destructor drops the old block.
        SharedText copy(other);
        std::swap(block_, copy.block_);
    }
    return *this;
}

SharedText& SharedText::operator=(SharedText&& other) noexcept {
    if (this != &other) {
        release();
        block_ = std::exchange(other.block_, nullptr);
    }
    return *this;
}

SharedText::~SharedText() { release(); }

void SharedText::release() noexcept {
    // fetch_sub returns the count before the decrement, so 1 means this was the last holder.
    if (block_ != nullptr && block_->holders.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        delete block_;
    }
    block_ = nullptr;
}

const std::string& SharedText::none() noexcept {
    static const std::string none;
    return none;
}

} // namespace mirvak
