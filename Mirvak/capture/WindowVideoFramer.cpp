/*
 * Fits window pictures of varying size onto a canvas of fixed size. A frame is validated, its
 * content rectangle is turned into pixels and clipped, and the result is copied or scaled into a
 * pooled buffer between black bars. A frame that already matches the canvas skips all of that and
 * is handed back as it came. The pool and the scaler are kept between calls without a lock, so
 * calls must not overlap.
 */
#include "Mirvak/capture/WindowVideoFramer.h"

extern "C" {
#include <libavutil/buffer.h>
#include <libavutil/frame.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <thread>

namespace mirvak {

namespace {

using Kind = WindowVideoFramer::Failure::Kind;

// The content rectangle in pixels of the buffer, clipped to it.
FrameRect contentInPixels(const WindowFrame& frame, int width, int height) {
    // Without a content rectangle the whole buffer is content, and the scale factor is not looked
    // at.
    FrameRect whole{0, 0, static_cast<double>(width), static_cast<double>(height)};
    if (!frame.contentRect) {
        return whole;
    }
    // The finiteness test is needed besides the comparison, because NaN <= 0 is false and would
    // pass.
    if (!frame.scaleFactor || !std::isfinite(*frame.scaleFactor) || *frame.scaleFactor <= 0) {
        throw WindowVideoFramer::Failure(Kind::invalidFrame);
    }
    double scale = *frame.scaleFactor;
    FrameRect rect{frame.contentRect->x * scale, frame.contentRect->y * scale, frame.contentRect->width * scale,
                   frame.contentRect->height * scale};
    if (!std::isfinite(rect.x) || !std::isfinite(rect.y) || !std::isfinite(rect.width) || !std::isfinite(rect.height) ||
        rect.width <= 0 || rect.height <= 0) {
        throw WindowVideoFramer::Failure(Kind::invalidFrame);
    }
    // The edges are clipped, not the size: x = -10 with width 60 in a buffer 100 wide gives left 0
    // and right 50, so width 50.
    double left = std::max(rect.x, 0.0);
    double top = std::max(rect.y, 0.0);
    double right = std::min(rect.x + rect.width, whole.width);
    double bottom = std::min(rect.y + rect.height, whole.height);
    // The rectangle lies wholly outside the buffer, which leaves nothing to show.
    if (right <= left || bottom <= top) {
        throw WindowVideoFramer::Failure(Kind::invalidFrame);
    }
    return {left, top, right - left, bottom - top};
}

// Rows start on 64-byte boundaries, which vectorised scalers and encoders
// read at full speed.
constexpr std::size_t rowAlignment = 64;

// Fills in BGRA byte order with alpha 255. A width or height of zero draws nothing, so callers
// need not check for missing bars.
void fillBlack(std::uint8_t* canvas, std::size_t stride, int x, int y, int width, int height) {
    for (int row = y; row < y + height; ++row) {
        std::uint8_t* pixel = canvas + static_cast<std::size_t>(row) * stride + static_cast<std::size_t>(x) * 4;
        for (int column = 0; column < width; ++column, pixel += 4) {
            pixel[0] = 0;
            pixel[1] = 0;
            pixel[2] = 0;
            pixel[3] = 255;
        }
    }
}

// Scaling a full-size window takes tens of milliseconds on one core; the
// scaler shares the work among a few threads of its own.
int scalerThreads() {
    // hardware_concurrency may return 0 when the count is unknown; the lower bound turns that into
    // one thread.
    return static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
}

struct FrameDeleter {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};

// An AVFrame over pixels we own: the scaler reads and writes them in place.
std::unique_ptr<AVFrame, FrameDeleter> wrap(std::uint8_t* data, std::size_t stride, int width, int height) {
    std::unique_ptr<AVFrame, FrameDeleter> frame(av_frame_alloc());
    if (!frame) {
        return frame;
    }
    frame->width = width;
    frame->height = height;
    frame->format = AV_PIX_FMT_BGRA;
    frame->data[0] = data;
    frame->linesize[0] = static_cast<int>(stride);
    // The buffer reference makes the frame reference-counted, as av_frame_ref copies the pixels of
    // a frame that has none. The free callback is empty because the pixels stay with their owner,
    // who must keep them alive longer than the frame.
    frame->buf[0] = av_buffer_create(data, stride * static_cast<std::size_t>(height), [](void*, std::uint8_t*) {}, nullptr, 0);
    if (frame->buf[0] == nullptr) {
        frame.reset();
    }
    return frame;
}

} // namespace

const char* WindowVideoFramer::Failure::what() const noexcept {
    switch (kind_) {
    case Kind::invalidFrame:
        return "invalid frame";
    case Kind::allocationFailed:
        return "no picture buffer available";
    case Kind::sampleCreationFailed:
        return "cannot create the framed sample";
    }
    return "framing failed";
}

// The stride is the row size rounded up to a multiple of 64: width 1270 needs 5080 bytes and gets
// 5120, while width 1280 needs exactly 5120 and keeps it.
WindowVideoFramer::WindowVideoFramer(int width, int height)
    : width_(width),
      height_(height),
      stride_((static_cast<std::size_t>(width) * 4 + rowAlignment - 1) / rowAlignment * rowAlignment) {}

WindowVideoFramer::~WindowVideoFramer() {
    sws_freeContext(scaler_);
}

// Rejects unusable input first, then takes a canvas, places the picture and fills it. The scaler
// is only touched when the cropped size and the picture size differ.
MediaSample WindowVideoFramer::frame(const WindowFrame& input) {
    const MediaSample& sample = input.sample;
    const VideoFormat* format = sample.videoFormat();
    if (format == nullptr || format->pixelFormat != PixelFormat::bgra || !sample.dataReady ||
        !sample.hasCompleteVideoData()) {
        throw Failure(Kind::invalidFrame);
    }
    const int w = format->width;
    const int h = format->height;
    FrameRect content = contentInPixels(input, w, h);
    // Content is compared after clipping, so a rectangle that reaches beyond a canvas-sized buffer
    // on every side also counts as filling it.
    if (content == FrameRect{0, 0, static_cast<double>(w), static_cast<double>(h)} && w == width_ && h == height_) {
        return sample;
    }

    // Created on first need, so a capture whose frames all match the canvas never sets up a pool.
    if (!pool_) {
        pool_.emplace(stride_ * static_cast<std::size_t>(height_), allocationThreshold);
    }
    std::shared_ptr<std::vector<std::uint8_t>> canvas;
    try {
        canvas = pool_->take();
    } catch (...) {
        throw Failure(Kind::allocationFailed);
    }
    // An empty result and an exception from the pool mean the same to the caller: no buffer for
    // this frame.
    if (!canvas) {
        throw Failure(Kind::allocationFailed);
    }

    // Pixels are whole: the content starts and ends on the nearest pixel
    // edges, and so does the scaled picture on the canvas.
    const int cropX = std::clamp(static_cast<int>(std::lround(content.x)), 0, w - 1);
    const int cropY = std::clamp(static_cast<int>(std::lround(content.y)), 0, h - 1);
    // Both edges are rounded and then subtracted, so the size agrees with the rounded start: x =
    // 10.4 with width 20.3 runs from 10 to 31, which is 21 pixels, not 20. At least one pixel
    // remains for a sliver that rounds to nothing.
    const int cropWidth = std::clamp(static_cast<int>(std::lround(content.x + content.width)) - cropX, 1, w - cropX);
    const int cropHeight = std::clamp(static_cast<int>(std::lround(content.y + content.height)) - cropY, 1, h - cropY);
    // The smaller ratio keeps the whole content visible: 800 × 600 on a 1920 × 1080 canvas gives
    // min(2.4, 1.8) = 1.8, a picture of 1440 × 1080 with left 240 and top 0.
    const double scale = std::min(static_cast<double>(width_) / content.width, static_cast<double>(height_) / content.height);
    const int pictureWidth = std::clamp(static_cast<int>(std::lround(scale * content.width)), 1, width_);
    const int pictureHeight = std::clamp(static_cast<int>(std::lround(scale * content.height)), 1, height_);
    const int left = std::clamp(static_cast<int>(std::lround((width_ - scale * content.width) * 0.5)), 0, width_ - pictureWidth);
    const int top = std::clamp(static_cast<int>(std::lround((height_ - scale * content.height) * 0.5)), 0, height_ - pictureHeight);

    // Black bars around the picture; the picture itself is overwritten.
    std::uint8_t* target = canvas->data();
    // The four bars and the picture together cover each canvas pixel once, so nothing a buffer
    // held earlier can show through. The right and lower bars take the remainder, including an odd
    // pixel left by rounding.
    fillBlack(target, stride_, 0, 0, width_, top);
    fillBlack(target, stride_, 0, top + pictureHeight, width_, height_ - top - pictureHeight);
    fillBlack(target, stride_, 0, top, left, pictureHeight);
    fillBlack(target, stride_, left + pictureWidth, top, width_ - left - pictureWidth, pictureHeight);

    const MediaPlane& plane = sample.planes.front();
    const std::uint8_t* from = sample.storage->data() + plane.offset + static_cast<std::size_t>(cropY) * plane.stride +
                               static_cast<std::size_t>(cropX) * 4;
    std::uint8_t* to = target + static_cast<std::size_t>(top) * stride_ + static_cast<std::size_t>(left) * 4;
    // Equal sizes need no scaling, only a copy. It goes row by row because the source and the
    // canvas may have different strides.
    if (cropWidth == pictureWidth && cropHeight == pictureHeight) {
        for (int row = 0; row < pictureHeight; ++row) {
            std::memcpy(to + static_cast<std::size_t>(row) * stride_, from + static_cast<std::size_t>(row) * plane.stride,
                        static_cast<std::size_t>(pictureWidth) * 4);
        }
    } else {
        // The context is kept while all four sizes stay the same, and rebuilt when, for example,
        // the window is resized.
        if (scaler_ == nullptr || scalerSize_ != std::array<int, 4>{cropWidth, cropHeight, pictureWidth, pictureHeight}) {
            sws_freeContext(scaler_);
            // Set up through options rather than sws_getContext, because the thread count has to
            // be given before sws_init_context and that call has no parameter for it.
            scaler_ = sws_alloc_context();
            scalerSize_ = {cropWidth, cropHeight, pictureWidth, pictureHeight};
            if (scaler_ == nullptr || av_opt_set_int(scaler_, "srcw", cropWidth, 0) < 0 ||
                av_opt_set_int(scaler_, "srch", cropHeight, 0) < 0 ||
                av_opt_set_int(scaler_, "src_format", AV_PIX_FMT_BGRA, 0) < 0 ||
                av_opt_set_int(scaler_, "dstw", pictureWidth, 0) < 0 || av_opt_set_int(scaler_, "dsth", pictureHeight, 0) < 0 ||
                av_opt_set_int(scaler_, "dst_format", AV_PIX_FMT_BGRA, 0) < 0 ||
                av_opt_set_int(scaler_, "sws_flags", SWS_BILINEAR, 0) < 0 ||
                av_opt_set_int(scaler_, "threads", scalerThreads(), 0) < 0 || sws_init_context(scaler_, nullptr, nullptr) < 0) {
                sws_freeContext(scaler_);
                // scalerSize_ already holds the new sizes, so only the null pointer makes the next
                // frame try again; it also keeps the destructor from freeing the context twice.
                scaler_ = nullptr;
                throw Failure(Kind::sampleCreationFailed);
            }
        }
        // The source is only read; the frame wrapper wants a mutable pointer.
        auto source = wrap(const_cast<std::uint8_t*>(from), plane.stride, cropWidth, cropHeight);
        auto picture = wrap(to, stride_, pictureWidth, pictureHeight);
        if (!source || !picture || sws_scale_frame(scaler_, picture.get(), source.get()) < 0) {
            throw Failure(Kind::sampleCreationFailed);
        }
    }

    MediaSample framed;
    framed.presentationTime = sample.presentationTime;
    framed.duration = sample.duration;
    framed.format = VideoFormat{PixelFormat::bgra, width_, height_};
    framed.sampleCount = 1;
    // Readers must step by this stride and not by width × 4, since rows may end in padding.
    framed.planes = {MediaPlane{0, stride_}};
    framed.storage = std::move(canvas);
    return framed;
}

} // namespace mirvak
