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
// when the file cannot be opened, holds no decodable video, or `cancel` is
// requested while it decodes. Blocks on the file; any thread.
struct ArchivePosterFrame {
    static std::optional<QImage> make(const std::filesystem::path& file, double seconds, QSize maximum,
                                      std::stop_token cancel = {});
};

} // namespace mirvak
