#pragma once

#include <QImage>
#include <QSize>

#include <filesystem>
#include <optional>
#include <stop_token>

namespace mirvak {

// One still frame of a recorded video file, made with FFmpeg's decoders:
// the first frame shown at or after `seconds` from the file's start (the
// last frame when the file ends sooner), turned upright by the stream's
// display matrix and scaled down, aspect kept, to fit `maximum`. Nothing
// when the file holds no decodable video or `cancel` is requested while it
// is read or decoded (FFmpeg's reads stop through its interrupt callback).
// Blocks on the file; any thread.
struct ArchivePosterFrame {
    // From the open regular file `descriptor` (named `name` for FFmpeg's
    // format guess), which stays the caller's.
    static std::optional<QImage> make(int descriptor, const std::filesystem::path& name, double seconds,
                                      QSize maximum, std::stop_token cancel = {});
    // From the file at `file`, opened with openRegularFile: nothing, at
    // once, for a FIFO, a link or anything else that is not a regular file.
    static std::optional<QImage> make(const std::filesystem::path& file, double seconds, QSize maximum,
                                      std::stop_token cancel = {});
};

} // namespace mirvak
