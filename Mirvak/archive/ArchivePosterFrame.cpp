/*
 * Decodes a single picture out of a video file. The path overload opens the file and passes its
 * descriptor to the other one, which finds the best video stream, seeks back to a key frame and
 * decodes forward until a frame reaches the target time. That frame, or the last one before the
 * end, goes through the scaler, which also turns it upright. Failures along the way give an empty
 * result, and FFmpeg's objects are held by owning pointers so that each early return frees them.
 */
#include "Mirvak/archive/ArchivePosterFrame.h"

#include "Mirvak/media/ScalerColours.h"

#include "Mirvak/media/DescriptorDemuxer.h"
#include "Mirvak/media/FFmpegLog.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/FileDescriptor.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <QTransform>

#include <cmath>
#include <fcntl.h>
#include <memory>

namespace mirvak {

namespace {

// FFmpeg's free functions for contexts, frames and packets take the address of a pointer and null
// it; here that is the deleter's own copy.
struct CodecFreer {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct FrameFreer {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketFreer {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct ScalerFreer {
    void operator()(SwsContext* context) const { sws_freeContext(context); }
};

// The clockwise rotation the stream asks its frames to be shown with.
double rotationOf(const AVStream* stream) {
    size_t size = 0;
    const std::uint8_t* matrix = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
    // A display matrix is nine 32-bit integers; a shorter block would be read past its end, so it
    // counts as no rotation.
    if (!matrix || size < 9 * sizeof(std::int32_t)) {
        return 0;
    }
    // FFmpeg answers in counter-clockwise degrees, or NaN for a matrix it cannot invert, hence the
    // sign change: -90 becomes 90 clockwise.
    const double counterClockwise = av_display_rotation_get(reinterpret_cast<const std::int32_t*>(matrix));
    return std::isnan(counterClockwise) ? 0 : -counterClockwise;
}

std::optional<QImage> scaled(const AVFrame* frame, QSize maximum, double rotation) {
    // An odd number of quarter turns swaps width and height: 90 and -90 both give 1, while 180
    // gives 2 and stays as it is.
    const bool sideways = std::fmod(std::abs(std::round(rotation / 90)), 2.0) == 1.0;
    QSize shown = sideways ? QSize(frame->height, frame->width) : QSize(frame->width, frame->height);
    if (shown.isEmpty()) {
        return std::nullopt;
    }
    // Frames are only ever shrunk. The fit is made on the upright size and then swapped back,
    // because scaling runs before turning: 1920x1080 turned by 90 is shown as 1080x1920, fits
    // 320x180 as 101x180, and is scaled to 180x101.
    if (shown.width() > maximum.width() || shown.height() > maximum.height()) {
        shown = shown.scaled(maximum, Qt::KeepAspectRatio);
    }
    const QSize target = sideways ? QSize(shown.height(), shown.width()) : shown;
    std::unique_ptr<SwsContext, ScalerFreer> scaler(
        sws_getContext(frame->width, frame->height, static_cast<AVPixelFormat>(frame->format), target.width(),
                       target.height(), AV_PIX_FMT_RGB32, SWS_BICUBIC, nullptr, nullptr, nullptr));
    if (!scaler) {
        return std::nullopt;
    }
    // Read as tagged: the recorder writes BT.709.
    ScalerColours::apply(scaler.get(), ScalerColours::of(*frame));
    QImage image(target, QImage::Format_RGB32);
    // The scaler writes straight into the image's memory, so the stride must be Qt's own bytes per
    // line.
    std::uint8_t* planes[4] = {image.bits(), nullptr, nullptr, nullptr};
    int strides[4] = {static_cast<int>(image.bytesPerLine()), 0, 0, 0};
    if (sws_scale(scaler.get(), frame->data, frame->linesize, 0, frame->height, planes, strides) <= 0) {
        return std::nullopt;
    }
    if (std::round(rotation) != 0) {
        // Snapped to whole quarter turns, matching the size worked out above: 89.6 turns by 90,
        // and 30 by nothing.
        image = image.transformed(QTransform().rotate(std::round(rotation / 90) * 90));
    }
    return image;
}

} // namespace

std::optional<QImage> ArchivePosterFrame::make(const std::filesystem::path& file, double seconds, QSize maximum,
                                               std::stop_token cancel) {
    std::optional<FileDescriptor> descriptor;
    try {
        descriptor = openRegularFile(AT_FDCWD, file, O_RDONLY | O_CLOEXEC, file.string(), "Read the recording");
    } catch (const PosixError&) {
        return std::nullopt; // unreadable: no frame, as for a damaged file
    }
    if (!descriptor) {
        return std::nullopt;
    }
    // The local descriptor stays open until the call returns and is then closed here.
    return make(descriptor->get(), file.filename(), seconds, maximum, std::move(cancel));
}

std::optional<QImage> ArchivePosterFrame::make(int descriptor, const std::filesystem::path& name, double seconds,
                                               QSize maximum, std::stop_token cancel) {
    FFmpegLog::routeToSystemLog(); // a damaged file's complaints go where FFmpeg's other messages go
    // The demuxer is given the address of the token, which as a parameter lasts for the whole
    // call.
    const std::unique_ptr<DescriptorDemuxer> demuxer = DescriptorDemuxer::open(descriptor, name, &cancel);
    if (!demuxer) {
        return std::nullopt;
    }
    AVFormatContext* input = demuxer->get();
    if (avformat_find_stream_info(input, nullptr) < 0) {
        return std::nullopt;
    }
    const AVCodec* codec = nullptr;
    const int streamIndex = av_find_best_stream(input, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (streamIndex < 0 || !codec) {
        return std::nullopt;
    }
    AVStream* stream = input->streams[streamIndex];
    std::unique_ptr<AVCodecContext, CodecFreer> decoder(avcodec_alloc_context3(codec));
    if (!decoder || avcodec_parameters_to_context(decoder.get(), stream->codecpar) < 0) {
        return std::nullopt;
    }
    // Frames before the target are only decoded to reach it: those no
    // other frame refers to are skipped until the target's packets come.
    decoder->skip_frame = AVDISCARD_NONREF;
    if (avcodec_open2(decoder.get(), codec, nullptr) < 0) {
        return std::nullopt;
    }
    // Stream times need not start at zero. With a time base of 1/600 and a start of 1200, 0.5
    // seconds gives 1200 + 300 = 1500; negative seconds count as 0.
    const std::int64_t origin = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;
    const std::int64_t target =
        origin + av_rescale_q(static_cast<std::int64_t>(std::max(0.0, seconds) * AV_TIME_BASE), AV_TIME_BASE_Q,
                              stream->time_base);
    // A seek that fails leaves the file at its start, which still decodes
    // forward to the target.
    av_seek_frame(input, streamIndex, target, AVSEEK_FLAG_BACKWARD);

    std::unique_ptr<AVPacket, PacketFreer> packet(av_packet_alloc());
    std::unique_ptr<AVFrame, FrameFreer> frame(av_frame_alloc());
    std::unique_ptr<AVFrame, FrameFreer> last(av_frame_alloc());
    bool haveLast = false;
    bool draining = false;
    while (!cancel.stop_requested()) {
        if (!draining) {
            const int read = av_read_frame(input, packet.get());
            if (read < 0) {
                draining = true;
                // A null packet tells the decoder that no more input comes, so it hands out the
                // frames it still holds and then reports the end.
                avcodec_send_packet(decoder.get(), nullptr);
            } else {
                const bool ours = packet->stream_index == streamIndex;
                // From the first packet due at or after the target every frame may be the answer,
                // so skipping ends and is not turned on again.
                if (ours && packet->pts != AV_NOPTS_VALUE && packet->pts >= target) {
                    decoder->skip_frame = AVDISCARD_DEFAULT;
                }
                const int sent = ours ? avcodec_send_packet(decoder.get(), packet.get()) : 0;
                // The packet is reused for the next read, so its data is released on each pass,
                // including for other streams' packets, which are never sent.
                av_packet_unref(packet.get());
                if (sent < 0 && sent != AVERROR(EAGAIN)) {
                    continue; // a damaged packet; later ones may decode
                }
            }
        }
        while (true) {
            // One packet may yield no frame or several, so frames are taken until the decoder asks
            // for more input.
            const int received = avcodec_receive_frame(decoder.get(), frame.get());
            if (received == AVERROR(EAGAIN)) {
                break;
            }
            if (received < 0) {
                // The end of the stream: the last frame stands in for a
                // target beyond it.
                return haveLast && !cancel.stop_requested() ? scaled(last.get(), maximum, rotationOf(stream))
                                                            : std::nullopt;
            }
            const std::int64_t time = frame->best_effort_timestamp;
            // A frame without a time cannot be compared and is taken as it is. With a target of
            // 1500, a frame at 1480 is kept as the last one and the next, at 1500, is returned.
            if (time == AV_NOPTS_VALUE || time >= target) {
                return scaled(frame.get(), maximum, rotationOf(stream));
            }
            // Moving a reference overwrites the destination without freeing it, so the older frame
            // has to be released first.
            av_frame_unref(last.get());
            av_frame_move_ref(last.get(), frame.get());
            haveLast = true;
        }
    }
    // Reached only when cancelling ends the loop.
    return std::nullopt;
}

} // namespace mirvak
