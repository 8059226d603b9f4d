#include "Mirvak/platform/PixelBuffer.h"

#include <cstdlib>
#include <new>
#include <stdexcept>

namespace mirvak {

namespace {
constexpr std::size_t rowAlignment = 64;
}

PixelBuffer::PixelBuffer(int width, int height) : width_(width), height_(height) {
    if (width <= 0 || height <= 0) {
        throw std::invalid_argument("a pixel buffer needs a positive size");
    }
    std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    stride_ = static_cast<std::ptrdiff_t>((rowBytes + rowAlignment - 1) / rowAlignment * rowAlignment);
    std::size_t bytes = static_cast<std::size_t>(stride_) * static_cast<std::size_t>(height);
    auto* memory = static_cast<std::uint8_t*>(std::aligned_alloc(rowAlignment, bytes));
    if (memory == nullptr) {
        throw std::bad_alloc();
    }
    storage_.reset(memory);
}

void PixelBuffer::Free::operator()(std::uint8_t* bytes) const noexcept {
    std::free(bytes);
}

} // namespace mirvak
