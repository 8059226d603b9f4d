#include "Mirvak/catalog/MediaAsset.h"

#include "MirvakCore/platform/Error.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <fmt/format.h>

#include <map>
#include <memory>

namespace mirvak {

namespace {

std::string avError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

struct InputCloser {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
using Input = std::unique_ptr<AVFormatContext, InputCloser>;

Input open(const std::filesystem::path& file) {
    AVFormatContext* context = nullptr;
    int result = avformat_open_input(&context, file.c_str(), nullptr, nullptr);
    if (result < 0) {
        throw Error(fmt::format("The media file “{}” could not be read: {}", file.filename().string(),
                                avError(result)));
    }
    return Input(context);
}

// `value` units of `base` as a media time.
MediaTime timeOf(std::int64_t value, AVRational base) {
    if (base.num <= 0 || base.den <= 0) {
        return MediaTime::invalid();
    }
    std::int64_t scaled = 0;
    if (__builtin_mul_overflow(value, static_cast<std::int64_t>(base.num), &scaled)) {
        return MediaTime::invalid();
    }
    return MediaTime::make(scaled, base.den);
}

} // namespace

MediaAsset MediaAsset::load(const std::filesystem::path& file) {
    Input input = open(file);
    MediaAsset asset;
    asset.file_ = file;
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVStream* stream = input->streams[i];
        Track track;
        track.index = stream->index;
        switch (stream->codecpar->codec_type) {
        case AVMEDIA_TYPE_VIDEO:
            track.mediaType = MediaType::video;
            break;
        case AVMEDIA_TYPE_AUDIO:
            track.mediaType = MediaType::audio;
            break;
        default:
            track.mediaType = MediaType::other;
            break;
        }
        track.codecName = avcodec_get_name(stream->codecpar->codec_id);
        track.sampleRate = stream->codecpar->sample_rate;
        track.channelCount = stream->codecpar->ch_layout.nb_channels;
        track.width = stream->codecpar->width;
        track.height = stream->codecpar->height;
        const AVRational rate = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
        track.frameRate = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0;
        std::int64_t start = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;
        track.timeRange.start = timeOf(start, stream->time_base);
        if (stream->duration != AV_NOPTS_VALUE) {
            track.timeRange.duration = timeOf(stream->duration, stream->time_base);
        } else if (input->duration != AV_NOPTS_VALUE) {
            track.timeRange.duration = timeOf(input->duration, AVRational{1, AV_TIME_BASE});
        } else {
            track.timeRange.duration = MediaTime::make(0, 1);
        }
        asset.tracks_.push_back(track);
    }
    return asset;
}

std::vector<MediaAsset::Track> MediaAsset::tracks(MediaType type) const {
    std::vector<Track> matching;
    for (const Track& track : tracks_) {
        if (track.mediaType == type) {
            matching.push_back(track);
        }
    }
    return matching;
}

MediaTime MediaAsset::duration() const {
    MediaTime longest = MediaTime::make(0, 1);
    for (const Track& track : tracks_) {
        MediaTime end = track.timeRange.end();
        if (end > longest) {
            longest = end;
        }
    }
    return longest;
}

bool MediaAsset::isPlayable() const {
    Input input = open(file_);
    struct Decoder {
        AVCodecContext* context = nullptr;
        bool decoded = false;
        ~Decoder() { avcodec_free_context(&context); }
    };
    std::map<int, Decoder> decoders;
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVStream* stream = input->streams[i];
        AVMediaType type = stream->codecpar->codec_type;
        if (type != AVMEDIA_TYPE_VIDEO && type != AVMEDIA_TYPE_AUDIO) {
            continue;
        }
        const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
        if (codec == nullptr) {
            return false;
        }
        Decoder& decoder = decoders[stream->index];
        decoder.context = avcodec_alloc_context3(codec);
        if (decoder.context == nullptr ||
            avcodec_parameters_to_context(decoder.context, stream->codecpar) < 0) {
            return false;
        }
        // One thread: a frame comes out for the packet that holds it.
        decoder.context->thread_count = 1;
        if (avcodec_open2(decoder.context, codec, nullptr) < 0) {
            return false;
        }
    }
    if (decoders.empty()) {
        return false;
    }
    auto allDecoded = [&] {
        for (const auto& [index, decoder] : decoders) {
            if (!decoder.decoded) {
                return false;
            }
        }
        return true;
    };
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    auto receive = [&](Decoder& decoder) {
        while (avcodec_receive_frame(decoder.context, frame) == 0) {
            decoder.decoded = true;
            av_frame_unref(frame);
        }
    };
    bool broken = packet == nullptr || frame == nullptr;
    while (!broken && !allDecoded()) {
        int result = av_read_frame(input.get(), packet);
        if (result < 0) {
            break; // the end: flush below
        }
        auto found = decoders.find(packet->stream_index);
        if (found != decoders.end() && !found->second.decoded) {
            if (avcodec_send_packet(found->second.context, packet) < 0) {
                broken = true;
            } else {
                receive(found->second);
            }
        }
        av_packet_unref(packet);
    }
    if (!broken) {
        for (auto& [index, decoder] : decoders) {
            if (!decoder.decoded && avcodec_send_packet(decoder.context, nullptr) >= 0) {
                receive(decoder);
            }
        }
    }
    av_packet_free(&packet);
    av_frame_free(&frame);
    return !broken && allDecoded();
}

} // namespace mirvak
