/*
 * Decodes one audio stream of a media file with FFmpeg and collects it as mono float samples at
 * the converter's rate. Packets go from the demuxer to the decoder, and its frames through a
 * resampler that appends to a single vector. Both decoder and resampler can hold samples back, so
 * at the end the decoder is flushed first and the resampler after it. Failures leave as
 * exceptions, and the FFmpeg objects are held by owners that free them on that way out too.
 */
#include "speech-helper/AudioConverter.h"

#include "MirvakCore/platform/Error.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <fmt/format.h>

#include <memory>

namespace mirvak {

namespace {

std::string avError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// These deleters let unique_ptr own FFmpeg objects. The FFmpeg calls take the address of a pointer
// and null it, which here clears just the deleter's own parameter.
struct InputCloser {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct CodecFree {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct FrameFree {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketFree {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct ResamplerFree {
    void operator()(SwrContext* context) const { swr_free(&context); }
};

// The message carries the file name without its folder. Being noreturn, it lets callers go on
// without a return after a failed check.
[[noreturn]] void fail(const std::filesystem::path& file, const std::string& reason) {
    throw Error(fmt::format("The audio file “{}” could not be read: {}", file.filename().string(), reason));
}

// Turns decoded frames into 16 kHz mono float, made on the first frame
// (its layout and rate are the ones that count; a stream that changes
// them midway is resampled from a fresh context).
class Resampler {
public:
    // Keeps a reference to the path, not a copy, so the path must outlive this object.
    explicit Resampler(const std::filesystem::path& file) : file_(file) {}

    void add(const AVFrame& frame, std::vector<float>& out) {
        // The first frame gets here through the null context. Later frames reuse the context until
        // rate, sample format or layout differs.
        if (!context_ || frame.sample_rate != rate_ || frame.format != format_ ||
            av_channel_layout_compare(&frame.ch_layout, &layout_) != 0) {
            // The old context's tail must be written before configure() frees it, or the samples
            // it still holds would be lost and the output would fall short at the change.
            drain(out);
            configure(frame);
        }
        convert(frame.extended_data, frame.nb_samples, out);
    }

    // Null data with a count of zero tells swresample to give out what it has buffered. Without a
    // context, when no frame ever came, nothing is appended.
    void drain(std::vector<float>& out) {
        if (context_) {
            convert(nullptr, 0, out);
        }
    }

    ~Resampler() { av_channel_layout_uninit(&layout_); }

private:
    void configure(const AVFrame& frame) {
        context_.reset();
        av_channel_layout_uninit(&layout_);
        // Stores the layout as the frame states it, even if unspecified. Storing the default put
        // in its place below would make the comparison in add() differ for every such frame and
        // rebuild the context each time.
        if (av_channel_layout_copy(&layout_, &frame.ch_layout) < 0) {
            fail(file_, "unusable channel layout");
        }
        // A shallow copy that borrows from the frame, so it is not uninitialised here; layout_
        // holds the deep copy that outlives the frame.
        AVChannelLayout input = frame.ch_layout;
        AVChannelLayout defaultLayout;
        if (input.order == AV_CHANNEL_ORDER_UNSPEC) {
            av_channel_layout_default(&defaultLayout, input.nb_channels);
            input = defaultLayout;
        }
        AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
        SwrContext* context = nullptr;
        int result = swr_alloc_set_opts2(&context, &mono, AV_SAMPLE_FMT_FLT, AudioConverter::sampleRate, &input,
                                         static_cast<AVSampleFormat>(frame.format), frame.sample_rate, 0, nullptr);
        if (result < 0 || context == nullptr) {
            fail(file_, avError(result));
        }
        // Ownership is taken before swr_init, so a failed initialisation still frees the context.
        context_.reset(context);
        if ((result = swr_init(context)) < 0) {
            fail(file_, avError(result));
        }
        rate_ = frame.sample_rate;
        format_ = frame.format;
    }

