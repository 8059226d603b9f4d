#pragma once

#include "MirvakCore/artifacts/ClipPlan.h"

#include <filesystem>
#include <functional>
#include <stop_token>

namespace mirvak {

// Renders a clip plan into one file with the FFmpeg libraries: for video an
// MPEG-4 file with H.264 (High profile, yuv420p, CRF 20, preset veryfast)
// no larger than 1920 by 1080 and the mixed audio; for audio an M4A file
// with the mixed audio. Audio is AAC-LC at 160 kb/s, 48 kHz stereo. Both
// files are written with the index first, so they play while they load.
//
// Steps, and what each failure leaves behind:
//  1. A cancelled `stop` throws CancellationError.
//  2. The destination is claimed with O_CREAT|O_EXCL|O_NOFOLLOW: an existing
//     file (or link) throws ClipExportError::outputExists and stays
//     untouched. From here on every failure and a cancellation remove the
//     file this call created, and nothing else.
//  3. Each segment file is opened once, with `openRegularFile` (never a
//     FIFO or a symbolic link), and demuxed through that descriptor; a file
//     that cannot be opened or has no track of the kind needed throws
//     ClipExportError::unreadableMedia naming it.
//  4. The pieces are laid out by `ClipAssembly`; gaps are black frames and
//     silence. Each audio track fades in and out (0.03 s, a quarter of a
//     shorter clip), then the tracks are summed without normalisation.
//  5. Without the H.264 or the AAC encoder: ClipExportError::exportUnavailable.
//  6. Encoding: `stop` is checked between packets and by FFmpeg's interrupt
//     callback; a decoding or encoding failure throws mirvak::Error.
// `progress` gets the encoded time over the clip's length, rising within
// 0…1 at most every 0.2 s, and 1.0 once the file is complete; it runs on
// the calling thread. The call blocks; it shares no state with other calls.
class ClipExporter {
public:
    using Progress = std::function<void(double)>;

    static void exportClip(const ClipPlan& plan, const std::filesystem::path& destination, const Progress& progress,
                           std::stop_token stop);
};

} // namespace mirvak
