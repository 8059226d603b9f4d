/*
 * Stores text bytes directly behind a counted Block header and lets many slices point into them by
 * offset and size. The private constructor adopts a hold and does not add one, so callers raise
 * the count first or pass on the 1 that allocate sets. The hold ends in release, which frees the
 * block with its last slice.
 */
#include "MirvakCore/platform/SharedTextSlice.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <utility>

namespace mirvak {

namespace {

// Offsets and sizes are kept in 32 bits, so a block within this limit makes the narrowing casts
// below lossless.
constexpr std::size_t largestBlock = std::numeric_limits<std::uint32_t>::max();

} // namespace

SharedTextSlice::Block* SharedTextSlice::allocate(std::size_t bytes) {
    if (bytes > largestBlock) {
        throw std::length_error("SharedTextSlice: more than 4 GiB of text in one block");
    }
    // One allocation holds the header and the text, which begins at block + 1.
    void* memory = ::operator new(sizeof(Block) + bytes);
    return new (memory) Block{1};
}

SharedTextSlice::SharedTextSlice(std::string_view text) {
    if (!text.empty()) {
        block_ = allocate(text.size());
        std::memcpy(reinterpret_cast<char*>(block_ + 1), text.data(), text.size());
        size_ = static_cast<std::uint32_t>(text.size());
    }
}

std::vector<SharedTextSlice> SharedTextSlice::inOneBlock(std::span<const std::string_view> texts) {
    std::size_t bytes = 0;
    for (const std::string_view text : texts) {
        // Compared by subtraction so that the sum cannot overflow; bytes never exceeds the limit,
        // so the difference cannot wrap.
        if (text.size() > largestBlock - bytes) {
            throw std::length_error("SharedTextSlice: more than 4 GiB of text in one block");
        }
        bytes += text.size();
    }
    std::vector<SharedTextSlice> result;
    result.reserve(texts.size());
    if (bytes == 0) {
        result.resize(texts.size());
        return result;
    }
    Block* block = allocate(bytes);
    // The block's own count until every slice holds it, so that it is freed
    // should making the list fail half way.
    const SharedTextSlice owner(block, 0, 0);
    char* into = reinterpret_cast<char*>(block + 1);
    std::size_t at = 0;
    for (const std::string_view text : texts) {
        if (text.empty()) {
            result.emplace_back();
            continue;
        }
        std::memcpy(into + at, text.data(), text.size());
        // Adds the hold that the slice on the next line adopts. The reserve above means push_back
        // does not reallocate. Texts "ab", "" and "cde" become offset 0 size 2, an empty slice
        // without a block, and offset 2 size 3; at the end the count falls from 3 to 2 as owner
        // goes.
        owner.hold();
        result.push_back(SharedTextSlice(block, static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(text.size())));
        at += text.size();
    }
    return result;
}

SharedTextSlice::SharedTextSlice(const SharedTextSlice& other) noexcept
    : block_(other.block_), begin_(other.begin_), size_(other.size_) {
    hold();
}

SharedTextSlice& SharedTextSlice::operator=(const SharedTextSlice& other) noexcept {
    // Also covers self-assignment. For two ranges of one block, the copy's hold keeps the block
    // alive while the old hold is released.
    if (!sharesWith(other)) {
        SharedTextSlice copy(other);
        *this = std::move(copy);
    }
    return *this;
}

SharedTextSlice& SharedTextSlice::operator=(SharedTextSlice&& other) noexcept {
    if (this != &other) {
        release();
        block_ = std::exchange(other.block_, nullptr);
        begin_ = std::exchange(other.begin_, 0);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

SharedTextSlice::~SharedTextSlice() { release(); }

SharedTextSlice SharedTextSlice::slice(std::size_t from, std::size_t count) const {
    if (from > size_) {
        throw std::out_of_range("SharedTextSlice::slice: start past the end");
    }
    // The check above keeps this subtraction from wrapping. With size 10, from 7 and count 5 take
    // 3 bytes; from 10 takes none and gives an empty slice.
    const std::size_t taken = std::min<std::size_t>(count, size_ - from);
    if (taken == 0) {
        return {};
    }
    hold();
    // Offsets count from the block's start, so slicing at 7 a slice that begins at 20 gives 27.
    return SharedTextSlice(block_, begin_ + static_cast<std::uint32_t>(from), static_cast<std::uint32_t>(taken));
}

SharedTextSlice SharedTextSlice::partOrCopy(std::string_view text) const {
    const std::size_t found = view().find(text);
    return found != std::string_view::npos ? slice(found, text.size()) : SharedTextSlice(text);
}

void SharedTextSlice::hold() const noexcept {
    if (block_ != nullptr) {
        block_->holders.fetch_add(1, std::memory_order_relaxed);
    }
}

void SharedTextSlice::release() noexcept {
    // Only the holder that sees 1 frees the block. It was built by placement new in raw storage,
    // so it is destroyed and deallocated in separate steps.
    if (block_ != nullptr && block_->holders.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        block_->~Block();
        ::operator delete(block_);
    }
    block_ = nullptr;
    begin_ = 0;
    size_ = 0;
}

} // namespace mirvak
