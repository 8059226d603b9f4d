/*
 * Builds timed media samples and works out whether their bytes match their format. The factories
 * move the caller's bytes into one shared, constant buffer, and retimed copies point at that same
 * buffer. Nothing is validated while building: hasCompleteVideoData checks a video sample
 * afterwards, and audioByteCount gives the size that audio bytes can be held against. Audio
 * samples derive their duration from frame count and rate; video samples take it from the caller.
 */
#include "Mirvak/media/MediaSample.h"

#include <cmath>
#include <limits>

namespace mirvak {

AudioFormat AudioFormat::linearPCM(SampleType type, std::uint32_t channels, double sampleRate,
                                   bool interleaved, bool bigEndian) {
    AudioFormat format;
    format.sampleRate = sampleRate;
    format.encoding = Encoding::linearPCM;
    std::uint32_t bytes = 0;
    switch (type) {
    case SampleType::float32:
        format.flags = isFloat;
        bytes = 4;
        break;
    case SampleType::float64:
        format.flags = isFloat;
        bytes = 8;
        break;
    case SampleType::signed16:
        format.flags = isSignedInteger;
        bytes = 2;
        break;
    case SampleType::signed32:
        format.flags = isSignedInteger;
        bytes = 4;
        break;
    case SampleType::unsigned8:
        format.flags = 0;
        bytes = 1;
        break;
    }
    // The switch assigns the flags outright, so bits added with |= have to come after it.
    format.flags |= isPacked;
    if (!interleaved) {
        format.flags |= isNonInterleaved;
    }
    if (bigEndian) {
        format.flags |= isBigEndian;
    }
    format.channelsPerFrame = channels;
    format.bitsPerChannel = bytes * 8;
    // Stereo float32 has 4 × 2 = 8 bytes per frame when interleaved, but 4 otherwise, since each
    // channel then lies in its own block.
    format.bytesPerFrame = interleaved ? bytes * channels : bytes;
    format.bytesPerPacket = format.bytesPerFrame;
    format.framesPerPacket = 1;
    return format;
}

// The view owns nothing, so it is valid only while some sample still holds the storage. It does
// not look at dataReady.
std::span<const std::uint8_t> MediaSample::data() const {
    if (!storage) {
        return {};
    }
    return {storage->data(), storage->size()};
}

namespace {

// Whether `rows` rows of `rowBytes` visible bytes, `stride` apart from
// `offset`, lie inside `size` bytes.
bool planeFits(const MediaPlane& plane, std::size_t rowBytes, std::size_t rows, std::size_t size) {
    // A stride that passes this test is at least 1, which the division below relies on.
    if (rows == 0 || rowBytes == 0 || plane.stride < rowBytes) {
        return false;
    }
    constexpr std::size_t limit = std::numeric_limits<std::size_t>::max();
    if (rows - 1 > (limit - rowBytes) / plane.stride) {
        return false;
    }
    // The last row needs no padding: two rows of 16 visible bytes with stride 20 take 20 × 1 + 16
    // = 36 bytes, not 40.
    std::size_t extent = plane.stride * (rows - 1) + rowBytes;
    // The offset is compared first because size - offset would wrap for an offset past the end.
    return plane.offset <= size && extent <= size - plane.offset;
}

} // namespace

bool MediaSample::hasCompleteVideoData() const {
    const VideoFormat* video = videoFormat();
    if (video == nullptr || video->width <= 0 || video->height <= 0 || !storage) {
        return false;
    }
    auto width = static_cast<std::size_t>(video->width);
    auto height = static_cast<std::size_t>(video->height);
    std::size_t size = storage->size();
    switch (video->pixelFormat) {
    case PixelFormat::bgra:
        return planes.size() == 1 && width <= std::numeric_limits<std::size_t>::max() / 4 &&
               planeFits(planes[0], width * 4, height, size);
    case PixelFormat::yuv420p: {
        // Rounding up gives odd sizes their last chroma column and row: a 5 × 3 picture has 3 × 2
        // chroma planes.
        std::size_t chromaWidth = (width + 1) / 2;
        std::size_t chromaHeight = (height + 1) / 2;
        return planes.size() == 3 && planeFits(planes[0], width, height, size) &&
               planeFits(planes[1], chromaWidth, chromaHeight, size) &&
               planeFits(planes[2], chromaWidth, chromaHeight, size);
    }
    }
    return false;
}

std::size_t MediaSample::audioByteCount() const {
    const AudioFormat* audio = audioFormat();
    if (audio == nullptr || sampleCount < 0) {
        return 0;
    }
    // Even 2^63 frames × 2^32 bytes × 2^32 channels stays within 128 bits, so one comparison at
    // the end catches overflow. 480 stereo float32 frames need 480 × 8 = 3840 bytes interleaved
    // and 480 × 4 × 2 = 3840 otherwise.
    unsigned __int128 bytes = static_cast<unsigned __int128>(sampleCount) * audio->bytesPerFrame;
    if (!audio->interleaved()) {
        bytes *= audio->channelsPerFrame;
    }
    if (bytes > std::numeric_limits<std::size_t>::max()) {
        return 0;
    }
    return static_cast<std::size_t>(bytes);
}

MediaSample MediaSample::retimed(MediaTime newPresentationTime, MediaTime newDuration) const {
    MediaSample copy = *this;
    copy.presentationTime = newPresentationTime;
    copy.duration = newDuration;
    return copy;
}

MediaSample MediaSample::videoFrame(VideoFormat format, std::vector<MediaPlane> planes,
                                    std::vector<std::uint8_t> bytes, MediaTime presentationTime,
                                    MediaTime duration) {
    MediaSample sample;
    sample.presentationTime = presentationTime;
    sample.duration = duration;
    sample.format = format;
    sample.sampleCount = 1;
    sample.planes = std::move(planes);
    sample.storage = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
    return sample;
}

MediaSample MediaSample::bgraFrame(std::int32_t width, std::int32_t height, std::size_t stride,
                                   std::vector<std::uint8_t> bytes, MediaTime presentationTime,
                                   MediaTime duration) {
    return videoFrame(VideoFormat{PixelFormat::bgra, width, height}, {MediaPlane{0, stride}},
                      std::move(bytes), presentationTime, duration);
}

MediaSample MediaSample::audio(AudioFormat format, std::int64_t frameCount,
                               std::vector<std::uint8_t> bytes, MediaTime presentationTime) {
    MediaSample sample;
    sample.presentationTime = presentationTime;
    double rate = format.sampleRate;
    // A whole rate that fits 32 bits becomes the timescale itself: 1024 frames at 48000 last
    // exactly 1024/48000 s. Another positive finite rate is rounded to nanoseconds, so 5 frames at
    // 2.5 per second give 2,000,000,000 / 1,000,000,000. With a zero, negative or non-finite rate
    // the duration stays invalid.
    if (std::isfinite(rate) && rate > 0 && rate == std::floor(rate) &&
        rate <= std::numeric_limits<std::int32_t>::max()) {
        sample.duration = MediaTime::make(frameCount, static_cast<std::int32_t>(rate));
    } else if (std::isfinite(rate) && rate > 0) {
        sample.duration = MediaTime::fromSeconds(static_cast<double>(frameCount) / rate,
                                                 MediaTime::hostTimescale);
    }
    sample.format = format;
    sample.sampleCount = frameCount;
    sample.storage = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
    return sample;
}

} // namespace mirvak
