/*
 * Computes one loudness figure from the raw bytes of an audio sample, without keeping anything
 * between calls. The format checks come first and settle the width of one value, 4 or 2 bytes; the
 * storage is then checked against the size which that format implies. Only after this are bytes
 * copied into a fixed buffer and decoded one value at a time into a sum of squares.
 */
#include "Mirvak/capture/SegmentAudioLevel.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstring>

namespace mirvak {

std::optional<double> SegmentAudioLevel::measure(const MediaSample& sample) {
    if (!sample.dataReady || sample.sampleCount < 1) {
        return std::nullopt;
    }
    const AudioFormat* format = sample.audioFormat();
    if (format == nullptr) {
        return std::nullopt;
    }
    if (format->encoding != AudioFormat::Encoding::linearPCM || format->channelsPerFrame == 0 ||
        !std::isfinite(format->sampleRate) || !(format->sampleRate > 0) || format->framesPerPacket != 1) {
        return std::nullopt;
    }
    if (!sample.storage) {
        return std::nullopt;
    }
    const std::uint32_t flags = format->flags;
    if ((flags & AudioFormat::isPacked) == 0 || (flags & AudioFormat::isAlignedHigh) != 0) {
        return std::nullopt;
    }
    const bool isFloat = (flags & AudioFormat::isFloat) != 0;
    const bool isSigned = (flags & AudioFormat::isSignedInteger) != 0;
    std::uint64_t sampleBytes = 0;
    if (isFloat && !isSigned && format->bitsPerChannel == 32) {
        sampleBytes = 4;
    } else if (!isFloat && isSigned && format->bitsPerChannel == 16) {
        sampleBytes = 2;
    } else {
        return std::nullopt;
    }
    const std::uint64_t channels = format->channelsPerFrame;
    const bool interleaved = (flags & AudioFormat::isNonInterleaved) == 0;
    // With 16-bit stereo, an interleaved frame must be 2 * 2 = 4 bytes, a non-interleaved one 2,
    // as its size then covers one channel only.
    if (format->bytesPerFrame != (interleaved ? sampleBytes * channels : sampleBytes) ||
        format->bytesPerPacket != format->bytesPerFrame) {
        return std::nullopt;
    }

    // Bytes the sample must hold: every channel of every frame, also when
    // the channels lie in separate blocks. A product beyond 64 bits is a
    // refusal, never a wrapped small number.
    std::uint64_t needed = 0;
    if (__builtin_mul_overflow(static_cast<std::uint64_t>(sample.sampleCount), sampleBytes, &needed) ||
        __builtin_mul_overflow(needed, channels, &needed)) {
        return std::nullopt;
    }
    const std::uint64_t length = sample.storage->size();
    if (length == 0 || length < needed || length % sampleBytes != 0) {
        return std::nullopt;
    }

    // Both 8,192 and `needed` are multiples of the value width, so no value is cut in half. At
    // least one frame and one channel are certain by now, so `count` below is at least 1 and the
    // mean never divides by zero.
    const std::size_t window = needed < windowBytes ? static_cast<std::size_t>(needed) : windowBytes;
    std::array<std::uint8_t, windowBytes> bytes{};
    std::memcpy(bytes.data(), sample.storage->data(), window);

    const bool bigEndian = (flags & AudioFormat::isBigEndian) != 0;
    const std::size_t count = window / sampleBytes;
    double sum = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* p = bytes.data() + i * sampleBytes;
        double value = 0.0;
        if (sampleBytes == 4) {
            // Building the word by shifts gives the same result on hosts of either byte order and
            // needs no aligned pointer.
            std::uint32_t word = bigEndian
                                     ? (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) |
                                           (std::uint32_t(p[2]) << 8) | std::uint32_t(p[3])
                                     : (std::uint32_t(p[3]) << 24) | (std::uint32_t(p[2]) << 16) |
                                           (std::uint32_t(p[1]) << 8) | std::uint32_t(p[0]);
            value = static_cast<double>(std::bit_cast<float>(word));
        } else {
            std::uint16_t word = bigEndian ? static_cast<std::uint16_t>((p[0] << 8) | p[1])
                                           : static_cast<std::uint16_t>((p[1] << 8) | p[0]);
            // Scaling by 2^-15 maps -32768 to -1.0 and 16384 to 0.5.
            value = static_cast<double>(static_cast<std::int16_t>(word)) * 0x1p-15;
        }
        if (!std::isfinite(value)) {
            return std::nullopt;
        }
        sum += value * value;
    }
    double level = std::sqrt(sum / static_cast<double>(count));
    // Float samples may lie beyond ±1, so the root can exceed full scale.
    return level < 1.0 ? level : 1.0;
}

} // namespace mirvak
