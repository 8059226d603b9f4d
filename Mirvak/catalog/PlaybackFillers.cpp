/*
 * Makes short movies of silence or black on demand and keeps them in a folder, one per format. A
 * request is validated and turned into a file name that spells out the format, then `ensure`
 * returns the existing file or has the matching writer encode a new one under a temporary name.
 * Both writers prepare a single frame and push it repeatedly through `FillerWriter`, which encodes
 * and muxes it. A mutex in each object guards the names already checked, while a process-wide one
 * serialises checking and encoding.
 */
#include "Mirvak/catalog/PlaybackFillers.h"

#include "Mirvak/catalog/MediaAsset.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/XdgPaths.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
}

#include <fmt/format.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>

#include <unistd.h>

namespace mirvak {

namespace {

namespace fs = std::filesystem;

std::string avError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// The FFmpeg free functions take the address of a pointer and null it; here that is the deleter's
// own parameter, which is enough because the unique_ptr is letting go of it anyway.
struct CodecFree {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct FrameFree {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketFree {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
// Freeing a format context does not close its file, so the file is closed first. After `finish`
// has run, `pb` is null and only the context is left to free.
struct OutputFree {
    void operator()(AVFormatContext* context) const {
        if (context->pb != nullptr) {
            avio_closep(&context->pb);
        }
        avformat_free_context(context);
    }
};

// One encoder writing one stream of a QuickTime file, fed with frames
// made by `next` until it returns none.
class FillerWriter {
public:
    // The order matters: the codec is configured before it is opened, the stream copies its
    // parameters from the opened codec, and the header needs both the stream and the open file. A
    // throw on the way releases whatever the members already own.
    FillerWriter(const fs::path& file, const AVCodec* codec, const std::function<void(AVCodecContext&)>& configure)
        : file_(file) {
        AVFormatContext* output = nullptr;
        check(avformat_alloc_output_context2(&output, nullptr, "mov", file.c_str()));
        output_.reset(output);
        context_.reset(avcodec_alloc_context3(codec));
        if (!context_) {
            throw Error("out of memory");
        }
        configure(*context_);
        // The container wants codec setup data in its header instead of in the packets, and the
        // encoder only heeds this flag if it is set before opening.
        if (output_->oformat->flags & AVFMT_GLOBALHEADER) {
            context_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        }
        check(avcodec_open2(context_.get(), codec, nullptr));
        stream_ = avformat_new_stream(output_.get(), nullptr);
        if (stream_ == nullptr) {
            throw Error("out of memory");
        }
        check(avcodec_parameters_from_context(stream_->codecpar, context_.get()));
        // Only a hint: writing the header may pick another time base, which is why `write`
        // rescales every packet.
        stream_->time_base = context_->time_base;
        check(avio_open(&output_->pb, file.c_str(), AVIO_FLAG_WRITE));
        check(avformat_write_header(output_.get(), nullptr));
        packet_.reset(av_packet_alloc());
    }

    AVCodecContext& context() { return *context_; }

    // One frame may yield no packet or several, so packets are taken until the encoder asks for
    // more input or reports its end. A null frame starts the final drain.
    void write(const AVFrame* frame) {
        check(avcodec_send_frame(context_.get(), frame));
        for (;;) {
            int result = avcodec_receive_packet(context_.get(), packet_.get());
            if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) {
                return;
            }
            check(result);
            // If the encoder counts in 1/30 s and the stream in 1/15360 s, a timestamp of 1
            // becomes 512.
            av_packet_rescale_ts(packet_.get(), context_->time_base, stream_->time_base);
            packet_->stream_index = stream_->index;
            check(av_interleaved_write_frame(output_.get(), packet_.get()));
        }
    }

    // Packets still held by the encoder must go out before the trailer, which completes the file.
    // Closing here, not in the deleter, lets a failed close be reported.
    void finish() {
        write(nullptr);
        check(av_write_trailer(output_.get()));
        check(avio_closep(&output_->pb));
    }

private:
    void check(int result) const {
        if (result < 0) {
            throw Error(fmt::format("“{}” could not be written: {}", file_.filename().string(), avError(result)));
        }
    }

