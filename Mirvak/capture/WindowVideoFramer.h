#pragma once

#include "Mirvak/media/MediaSample.h"
#include "Mirvak/platform/BufferPool.h"
#include "Mirvak/platform/WindowFrame.h"

#include <array>
#include <exception>
#include <memory>
#include <optional>

struct SwsContext;

namespace mirvak {

// Puts every window frame onto one fixed canvas: the window's content is
// scaled, without distortion, to fill as much of the canvas as it can and
// centred on opaque black. All video segments of a capture epoch thus have
// one picture size whatever the user does with the window.
//
// Not thread-safe: one thread (the engine's writer queue) calls it.
class WindowVideoFramer {
public:
    // Framed pictures come from a pool that lends out at most this many at
    // once; while the consumer holds them all, framing fails instead of
    // allocating more.
    static constexpr int allocationThreshold = 8;

    class Failure : public std::exception {
    public:
        enum class Kind : int { invalidFrame = 0, allocationFailed = 1, sampleCreationFailed = 2 };

        explicit Failure(Kind kind) : kind_(kind) {}
        Kind kind() const noexcept { return kind_; }
        // A short text naming the case, shown after "Cannot frame captured
        // window: ".
        const char* what() const noexcept override;

    private:
        Kind kind_;
    };

    WindowVideoFramer(int width, int height);
    ~WindowVideoFramer();
    WindowVideoFramer(const WindowVideoFramer&) = delete;
    WindowVideoFramer& operator=(const WindowVideoFramer&) = delete;

    int width() const noexcept { return width_; }
    int height() const noexcept { return height_; }

    // The sample to write: the frame's own sample when its content already
    // fills a canvas-sized picture, otherwise a new canvas picture with the
    // same timing. Throws `Failure`.
    MediaSample frame(const WindowFrame& frame);

private:
    int width_;
    int height_;
    std::size_t stride_;
    std::optional<BufferPool> pool_;
    SwsContext* scaler_ = nullptr;
    std::array<int, 4> scalerSize_{};
};

} // namespace mirvak
