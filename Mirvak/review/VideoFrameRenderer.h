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
// the news on (to the GUI thread, say).
//
// The handle must outlive the renderer; the renderer's thread is stopped
// and its render context freed before its destructor returns.
class VideoFrameRenderer {
public:
    VideoFrameRenderer(mpv_handle* handle, std::function<void()> frameReady);
    ~VideoFrameRenderer();
    VideoFrameRenderer(const VideoFrameRenderer&) = delete;
    VideoFrameRenderer& operator=(const VideoFrameRenderer&) = delete;

    // Whether mpv gave a render context; without one no image comes.
    bool valid() const { return render_ != nullptr; }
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

    mpv_render_context* render_ = nullptr;
    std::function<void()> frameReady_;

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
