#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <span>
#include <string>
#include <vector>

namespace mirvak::test {

// An 8-bit RGB colour.
struct Rgb {
    int red = 0;
    int green = 0;
    int blue = 0;
    bool operator==(const Rgb&) const = default;
};

// The colour tags of a file's first video stream as libavformat reads
// them, by FFmpeg's names ("bt709", "tv", "unknown" …).
struct ColourTags {
    std::string primaries;
    std::string transfer;
    std::string matrix;
    std::string range;
    std::string chromaLocation; // "left", "center", "unspecified" …
    bool operator==(const ColourTags&) const = default;

    // Throws when the file has no video stream or cannot be read.
    static ColourTags of(const std::filesystem::path& file);

    friend void PrintTo(const ColourTags& tags, std::ostream* out) {
        *out << "{primaries " << tags.primaries << ", transfer " << tags.transfer << ", matrix " << tags.matrix
             << ", range " << tags.range
             << ", chroma " << tags.chromaLocation << "}";
    }
};

// A still picture of flat patches — saturated red, green and blue, grey,
// white and a mid blue — three to a row, each `side` pixels square, and video
// segments of it encoded with libx264 by the ffmpeg program. The patches
// are large enough that chroma subsampling and compression leave their
// middles flat, so a reader's colours can be compared with the source's
// within a few levels.
class ColourPatches {
public:
    struct Patch {
        const char* name;
        Rgb colour;
    };

    // How a segment's YCbCr values are made and labelled.
    enum class Encoding {
        bt709Limited,  // as the recorder writes: BT.709, limited range, tagged so
        bt709Full,     // BT.709, full range, tagged so
        bt601Untagged, // BT.601, limited range, no tags (what players assume)
    };

    static constexpr int side = 64;
    static constexpr int columns = 3;

    static const std::vector<Patch>& patches();
    static int width() { return side * columns; }
    static int height();

    // The picture as packed rows of blue, green, red, alpha (the capture's
    // layout), `width() * 4` bytes a row.
    static std::vector<std::uint8_t> bgra();

    // Writes `file` (a new .mov) holding `seconds` of the picture at 15
    // frames a second. Throws when the ffmpeg program fails.
    static void writeSegment(const std::filesystem::path& file, Encoding encoding, double seconds);

    // Where a decoded picture's pixels lie: rows `stride` bytes apart,
    // `pixelSize` bytes a pixel, red, green and blue at these offsets.
    struct Layout {
        std::size_t stride = 0;
        int pixelSize = 3;
        int red = 0;
        int green = 1;
        int blue = 2;
    };
    // The mean colour of the middle 16 by 16 pixels of patch `index`.
    // Throws when the picture is smaller than the patches.
    static Rgb measured(std::span<const std::uint8_t> pixels, const Layout& layout, std::size_t index);

    // The patches whose measured colour is more than `tolerance` levels off
    // the source's in any channel, each as "red: (232, 0, 1)"; empty when
    // the picture shows every patch as it was.
    static std::vector<std::string> mismatches(std::span<const std::uint8_t> pixels, const Layout& layout,
                                               int tolerance);
};

} // namespace mirvak::test
