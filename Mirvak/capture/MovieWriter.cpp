#include "Mirvak/capture/MovieWriter.h"

#include "Mirvak/capture/VideoFrameConverter.h"
#include "Mirvak/media/FFmpegLog.h"

#include "MirvakCore/platform/DescriptorIO.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/FileDescriptor.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace mirvak {

namespace {

// Video times in the file: the usual 90 kHz clock of H.264 streams.
constexpr int videoTimescale = 90000;
// Audio later than the samples written so far by more than this (in
// seconds) is placed at its time, the hole filled with silence; smaller
// differences are capture jitter and are written back to back.
constexpr double audioGapTolerance = 0.02;
// Bytes the muxer hands to the file at a time.
constexpr int ioBufferSize = 64 * 1024;

std::string avError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// The FFmpeg sample format that reads a linear-PCM description as it
// stands, or AV_SAMPLE_FMT_NONE when the encoder cannot take it: only
// packed samples in the machine's byte order (the sound server's).
AVSampleFormat sampleFormatOf(const AudioFormat& format) {
    if (format.encoding != AudioFormat::Encoding::linearPCM || format.channelsPerFrame == 0 ||
        format.framesPerPacket != 1 || (format.flags & AudioFormat::isPacked) == 0 ||
        (format.flags & AudioFormat::isAlignedHigh) != 0 || (format.flags & AudioFormat::isBigEndian) != 0) {
        return AV_SAMPLE_FMT_NONE;
    }
    const bool isFloat = (format.flags & AudioFormat::isFloat) != 0;
    const bool isSigned = (format.flags & AudioFormat::isSignedInteger) != 0;
    AVSampleFormat packed = AV_SAMPLE_FMT_NONE;
    if (isFloat && !isSigned && format.bitsPerChannel == 32) {
        packed = AV_SAMPLE_FMT_FLT;
    } else if (isFloat && !isSigned && format.bitsPerChannel == 64) {
        packed = AV_SAMPLE_FMT_DBL;
    } else if (!isFloat && isSigned && format.bitsPerChannel == 16) {
        packed = AV_SAMPLE_FMT_S16;
    } else if (!isFloat && isSigned && format.bitsPerChannel == 32) {
        packed = AV_SAMPLE_FMT_S32;
    } else if (!isFloat && !isSigned && format.bitsPerChannel == 8) {
        packed = AV_SAMPLE_FMT_U8;
    } else {
        return AV_SAMPLE_FMT_NONE;
    }
    const std::uint32_t sampleBytes = format.bitsPerChannel / 8;
    const bool interleaved = format.interleaved();
    if (format.bytesPerFrame != (interleaved ? sampleBytes * format.channelsPerFrame : sampleBytes) ||
        format.bytesPerPacket != format.bytesPerFrame) {
        return AV_SAMPLE_FMT_NONE;
    }
    return interleaved ? packed : av_get_planar_sample_fmt(packed);
}

struct PacketDeleter {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
using PacketPointer = std::unique_ptr<AVPacket, PacketDeleter>;

} // namespace

class MovieWriter::Impl {
public:
    explicit Impl(std::filesystem::path output) : output_(std::move(output)) {
        FFmpegLog::routeToSystemLog();
        fd_ = FileDescriptor(::open(output_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644));
        if (!fd_) {
            throw PosixError(errno, output_.string(), "Cannot create the movie file");
        }
    }

    ~Impl() {
        {
            std::lock_guard lock(mutex_);
            if (status_ == Status::writing || status_ == Status::unknown) {
                status_ = Status::cancelled;
            }
            cancelled_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable()) {
            thread_.join();
        }
        // A finish that was asked for but cut short still reports back, so
        // whoever waits for it is not left waiting.
        complete();
        release();
    }

    const std::filesystem::path& outputPath() const { return output_; }

    bool addInput(const InputSettings& settings, const MediaFormat& sourceFormat) {
        if (codec_ != nullptr) {
            return false;
        }
        bool added = std::holds_alternative<VideoSettings>(settings)
                         ? addVideoInput(std::get<VideoSettings>(settings), sourceFormat)
                         : addAudioInput(std::get<AudioSettings>(settings), sourceFormat);
        if (!added) {
            releaseEncoder();
        }
        return added;
    }