    void convert(const std::uint8_t* const* data, int count, std::vector<float>& out) {
        // An upper bound that includes samples already buffered. The vector grows by this much and
        // is then cut to what was produced: with 1000 samples present, a capacity of 400 and 341
        // produced, it goes to 1400 and back to 1341.
        const int capacity = swr_get_out_samples(context_.get(), count);
        if (capacity <= 0) {
            return;
        }
        const std::size_t before = out.size();
        out.resize(before + static_cast<std::size_t>(capacity));
        auto* target = reinterpret_cast<std::uint8_t*>(out.data() + before);
        const int produced = swr_convert(context_.get(), &target, capacity, const_cast<const std::uint8_t**>(data),
                                         count);
        if (produced < 0) {
            out.resize(before);
            fail(file_, avError(produced));
        }
        out.resize(before + static_cast<std::size_t>(produced));
    }

    const std::filesystem::path& file_;
    std::unique_ptr<SwrContext, ResamplerFree> context_;
    AVChannelLayout layout_{};
    int rate_ = 0;
    int format_ = -1;
};

} // namespace

std::vector<float> AudioConverter::read(const std::filesystem::path& file) {
    AVFormatContext* rawInput = nullptr;
    int result = avformat_open_input(&rawInput, file.c_str(), nullptr, nullptr);
    if (result < 0) {
        fail(file, avError(result));
    }
    // Wrapped only after a successful open, since avformat_open_input frees the context itself
    // when it fails.
    std::unique_ptr<AVFormatContext, InputCloser> input(rawInput);
    if ((result = avformat_find_stream_info(input.get(), nullptr)) < 0) {
        fail(file, avError(result));
    }
    const AVCodec* codec = nullptr;
    const int streamIndex = av_find_best_stream(input.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (streamIndex < 0 || codec == nullptr) {
        fail(file, "no audio stream");
    }
    std::unique_ptr<AVCodecContext, CodecFree> decoder(avcodec_alloc_context3(codec));
    if (!decoder) {
        fail(file, "out of memory");
    }
    if ((result = avcodec_parameters_to_context(decoder.get(), input->streams[streamIndex]->codecpar)) < 0 ||
        (result = avcodec_open2(decoder.get(), codec, nullptr)) < 0) {
        fail(file, avError(result));
    }

    std::vector<float> samples;
    Resampler resampler(file);
    std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
    std::unique_ptr<AVFrame, FrameFree> frame(av_frame_alloc());
    // Takes frames until the decoder asks for more input or reports its end. Emptying it after
    // each packet leaves it ready to accept the next one.
    auto receive = [&] {
        for (;;) {
            const int code = avcodec_receive_frame(decoder.get(), frame.get());
            if (code == AVERROR(EAGAIN) || code == AVERROR_EOF) {
                return;
            }
            if (code < 0) {
                fail(file, avError(code));
            }
            resampler.add(*frame, samples);
            av_frame_unref(frame.get());
        }
    };
    for (;;) {
        result = av_read_frame(input.get(), packet.get());
        if (result == AVERROR_EOF) {
            break;
        }
        if (result < 0) {
            fail(file, avError(result));
        }
        // Packets of other streams, such as video, are dropped, but their data must still be
        // released before the packet is reused.
        if (packet->stream_index == streamIndex) {
            result = avcodec_send_packet(decoder.get(), packet.get());
            av_packet_unref(packet.get());
            if (result < 0 && result != AVERROR(EAGAIN)) {
                fail(file, avError(result));
            }
            receive();
        } else {
            av_packet_unref(packet.get());
        }
    }
    // A null packet puts the decoder into draining mode, so the next receive() gets its delayed
    // frames and stops at end of stream.
    avcodec_send_packet(decoder.get(), nullptr);
    receive();
    resampler.drain(samples);
    return samples;
}

} // namespace mirvak
