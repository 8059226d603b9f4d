/*
 * Makes short videos of known flat colours and tells how far a decoded picture strays from them.
 * One patch table serves both ends: bgra() paints it, writeSegment() has ffmpeg encode that
 * picture by way of a temporary raw file, and mismatches() averages the middle of each patch in
 * decoded pixels and compares it with the same table. ColourTags::of() is a separate path that
 * reads a file's colour labels and no pixels.
 */
#include "tests/support/app/ColourPatches.h"

#include "MirvakCore/platform/ChildProcess.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace mirvak::test {

namespace fs = std::filesystem;

namespace {

constexpr int framesPerSecond = 15;
constexpr int measuredSide = 16;

// FFmpeg's name functions return null for a value they don't know, and a std::string can't be
// built from null.
std::string nameOr(const char* name) { return name != nullptr ? name : "unknown"; }

} // namespace

ColourTags ColourTags::of(const fs::path& file) {
    AVFormatContext* context = nullptr;
    // A failed open leaves nothing to close, since libavformat frees the context itself, so this
    // throw needs no clean-up.
    if (avformat_open_input(&context, file.c_str(), nullptr, nullptr) < 0) {
        throw std::runtime_error("cannot open " + file.string());
    }
    ColourTags tags;
    const bool read = avformat_find_stream_info(context, nullptr) >= 0;
    // Unreadable stream information gives -1 as a missing video stream does, so both reach the one
    // throw after the close.
    const int index = read ? av_find_best_stream(context, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0) : -1;
    if (index >= 0) {
        const AVCodecParameters& parameters = *context->streams[index]->codecpar;
        tags.primaries = nameOr(av_color_primaries_name(parameters.color_primaries));
        tags.transfer = nameOr(av_color_transfer_name(parameters.color_trc));
        tags.matrix = nameOr(av_color_space_name(parameters.color_space));
        tags.range = nameOr(av_color_range_name(parameters.color_range));
        tags.chromaLocation = nameOr(av_chroma_location_name(parameters.chroma_location));
    }
    // Closed before the throw so that neither way out leaks the context. The tags are strings of
    // their own by now and outlive it.
    avformat_close_input(&context);
    if (index < 0) {
        throw std::runtime_error("no video stream in " + file.string());
    }
    return tags;
}

const std::vector<ColourPatches::Patch>& ColourPatches::patches() {
    // The order matters: a patch's place here is its cell in the picture, counted left to right
    // and then down, and the index measured() takes.
    static const std::vector<Patch> table = {
        {"red", {255, 0, 0}},
        {"green", {0, 255, 0}},
        {"blue", {0, 0, 255}},
        {"grey", {128, 128, 128}},
        {"white", {255, 255, 255}},
        {"mid blue", {48, 96, 192}},
    };
    return table;
}

// Rounds up to whole rows: six patches in three columns give (6 + 2) / 3 = 2 rows, 128 pixels, and
// a seventh would add a third row.
int ColourPatches::height() { return side * static_cast<int>((patches().size() + columns - 1) / columns); }

std::vector<std::uint8_t> ColourPatches::bgra() {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width()) * height() * 4);
    for (int y = 0; y < height(); ++y) {
        for (int x = 0; x < width(); ++x) {
            // The divisions drop the remainder before the multiplication. Pixel (70, 100) is in
            // row 100 / 64 = 1 and column 70 / 64 = 1, so its index is 1 * 3 + 1 = 4, white.
            const std::size_t index = static_cast<std::size_t>(y / side * columns + x / side);
            // Cells after the last patch of an unfilled row are black.
            const Rgb colour = index < patches().size() ? patches()[index].colour : Rgb{};
            std::uint8_t* pixel = &pixels[(static_cast<std::size_t>(y) * width() + x) * 4];
            pixel[0] = static_cast<std::uint8_t>(colour.blue);
            pixel[1] = static_cast<std::uint8_t>(colour.green);
            pixel[2] = static_cast<std::uint8_t>(colour.red);
            pixel[3] = 255;
        }
    }
    return pixels;
}