    bool startWriting() {
        if (codec_ == nullptr || status() != Status::unknown) {
            return false;
        }
        if (int result = openMuxer(); result < 0) {
            fail(fmt::format("Cannot write the movie header: {}", avError(result)));
            return false;
        }
        {
            std::lock_guard lock(mutex_);
            status_ = Status::writing;
        }
        thread_ = std::thread([this] { run(); });
        return true;
    }

    void startSession(MediaTime sourceTime) { sessionStart_ = sourceTime; }

    bool isReadyForMoreMediaData() const {
        std::lock_guard lock(mutex_);
        return readyLocked();
    }

    bool append(MediaSample sample) {
        {
            std::lock_guard lock(mutex_);
            if (!readyLocked()) {
                return false;
            }
            queue_.push_back(std::move(sample));
        }
        wake_.notify_all();
        return true;
    }

    void markAsFinished() {
        std::lock_guard lock(mutex_);
        markedFinished_ = true;
    }

    void endSession(MediaTime sourceTime) {
        std::lock_guard lock(mutex_);
        sessionEnd_ = sourceTime;
    }

    void finishWriting(std::function<void()> completion) {
        bool started = false;
        {
            std::lock_guard lock(mutex_);
            markedFinished_ = true;
            completion_ = std::move(completion);
            finishRequested_ = true;
            started = thread_.joinable();
        }
        if (started) {
            wake_.notify_all();
            return;
        }
        // Never started: nothing to encode. Finish on a thread all the same,
        // so that the completion never runs on the caller's.
        {
            std::lock_guard lock(mutex_);
            if (status_ == Status::unknown) {
                status_ = Status::failed;
                error_ = "The movie writer was finished before it started writing";
            }
        }
        thread_ = std::thread([this] { complete(); });
    }

    Status status() const {
        std::lock_guard lock(mutex_);
        return status_;
    }

    std::optional<std::string> error() const {
        std::lock_guard lock(mutex_);
        return error_;
    }

private:
    bool readyLocked() const {
        std::size_t capacity = isVideo_ ? videoQueueCapacity : audioQueueCapacity;
        return status_ == Status::writing && !markedFinished_ && !finishRequested_ && queue_.size() < capacity;
    }

    void fail(std::string message) {
        std::lock_guard lock(mutex_);
        if (status_ != Status::failed) {
            status_ = Status::failed;
            error_ = std::move(message);
        }
    }

    bool failed() const { return status() == Status::failed; }

    // --- set-up -------------------------------------------------------

    bool addVideoInput(const VideoSettings& settings, const MediaFormat& sourceFormat) {
        const VideoFormat* source = std::get_if<VideoFormat>(&sourceFormat);
        if (source == nullptr || settings.width <= 0 || settings.height <= 0 || settings.frameRate <= 0 ||
            source->width != settings.width || source->height != settings.height) {
            return false;
        }
        const AVCodec* encoder = avcodec_find_encoder_by_name("libx264");
        if (encoder == nullptr) {
            return false;
        }
        codec_ = avcodec_alloc_context3(encoder);
        if (codec_ == nullptr) {
            return false;
        }
        isVideo_ = true;
        videoFormat_ = *source;
        frameRate_ = settings.frameRate;
        codec_->width = settings.width;
        codec_->height = settings.height;
        codec_->pix_fmt = AV_PIX_FMT_YUV420P;
        codec_->time_base = AVRational{1, videoTimescale};
        codec_->framerate = AVRational{settings.frameRate, 1};
        codec_->bit_rate = settings.averageBitRate;
        codec_->gop_size = settings.maxKeyFrameInterval;
        // No reordering: every frame leaves the encoder when it is sent, so
        // finishing a segment does not wait for frames held back.
        codec_->max_b_frames = 0;
        codec_->color_primaries = AVCOL_PRI_BT709;
        codec_->color_trc = AVCOL_TRC_BT709;
        codec_->colorspace = AVCOL_SPC_BT709;
        codec_->color_range = AVCOL_RANGE_MPEG;
        // The converter takes each chroma sample from the mean of its 2 × 2
        // pixels, so it sits at their centre. Untagged, H.264 means the left
        // edge, and a player that places chroma by the tag (libmpv does)
        // would draw every colour edge a quarter of a chroma sample off.
        codec_->chroma_sample_location = AVCHROMA_LOC_CENTER;
        codec_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        AVDictionary* options = nullptr;
        // Without look-ahead every frame leaves the encoder at once. Of the
        // fast presets this one keeps deblocking and arithmetic coding (what
        // the bit rate buys) at about a third of one core for a 720p call
        // window at 15 frames per second (bench/SegmentEncodingBench).
        av_dict_set(&options, "preset", "superfast", 0);
        av_dict_set(&options, "tune", "zerolatency", 0);
        // A window that changes little (slides, a document, a quiet call)
        // needs far less than the average bit rate, and the rate control
        // would spend it by lowering the quantiser to zero: near-lossless
        // coefficients that cost the encoder CPU and the disk space for
        // detail no one sees. A floor of 10 (a quantiser step of about 2,
        // long the encoder's own default) keeps such pictures within a
        // grey level or so of the screen; busier pictures sit well above
        // it and do not change.
        codec_->qmin = 10;
        // One encoding thread. Left to itself the encoder splits every frame
        // into a slice per core-ish (eleven for 720p) and wakes a thread per
        // slice and per look-ahead slot for each frame; at 15 frames a second
        // a whole frame takes a few milliseconds on one core, and the waking
        // and waiting cost more CPU than the encoding they spread. One slice
        // per frame also spends no bits on slice borders.
        codec_->thread_count = 1;
        int result = avcodec_open2(codec_, encoder, &options);
        av_dict_free(&options);
        if (result < 0) {
            return false;
        }
        frame_ = av_frame_alloc();
        if (frame_ == nullptr) {
            return false;
        }
        frame_->format = AV_PIX_FMT_YUV420P;
        frame_->width = settings.width;
        frame_->height = settings.height;
        if (av_frame_get_buffer(frame_, 0) < 0) {
            return false;
        }
        return true;
    }

