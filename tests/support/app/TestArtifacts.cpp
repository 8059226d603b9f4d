/*
 * Turns one BGRA sample into a PNG file with libavcodec: it checks the sample, copies its pixels
 * into an RGBA frame, encodes that as a single packet and writes the packet out. Each failure it
 * detects throws, and the smart pointers then release the FFmpeg objects made so far.
 */
#include "tests/support/app/TestArtifacts.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

#include <fstream>
#include <memory>
#include <stdexcept>

namespace mirvak::test {

void writePng(const MediaSample& picture, const std::filesystem::path& file) {
    const VideoFormat* format = picture.videoFormat();
    // The pixel loop below relies on this check: it reads the first plane without testing for its
    // presence or size.
    if (format == nullptr || format->pixelFormat != PixelFormat::bgra || !picture.hasCompleteVideoData()) {
        throw std::runtime_error("not a BGRA picture");
    }
    const int width = format->width;
    const int height = format->height;
    const MediaPlane& plane = picture.planes.front();
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_PNG);
    if (codec == nullptr) {
        throw std::runtime_error("no PNG encoder");
    }
    // FFmpeg's free functions take the address of the pointer, hence the small lambdas as deleters
    // here and below.
    std::unique_ptr<AVCodecContext, void (*)(AVCodecContext*)> context(avcodec_alloc_context3(codec),
                                                                       [](AVCodecContext* c) { avcodec_free_context(&c); });
    context->width = width;
    context->height = height;
    context->pix_fmt = AV_PIX_FMT_RGBA;
    context->time_base = AVRational{1, 1};
    if (avcodec_open2(context.get(), codec, nullptr) < 0) {
        throw std::runtime_error("cannot open the PNG encoder");
    }
    std::unique_ptr<AVFrame, void (*)(AVFrame*)> frame(av_frame_alloc(), [](AVFrame* f) { av_frame_free(&f); });
    frame->width = width;
    frame->height = height;
    frame->format = AV_PIX_FMT_RGBA;
    if (av_frame_get_buffer(frame.get(), 0) < 0) {
        throw std::runtime_error("cannot allocate a frame");
    }
    for (int y = 0; y < height; ++y) {
        // Source and frame each step by their own stride, since either may pad its rows beyond
        // width * 4 bytes.
        const std::uint8_t* from = picture.storage->data() + plane.offset + plane.stride * static_cast<std::size_t>(y);
        std::uint8_t* to = frame->data[0] + static_cast<std::ptrdiff_t>(y) * frame->linesize[0];
        for (int x = 0; x < width; ++x) {
            // Swaps blue and red: the bytes 10 20 30 255 become 30 20 10 255.
            to[4 * x + 0] = from[4 * x + 2];
            to[4 * x + 1] = from[4 * x + 1];
            to[4 * x + 2] = from[4 * x + 0];
            to[4 * x + 3] = from[4 * x + 3];
        }
    }
    std::unique_ptr<AVPacket, void (*)(AVPacket*)> packet(av_packet_alloc(), [](AVPacket* p) { av_packet_free(&p); });
    // The null frame tells the encoder that no more pictures follow, so it hands out a packet it
    // may still hold back.
    if (avcodec_send_frame(context.get(), frame.get()) < 0 || avcodec_send_frame(context.get(), nullptr) < 0 ||
        avcodec_receive_packet(context.get(), packet.get()) < 0) {
        throw std::runtime_error("cannot encode the PNG");
    }
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(packet->data), packet->size);
    // A file that could not be opened shows up here too, because the failed open leaves the stream
    // in a failed state.
    if (!out) {
        throw std::runtime_error("cannot write " + file.string());
    }
}

} // namespace mirvak::test
