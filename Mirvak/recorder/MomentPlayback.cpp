/*
 * Picks the track and start time for replaying a marked moment; without a microphone or any
 * source, the source ID stays empty.
 */
#include "Mirvak/recorder/MomentPlayback.h"

namespace mirvak {

MomentPlayback MomentPlayback::standard(const MomentMarker& marker, const Meeting& meeting,
                                        const std::string& microphone) {
    std::string source = microphone;
    if (source.empty() && !meeting.sources.empty()) {
        source = meeting.sources.front().id;
    }
    return {source, marker.contextStart()};
}

} // namespace mirvak