    bool addAudioInput(const AudioSettings& settings, const MediaFormat& sourceFormat) {
        const AudioFormat* source = std::get_if<AudioFormat>(&sourceFormat);
        if (source == nullptr || settings.sampleRate <= 0 || settings.channels <= 0 ||
            source->sampleRate != static_cast<double>(settings.sampleRate) ||
            source->channelsPerFrame != static_cast<std::uint32_t>(settings.channels)) {
            return false;
        }
        AVSampleFormat inputFormat = sampleFormatOf(*source);
        if (inputFormat == AV_SAMPLE_FMT_NONE) {
            return false;
        }
        const AVCodec* encoder = avcodec_find_encoder_by_name("aac");
        if (encoder == nullptr || !supportsRate(encoder, settings.sampleRate)) {
            return false;
        }
        codec_ = avcodec_alloc_context3(encoder);
        if (codec_ == nullptr) {
            return false;
        }
        isVideo_ = false;
        audioFormat_ = *source;
        codec_->sample_fmt = AV_SAMPLE_FMT_FLTP;
        codec_->sample_rate = settings.sampleRate;
        av_channel_layout_default(&codec_->ch_layout, settings.channels);
        codec_->time_base = AVRational{1, settings.sampleRate};
        codec_->bit_rate = settings.bitRate.value_or(defaultAacBitRate(settings.sampleRate, settings.channels));
        codec_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        AVDictionary* options = nullptr;
        // The encoder's default search (two nested loops over every band's
        // scale) costs about three times as much as its fast search, which
        // at these bit rates decodes at least as close to what was
        // recorded. Left and right are coded as they are: choosing per band
        // between that, mid/side and intensity stereo cost the fast search
        // more than all the rest of its work on a steady tone, and without
        // it the sound still decodes closer to what was recorded than with
        // the default search (CPU in bench/CaptureWorkerBench).
        av_dict_set(&options, "aac_coder", "fast", 0);
        av_dict_set(&options, "aac_ms", "0", 0);
        av_dict_set(&options, "aac_is", "0", 0);
        const int opened = avcodec_open2(codec_, encoder, &options);
        av_dict_free(&options);
        if (opened < 0) {
            return false;
        }
        if (swr_alloc_set_opts2(&resampler_, &codec_->ch_layout, AV_SAMPLE_FMT_FLTP, settings.sampleRate,
                                &codec_->ch_layout, inputFormat, settings.sampleRate, 0, nullptr) < 0 ||
            swr_init(resampler_) < 0) {
            return false;
        }
        inputSampleFormat_ = inputFormat;
        fifo_ = av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, settings.channels, std::max(codec_->frame_size, 1024));
        return fifo_ != nullptr;
    }

