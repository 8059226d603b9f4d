/*
 * Renders a clip plan into a new MP4-family file with FFmpeg. exportClip claims the destination,
 * then render builds the assembly from probed segment headers, opens encoders and muxer, and in
 * each round advances either picture or sound, whichever is behind. VideoTrack supplies the
 * pictures; AudioTrack objects supply samples that AudioMix fades and sums. Both read through an
 * InsertionDecoder, which places decoded frames on the clip's timeline, and share the descriptors
 * held by SegmentFiles. Clip times must be asked for in rising order, because neither track steps
 * back to an earlier insertion. The claimed file counts as finished only once commit has run.
 */
#include "Mirvak/catalog/ClipExporter.h"

#include "Mirvak/media/DescriptorDemuxer.h"
#include "Mirvak/media/DescriptorIO.h"
#include "Mirvak/media/FFmpegLog.h"
#include "Mirvak/media/ScalerColours.h"
#include "MirvakCore/artifacts/ClipAssembly.h"
#include "MirvakCore/artifacts/ClipExportError.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/FileDescriptor.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mirvak {

namespace {

namespace fs = std::filesystem;
using Range = ClipAssembly::Range;
using MediaKind = ClipAssembly::MediaKind;

constexpr int sampleRate = 48'000;
constexpr int audioBitRate = 160'000;
// The clip's own unit as an FFmpeg time base, so av_rescale_q can convert between ticks and any
// stream's units.
constexpr AVRational tickBase{1, static_cast<int>(ClipAssembly::ticksPerSecond)};
constexpr auto progressInterval = std::chrono::milliseconds(200);

std::string avError(int code) {
    // av_strerror writes a generic text for codes it does not know, so the message is never empty.
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

[[noreturn]] void fail(const std::string& what, int code) {
    throw Error(fmt::format("The clip could not be written: {} ({}).", what, avError(code)));
}

void check(int code, const char* what) {
    // FFmpeg reports errors as negative numbers. Zero and positive results pass, which lets the
    // caller check a sample count the same way.
    if (code < 0) {
        fail(what, code);
    }
}

struct FrameDeleter {
    // av_frame_free wants the address of the pointer and nulls it; here that is the local
    // parameter, which unique_ptr no longer needs. The packet, codec, resampler and graph deleters
    // work alike.
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
using Frame = std::unique_ptr<AVFrame, FrameDeleter>;
struct PacketDeleter {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
using Packet = std::unique_ptr<AVPacket, PacketDeleter>;
struct CodecDeleter {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
using Codec = std::unique_ptr<AVCodecContext, CodecDeleter>;
struct SwrDeleter {
    void operator()(SwrContext* context) const { swr_free(&context); }
};
struct SwsDeleter {
    // Unlike the other free functions here, sws_freeContext takes the pointer itself.
    void operator()(SwsContext* context) const { sws_freeContext(context); }
};
struct GraphDeleter {
    void operator()(AVFilterGraph* graph) const { avfilter_graph_free(&graph); }
};

Frame newFrame() {
    Frame frame(av_frame_alloc());
    if (!frame) {
        throw std::bad_alloc();
    }
    return frame;
}

// --- Segment files -------------------------------------------------------------
//
// Files are read and written through descriptors this exporter opened
// itself (DescriptorIO), never again by path.

// The segment files of one export, each opened once.
class SegmentFiles {
public:
    // The token is kept as a pointer because FFmpeg's interrupt callback takes one. The caller's
    // token must outlive this object and every demuxer opened through it.
    explicit SegmentFiles(std::stop_token* stop) : stop_(stop) {}

    // The descriptor of `file`; throws unreadableMedia when it is not a
    // regular file that can be opened.
    int descriptor(const fs::path& file) {
        // Insertions that share a file get the same descriptor, so they read the same file even if
        // another one has since taken over its path.
        const auto found = descriptors_.find(file);
        if (found != descriptors_.end()) {
            return found->second.get();
        }
        std::optional<FileDescriptor> opened;
        // The error is swallowed on purpose: opened stays empty, and the check below turns it into
        // the same unreadableMedia as for other causes.
        try {
            opened = openRegularFile(AT_FDCWD, file, O_RDONLY | O_CLOEXEC, file.string(), "open");
        } catch (const PosixError&) {
        }
        if (!opened) {
            throw ClipExportError::unreadableMedia(file.filename().string());
        }
        // The map keeps ownership and callers only borrow the number, so it must not be used after
        // this object is gone.
        return descriptors_.emplace(file, std::move(*opened)).first->second.get();
    }

    std::stop_token* stop() const { return stop_; }

private:
    std::stop_token* stop_;
    std::map<fs::path, FileDescriptor> descriptors_;
};

// One demuxer over a segment's descriptor.
class Input {
public:
    Input(SegmentFiles& files, const fs::path& file)
        : demuxer_(DescriptorDemuxer::open(files.descriptor(file), file.filename(), files.stop())),
          name_(file.filename()) {
        if (!demuxer_) {
            // Opening can also break off because the export was stopped. Without this test a
            // cancelled export would be reported as a damaged file.
            if (files.stop()->stop_requested()) {
                throw CancellationError();
            }
            throw ClipExportError::unreadableMedia(name_.string());
        }
    }

    AVFormatContext* get() const { return demuxer_->get(); }

    // Returns the first stream of the kind in container order, or null if the file has none. The
    // pointer belongs to the demuxer and ends with it.
    AVStream* firstStream(MediaKind kind) const {
        const AVMediaType type = kind == MediaKind::video ? AVMEDIA_TYPE_VIDEO : AVMEDIA_TYPE_AUDIO;
        AVFormatContext* context = get();
        for (unsigned i = 0; i < context->nb_streams; ++i) {
            if (context->streams[i]->codecpar->codec_type == type) {
                return context->streams[i];
            }
        }
        return nullptr;
    }

    const fs::path& name() const { return name_; }

private:
    std::unique_ptr<DescriptorDemuxer> demuxer_;
    fs::path name_;
};

// A value of 45000 in a base of 1/90000 is half a second and gives half of ticksPerSecond.
// av_rescale_q rounds to the nearest tick.
std::int64_t toTicks(std::int64_t value, AVRational base) { return av_rescale_q(value, base, tickBase); }

// What the assembly needs of each segment, read from its header through
// its descriptor.
class SegmentProbe : public ClipAssembly::Probe {
public:
    explicit SegmentProbe(SegmentFiles& files) : files_(files) {}

    // Gives the start and length of the first track of this kind in ticks, or nothing if the file
    // has no such track. Only the header values count; no frame is decoded.
    std::optional<Range> trackRange(const fs::path& file, MediaKind kind) override {
        Input input(files_, file);
        const AVStream* stream = input.firstStream(kind);
        if (stream == nullptr) {
            return std::nullopt;
        }
        // A stream that does not state its start counts as starting at zero.
        const std::int64_t start = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;
        std::int64_t duration = 0;
        // The stream's own duration comes first. The container's, which is in units of
        // AV_TIME_BASE, stands in for it, and if neither is known the length is zero.
        if (stream->duration != AV_NOPTS_VALUE) {
            duration = toTicks(stream->duration, stream->time_base);
        } else if (input.get()->duration != AV_NOPTS_VALUE) {
            duration = toTicks(input.get()->duration, AVRational{1, AV_TIME_BASE});
        }
        if (kind == MediaKind::video) {
            // The format is kept while the file is open, so a later videoFormat call need not open
            // it again.
            format_[file] = formatOf(*stream);
        }
        return Range{toTicks(start, stream->time_base), duration};
    }

    ClipAssembly::VideoFormat videoFormat(const fs::path& file) override {
        const auto found = format_.find(file);
        if (found != format_.end()) {
            return found->second;
        }
        // This is reached only for files whose video range was not probed before. Here a missing
        // video stream is an error, not an empty answer.
        Input input(files_, file);
        const AVStream* stream = input.firstStream(MediaKind::video);
        if (stream == nullptr) {
            throw ClipExportError::unreadableMedia(file.filename().string());
        }
        return formatOf(*stream);
    }

private:
    static ClipAssembly::VideoFormat formatOf(const AVStream& stream) {
        ClipAssembly::VideoFormat format;
        format.width = stream.codecpar->width;
        format.height = stream.codecpar->height;
        // An unknown average rate has a numerator of 0, so the stream's base rate is used. A
        // denominator of 0 there gives a rate of 0 instead of a division by zero.
        const AVRational rate = stream.avg_frame_rate.num > 0 ? stream.avg_frame_rate : stream.r_frame_rate;
        format.nominalFrameRate = rate.den > 0 ? av_q2d(rate) : 0;
        const auto* matrix =
            reinterpret_cast<const std::int32_t*>(av_stream_get_side_data(&stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr));
        if (matrix != nullptr) {
            const double rotation = av_display_rotation_get(matrix);
            // av_display_rotation_get returns NaN for a matrix that cannot be inverted; that
            // counts as no rotation.
            format.rotationDegrees = std::isfinite(rotation) ? rotation : 0;
        }
        return format;
    }

    SegmentFiles& files_;
    std::map<fs::path, ClipAssembly::VideoFormat> format_;
};

// --- Decoding one insertion ------------------------------------------------------

// A demuxer and decoder positioned at the start of one insertion.
class InsertionDecoder {
public:
    // Opens the file, the decoder and the packet, and seeks near the insertion's start. Nothing is
    // decoded yet, so the first call of next does that work.
    InsertionDecoder(SegmentFiles& files, const ClipAssembly::Insertion& insertion, MediaKind kind)
        : input_(files, insertion.file), insertion_(insertion) {
        stream_ = input_.firstStream(kind);
        if (stream_ == nullptr) {
            throw ClipExportError::unreadableMedia(input_.name().string());
        }
        const AVCodec* codec = avcodec_find_decoder(stream_->codecpar->codec_id);
        if (codec == nullptr) {
            throw ClipExportError::unreadableMedia(input_.name().string());
        }
        decoder_.reset(avcodec_alloc_context3(codec));
        if (!decoder_ || avcodec_parameters_to_context(decoder_.get(), stream_->codecpar) < 0) {
            throw ClipExportError::unreadableMedia(input_.name().string());
        }
        // The decoder needs the packets' time base to interpret their timestamps, and it has to be
        // set before avcodec_open2.
        decoder_->pkt_timebase = stream_->time_base;
        if (kind == MediaKind::video) {
            // Decoding is a small part of the work next to encoding; a few
            // threads keep up, and each decoder of the many an export opens
            // and closes would otherwise hold frames for every core.
            decoder_->thread_count = 2;
        }
        if (avcodec_open2(decoder_.get(), codec, nullptr) < 0) {
            throw ClipExportError::unreadableMedia(input_.name().string());
        }
        // The target is in the stream's own units: a source start of 2 s in a base of 1/90000
        // becomes 180000.
        const std::int64_t target = av_rescale_q(insertion.source.start, tickBase, stream_->time_base);
        if (insertion.source.start > 0) {
            // A failed seek leaves the demuxer at the start, which only costs
            // decoding what is skipped.
            av_seek_frame(input_.get(), stream_->index, target, AVSEEK_FLAG_BACKWARD);
        }
        packet_.reset(av_packet_alloc());
        if (!packet_) {
            throw std::bad_alloc();
        }
    }

    AVCodecContext* decoder() const { return decoder_.get(); }

    // The next decoded frame, or none at the end of the file.
    Frame next(const std::stop_token& stop) {
        Frame frame = newFrame();
        // The decoder is asked for a frame first and is fed only when it wants more, since one
        // packet may yield no frame or several.
        for (;;) {
            const int received = avcodec_receive_frame(decoder_.get(), frame.get());
            if (received == 0) {
                return frame;
            }
            if (received == AVERROR_EOF) {
                return nullptr;
            }
            if (received != AVERROR(EAGAIN)) {
                throw ClipExportError::unreadableMedia(input_.name().string());
            }
            if (stop.stop_requested()) {
                throw CancellationError();
            }
            // The end was already signalled, so a decoder that still asks for input has nothing
            // more to give.
            if (draining_) {
                return nullptr;
            }
            const int read = av_read_frame(input_.get(), packet_.get());
            if (read < 0) {
                // A stop interrupts the read and shows up as a read failure, so it is tested
                // before the result is taken as the end of the file.
                if (stop.stop_requested()) {
                    throw CancellationError();
                }
                draining_ = true;
                // The null packet makes the decoder release the frames it still holds; without it
                // the last pictures or samples would be missing.
                avcodec_send_packet(decoder_.get(), nullptr);
                continue;
            }
            if (packet_->stream_index == stream_->index) {
                const int sent = avcodec_send_packet(decoder_.get(), packet_.get());
                // A packet with damaged data is passed over and decoding goes on with the next
                // one. Other errors end the export.
                if (sent < 0 && sent != AVERROR_INVALIDDATA) {
                    av_packet_unref(packet_.get());
                    throw ClipExportError::unreadableMedia(input_.name().string());
                }
            }
            // The one packet is reused for every read, so its data is released each time, also for
            // packets of streams that are not wanted.
            av_packet_unref(packet_.get());
        }
    }

    // Where a decoded frame lies on the clip's timeline, ticks.
    std::int64_t clipTime(const AVFrame& frame) const {
        const std::int64_t pts = frame.best_effort_timestamp != AV_NOPTS_VALUE ? frame.best_effort_timestamp : frame.pts;
        if (pts == AV_NOPTS_VALUE) {
            // A frame without any timestamp is placed at the insertion's beginning.
            return insertion_.destination;
        }
        // With a destination of 10 s and a source start of 4 s, a frame at 5 s lies at 11 s. One
        // at 3.5 s lies at 9.5 s, before the insertion, as happens after a seek.
        return insertion_.destination + toTicks(pts, stream_->time_base) - insertion_.source.start;
    }

private:
    Input input_;
    ClipAssembly::Insertion insertion_;
    // Borrowed from input_, which is declared earlier and so is destroyed after the decoder and
    // packet.
    AVStream* stream_ = nullptr;
    Codec decoder_;
    Packet packet_;
    bool draining_ = false;
};

// Finds the insertion that covers a clip time; times only move forward.
class InsertionCursor {
public:
    // The insertions must be sorted by destination and outlive the cursor, which keeps only a
    // reference and its place.
    explicit InsertionCursor(const std::vector<ClipAssembly::Insertion>& insertions) : insertions_(insertions) {}

    // The index of the insertion covering `time`, or -1.
    int at(std::int64_t time) {
        // An insertion covers its start but not its end. With 0 to 100 and 150 to 200, time 99
        // gives index 0, times 100 to 149 give -1 and time 150 gives index 1.
        while (index_ < insertions_.size() && insertions_[index_].destinationEnd() <= time) {
            ++index_;
        }
        if (index_ < insertions_.size() && insertions_[index_].destination <= time) {
            return static_cast<int>(index_);
        }
        return -1;
    }

private:
    const std::vector<ClipAssembly::Insertion>& insertions_;
    std::size_t index_ = 0;
};

// --- Video ---------------------------------------------------------------------------

// How a picture's YCbCr values are to be read: what players and scalers
// are told by the stream's tags.
struct ColourTags {
    AVColorPrimaries primaries = AVCOL_PRI_UNSPECIFIED;
    AVColorTransferCharacteristic transfer = AVCOL_TRC_UNSPECIFIED;
    AVColorSpace matrix = AVCOL_SPC_UNSPECIFIED;
    AVColorRange range = AVCOL_RANGE_UNSPECIFIED;
    // Where chroma samples sit among the luma samples. The clip's scaler
    // assumes the same siting on both sides, so the clip keeps the source's.
    AVChromaLocation chroma = AVCHROMA_LOC_UNSPECIFIED;
};

// The clip carries the tags of its first picture, so that players read
// the re-encoded values as the recording's own were read. (Every segment
// of a recording is written with the same tags.)
ColourTags colourTagsOf(SegmentFiles& files, const ClipAssembly::Track& track, const std::stop_token& stop) {
    ColourTags tags;
    // Without an insertion or a decodable picture the tags stay unspecified, and the rest of the
    // export still works with them.
    if (track.insertions.empty()) {
        return tags;
    }
    // This decoder serves for one frame only. VideoTrack opens its own later, so reading ahead
    // here skips no picture of the clip.
    InsertionDecoder decoder(files, track.insertions.front(), MediaKind::video);
    const Frame first = decoder.next(stop);
    if (!first) {
        return tags;
    }
    tags.primaries = first->color_primaries;
    tags.transfer = first->color_trc;
    tags.matrix = first->colorspace;
    tags.range = first->color_range;
    tags.chroma = first->chroma_location;
    // A picture can be full range without its range tag saying so. Setting the tag here makes the
    // black level, the scaler's target and the encoder agree on it.
    if (tags.range == AVCOL_RANGE_UNSPECIFIED && ScalerColours::of(*first).fullRange) {
        tags.range = AVCOL_RANGE_JPEG;
    }
    return tags;
}

// The picture of the video track at each output frame's time: the latest
// decoded frame at or before it, scaled to the render size, or black where
// nothing was placed.
class VideoTrack {
public:
    VideoTrack(SegmentFiles& files, const ClipAssembly::Track& track, const ClipAssembly::VideoSettings& settings,
               const ColourTags& tags)
        : files_(files), track_(track), cursor_(track.insertions), settings_(settings), tags_(tags) {
        // The black picture is made once and handed out for every gap. Its buffer takes the clip's
        // tags, so its values must suit them.
        black_ = pictureFrame();
        check(av_frame_make_writable(black_.get()), "black frame");
        const int lumaSize = black_->linesize[0] * settings.height;
        // Black luma is 0 in full range and 16 in limited range, and an unspecified range counts
        // as limited. The chroma value 128 below is neutral, without any colour.
        const int blackLuma = tags.range == AVCOL_RANGE_JPEG ? 0 : 16;
        std::memset(black_->data[0], blackLuma, static_cast<std::size_t>(lumaSize));
        // In 4:2:0 the chroma planes have half the rows of luma, 360 for a height of 720.
        // Multiplying by linesize fills the padding of each row too.
        std::memset(black_->data[1], 128, static_cast<std::size_t>(black_->linesize[1] * settings.height / 2));
        std::memset(black_->data[2], 128, static_cast<std::size_t>(black_->linesize[2] * settings.height / 2));
    }

    // The picture at clip time `time` (ticks), valid until the next call.
    const AVFrame& pictureAt(std::int64_t time, const std::stop_token& stop) {
        const int index = cursor_.at(time);
        if (index < 0) {
            // A gap leaves the open decoder alone; it is replaced when the next insertion begins.
            return *black_;
        }
        if (index != openIndex_) {
            decoder_ = std::make_unique<InsertionDecoder>(files_, track_.insertions[static_cast<std::size_t>(index)],
                                                          MediaKind::video);
            openIndex_ = index;
            // Dropping the current picture keeps the previous insertion's last one from showing in
            // the new insertion.
            current_.reset();
            pending_ = decoder_->next(stop);
        }
        // One frame is always decoded ahead, to tell where the current one ends. With frames at 0,
        // 40 and 80 ms and a request for 50 ms, the frame at 40 ms becomes current and the one at
        // 80 ms stays pending.
        while (pending_ && decoder_->clipTime(*pending_) <= time) {
            current_ = scaled(*pending_);
            pending_ = decoder_->next(stop);
        }
        if (!current_ && pending_) {
            current_ = scaled(*pending_); // the insertion's first picture starts a little late
        }
        // If the file ends before its insertion does, the last picture stays. Black appears only
        // if nothing could be decoded.
        return current_ ? *current_ : *black_;
    }

private:
    Frame pictureFrame() const {
        // Every picture gets a buffer of its own, because the encoder may still hold references to
        // earlier ones.
        Frame frame = newFrame();
        frame->format = AV_PIX_FMT_YUV420P;
        frame->width = settings_.width;
        frame->height = settings_.height;
        frame->color_primaries = tags_.primaries;
        frame->color_trc = tags_.transfer;
        frame->colorspace = tags_.matrix;
        frame->color_range = tags_.range;
        frame->chroma_location = tags_.chroma;
        // The format and size must be set before this call, which computes the planes from them; 0
        // leaves the alignment to FFmpeg.
        check(av_frame_get_buffer(frame.get(), 0), "picture buffer");
        return frame;
    }

    // What the scaler was set up for.
    struct ScalerInput {
        int width = 0;
        int height = 0;
        int format = AV_PIX_FMT_NONE;
        ScalerColours colours;
        // The comparison decides whether the scaler can be reused, so anything the scaler's setup
        // depends on in the source belongs in this struct.
        bool operator==(const ScalerInput&) const = default;
    };

    // The scaler takes each picture from its own matrix and range to the
    // clip's tags; for a recording's segments, which share their tags, it
    // only resizes. Left to itself it would bring a yuvj frame's full-range
    // values down to limited range while the clip's tag still says full.
    void setUpScaler(const ScalerInput& input) {
        scaler_.reset(sws_getContext(input.width, input.height, static_cast<AVPixelFormat>(input.format),
                                     settings_.width, settings_.height, AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr,
                                     nullptr, nullptr));
        if (!scaler_) {
            throw Error("The clip could not be written: the video cannot be scaled.");
        }
        // The target is full range only if the tag says so, the same rule that sets the black
        // level.
        ScalerColours::apply(scaler_.get(), input.colours, ScalerColours{tags_.matrix, tags_.range == AVCOL_RANGE_JPEG});
        scalerInput_ = input;
    }

    Frame scaled(const AVFrame& source) {
        const ScalerInput input{source.width, source.height, source.format, ScalerColours::of(source)};
        // Insertions may come from files of different size or format, so the check is made for
        // each picture and not once for each file.
        if (!scaler_ || !(input == scalerInput_)) {
            setUpScaler(input);
        }
        Frame picture = pictureFrame();
        check(sws_scale_frame(scaler_.get(), picture.get(), &source), "scaling");
        return picture;
    }

    SegmentFiles& files_;
    // Only a reference: the track belongs to the assembly, which must outlive this object.
    const ClipAssembly::Track& track_;
    InsertionCursor cursor_;
    ClipAssembly::VideoSettings settings_;
    ColourTags tags_;
    std::unique_ptr<SwsContext, SwsDeleter> scaler_;
    ScalerInput scalerInput_;
    std::unique_ptr<InsertionDecoder> decoder_;
    int openIndex_ = -1;
    Frame current_;
    // Decoded but not yet scaled, in contrast to current_, since its turn has not come.
    Frame pending_;
    Frame black_;
};

// --- Audio ---------------------------------------------------------------------------

// One audio track as 48 kHz stereo float samples on the clip's timeline:
// the decoded samples of each insertion where it lies, silence elsewhere.
class AudioTrack {
public:
    AudioTrack(SegmentFiles& files, const ClipAssembly::Track& track) : files_(files), track_(track) {
        for (const auto& insertion : track.insertions) {
            // Both ends are converted from their absolute times, not from start plus length. Where
            // one insertion ends at the tick at which the next starts, both give the same sample,
            // with no gap or overlap from rounding.
            starts_.push_back(av_rescale(insertion.destination, sampleRate, ClipAssembly::ticksPerSecond));
            ends_.push_back(av_rescale(insertion.destinationEnd(), sampleRate, ClipAssembly::ticksPerSecond));
        }
    }

    // Fills the planes with the samples [first, first + count).
    void read(std::int64_t first, int count, float* left, float* right, const std::stop_token& stop) {
        // Silence is written first, so gaps and files that end early need no writing later; the
        // code below merely moves past them.
        std::fill(left, left + count, 0.0f);
        std::fill(right, right + count, 0.0f);
        std::int64_t position = first;
        const std::int64_t end = first + count;
        while (position < end) {
            // index_ never goes back, so successive calls must ask for rising positions.
            // Insertions that end at or before the position are finished.
            while (index_ < starts_.size() && ends_[index_] <= position) {
                ++index_;
            }
            if (index_ >= starts_.size()) {
                return;
            }
            // The next insertion begins after this stretch, so the rest stays silent. It is not
            // opened yet.
            if (starts_[index_] >= end) {
                return;
            }
            position = std::max(position, starts_[index_]);
            // An insertion that spans several calls keeps its decoder and its pending samples, so
            // the next call goes on where this one stopped.
            if (static_cast<int>(index_) != openIndex_) {
                open(index_);
            }
            const std::int64_t stretchEnd = std::min(end, ends_[index_]);
            while (position < stretchEnd) {
                // The pending samples are used up, or all lie before the position, as can happen
                // after a seek. More are decoded until some reach it.
                if (pendingStart_ + static_cast<std::int64_t>(pendingLeft_.size()) <= position) {
                    if (!decodeMore(stop)) {
                        position = stretchEnd; // the file ended early: silence
                        break;
                    }
                    continue;
                }
                if (pendingStart_ > position) {
                    position = std::min(stretchEnd, pendingStart_); // a hole in the file: silence
                    continue;
                }
                // With pending samples from 47500 on, 1024 of them, and a position of 48000, the
                // offset is 500 and 524 samples are available.
                const std::size_t offset = static_cast<std::size_t>(position - pendingStart_);
                const std::size_t available = pendingLeft_.size() - offset;
                const std::size_t wanted = static_cast<std::size_t>(stretchEnd - position);
                const std::size_t taken = std::min(available, wanted);
                // The planes start at first, so the place to write is counted from there and not
                // from the insertion's start.
                const std::size_t at = static_cast<std::size_t>(position - first);
                std::copy_n(pendingLeft_.begin() + static_cast<std::ptrdiff_t>(offset), taken, left + at);
                std::copy_n(pendingRight_.begin() + static_cast<std::ptrdiff_t>(offset), taken, right + at);
                position += static_cast<std::int64_t>(taken);
            }
        }
    }

private:
    void open(std::size_t index) {
        decoder_ = std::make_unique<InsertionDecoder>(files_, track_.insertions[index], MediaKind::audio);
        openIndex_ = static_cast<int>(index);
        // The next file may have another rate or layout, so the resampler is built anew from its
        // first frame, and nothing left over from the previous file is carried across.
        resampler_.reset();
        pendingLeft_.clear();
        pendingRight_.clear();
        // With no samples and this start, read finds the pending stretch used up at once and
        // decodes the first frame.
        pendingStart_ = starts_[index];
        nextStart_.reset();
    }

    // Decodes one more frame into the pending samples; false at the end.
    bool decodeMore(const std::stop_token& stop) {
        Frame frame = decoder_->next(stop);
        if (!frame) {
            return false;
        }
        if (!resampler_) {
            AVChannelLayout input{};
            // A layout of unspecified order tells only how many channels there are. The default
            // for that number is then assumed, with at least one channel.
            if (frame->ch_layout.nb_channels > 0 && frame->ch_layout.order != AV_CHANNEL_ORDER_UNSPEC) {
                check(av_channel_layout_copy(&input, &frame->ch_layout), "channel layout");
            } else {
                av_channel_layout_default(&input, std::max(frame->ch_layout.nb_channels, 1));
            }
            AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
            SwrContext* created = nullptr;
            const int result = swr_alloc_set_opts2(&created, &stereo, AV_SAMPLE_FMT_FLTP, sampleRate, &input,
                                                   static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0,
                                                   nullptr);
            // The layout is released and the resampler is handed to its owner before the result is
            // checked, so neither leaks if check throws.
            av_channel_layout_uninit(&input);
            resampler_.reset(created);
            check(result, "resampler");
            check(swr_init(resampler_.get()), "resampler");
            // The first frame says where the file's samples land; the rest
            // follow on from it.
            const std::int64_t time = decoder_->clipTime(*frame);
            nextStart_ = av_rescale(time, sampleRate, ClipAssembly::ticksPerSecond);
        }
        // This is an upper limit for the output. At 44.1 kHz a frame of 1024 samples becomes about
        // 1115 at 48 kHz, and samples held back by the resampler can add to that.
        const int capacity = swr_get_out_samples(resampler_.get(), frame->nb_samples);
        std::vector<float> left(static_cast<std::size_t>(std::max(capacity, 0)));
        std::vector<float> right(left.size());
        std::uint8_t* planes[2] = {reinterpret_cast<std::uint8_t*>(left.data()),
                                   reinterpret_cast<std::uint8_t*>(right.data())};
        const int converted = swr_convert(resampler_.get(), planes, capacity,
                                          const_cast<const std::uint8_t**>(frame->extended_data), frame->nb_samples);
        // This has to come before the count is used below, where a negative number would be taken
        // as the length to copy.
        check(converted, "resampling");
        // The pending samples are replaced: the reader has taken all of
        // them. The first frame after a seek may begin before the insertion;
        // the reader skips what lies before its position.
        pendingLeft_.assign(left.begin(), left.begin() + converted);
        pendingRight_.assign(right.begin(), right.begin() + converted);
        pendingStart_ = *nextStart_;
        // Later frames are placed by counting samples, not by their own timestamps. A frame
        // starting at 96000 that gives 1115 samples puts the next at 97115, so rounding opens no
        // holes between frames.
        nextStart_ = *nextStart_ + converted;
        return true;
    }

    SegmentFiles& files_;
    const ClipAssembly::Track& track_;
    std::vector<std::int64_t> starts_; // each insertion's first sample on the clip
    std::vector<std::int64_t> ends_;
    std::size_t index_ = 0;
    // Differs from index_ between insertions: index_ moves on first, and the decoder follows when
    // samples are really needed.
    int openIndex_ = -1;
    std::unique_ptr<InsertionDecoder> decoder_;
    std::unique_ptr<SwrContext, SwrDeleter> resampler_;
    std::vector<float> pendingLeft_;
    std::vector<float> pendingRight_;
    // The clip sample number at which the pending samples begin, not an index into the buffers.
    std::int64_t pendingStart_ = 0;
    // Empty until an insertion's first frame has been decoded, which sets it together with the
    // resampler.
    std::optional<std::int64_t> nextStart_;
};

// Each track's fade, then the sum of the tracks without normalisation, in
// frames the size the AAC encoder takes.
class AudioMix {
public:
    // Writes the whole filter graph as text, has FFmpeg parse it, then looks up its ends so that
    // push and pull can reach them. Duration and fade are in ticks, the frame size in samples.
    AudioMix(std::size_t inputs, std::int64_t duration, std::int64_t fade, int frameSize) {
        graph_.reset(avfilter_graph_alloc());
        if (!graph_) {
            throw std::bad_alloc();
        }
        const double fadeSeconds = static_cast<double>(fade) / ClipAssembly::ticksPerSecond;
        // The fade-out ends with the clip: for 10 s and a fade of 0.5 s it starts at 9.5 s.
        const double outStart = static_cast<double>(duration - fade) / ClipAssembly::ticksPerSecond;
        std::string description;
        for (std::size_t i = 0; i < inputs; ++i) {
            // One chain for each track, linked by numbered labels: in0 joins the source to its
            // fades, and f0 is what the mixer takes. All tracks get the same fades.
            description += fmt::format("abuffer=sample_rate={}:sample_fmt=fltp:channel_layout=stereo:time_base=1/{}"
                                       " [in{}]; [in{}] afade=t=in:st=0:d={:.6f}, afade=t=out:st={:.6f}:d={:.6f} [f{}]; ",
                                       sampleRate, sampleRate, i, i, fadeSeconds, outStart, fadeSeconds, i);
        }
        for (std::size_t i = 0; i < inputs; ++i) {
            description += fmt::format("[f{}]", i);
        }
        // With two tracks this becomes [f0][f1] amix=inputs=2. Setting normalize to 0 keeps each
        // track at its own level instead of dividing by the number of inputs.
        description += fmt::format(" amix=inputs={}:normalize=0:duration=longest, "
                                   "aformat=sample_fmts=fltp:sample_rates={}:channel_layouts=stereo, abuffersink",
                                   inputs, sampleRate);
        AVFilterInOut* open = nullptr;
        AVFilterInOut* close = nullptr;
        const int parsed = avfilter_graph_parse2(graph_.get(), description.c_str(), &open, &close);
        // The lists of unconnected ends are freed before the result is checked, so a failed parse
        // does not leak them.
        avfilter_inout_free(&open);
        avfilter_inout_free(&close);
        check(parsed, "audio mix");
        check(avfilter_graph_config(graph_.get(), nullptr), "audio mix");
        // The sources and the sink were created by the parser, so they are found by filter type.
        // Since the tracks are treated alike, which source gets which track does not change the
        // sum.
        for (unsigned i = 0; i < graph_->nb_filters; ++i) {
            AVFilterContext* filter = graph_->filters[i];
            const std::string name = filter->filter->name;
            if (name == "abuffer") {
                sources_.push_back(filter);
            } else if (name == "abuffersink") {
                sink_ = filter;
            }
        }
        if (sources_.size() != inputs || sink_ == nullptr) {
            throw Error("The clip could not be written: the audio mix could not be built.");
        }
        // The AAC encoder takes frames of a fixed size, and only the last may be shorter. The sink
        // regroups the samples accordingly.
        av_buffersink_set_frame_size(sink_, static_cast<unsigned>(frameSize));
    }

    // Hands one stretch of each track to the mix; `frames` holds one frame
    // per input, or is empty to end the inputs.
    void push(std::vector<Frame>& frames) {
        for (std::size_t i = 0; i < sources_.size(); ++i) {
            // A null frame tells a source that its input is over. Otherwise, without a flag to
            // keep the reference, the source takes over the frame's data and leaves the caller's
            // frame empty.
            check(av_buffersrc_add_frame_flags(sources_[i], frames.empty() ? nullptr : frames[i].get(), 0),
                  "audio mix");
        }
    }

    // The next mixed frame, or none until more input arrives (or at the end).
    Frame pull() {
        Frame frame = newFrame();
        const int result = av_buffersink_get_frame(sink_, frame.get());
        // EAGAIN means that the mix needs more input, and EOF that it is finished. Neither is an
        // error, so both return no frame.
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) {
            return nullptr;
        }
        check(result, "audio mix");
        return frame;
    }

    std::size_t inputs() const { return sources_.size(); }

private:
    std::unique_ptr<AVFilterGraph, GraphDeleter> graph_;
    std::vector<AVFilterContext*> sources_;
    AVFilterContext* sink_ = nullptr;
};

// --- Output --------------------------------------------------------------------------

// The destination claimed by this call; removed again unless committed.
class ClaimedFile {
public:
    explicit ClaimedFile(const fs::path& path) : path_(path) {
        // O_EXCL makes the claim and the test for an existing file one step, so nothing already
        // there is overwritten. Reading is allowed too, because the index is moved to the front at
        // the end.
        const int descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (descriptor < 0) {
            if (errno == EEXIST) {
                throw ClipExportError::of(ClipExportError::Kind::outputExists);
            }
            throw PosixError(errno, path.string(), "create the clip file");
        }
        descriptor_ = FileDescriptor(descriptor);
    }
    ~ClaimedFile() {
        if (committed_) {
            return;
        }
        // Only the file this call created: a file that took its place at the
        // path since then is someone else's.
        struct stat ours {};
        struct stat there {};
        // Device and inode together identify the file. lstat looks at the path entry itself, so a
        // link put there is not followed, and if either call fails nothing is removed.
        if (::fstat(descriptor_.get(), &ours) == 0 && ::lstat(path_.c_str(), &there) == 0 &&
            ours.st_dev == there.st_dev && ours.st_ino == there.st_ino) {
            ::unlink(path_.c_str());
        }
    }
    // Two copies would both try to remove the same file on destruction.
    ClaimedFile(const ClaimedFile&) = delete;
    ClaimedFile& operator=(const ClaimedFile&) = delete;

    int descriptor() const { return descriptor_.get(); }
    void commit() {
        // Closing comes first because it can still report a write error. If it throws, committed_
        // stays false and the file does not count as finished.
        descriptor_.close(path_.string(), "write the clip file");
        committed_ = true;
    }

private:
    fs::path path_;
    FileDescriptor descriptor_;
    bool committed_ = false;
};

class Output {
public:
    Output(ClaimedFile& file, ClipFormat format, const fs::path& name, std::stop_token* stop)
        : io_(file.descriptor(), true), descriptor_(file.descriptor()) {
        // Both names select MP4-family muxers; ipod is the one for audio-only M4A files.
        const char* muxer = format == ClipFormat::audio ? "ipod" : "mp4";
        check(avformat_alloc_output_context2(&context_, nullptr, muxer, name.c_str()), "container");
        context_->pb = io_.context();
        // Tells FFmpeg that the I/O context is ours, so it does not close it along with the
        // container.
        context_->flags |= AVFMT_FLAG_CUSTOM_IO;
        context_->interrupt_callback = {DescriptorDemuxer::interrupted, stop};
        // The static callbacks below get only the format context, and this is how they find their
        // way back to this object.
        context_->opaque = this;
        // Moving the index to the front reads the file back: through the
        // claimed descriptor, never by its name.
        context_->io_open = reopen;
        context_->io_close2 = closeReopened;
    }
    // The container is freed here, before the members it uses, such as io_, are destroyed.
    ~Output() { avformat_free_context(context_); }
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    AVFormatContext* get() const { return context_; }

    // The encoder must already be open, since its parameters are copied here, and all streams must
    // be added before begin.
    AVStream* addStream(const AVCodecContext& encoder) {
        AVStream* stream = avformat_new_stream(context_, nullptr);
        if (stream == nullptr) {
            throw std::bad_alloc();
        }
        check(avcodec_parameters_from_context(stream->codecpar, &encoder), "stream");
        // This is only a proposal: the muxer may choose another base when the header is written,
        // which is why encode rescales every packet.
        stream->time_base = encoder.time_base;
        return stream;
    }

    void begin() {
        AVDictionary* options = nullptr;
        av_dict_set(&options, "movflags", "+faststart", 0);
        const int result = avformat_write_header(context_, &options);
        // FFmpeg hands back the options it did not use. They are freed before the check so that a
        // failure does not leak them.
        av_dict_free(&options);
        check(result, "header");
    }

    // The muxer sorts packets of both streams by time and takes over the packet's data, leaving it
    // blank for reuse.
    void write(AVPacket& packet) { check(av_interleaved_write_frame(context_, &packet), "writing"); }

    void end() {
        check(av_write_trailer(context_), "trailer");
        // Data may still be in the buffer after the trailer. Flushing it and then reading the
        // stored error brings out a failed write that no earlier call returned.
        avio_flush(io_.context());
        check(io_.context()->error, "writing");
    }

private:
    // The name FFmpeg passes is ignored. Requests to write are refused, since the only writer is
    // io_.
    static int reopen(AVFormatContext* context, AVIOContext** pb, const char*, int flags, AVDictionary**) {
        auto* self = static_cast<Output*>(context->opaque);
        if ((flags & AVIO_FLAG_WRITE) != 0) {
            return AVERROR(EPERM);
        }
        // This function is called from C code, which a C++ exception must not cross, so lack of
        // memory is returned as an error code.
        try {
            auto io = std::make_unique<DescriptorIO>(self->descriptor_, false);
            *pb = io->context();
            self->reopened_.push_back(std::move(io));
            return 0;
        } catch (const std::bad_alloc&) {
            return AVERROR(ENOMEM);
        }
    }

    static int closeReopened(AVFormatContext* context, AVIOContext* pb) {
        auto* self = static_cast<Output*>(context->opaque);
        // Erasing the entry destroys the reader that reopen created; the claimed descriptor stays
        // in use for writing.
        std::erase_if(self->reopened_, [&](const std::unique_ptr<DescriptorIO>& io) { return io->context() == pb; });
        return 0;
    }

    DescriptorIO io_;
    // Borrowed from the ClaimedFile, which must outlive this object.
    int descriptor_;
    std::vector<std::unique_ptr<DescriptorIO>> reopened_;
    AVFormatContext* context_ = nullptr;
};

struct Encoders {
    const AVCodec* video = nullptr;
    const AVCodec* audio = nullptr;
};

Encoders findEncoders(bool needsVideo) {
    Encoders encoders;
    encoders.audio = avcodec_find_encoder_by_name("aac");
    // H.264 encoding depends on an external library that an FFmpeg build may lack, so it is asked
    // for only if the clip has a picture.
    if (needsVideo) {
        encoders.video = avcodec_find_encoder_by_name("libx264");
    }
    if (encoders.audio == nullptr || (needsVideo && encoders.video == nullptr)) {
        throw ClipExportError::of(ClipExportError::Kind::exportUnavailable);
    }
    return encoders;
}

// Everything is set before avcodec_open2, which fixes the settings; a failure there is reported as
// an export that is not available.
Codec openVideoEncoder(const AVCodec& codec, const ClipAssembly::VideoSettings& settings, const ColourTags& tags,
                       bool globalHeader) {
    Codec encoder(avcodec_alloc_context3(&codec));
    if (!encoder) {
        throw std::bad_alloc();
    }
    encoder->width = settings.width;
    encoder->height = settings.height;
    encoder->pix_fmt = AV_PIX_FMT_YUV420P;
    // One unit is one frame, so timestamps are plain frame numbers: at 30 frames per second, frame
    // 45 is at 1.5 s.
    encoder->time_base = AVRational{1, settings.framesPerSecond};
    encoder->framerate = AVRational{settings.framesPerSecond, 1};
    encoder->sample_aspect_ratio = AVRational{1, 1};
    // Untagged, players guess (BT.601 for most): the clip says what its
    // values mean, as its segments did.
    encoder->color_primaries = tags.primaries;
    encoder->color_trc = tags.transfer;
    encoder->colorspace = tags.matrix;
    encoder->color_range = tags.range;
    encoder->chroma_sample_location = tags.chroma;
    // MP4 keeps the codec's headers once in the container instead of repeating them in the stream,
    // and the encoder has to know this before it opens.
    if (globalHeader) {
        encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    av_opt_set(encoder->priv_data, "preset", "veryfast", 0);
    // Quality is held constant and the bit rate follows from the picture, so no bit rate is set
    // for video.
    av_opt_set(encoder->priv_data, "crf", "20", 0);
    av_opt_set(encoder->priv_data, "profile", "high", 0);
    if (avcodec_open2(encoder.get(), &codec, nullptr) < 0) {
        throw ClipExportError::of(ClipExportError::Kind::exportUnavailable);
    }
    return encoder;
}

Codec openAudioEncoder(const AVCodec& codec, bool globalHeader) {
    Codec encoder(avcodec_alloc_context3(&codec));
    if (!encoder) {
        throw std::bad_alloc();
    }
    encoder->sample_rate = sampleRate;
    // Planar float is also what the mix delivers, so its frames go to the encoder without
    // conversion.
    encoder->sample_fmt = AV_SAMPLE_FMT_FLTP;
    const AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    check(av_channel_layout_copy(&encoder->ch_layout, &stereo), "channel layout");
    encoder->bit_rate = audioBitRate;
    encoder->profile = FF_PROFILE_AAC_LOW;
    // One unit is one sample, which is why render can use sample counts as timestamps.
    encoder->time_base = AVRational{1, sampleRate};
    if (globalHeader) {
        encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    if (avcodec_open2(encoder.get(), &codec, nullptr) < 0) {
        throw ClipExportError::of(ClipExportError::Kind::exportUnavailable);
    }
    return encoder;
}

// Sends a frame (none: the end) and writes every packet that comes out.
void encode(AVCodecContext& encoder, const AVFrame* frame, AVStream& stream, Output& output, AVPacket& packet) {
    // After a null frame the encoder accepts no more, so each encoder is ended exactly once.
    check(avcodec_send_frame(&encoder, frame), "encoding");
    for (;;) {
        const int result = avcodec_receive_packet(&encoder, &packet);
        // EAGAIN means that the encoder is waiting for more frames. x264 holds some back, so a
        // frame may give no packet now and several come out at the end.
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) {
            return;
        }
        check(result, "encoding");
        if (packet.duration == 0 && encoder.codec_type == AVMEDIA_TYPE_VIDEO) {
            // One frame each: without it the container ends the track at the
            // last frame's start, a frame short of the clip.
            packet.duration = 1;
        }
        // Turns encoder units into stream units: at 30 frames per second, time 30 becomes 15360 in
        // a stream base of 1/15360.
        av_packet_rescale_ts(&packet, encoder.time_base, stream.time_base);
        packet.stream_index = stream.index;
        output.write(packet);
    }
}

// Calls the handler with rising values at most every 0.2 s.
class ProgressReporter {
public:
    // Keeps only a reference to the handler, which must outlive the reporter. An empty handler
    // turns the reports off.
    explicit ProgressReporter(const ClipExporter::Progress& progress) : progress_(progress) {}

    void report(double fraction) {
        if (!progress_) {
            return;
        }
        const auto now = std::chrono::steady_clock::now();
        // The first report passes whatever the time, since last_ holds no real time yet.
        if (reportedOnce_ && now - last_ < progressInterval) {
            return;
        }
        fraction = std::clamp(fraction, 0.0, 1.0);
        // A lower value is dropped, without restarting the interval, so the caller never sees the
        // progress go back.
        if (fraction < reported_) {
            return;
        }
        last_ = now;
        reportedOnce_ = true;
        reported_ = fraction;
        progress_(fraction);
    }

    // Goes around the interval, so that the final 1.0 is not lost when a report has just been
    // made.
    void finish() {
        if (progress_) {
            progress_(1.0);
        }
    }

private:
    const ClipExporter::Progress& progress_;
    bool reportedOnce_ = false;
    std::chrono::steady_clock::time_point last_{};
    double reported_ = 0;
};

void checkStop(const std::stop_token& stop) {
    if (stop.stop_requested()) {
        throw CancellationError();
    }
}

// Takes the export from plan to committed file. Any exception leaves before commit, so a failed or
// stopped export does not count as written.
void render(const ClipPlan& plan, ClaimedFile& claimed, const fs::path& destination, const ClipExporter::Progress& progress,
            std::stop_token& stop) {
    SegmentFiles files(&stop);
    SegmentProbe probe(files);
    const ClipAssembly assembly = ClipAssembly::make(plan, probe, [&] { checkStop(stop); });
    checkStop(stop);
    // The duration is also the divisor for the progress below, so it must be positive from here
    // on.
    if (assembly.duration <= 0) {
        throw ClipExportError::of(ClipExportError::Kind::compositionFailed);
    }

    const ClipAssembly::Track* videoTrack = nullptr;
    std::vector<const ClipAssembly::Track*> audioTracks;
    for (const auto& track : assembly.tracks) {
        if (track.kind == MediaKind::video) {
            videoTrack = &track;
        } else {
            audioTracks.push_back(&track);
        }
    }
    const bool withVideo = videoTrack != nullptr && assembly.video.has_value();
    const bool withAudio = !audioTracks.empty();
    if (!withVideo && !withAudio) {
        throw ClipExportError::of(ClipExportError::Kind::compositionFailed);
    }
    // Encoders are looked up before the container is set up, so a missing one fails before
    // anything is written to the file.
    const Encoders encoders = findEncoders(withVideo);

    Output output(claimed, plan.format, destination, &stop);
    const bool globalHeader = (output.get()->oformat->flags & AVFMT_GLOBALHEADER) != 0;
    Codec videoEncoder;
    Codec audioEncoder;
    AVStream* videoStream = nullptr;
    AVStream* audioStream = nullptr;
    ColourTags colourTags;
    if (withVideo) {
        // The tags have to be known before the encoder opens, and the VideoTrack gets the same
        // ones so that pixels and tags match.
        colourTags = colourTagsOf(files, *videoTrack, stop);
        videoEncoder = openVideoEncoder(*encoders.video, *assembly.video, colourTags, globalHeader);
        videoStream = output.addStream(*videoEncoder);
    }
    if (withAudio) {
        audioEncoder = openAudioEncoder(*encoders.audio, globalHeader);
        audioStream = output.addStream(*audioEncoder);
    }
    // The header describes every stream, so both must have been added by now, and no packet may be
    // written earlier.
    output.begin();

    Packet packet(av_packet_alloc());
    if (!packet) {
        throw std::bad_alloc();
    }
    ProgressReporter reporter(progress);
    const double duration = static_cast<double>(assembly.duration);

    // Video: one frame every 1/fps s from 0 while the clip lasts.
    std::unique_ptr<VideoTrack> video;
    std::int64_t frameCount = 0;
    std::int64_t frameIndex = 0;
    int fps = 1;
    if (withVideo) {
        fps = assembly.video->framesPerSecond;
        video = std::make_unique<VideoTrack>(files, *videoTrack, *assembly.video, colourTags);
        // Rounds up so that the clip's end is covered: 1.01 s at 30 frames per second is 30.3 and
        // gives 31 frames. Even the shortest clip gets one.
        frameCount = std::max<std::int64_t>(
            1, (assembly.duration * fps + ClipAssembly::ticksPerSecond - 1) / ClipAssembly::ticksPerSecond);
    }
    // Each time is computed from the index and not by adding up steps, so rounding does not
    // accumulate over a long clip.
    auto frameTime = [&](std::int64_t index) { return index * ClipAssembly::ticksPerSecond / fps; };

    // Audio: the tracks in steps of the encoder's frame size.
    std::vector<std::unique_ptr<AudioTrack>> tracks;
    std::unique_ptr<AudioMix> mix;
    const std::int64_t sampleCount = av_rescale(assembly.duration, sampleRate, ClipAssembly::ticksPerSecond);
    std::int64_t samplesRead = 0;
    std::int64_t samplesEncoded = 0;
    int frameSize = 1024;
    if (withAudio) {
        // A frame size of 0 means that the encoder accepts any size, so a usual one is chosen.
        frameSize = audioEncoder->frame_size > 0 ? audioEncoder->frame_size : 1024;
        for (const auto* track : audioTracks) {
            tracks.push_back(std::make_unique<AudioTrack>(files, *track));
        }
        mix = std::make_unique<AudioMix>(tracks.size(), assembly.duration, assembly.fadeLength, frameSize);
    }
    bool audioEnded = !withAudio;
    // Counts what has left the mix, not what was read into it, so the comparison with the video
    // follows the sound actually handed to the encoder.
    auto audioTime = [&] { return samplesEncoded * ClipAssembly::ticksPerSecond / sampleRate; };

    // Each round writes one picture or one block of sound, and checks for a stop, so cancelling
    // takes effect within a round.
    while (frameIndex < frameCount || !audioEnded) {
        checkStop(stop);
        // Advancing whichever is behind keeps the two streams close, so the muxer need not hold
        // back many packets. Picture 0 goes first; at 30 frames per second picture 1, at 33 ms,
        // waits until the mix has given out two blocks of 1024 samples, about 43 ms.
        const bool videoNext = frameIndex < frameCount && (audioEnded || frameTime(frameIndex) <= audioTime());
        if (videoNext) {
            const AVFrame& picture = video->pictureAt(frameTime(frameIndex), stop);
            // The same picture may be returned again for a later frame. The clone shares its
            // pixels but has its own timestamp, so setting that leaves the stored picture
            // unchanged.
            Frame frame(av_frame_clone(&picture));
            if (!frame) {
                throw std::bad_alloc();
            }
            frame->pts = frameIndex;
            // Leaves the choice of frame type to the encoder.
            frame->pict_type = AV_PICTURE_TYPE_NONE;
            encode(*videoEncoder, frame.get(), *videoStream, output, *packet);
            ++frameIndex;
        } else if (samplesRead < sampleCount) {
            // The last block is shorter when the clip's length is no multiple of the frame size.
            const int count = static_cast<int>(std::min<std::int64_t>(frameSize, sampleCount - samplesRead));
            std::vector<Frame> frames;
            for (auto& track : tracks) {
                Frame frame = newFrame();
                frame->format = AV_SAMPLE_FMT_FLTP;
                frame->sample_rate = sampleRate;
                const AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
                check(av_channel_layout_copy(&frame->ch_layout, &stereo), "channel layout");
                frame->nb_samples = count;
                check(av_frame_get_buffer(frame.get(), 0), "audio buffer");
                // Planar stereo: plane 0 is left and plane 1 is right, each with room for count
                // samples. read fills all of them, with silence where the track has nothing.
                track->read(samplesRead, count, reinterpret_cast<float*>(frame->data[0]),
                            reinterpret_cast<float*>(frame->data[1]), stop);
                frame->pts = samplesRead;
                frames.push_back(std::move(frame));
            }
            mix->push(frames);
            samplesRead += count;
            // The inputs end in the same round as the last block, so the loop below also gets the
            // remainder that the mix was still holding.
            if (samplesRead >= sampleCount) {
                std::vector<Frame> none;
                mix->push(none);
            }
            while (Frame mixed = mix->pull()) {
                // Timestamps are numbered anew from the samples encoded so far, so they follow
                // each other without gaps whatever the filters set.
                mixed->pts = samplesEncoded;
                samplesEncoded += mixed->nb_samples;
                encode(*audioEncoder, mixed.get(), *audioStream, output, *packet);
            }
            if (samplesRead >= sampleCount) {
                encode(*audioEncoder, nullptr, *audioStream, output, *packet);
                audioEnded = true;
                // Puts the audio's share of the progress at the clip's end, even if the mix gave
                // out a different number of samples.
                samplesEncoded = sampleCount;
            }
        } else {
            // Reached only when the clip is too short for a single sample. Without it the loop
            // would not end.
            audioEnded = true;
        }
        // Frame times can pass the end because the frame count is rounded up, so they are capped.
        // A kind the clip does not have counts as done, and the slower one sets the progress.
        const double videoDone = withVideo ? static_cast<double>(std::min(frameTime(frameIndex), assembly.duration)) : duration;
        const double audioDone = withAudio ? static_cast<double>(std::min(audioTime(), assembly.duration)) : duration;
        reporter.report(std::min(videoDone, audioDone) / duration);
    }
    if (withVideo) {
        // The audio encoder was ended inside the loop; the video encoder still holds delayed
        // pictures, which must be written before the trailer.
        encode(*videoEncoder, nullptr, *videoStream, output, *packet);
    }
    // This is the last point at which a stop is tested here before the trailer is written and the
    // file committed.
    checkStop(stop);
    output.end();
    // The order matters: the container is completed first, then the file is closed and kept, and
    // only then does the caller hear that the clip is finished.
    claimed.commit();
    reporter.finish();
}

} // namespace

void ClipExporter::exportClip(const ClipPlan& plan, const fs::path& destination, const Progress& progress,
                              std::stop_token stop) {
    // Set up first, so that messages from every later FFmpeg call go to the system log.
    FFmpegLog::routeToSystemLog();
    checkStop(stop);
    // The claim is held outside render, so when render throws, its container and decoders are gone
    // before the claim's destructor deals with the file.
    ClaimedFile claimed(destination);
    render(plan, claimed, destination, progress, stop);
}

} // namespace mirvak