    fs::path file_;
    std::unique_ptr<AVFormatContext, OutputFree> output_;
    std::unique_ptr<AVCodecContext, CodecFree> context_;
    std::unique_ptr<AVPacket, PacketFree> packet_;
    // Owned by `output_` and freed with it.
    AVStream* stream_ = nullptr;
};

void writeSilence(const fs::path& file, int sampleRate, int channelCount) {
    const AVCodec* codec = avcodec_find_encoder_by_name("aac");
    if (codec == nullptr) {
        throw Error("No AAC encoder is available.");
    }
    FillerWriter writer(file, codec, [&](AVCodecContext& context) {
        context.sample_rate = sampleRate;
        av_channel_layout_default(&context.ch_layout, channelCount);
        context.sample_fmt = AV_SAMPLE_FMT_FLTP;
        context.bit_rate = 32000 * channelCount;
        // One tick per sample, so a frame's timestamp is simply the count of samples before it.
        context.time_base = AVRational{1, sampleRate};
    });
    AVCodecContext& context = writer.context();
    std::unique_ptr<AVFrame, FrameFree> frame(av_frame_alloc());
    frame->format = context.sample_fmt;
    frame->nb_samples = context.frame_size > 0 ? context.frame_size : 1024;
    frame->sample_rate = sampleRate;
    av_channel_layout_copy(&frame->ch_layout, &context.ch_layout);
    if (av_frame_get_buffer(frame.get(), 0) < 0) {
        throw Error("out of memory");
    }
    av_samples_set_silence(frame->extended_data, 0, frame->nb_samples, channelCount, context.sample_fmt);
    // Frames are sent whole, so the file may run a little over: at 48000 Hz, 1440000 samples in
    // frames of 1024 take 1407 frames, or 1440768 samples.
    const auto total = static_cast<std::int64_t>(std::ceil(PlaybackFillers::length * sampleRate));
    for (std::int64_t at = 0; at < total; at += frame->nb_samples) {
        frame->pts = at;
        writer.write(frame.get());
    }
    writer.finish();
}

void writeBlack(const fs::path& file, int width, int height, double frameRate) {
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    if (codec == nullptr) {
        throw Error("No H.264 encoder is available.");
    }
    const int fps = std::max(1, static_cast<int>(std::lround(frameRate)));
    FillerWriter writer(file, codec, [&](AVCodecContext& context) {
        context.width = width;
        context.height = height;
        context.pix_fmt = AV_PIX_FMT_YUV420P;
        context.time_base = AVRational{1, fps};
        context.framerate = AVRational{fps, 1};
        // A key frame each second keeps the decoding needed after a seek short.
        context.gop_size = fps;
        context.max_b_frames = 0;
        av_opt_set(context.priv_data, "preset", "ultrafast", 0);
    });
    std::unique_ptr<AVFrame, FrameFree> frame(av_frame_alloc());
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = width;
    frame->height = height;
    if (av_frame_get_buffer(frame.get(), 0) < 0) {
        throw Error("out of memory");
    }
    // Limited-range black: Y 16, chroma 128.
    for (int plane = 0; plane < 3; ++plane) {
        const int rows = plane == 0 ? height : (height + 1) / 2;
        std::memset(frame->data[plane], plane == 0 ? 16 : 128, static_cast<std::size_t>(frame->linesize[plane]) * rows);
    }
    const auto frames = static_cast<std::int64_t>(std::ceil(PlaybackFillers::length * fps));
    for (std::int64_t index = 0; index < frames; ++index) {
        // The encoder may still hold the last frame's buffer; in that case the frame gets its own
        // copy of the planes.
        if (av_frame_make_writable(frame.get()) < 0) {
            throw Error("out of memory");
        }
        frame->pts = index;
        writer.write(frame.get());
    }
    writer.finish();
}

// A filler in place already when it opens and holds the expected track
// for at least the filler's length.
bool usable(const fs::path& file, MediaAsset::MediaType type) {
    try {
        const MediaAsset asset = MediaAsset::load(file);
        const auto tracks = asset.tracks(type);
        // Accepts anything from 29.9 s up, leaving room for small differences in the reported
        // duration.
        return !tracks.empty() && tracks.front().timeRange.duration.seconds() >= PlaybackFillers::length - 0.1;
    } catch (const std::exception&) {
        // A file that cannot be read counts as unusable, so it is made again instead of failing
        // the request.
        return false;
    }
}

// One filler is made at a time in this process.
std::mutex making;

} // namespace

fs::path PlaybackFillers::ensure(const std::string& name, bool audio,
                                 const std::function<void(const fs::path&)>& write) const {
    const fs::path file = folder_ / name;
    {
        std::lock_guard lock(mutex_);
        std::error_code error;
        // A name checked earlier is not opened again, but the file must still exist, as the cache
        // folder can be emptied while the program runs.
        if (checked_.count(name) != 0 && fs::is_regular_file(file, error)) {
            return file;
        }
    }
    // `mutex_` is released by now, so requests for known fillers need not wait for an encoding. A
    // second thread wanting the same new format waits here, then finds the finished file usable
    // and skips the work.
    std::lock_guard lock(making);
    if (!usable(file, audio ? MediaAsset::MediaType::audio : MediaAsset::MediaType::video)) {
        std::error_code error;
        fs::create_directories(folder_, error);
        if (error) {
            throw Error(fmt::format("The playback filler folder “{}” could not be made: {}", folder_.string(),
                                    error.message()));
        }
        // The process id keeps two processes off each other's partial file, and staying in the
        // same folder keeps the rename within one file system.
        const fs::path temporary = folder_ / fmt::format(".{}.{}.partial.mov", name, ::getpid());
        try {
            write(temporary);
        } catch (const std::exception& failure) {
            fs::remove(temporary, error);
            throw Error(fmt::format("The playback filler folder “{}” could not be written: {}", folder_.string(),
                                    failure.what()));
        }
        fs::rename(temporary, file, error);
        if (error) {
            fs::remove(temporary, error);
            throw Error(fmt::format("The playback filler folder “{}” could not be written: {}", folder_.string(),
                                    error.message()));
        }
    }
    std::lock_guard checked(mutex_);
    checked_.insert(name);
    return file;
}

fs::path PlaybackFillers::defaultFolder() {
    return xdg::cacheHome() / "Mirvak" / "playback-fillers";
}

PlaybackFillers::PlaybackFillers(fs::path folder) : folder_(std::move(folder)) {}

fs::path PlaybackFillers::silence(int sampleRate, int channelCount) const {
    if (sampleRate <= 0 || channelCount <= 0 || channelCount > 8) {
        throw Error(fmt::format("No silence can be made for {} Hz with {} channels.", sampleRate, channelCount));
    }
    return ensure(fmt::format("silence-aac-{}hz-{}ch.mov", sampleRate, channelCount), true,
                  [&](const fs::path& file) { writeSilence(file, sampleRate, channelCount); });
}

fs::path PlaybackFillers::black(int width, int height, double frameRate) const {
    // The yuv420p format halves the chroma planes in both directions, so odd sizes are refused.
    if (width <= 0 || height <= 0 || width % 2 != 0 || height % 2 != 0) {
        throw Error(fmt::format("No black picture can be made at {}×{}.", width, height));
    }
    // Rounding before naming lets close rates share a file: 29.97 and 30 both give 30fps. Rates
    // below one, and those that are not finite, become 1.
    const int fps = std::max(1, static_cast<int>(std::lround(std::isfinite(frameRate) ? frameRate : 1)));
    return ensure(fmt::format("black-h264-{}x{}-{}fps.mov", width, height, fps), false,
                  [&](const fs::path& file) { writeBlack(file, width, height, fps); });
}

PlaybackTimeline::Fillers PlaybackFillers::fillers() const {
    PlaybackTimeline::Fillers result;
    result.length = length;
    // Both callbacks capture `this`, so this object must outlive the returned value and its
    // copies.
    result.silence = [this](int sampleRate, int channelCount) { return silence(sampleRate, channelCount); };
    result.black = [this](int width, int height, double frameRate) { return black(width, height, frameRate); };
    return result;
}

} // namespace mirvak