    static bool supportsRate(const AVCodec* encoder, int rate) {
        if (encoder->supported_samplerates == nullptr) {
            return true;
        }
        for (const int* r = encoder->supported_samplerates; *r != 0; ++r) {
            if (*r == rate) {
                return true;
            }
        }
        return false;
    }

    static std::int64_t defaultAacBitRate(int sampleRate, int channels) {
        std::int64_t wanted = 64000LL * channels;
        std::vector<std::int64_t> rates = applicableAacBitRates(sampleRate, channels);
        if (!rates.empty() && rates.back() < wanted) {
            return rates.back();
        }
        return wanted;
    }

    static int writeToFile(void* opaque, std::uint8_t* buffer, int size) {
        const auto& file = *static_cast<const FileDescriptor*>(opaque);
        try {
            writeAllToDescriptor(file.get(),
                                 std::string_view(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(size)),
                                 {}, {});
        } catch (const PosixError& error) {
            return AVERROR(error.code());
        }
        return size;
    }

    static std::int64_t seekInFile(void* opaque, std::int64_t offset, int whence) {
        const int fd = static_cast<const FileDescriptor*>(opaque)->get();
        if (whence == AVSEEK_SIZE) {
            struct stat info {};
            return ::fstat(fd, &info) == 0 ? static_cast<std::int64_t>(info.st_size) : AVERROR(errno);
        }
        off_t position = ::lseek(fd, offset, whence & ~AVSEEK_FORCE);
        return position < 0 ? AVERROR(errno) : static_cast<std::int64_t>(position);
    }

    int openMuxer() {
        int result = avformat_alloc_output_context2(&muxer_, nullptr, "mov", nullptr);
        if (result < 0) {
            return result;
        }
        auto* buffer = static_cast<unsigned char*>(av_malloc(ioBufferSize));
        if (buffer == nullptr) {
            return AVERROR(ENOMEM);
        }
        io_ = avio_alloc_context(buffer, ioBufferSize, 1, &fd_, nullptr, &writeToFile, &seekInFile);
        if (io_ == nullptr) {
            av_free(buffer);
            return AVERROR(ENOMEM);
        }
        muxer_->pb = io_;
        muxer_->flags |= AVFMT_FLAG_CUSTOM_IO;
        stream_ = avformat_new_stream(muxer_, nullptr);
        if (stream_ == nullptr) {
            return AVERROR(ENOMEM);
        }
        stream_->time_base = codec_->time_base;
        if (isVideo_) {
            stream_->avg_frame_rate = codec_->framerate;
        }
        result = avcodec_parameters_from_context(stream_->codecpar, codec_);
        if (result < 0) {
            return result;
        }
        result = avformat_write_header(muxer_, nullptr);
        if (result < 0) {
            return result;
        }
        headerWritten_ = true;
        return 0;
    }

    // --- the writer's thread ------------------------------------------

