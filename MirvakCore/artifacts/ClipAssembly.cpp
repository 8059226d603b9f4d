/*
 * Turns a clip plan measured in seconds into exact tick positions. `make` walks the tracks and
 * pieces in plan order, asks the probe for each source range, and records what to copy and what to
 * leave empty. The small helpers settle the numbers it needs and keep no state, so they can also
 * be called alone. Frame size and rate are decided last, from the first video file measured on the
 * way.
 */
#include "MirvakCore/artifacts/ClipAssembly.h"

#include "MirvakCore/artifacts/ClipExportError.h"
#include "MirvakCore/platform/Error.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace mirvak {

namespace {

using Range = ClipAssembly::Range;
using MediaKind = ClipAssembly::MediaKind;

constexpr double maximumFramesPerSecond = 60;
constexpr int fallbackFramesPerSecond = 30;
// Multiplied before dividing, since 3 / 100 alone is 0 in integers: 60,000 * 3 / 100 = 1,800
// ticks.
constexpr std::int64_t fullFade = ClipAssembly::ticksPerSecond * 3 / 100; // 0.03 s

// Rounds down to an even number, so 1081 gives 1080, and 1 is raised to 2. The cap at 1e6 comes
// before the cast, as converting a double too large for an int is undefined.
int evenSide(double side) {
    if (!std::isfinite(side)) {
        return 2;
    }
    return static_cast<int>(std::max(2.0, 2 * std::floor(std::min(side, 1e6) / 2)));
}

// Works on whole degrees and ignores the sign: 89.6 rounds to 90, and 270 leaves 90 after the
// remainder by 180, while 0 and 180 leave 0.
bool isQuarterTurn(double degrees) {
    if (!std::isfinite(degrees)) {
        return false;
    }
    const double turned = std::fmod(std::fabs(std::round(degrees)), 180);
    return turned == 90;
}

// The range of the first track of `kind`, every failure of the probe (but a
// cancellation or the exporter's own error) reported as unreadable media.
Range sourceRange(ClipAssembly::Probe& probe, const std::filesystem::path& file, MediaKind kind) {
    std::optional<Range> range;
    // Handlers are tried in order, so the two that pass an error on unchanged must stand before
    // the general one.
    try {
        range = probe.trackRange(file, kind);
    } catch (const ClipExportError&) {
        throw;
    } catch (const CancellationError&) {
        throw;
    } catch (const std::exception&) {
        throw ClipExportError::unreadableMedia(file.filename().string());
    }
    if (!range) {
        throw ClipExportError::unreadableMedia(file.filename().string());
    }
    return *range;
}

} // namespace

std::int64_t ClipAssembly::ticks(double seconds) {
    const double value = std::round(seconds * ticksPerSecond);
    // Tested after the multiplication, so a product that overflowed to infinity gives 0 just as
    // NaN does. The clamp below keeps the value within what both a double holds exactly and 64
    // bits can take.
    if (!std::isfinite(value)) {
        return 0;
    }
    return static_cast<std::int64_t>(std::clamp(value, -9e15, 9e15));
}

// A portrait 1080 by 1920 has scale min(1.78, 0.5625), giving 607.5 by 1080 and, once even, 606 by
// 1080. The frame rate is left at 0 for `make` to fill in.
ClipAssembly::VideoSettings ClipAssembly::renderSize(double width, double height, double rotationDegrees) {
    double w = std::fabs(width);
    double h = std::fabs(height);
    if (isQuarterTurn(rotationDegrees)) {
        std::swap(w, h);
    }
    int evenWidth = evenSide(w);
    int evenHeight = evenSide(h);
    if (evenWidth > maximumWidth || evenHeight > maximumHeight) {
        const double scale = std::min(static_cast<double>(maximumWidth) / evenWidth,
                                      static_cast<double>(maximumHeight) / evenHeight);
        evenWidth = evenSide(evenWidth * scale);
        evenHeight = evenSide(evenHeight * scale);
    }
    return {evenWidth, evenHeight, 0};
}

