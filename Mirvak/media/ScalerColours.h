#pragma once

#include <optional>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

struct SwsContext;

namespace mirvak {

// What a picture's YCbCr values mean to libswscale: their matrix and
// whether they span the full 0…255. Left to itself the scaler reads every
// picture as BT.601 in the range its pixel format implies, so BT.709 video
// (what the recorder writes) comes back with a darker red and shifted
// greens and blues.
struct ScalerColours {
    AVColorSpace matrix = AVCOL_SPC_UNSPECIFIED;
    bool fullRange = false;
    bool operator==(const ScalerColours&) const = default;

    // A decoded frame's: its tags, and for an untagged range its pixel
    // format (the yuvj formats are full range).
    static ScalerColours of(const AVFrame& frame);

    // Makes `scaler` read `source`, and write `destination` when the
    // scaler writes YCbCr; without one, the destination stays as the scaler
    // has it (an RGB picture). An unspecified matrix, or one the scaler has
    // no table for, is read as BT.601, as FFmpeg's own scale filter reads
    // untagged video. False when the scaler cannot take colour details.
    static bool apply(SwsContext* scaler, const ScalerColours& source,
                      const std::optional<ScalerColours>& destination = std::nullopt);
};

} // namespace mirvak