    void run() {
        for (;;) {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return cancelled_ || !queue_.empty() || finishRequested_; });
            if (cancelled_) {
                return;
            }
            if (!queue_.empty()) {
                MediaSample sample = std::move(queue_.front());
                queue_.pop_front();
                bool skip = status_ == Status::failed;
                lock.unlock();
                if (!skip) {
                    isVideo_ ? encodeVideo(std::move(sample)) : encodeAudio(sample);
                }
                continue;
            }
            lock.unlock();
            finishEncoding();
            complete();
            return;
        }
    }

    void complete() {
        std::function<void()> completion;
        {
            std::lock_guard lock(mutex_);
            completion = std::move(completion_);
        }
        if (completion) {
            completion();
        }
    }

    void encodeVideo(MediaSample sample) {
        const VideoFormat* format = sample.videoFormat();
        if (format == nullptr || *format != videoFormat_) {
            fail("A video frame of another format reached the segment");
            return;
        }
        if (!sample.dataReady || !sample.hasCompleteVideoData() ||
            std::any_of(sample.planes.begin(), sample.planes.end(),
                        [](const MediaPlane& plane) { return plane.stride > INT32_MAX; })) {
            fail("A video frame does not hold the pixels its format describes");
            return;
        }
        MediaTime offset = (sample.presentationTime - sessionStart_).convertedTo(videoTimescale);
        if (!offset.isNumeric()) {
            fail("A video frame has no usable time");
            return;
        }
        std::int64_t pts = std::max(offset.value, lastVideoPts_ + 1);
        lastVideoPts_ = pts;
        MediaTime duration = sample.duration.convertedTo(videoTimescale);
        lastFrameDuration_ = duration.isNumeric() && duration.value > 0 ? duration.value : videoTimescale / frameRate_;

        int result = av_frame_make_writable(frame_);
        if (result < 0) {
            fail(fmt::format("Cannot prepare a video frame: {}", avError(result)));
            return;
        }
        std::span<const std::uint8_t> bytes = sample.data();
        // A repeated picture (an idle window's last one, sent again with a
        // new time) is still in the encoder's frame: the pixels are shared,
        // and the buffer cannot have been refilled while this writer holds
        // a weak reference that still resolves to it.
        const bool repeated = sample.storage != nullptr && lastPicture_.lock() == sample.storage &&
                              std::equal(sample.planes.begin(), sample.planes.end(), lastPlanes_.begin(),
                                         lastPlanes_.end(), [](const MediaPlane& a, const MediaPlane& b) {
                                             return a.offset == b.offset && a.stride == b.stride;
                                         });
        lastPicture_ = sample.storage;
        lastPlanes_ = sample.planes;
        if (repeated) {
            // Nothing to convert.
        } else if (format->pixelFormat == PixelFormat::bgra) {
            // Screen pixels are full-range RGB; the stream is tagged BT.709
            // limited range, which is what the conversion produces.
            VideoFrameConverter::bgrxToYuv420(bytes.data() + sample.planes[0].offset, sample.planes[0].stride,
                                              format->width, format->height,
                                              {frame_->data[0], frame_->data[1], frame_->data[2], frame_->linesize[0],
                                               frame_->linesize[1], frame_->linesize[2]});
        } else {
            for (int plane = 0; plane < 3; ++plane) {
                int width = plane == 0 ? format->width : (format->width + 1) / 2;
                int height = plane == 0 ? format->height : (format->height + 1) / 2;
                av_image_copy_plane(frame_->data[plane], frame_->linesize[plane],
                                    bytes.data() + sample.planes[plane].offset,
                                    static_cast<int>(sample.planes[plane].stride), width, height);
            }
        }
        // The picture is copied into the encoder's frame: give its buffer
        // back now rather than after the encoding, so that a capture that
        // lends out only a few pictures at a time has one more to fill
        // while this frame is encoded.
        bytes = {};
        sample.storage.reset();
        frame_->pts = pts;
        result = avcodec_send_frame(codec_, frame_);
        if (result < 0) {
            fail(fmt::format("Cannot encode a video frame: {}", avError(result)));
            return;
        }
        drainVideo();
    }

    // Each packet is written once the next one shows how long it lasts;
    // the last one lasts until the session's end.
    void drainVideo() {
        for (;;) {
            PacketPointer packet(av_packet_alloc());
            if (!packet) {
                fail("Cannot allocate a video packet");
                return;
            }
            int result = avcodec_receive_packet(codec_, packet.get());
            if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) {
                return;
            }
            if (result < 0) {
                fail(fmt::format("Cannot encode a video frame: {}", avError(result)));
                return;
            }
            if (heldPacket_) {
                heldPacket_->duration = std::max<std::int64_t>(packet->pts - heldPacket_->pts, 1);
                if (!writePacket(heldPacket_.get())) {
                    return;
                }
            }
            heldPacket_ = std::move(packet);
        }
    }

    void encodeAudio(const MediaSample& sample) {
        const AudioFormat* format = sample.audioFormat();
        if (format == nullptr || *format != audioFormat_) {
            fail("An audio buffer of another format reached the segment");
            return;
        }
        std::size_t needed = sample.audioByteCount();
        if (!sample.dataReady || sample.sampleCount <= 0 || sample.sampleCount > INT32_MAX || needed == 0 ||
            sample.data().size() < needed) {
            fail("An audio buffer does not hold the samples its format describes");
            return;
        }
        const int rate = codec_->sample_rate;
        MediaTime offset = (sample.presentationTime - sessionStart_).convertedTo(rate);
        if (!offset.isNumeric()) {
            fail("An audio buffer has no usable time");
            return;
        }
        if (offset.value - audioWritten_ > static_cast<std::int64_t>(audioGapTolerance * rate)) {
            if (!writeSilence(offset.value - audioWritten_)) {
                return;
            }
        }
        const int frames = static_cast<int>(sample.sampleCount);
        const int channels = codec_->ch_layout.nb_channels;
        std::span<const std::uint8_t> bytes = sample.data();
        std::vector<const std::uint8_t*> input(static_cast<std::size_t>(channels), bytes.data());
        if (av_sample_fmt_is_planar(inputSampleFormat_)) {
            std::size_t block = static_cast<std::size_t>(frames) * audioFormat_.bytesPerFrame;
            for (int c = 0; c < channels; ++c) {
                input[static_cast<std::size_t>(c)] = bytes.data() + block * static_cast<std::size_t>(c);
            }
        }
        std::vector<std::vector<float>> planes(static_cast<std::size_t>(channels),
                                               std::vector<float>(static_cast<std::size_t>(frames)));
        std::vector<std::uint8_t*> output;
        for (auto& plane : planes) {
            output.push_back(reinterpret_cast<std::uint8_t*>(plane.data()));
        }
        int converted = swr_convert(resampler_, output.data(), frames, input.data(), frames);
        if (converted < 0) {
            fail(fmt::format("Cannot convert audio samples: {}", avError(converted)));
            return;
        }
        if (!writeToFifo(output, converted)) {
            return;
        }
        sendAudioFrames(false);
    }

    bool writeToFifo(std::vector<std::uint8_t*>& planes, int frames) {
        if (frames <= 0) {
            return true;
        }
        if (av_audio_fifo_write(fifo_, reinterpret_cast<void**>(planes.data()), frames) < frames) {
            fail("Cannot queue audio samples");
            return false;
        }
        audioWritten_ += frames;
        return true;
    }

    bool writeSilence(std::int64_t frames) {
        const int channels = codec_->ch_layout.nb_channels;
        constexpr int chunk = 4096;
        std::vector<std::vector<float>> planes(static_cast<std::size_t>(channels), std::vector<float>(chunk, 0.0f));
        std::vector<std::uint8_t*> pointers;
        for (auto& plane : planes) {
            pointers.push_back(reinterpret_cast<std::uint8_t*>(plane.data()));
        }
        while (frames > 0) {
            int now = static_cast<int>(std::min<std::int64_t>(frames, chunk));
            if (!writeToFifo(pointers, now)) {
                return false;
            }
            frames -= now;
            sendAudioFrames(false);
            if (failed()) {
                return false;
            }
        }
        return true;
    }

    // Sends whole encoder frames from the queue; with `last`, also the
    // remainder as a short final frame.
    void sendAudioFrames(bool last) {
        const int frameSize = codec_->frame_size > 0 ? codec_->frame_size : 1024;
        for (;;) {
            int available = av_audio_fifo_size(fifo_);
            if (available == 0 || (available < frameSize && !last)) {
                return;
            }
            int count = std::min(available, frameSize);
            AVFrame* frame = av_frame_alloc();
            if (frame == nullptr) {
                fail("Cannot allocate an audio frame");
                return;
            }
            frame->nb_samples = count;
            frame->format = AV_SAMPLE_FMT_FLTP;
            frame->sample_rate = codec_->sample_rate;
            av_channel_layout_copy(&frame->ch_layout, &codec_->ch_layout);
            int result = av_frame_get_buffer(frame, 0);
            if (result >= 0 && av_audio_fifo_read(fifo_, reinterpret_cast<void**>(frame->data), count) < count) {
                result = AVERROR(EIO);
            }
            if (result >= 0) {
                frame->pts = audioSent_;
                audioSent_ += count;
                result = avcodec_send_frame(codec_, frame);
            }
            av_frame_free(&frame);
            if (result < 0) {
                fail(fmt::format("Cannot encode audio: {}", avError(result)));
                return;
            }
            drainAudio();
            if (failed()) {
                return;
            }
        }
    }

    void drainAudio() {
        for (;;) {
            PacketPointer packet(av_packet_alloc());
            if (!packet) {
                fail("Cannot allocate an audio packet");
                return;
            }
            int result = avcodec_receive_packet(codec_, packet.get());
            if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) {
                return;
            }
            if (result < 0) {
                fail(fmt::format("Cannot encode audio: {}", avError(result)));
                return;
            }
            if (!writePacket(packet.get())) {
                return;
            }
        }
    }

    bool writePacket(AVPacket* packet) {
        packet->stream_index = stream_->index;
        av_packet_rescale_ts(packet, codec_->time_base, stream_->time_base);
        int result = av_write_frame(muxer_, packet);
        av_packet_unref(packet);
        if (result < 0) {
            fail(fmt::format("Cannot write to the movie file: {}", avError(result)));
            return false;
        }
        return true;
    }

    void finishEncoding() {
        MediaTime end;
        {
            std::lock_guard lock(mutex_);
            end = sessionEnd_;
        }
        if (!failed()) {
            isVideo_ ? flushVideo(end) : flushAudio(end);
        }
        if (headerWritten_ && !failed()) {
            int result = av_write_trailer(muxer_);
            if (result < 0) {
                fail(fmt::format("Cannot complete the movie file: {}", avError(result)));
            }
        }
        if (io_ != nullptr) {
            avio_flush(io_);
            if (io_->error < 0) {
                fail(fmt::format("Cannot write to the movie file: {}", avError(io_->error)));
            }
        }
        // A committed segment is listed in the manifest; its bytes must be
        // on disk before the name that commits it is.
        if (::fsync(fd_.get()) != 0 && !failed()) {
            fail(fmt::format("Cannot save the movie file: {}", std::strerror(errno)));
        }
        fd_.reset();
        std::lock_guard lock(mutex_);
        if (status_ == Status::writing) {
            status_ = Status::completed;
        }
    }

    void flushVideo(MediaTime end) {
        int result = avcodec_send_frame(codec_, nullptr);
        if (result < 0 && result != AVERROR_EOF) {
            fail(fmt::format("Cannot encode a video frame: {}", avError(result)));
            return;
        }
        drainVideo();
        if (failed() || !heldPacket_) {
            return;
        }
        std::int64_t duration = lastFrameDuration_;
        MediaTime endOffset = (end - sessionStart_).convertedTo(videoTimescale);
        if (endOffset.isNumeric()) {
            duration = std::max<std::int64_t>(endOffset.value - heldPacket_->pts, 1);
        }
        heldPacket_->duration = duration;
        writePacket(heldPacket_.get());
        heldPacket_.reset();
    }

    void flushAudio(MediaTime end) {
        // The track lasts from the session start to its end: fill a short
        // tail with silence, leave out queued samples beyond it.
        MediaTime endOffset = (end - sessionStart_).convertedTo(codec_->sample_rate);
        if (endOffset.isNumeric()) {
            std::int64_t allowed = std::max<std::int64_t>(endOffset.value - audioSent_, 0);
            std::int64_t queued = av_audio_fifo_size(fifo_);
            if (queued > allowed) {
                // The FIFO only drains from the front: keep the first
                // `allowed` samples by reading them out and writing them back.
                int keep = static_cast<int>(allowed);
                std::vector<std::vector<float>> planes(static_cast<std::size_t>(codec_->ch_layout.nb_channels),
                                                       std::vector<float>(static_cast<std::size_t>(keep) + 1));
                std::vector<std::uint8_t*> pointers;
                for (auto& plane : planes) {
                    pointers.push_back(reinterpret_cast<std::uint8_t*>(plane.data()));
                }
                av_audio_fifo_read(fifo_, reinterpret_cast<void**>(pointers.data()), keep);
                av_audio_fifo_reset(fifo_);
                if (av_audio_fifo_write(fifo_, reinterpret_cast<void**>(pointers.data()), keep) < keep) {
                    fail("Cannot queue audio samples");
                    return;
                }
            } else if (queued < allowed) {
                if (!writeSilence(allowed - queued)) {
                    return;
                }
            }
        }
        sendAudioFrames(true);
        if (failed()) {
            return;
        }
        int result = avcodec_send_frame(codec_, nullptr);
        if (result < 0 && result != AVERROR_EOF) {
            fail(fmt::format("Cannot encode audio: {}", avError(result)));
            return;
        }
        drainAudio();
    }

    // --- clean-up -----------------------------------------------------

    void releaseEncoder() {
        avcodec_free_context(&codec_);
        av_frame_free(&frame_);
        swr_free(&resampler_);
        if (fifo_ != nullptr) {
            av_audio_fifo_free(fifo_);
            fifo_ = nullptr;
        }
    }

    void release() {
        heldPacket_.reset();
        releaseEncoder();
        if (muxer_ != nullptr) {
            avformat_free_context(muxer_);
            muxer_ = nullptr;
        }
        if (io_ != nullptr) {
            av_freep(&io_->buffer);
            avio_context_free(&io_);
        }
        fd_.reset();
    }

    std::filesystem::path output_;
    FileDescriptor fd_;

    // Set up before writing starts, then used by the writer's thread only.
    AVCodecContext* codec_ = nullptr;
    AVFormatContext* muxer_ = nullptr;
    AVIOContext* io_ = nullptr;
    AVStream* stream_ = nullptr;
    bool headerWritten_ = false;
    bool isVideo_ = false;
    MediaTime sessionStart_;
    VideoFormat videoFormat_;
    int frameRate_ = 15;
    AVFrame* frame_ = nullptr;
    // The picture last converted into `frame_`, while anyone still holds it.
    std::weak_ptr<const std::vector<std::uint8_t>> lastPicture_;
    std::vector<MediaPlane> lastPlanes_;
    std::int64_t lastVideoPts_ = -1;
    std::int64_t lastFrameDuration_ = 0;
    PacketPointer heldPacket_;
    AudioFormat audioFormat_;
    AVSampleFormat inputSampleFormat_ = AV_SAMPLE_FMT_NONE;
    SwrContext* resampler_ = nullptr;
    AVAudioFifo* fifo_ = nullptr;
    std::int64_t audioWritten_ = 0;  // samples queued, silence included, from the session start
    std::int64_t audioSent_ = 0;     // samples handed to the encoder

    // Shared between the caller and the writer's thread.
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<MediaSample> queue_;
    Status status_ = Status::unknown;
    std::optional<std::string> error_;
    bool markedFinished_ = false;
    bool finishRequested_ = false;
    bool cancelled_ = false;
    MediaTime sessionEnd_;
    std::function<void()> completion_;
    std::thread thread_;
};