int ClipAssembly::framesPerSecond(double nominalFrameRate) {
    if (!std::isfinite(nominalFrameRate) || nominalFrameRate < 1) {
        return fallbackFramesPerSecond;
    }
    return static_cast<int>(std::round(std::min(nominalFrameRate, maximumFramesPerSecond)));
}

// The two fades together take at most about half the clip. A clip of 6,000 ticks gets 1,500; from
// 7,200 ticks on, the full 1,800 applies.
std::int64_t ClipAssembly::fadeFor(std::int64_t duration) {
    return std::min(fullFade, static_cast<std::int64_t>(std::llround(static_cast<double>(duration) * 0.25)));
}

ClipAssembly ClipAssembly::make(const ClipPlan& plan, Probe& probe, const std::function<void()>& checkCancellation) {
    ClipAssembly assembly;
    assembly.duration = ticks(plan.range.end - plan.range.start);
    assembly.fadeLength = fadeFor(assembly.duration);
    std::optional<VideoFormat> measured;
    bool hasVideo = false;
    for (const ClipTrackPlan& trackPlan : plan.tracks) {
        checkCancellation();
        Track track;
        track.role = trackPlan.role;
        track.kind = trackPlan.role == ClipTrackRole::video ? MediaKind::video : MediaKind::audio;
        std::int64_t cursor = 0;
        for (const ClipPiece& piece : trackPlan.pieces) {
            checkCancellation();
            const Range available = sourceRange(probe, piece.fileURL, track.kind);
            // Measured once, from the first video piece whose range could be read, even if that
            // piece is skipped further down.
            if (track.kind == MediaKind::video && !measured) {
                measured = probe.videoFormat(piece.fileURL);
            }
            std::int64_t destination = ticks(piece.destination);
            // Rounded from the sum, not by adding two rounded values: 10 µs is 0.6 tick and rounds
            // to 1, so two of them would add up to 2, while 20 µs is 1.2 ticks and rounds to 1.
            const std::int64_t destinationEnd = ticks(piece.destination + piece.duration);
            std::int64_t sourceStart = available.start + ticks(piece.segmentOffset);
            const std::int64_t sourceEnd =
                std::min(available.end(), available.start + ticks(piece.segmentOffset + piece.duration));
            if (destination < cursor) {
                // Never move what is placed: the piece starts at the cursor
                // and skips what it would have overlapped.
                sourceStart += cursor - destination;
                destination = cursor;
            }
            // Both ends were fixed before the shift, so skipping an overlap shortens the piece
            // instead of pushing its end later. With the cursor at 60,000, a piece planned for
            // 59,400 to 120,000 copies 60,000 ticks if its source reaches that far.
            const std::int64_t length = std::min(sourceEnd - sourceStart, destinationEnd - destination);
            // The cursor stays put for a skipped piece, so its place is taken into the next gap.
            if (length <= 0) {
                continue;
            }
            if (destination > cursor) {
                track.gaps.push_back({cursor, destination - cursor});
            }
            track.insertions.push_back({piece.fileURL, {sourceStart, length}, destination});
            cursor = destination + length;
        }
        if (cursor < assembly.duration) {
            track.gaps.push_back({cursor, assembly.duration - cursor});
        }
        hasVideo = hasVideo || track.kind == MediaKind::video;
        assembly.tracks.push_back(std::move(track));
    }
    // `renderSize` never returns a side below 2, so a zero size shows only in the measured values
    // and is tested there.
    if (hasVideo && measured) {
        VideoSettings settings = renderSize(measured->width, measured->height, measured->rotationDegrees);
        if (settings.width > 0 && settings.height > 0 && measured->width != 0 && measured->height != 0) {
            settings.framesPerSecond = framesPerSecond(measured->nominalFrameRate);
            assembly.video = settings;
        }
    }
    return assembly;
}

} // namespace mirvak
