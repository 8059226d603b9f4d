/*
 * Turns a moment's offset and optional end into the seconds at which its clip starts and stops.
 */
#include "Mirvak/explore/ExploreClipWindow.h"

#include "MirvakCore/explore/ExploreMoment.h"

#include <algorithm>

namespace mirvak {

ExploreClipWindow ExploreClipWindow::of(const ExploreMoment& moment) {
    const double start = std::max(0.0, moment.offset - leadIn);
    const double end = moment.end.value_or(moment.offset + lengthWithoutEnd);
    // Offset 10 without an end gives 9.6 to 22.6; offset 100 with end 300 is cut at 189.6, counted
    // from the padded start.
    return ExploreClipWindow{start, std::min(start + longest, end + tail)};
}

} // namespace mirvak
