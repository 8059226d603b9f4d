#pragma once

#include "Mirvak/media/MediaTime.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <variant>
#include <vector>

namespace mirvak {

// Pixel layouts a video sample can carry.
enum class PixelFormat {
    bgra,     // one plane, 4 bytes per pixel: blue, green, red, alpha (X11 32-bit visuals)
    yuv420p,  // three planes Y, U, V; U and V at half width and half height, rounded up
};

// What a video sample shows: its pixel layout and size. Two frames of equal
// VideoFormat go into the same segment; a change starts a new one.
struct VideoFormat {
    PixelFormat pixelFormat = PixelFormat::bgra;
    std::int32_t width = 0;
    std::int32_t height = 0;

    bool operator==(const VideoFormat&) const = default;
};

// The stream description of an audio sample: the readings an audio level
// meter or an encoder needs to interpret the bytes. Linear PCM from a
// sound server is described by `linearPCM(...)`; the raw fields exist so
// that any description a producer hands over can be represented and
// judged, including ones that are inconsistent or unreadable.
struct AudioFormat {
    enum class Encoding { linearPCM, other };
    enum class SampleType { float32, float64, signed16, signed32, unsigned8 };

    // Bits of `flags`; all other bits carry no meaning.
    static constexpr std::uint32_t isFloat = 1;
    static constexpr std::uint32_t isBigEndian = 2;
    static constexpr std::uint32_t isSignedInteger = 4;
    static constexpr std::uint32_t isPacked = 8;
    static constexpr std::uint32_t isAlignedHigh = 16;
    static constexpr std::uint32_t isNonInterleaved = 32;

    double sampleRate = 0;
    Encoding encoding = Encoding::linearPCM;
    std::uint32_t flags = 0;
    std::uint32_t bytesPerPacket = 0;
    std::uint32_t framesPerPacket = 0;
    // All channels of one frame for interleaved data; one channel's sample
    // for non-interleaved data.
    std::uint32_t bytesPerFrame = 0;
    std::uint32_t channelsPerFrame = 0;
    std::uint32_t bitsPerChannel = 0;

    // Packed linear PCM, one frame per packet, in the machine's byte order
    // unless `bigEndian` is set.
    static AudioFormat linearPCM(SampleType type, std::uint32_t channels, double sampleRate,
                                 bool interleaved = true, bool bigEndian = false);

    bool interleaved() const { return (flags & isNonInterleaved) == 0; }

    bool operator==(const AudioFormat&) const = default;
};

// A sample's format: none, a video format or an audio stream description.
using MediaFormat = std::variant<std::monostate, VideoFormat, AudioFormat>;

// Where one plane of a video frame lies in the sample's bytes.
struct MediaPlane {
    std::size_t offset = 0;  // first byte of the plane's first row
    std::size_t stride = 0;  // bytes from one row to the next
};

// One timed unit of captured media: a video frame or a run of audio
// frames, with its presentation time on the host uptime clock (the
// clock of hostUptime(), CLOCK_MONOTONIC), an optional duration, its
// format and its bytes. Capture sources produce these; segment writers,
// level meters and live transcription consume them.
//
// The bytes are shared and immutable: copying a sample is cheap, so the
// same frame can be held by a hand-off slot and re-sent with a new time.
//
// Byte layout:
// - video: `planes` locate each plane (one for bgra, three for yuv420p);
//   rows may carry padding beyond the visible width (stride);
// - interleaved audio: `sampleCount` frames of `bytesPerFrame` bytes;
// - non-interleaved audio: one block per channel, one after the other,
//   each `sampleCount` × `bytesPerFrame` bytes long.
struct MediaSample {
    MediaTime presentationTime;
    // Of the whole sample (for audio: all its frames); invalid when unknown.
    MediaTime duration;
    MediaFormat format;
    // Audio frames in the sample; 1 for a video frame.
    std::int64_t sampleCount = 0;
    // Whether the bytes may be read. Producers that fill a sample in the
    // background hand it over unready; readers treat it as not there.
    bool dataReady = true;
    std::vector<MediaPlane> planes;
    std::shared_ptr<const std::vector<std::uint8_t>> storage;

    std::span<const std::uint8_t> data() const;
    const VideoFormat* videoFormat() const { return std::get_if<VideoFormat>(&format); }
    const AudioFormat* audioFormat() const { return std::get_if<AudioFormat>(&format); }

    // True when `storage` holds every byte the video format and planes
    // describe. Readers check this before touching pixels, so a malformed
    // sample is refused instead of read out of bounds.
    bool hasCompleteVideoData() const;
    // The number of bytes audio data of this format and sample count
    // needs (all channels); 0 when the description cannot be laid out.
    std::size_t audioByteCount() const;

    // The same frame or buffer at another time (bytes shared).
    MediaSample retimed(MediaTime presentationTime, MediaTime duration) const;

    // A video frame with explicit planes.
    static MediaSample videoFrame(VideoFormat format, std::vector<MediaPlane> planes,
                                  std::vector<std::uint8_t> bytes, MediaTime presentationTime,
                                  MediaTime duration = MediaTime::invalid());
    // A packed BGRA frame, rows `stride` bytes apart.
    static MediaSample bgraFrame(std::int32_t width, std::int32_t height, std::size_t stride,
                                 std::vector<std::uint8_t> bytes, MediaTime presentationTime,
                                 MediaTime duration = MediaTime::invalid());
    // `frameCount` audio frames; the duration is frameCount / sampleRate,
    // exact when the rate is a whole number.
    static MediaSample audio(AudioFormat format, std::int64_t frameCount,
                             std::vector<std::uint8_t> bytes, MediaTime presentationTime);
};

} // namespace mirvak
