/*
 * Carries a frame's colour matrix and range over to libswscale. The values are read from a decoded
 * frame by of, and apply writes them into an existing scaler, replacing the source side and, on
 * request, the destination side.
 */
#include "Mirvak/media/ScalerColours.h"

extern "C" {
#include <libswscale/swscale.h>
}

namespace mirvak {

ScalerColours ScalerColours::of(const AVFrame& frame) {
    ScalerColours colours;
    colours.matrix = frame.colorspace;
    // An explicit range tag wins over the pixel format, so a yuvj frame tagged as limited is not
    // read as full range.
    if (frame.color_range != AVCOL_RANGE_UNSPECIFIED) {
        colours.fullRange = frame.color_range == AVCOL_RANGE_JPEG;
        return colours;
    }
    switch (static_cast<AVPixelFormat>(frame.format)) {
    case AV_PIX_FMT_YUVJ420P:
    case AV_PIX_FMT_YUVJ422P:
    case AV_PIX_FMT_YUVJ444P:
    case AV_PIX_FMT_YUVJ440P:
    case AV_PIX_FMT_YUVJ411P:
        colours.fullRange = true;
        break;
    default:
        break;
    }
    return colours;
}

bool ScalerColours::apply(SwsContext* scaler, const ScalerColours& source,
                          const std::optional<ScalerColours>& destination) {
    int* sourceTable = nullptr;
    int* destinationTable = nullptr;
    int sourceFull = 0;
    int destinationFull = 0;
    int brightness = 0;
    int contrast = 0;
    int saturation = 0;
    // The setter takes all settings at once, so the current ones are read first; brightness,
    // contrast and saturation go back unchanged, as does the destination when none is given.
    if (sws_getColorspaceDetails(scaler, &sourceTable, &sourceFull, &destinationTable, &destinationFull, &brightness,
                                 &contrast, &saturation) < 0) {
        return false;
    }
    // The scaler's tables are indexed by the codec's matrix numbers.
    const int* destinationCoefficients = destinationTable;
    if (destination) {
        destinationCoefficients = sws_getCoefficients(destination->matrix);
        destinationFull = destination->fullRange ? 1 : 0;
    }
    return sws_setColorspaceDetails(scaler, sws_getCoefficients(source.matrix), source.fullRange ? 1 : 0,
                                    destinationCoefficients, destinationFull, brightness, contrast, saturation) >= 0;
}

} // namespace mirvak