void ColourPatches::writeSegment(const fs::path& file, Encoding encoding, double seconds) {
    // Appended to the whole name, so "a.mov" gives "a.mov.bgra" beside the segment.
    const fs::path picture = fs::path(file).concat(".bgra");
    {
        const std::vector<std::uint8_t> pixels = bgra();
        // The stream ends with this block, which flushes and closes the picture before ffmpeg
        // opens it.
        std::ofstream out(picture, std::ios::binary);
        out.write(reinterpret_cast<const char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
    }
    std::string matrix = "bt709";
    std::string range = "tv";
    bool tagged = true;
    switch (encoding) {
    case Encoding::bt709Limited:
        break;
    case Encoding::bt709Full:
        range = "pc";
        break;
    case Encoding::bt601Untagged:
        matrix = "bt601";
        tagged = false;
        break;
    }
    // Part frames are dropped: 0.5 seconds is 7.5 and gives 7 frames. The minimum of one also
    // keeps the loop count below at zero or more, as -1 would make ffmpeg's loop filter repeat for
    // ever.
    const int frames = std::max(1, static_cast<int>(seconds * framesPerSecond));
    ChildProcess::Options options;
    options.executable = "ffmpeg";
    // Raw video has no header, so the pixel format, size and rate must stand before "-i". The loop
    // filter repeats the single frame `frames - 1` times, and the scale filter does the conversion
    // to the chosen matrix and range.
    options.arguments = {"-hide_banner", "-loglevel", "error", "-nostdin", "-f", "rawvideo", "-pix_fmt", "bgra",
                         "-s", std::to_string(width()) + "x" + std::to_string(height()), "-r",
                         std::to_string(framesPerSecond), "-i", picture.string(), "-vf",
                         "loop=" + std::to_string(frames - 1) + ":1:0,scale=out_color_matrix=" + matrix +
                             ":out_range=" + range + ",format=yuv420p",
                         "-frames:v", std::to_string(frames), "-c:v", "libx264", "-preset", "veryfast", "-crf", "12"};
    // These options label the stream. The label takes its range from the same variable as the
    // scale filter, so the two can't disagree.
    if (tagged) {
        options.arguments.insert(options.arguments.end(), {"-color_primaries", "bt709", "-color_trc", "bt709",
                                                           "-colorspace", "bt709", "-color_range", range});
    }
    // The output comes last because ffmpeg applies options to the file named after them. With
    // "-nostdin" and no "-y" it fails if the file already exists.
    options.arguments.push_back(file.string());
    const ChildProcess::Output output = ChildProcess::run(options);
    // Removed before the status is looked at, so a failed encode doesn't leave the raw picture
    // behind.
    fs::remove(picture);
    if (!output.status.succeeded()) {
        throw std::runtime_error("ffmpeg failed: " + output.standardError);
    }
}

Rgb ColourPatches::measured(std::span<const std::uint8_t> pixels, const Layout& layout, std::size_t index) {
    // Centres the measured square in its cell, 24 pixels from each edge and so away from colours
    // that bleed between patches. Index 4 starts at 64 + 24 = 88 both across and down.
    const int left = static_cast<int>(index % columns) * side + (side - measuredSide) / 2;
    const int top = static_cast<int>(index / columns) * side + (side - measuredSide) / 2;
    long red = 0;
    long green = 0;
    long blue = 0;
    for (int y = top; y < top + measuredSide; ++y) {
        for (int x = left; x < left + measuredSide; ++x) {
            const std::size_t at = static_cast<std::size_t>(y) * layout.stride + static_cast<std::size_t>(x) * layout.pixelSize;
            // Checks that the whole pixel fits, which covers the three reads below as long as the
            // layout's offsets are less than its pixel size.
            if (at + static_cast<std::size_t>(layout.pixelSize) > pixels.size()) {
                throw std::out_of_range("the picture is smaller than the patches");
            }
            red += pixels[at + layout.red];
            green += pixels[at + layout.green];
            blue += pixels[at + layout.blue];
        }
    }
    // Adding half the count rounds to the nearest level: a sum of 32640 over 256 pixels is 127.5
    // and gives 128, where plain division would give 127.
    constexpr long count = measuredSide * measuredSide;
    return {static_cast<int>((red + count / 2) / count), static_cast<int>((green + count / 2) / count),
            static_cast<int>((blue + count / 2) / count)};
}

std::vector<std::string> ColourPatches::mismatches(std::span<const std::uint8_t> pixels, const Layout& layout,
                                                   int tolerance) {
    std::vector<std::string> found;
    for (std::size_t index = 0; index < patches().size(); ++index) {
        const Patch& patch = patches()[index];
        const Rgb shown = measured(pixels, layout, index);
        // One channel is enough to list a patch, and a difference equal to the tolerance passes:
        // with a tolerance of 3, a grey of 128 may read 131 but not 132.
        if (std::abs(shown.red - patch.colour.red) > tolerance || std::abs(shown.green - patch.colour.green) > tolerance ||
            std::abs(shown.blue - patch.colour.blue) > tolerance) {
            found.push_back(std::string(patch.name) + ": (" + std::to_string(shown.red) + ", " +
                            std::to_string(shown.green) + ", " + std::to_string(shown.blue) + ")");
        }
    }
    return found;
}

} // namespace mirvak::test
