#pragma once

#include <QImage>
#include <QSize>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

struct mpv_handle;
struct mpv_render_context;

namespace mirvak {

// The pictures of one mpv handle, rendered on a thread of its own through
// mpv's software render API into images of the size asked for. mpv's
// render call waits for each frame's display time; doing that here keeps
// the GUI thread free, which only paints the newest image. `frameReady` is
// called on the renderer's thread after each new image; it may only hand
// the news on (to the GUI thread, say). The render context is made on that
// thread too, as mpv makes it only once its core is free, which may take a
// while after the core has started; `opened` is called there once it is made
// (never when mpv refuses it, and then no image comes).
//
// The handle must outlive the renderer; the renderer's thread is stopped
// and its render context freed before its destructor returns.
class VideoFrameRenderer {
public:
    VideoFrameRenderer(mpv_handle* handle, std::function<void()> frameReady, std::function<void()> opened);
    ~VideoFrameRenderer();
    VideoFrameRenderer(const VideoFrameRenderer&) = delete;
    VideoFrameRenderer& operator=(const VideoFrameRenderer&) = delete;

    // The size in pixels of the images to come; the current frame is
    // rendered again at a new size.
    void setSize(QSize pixels);
    // The newest image (null before the first), shared, never written again.
    QImage frame() const;

private:
    struct Buffer;

    void run();
    QImage render(QSize size);
    std::shared_ptr<Buffer> buffer(QSize size);

    mpv_handle* handle_;
    // Written by the renderer's thread once made, read by the destructor
    // after that thread has ended.
    mpv_render_context* render_ = nullptr;
    std::function<void()> frameReady_;
    std::function<void()> opened_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    bool pending_ = false;
    QSize size_;
    QImage frame_;

    // Touched by the renderer's thread only: the images' memory, reused
    // once no image shares it any more.
    std::vector<std::shared_ptr<Buffer>> buffers_;
    std::thread thread_;
};

} // namespace mirvak
