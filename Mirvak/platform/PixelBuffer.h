#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace mirvak {

// A picture in 32-bit BGRA (bytes blue, green, red, alpha), rows from top
// to bottom. Rows start on 64-byte boundaries so that vectorised scalers
// and encoders read them at full speed.
class PixelBuffer {
public:
    PixelBuffer(int width, int height);

    int width() const noexcept { return width_; }
    int height() const noexcept { return height_; }
    std::ptrdiff_t stride() const noexcept { return stride_; }
    std::uint8_t* data() noexcept { return storage_.get(); }
    const std::uint8_t* data() const noexcept { return storage_.get(); }
    std::uint8_t* row(int y) noexcept { return storage_.get() + static_cast<std::ptrdiff_t>(y) * stride_; }
    const std::uint8_t* row(int y) const noexcept { return storage_.get() + static_cast<std::ptrdiff_t>(y) * stride_; }

private:
    struct Free {
        void operator()(std::uint8_t* bytes) const noexcept;
    };

    int width_;
    int height_;
    std::ptrdiff_t stride_;
    std::unique_ptr<std::uint8_t[], Free> storage_;
};

} // namespace mirvak
