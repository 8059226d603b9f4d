/*
 * Draws mpv's video in software on a thread of its own and keeps the latest picture as a QImage.
 * setSize() and mpv's update callback set pending_ and wake run(), which draws into a reusable
 * buffer and publishes the image. mutex_ guards the size, the frame and the two flags, and is
 * released while drawing. Both callbacks given to the constructor are called on the render thread.
 */
#include "Mirvak/review/VideoFrameRenderer.h"

#include <mpv/client.h>
#include <mpv/render.h>

#include <cstdlib>

namespace mirvak {

namespace {

// mpv's scalers take their fast paths with lines and pointers on 64 bytes.
constexpr std::size_t alignment = 64;

} // namespace

// One block of pixels, freed with its last owner. aligned_alloc needs a size that is a multiple of
// the alignment, which holds because the stride is one.
struct VideoFrameRenderer::Buffer {
    Buffer(QSize size, std::size_t stride)
        : size(size), stride(stride),
          data(static_cast<uchar*>(std::aligned_alloc(alignment, stride * static_cast<std::size_t>(size.height())))) {}
    ~Buffer() { std::free(data); }
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;

    QSize size;
    std::size_t stride;
    uchar* data;
};

VideoFrameRenderer::VideoFrameRenderer(mpv_handle* handle, std::function<void()> frameReady,
                                       std::function<void()> opened)
    : handle_(handle), frameReady_(std::move(frameReady)), opened_(std::move(opened)) {
    // Without a handle no thread starts, frame() stays null and the destructor has nothing to
    // undo.
    if (handle_ != nullptr) {
        thread_ = std::thread([this] { run(); });
    }
}

VideoFrameRenderer::~VideoFrameRenderer() {
    if (!thread_.joinable()) {
        return;
    }
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    // The thread uses the render context, so it must have ended before the context is freed. The
    // mpv handle must still be alive at that point.
    thread_.join();
    if (render_ != nullptr) {
        mpv_render_context_set_update_callback(render_, nullptr, nullptr);
        mpv_render_context_free(render_);
    }
}

void VideoFrameRenderer::setSize(QSize pixels) {
    {
        const std::lock_guard lock(mutex_);
        if (pixels == size_) {
            return;
        }
        size_ = pixels;
        pending_ = true;
    }
    wake_.notify_one();
}

// The returned image shares its pixels with frame_ and keeps their buffer from being reused while
// it is held.
QImage VideoFrameRenderer::frame() const {
    const std::lock_guard lock(mutex_);
    return frame_;
}

void VideoFrameRenderer::run() {
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_SW)},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    // On failure the thread simply ends, and opened_ is not called.
    if (mpv_render_context_create(&render_, handle_, params) < 0) {
        render_ = nullptr;
        return;
    }
    // Called on mpv's threads: only wake the renderer here.
    mpv_render_context_set_update_callback(
        render_,
        [](void* context) {
            auto* self = static_cast<VideoFrameRenderer*>(context);
            {
                const std::lock_guard lock(self->mutex_);
                self->pending_ = true;
            }
            self->wake_.notify_one();
        },
        this);
    opened_();
    QSize rendered;
    std::unique_lock lock(mutex_);
    while (true) {
        // The flags are tested before sleeping, so a wake-up sent earlier is not lost, and several
        // of them merge into one pass.
        wake_.wait(lock, [this] { return stopping_ || pending_; });
        if (stopping_) {
            return;
        }
        // Cleared before unlocking: an update that arrives during the drawing sets it again and
        // brings another pass.
        pending_ = false;
        const QSize size = size_;
        // mpv's callback takes this mutex, so it must not be held across calls into mpv; it would
        // also block frame() and setSize() for the whole drawing.
        lock.unlock();
        // Each wake-up must be answered by an update, which also says
        // whether there is a new frame to draw.
        const std::uint64_t flags = mpv_render_context_update(render_);
        QImage image;
        // A changed size redraws without a new frame, so a paused video follows a resize.
        if (!size.isEmpty() && ((flags & MPV_RENDER_UPDATE_FRAME) != 0 || size != rendered)) {
            image = render(size);
            rendered = size;
        }
        lock.lock();
        if (!image.isNull()) {
            frame_ = std::move(image);
            // Unlocked so that the callback may call frame(), which takes the same mutex.
            lock.unlock();
            frameReady_();
            lock.lock();
        }
    }
}

QImage VideoFrameRenderer::render(QSize size) {
    const std::shared_ptr<Buffer> target = buffer(size);
    int dimensions[] = {size.width(), size.height()};
    std::size_t stride = target->stride;
    char format[] = "bgr0"; // QImage::Format_RGB32 in a little-endian machine's memory
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_SW_SIZE, dimensions},
        {MPV_RENDER_PARAM_SW_FORMAT, format},
        {MPV_RENDER_PARAM_SW_STRIDE, &stride},
        {MPV_RENDER_PARAM_SW_POINTER, target->data},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    if (mpv_render_context_render(render_, params) < 0) {
        return {};
    }
    // The image keeps its buffer alive; the buffer is written again only
    // once every image of it is gone.
    auto* holder = new std::shared_ptr<Buffer>(target);
    return QImage(
        target->data, size.width(), size.height(), static_cast<qsizetype>(stride), QImage::Format_RGB32,
        [](void* held) { delete static_cast<std::shared_ptr<Buffer>*>(held); }, holder);
}

std::shared_ptr<VideoFrameRenderer::Buffer> VideoFrameRenderer::buffer(QSize size) {
    // Buffers of another size leave the list; one still shown lives on through its image.
    std::erase_if(buffers_, [&](const std::shared_ptr<Buffer>& held) { return held->size != size; });
    for (const std::shared_ptr<Buffer>& held : buffers_) {
        // Only images can share a buffer besides this list, and only this
        // thread makes images: once alone here it stays alone.
        if (held.use_count() == 1) {
            return held;
        }
    }
    // Four bytes a pixel, rounded up to a multiple of 64: a width of 100 needs 400 bytes and gets
    // 448, while 1920 needs 7680 and stays there.
    const std::size_t stride = (static_cast<std::size_t>(size.width()) * 4 + alignment - 1) / alignment * alignment;
    buffers_.push_back(std::make_shared<Buffer>(size, stride));
    return buffers_.back();
}

} // namespace mirvak