MovieWriter::MovieWriter(std::filesystem::path output) : impl_(std::make_unique<Impl>(std::move(output))) {}
MovieWriter::~MovieWriter() = default;

const std::filesystem::path& MovieWriter::outputPath() const { return impl_->outputPath(); }
bool MovieWriter::addInput(const InputSettings& settings, const MediaFormat& sourceFormat) {
    return impl_->addInput(settings, sourceFormat);
}
bool MovieWriter::startWriting() { return impl_->startWriting(); }
void MovieWriter::startSession(MediaTime sourceTime) { impl_->startSession(sourceTime); }
bool MovieWriter::isReadyForMoreMediaData() const { return impl_->isReadyForMoreMediaData(); }
bool MovieWriter::append(MediaSample sample) { return impl_->append(std::move(sample)); }
void MovieWriter::markAsFinished() { impl_->markAsFinished(); }
void MovieWriter::endSession(MediaTime sourceTime) { impl_->endSession(sourceTime); }
void MovieWriter::finishWriting(std::function<void()> completion) { impl_->finishWriting(std::move(completion)); }
MovieWriter::Status MovieWriter::status() const { return impl_->status(); }
std::optional<std::string> MovieWriter::error() const { return impl_->error(); }

std::vector<std::int64_t> MovieWriter::applicableAacBitRates(std::int32_t sampleRate, std::int32_t channels) {
    // The encoder cannot spend more than 6,144 bits per channel on one
    // frame of 1,024 samples; rates above that are not on offer.
    static constexpr std::int64_t steps[] = {32000,  48000,  64000,  96000,  128000,
                                             160000, 192000, 256000, 320000};
    std::vector<std::int64_t> rates;
    if (sampleRate <= 0 || channels <= 0) {
        return rates;
    }
    std::int64_t ceiling = 6144LL * channels * sampleRate / 1024;
    for (std::int64_t rate : steps) {
        if (rate <= ceiling) {
            rates.push_back(rate);
        }
    }
    return rates;
}

} // namespace mirvak
