#pragma once

#include "MirvakCore/archive/library/manifest/Segment.h"

#include <string>

namespace mirvak::test {

// A committed segment of `sourceID` at `start` lasting `duration` seconds,
// with a fresh id and a made-up file.
inline Segment segmentOf(const std::string& sourceID, double start, double duration) {
    static int counter = 0;
    Segment segment;
    segment.id = "seg-" + std::to_string(++counter);
    segment.sourceID = sourceID;
    segment.file = segment.id + ".mov";
    segment.start = start;
    segment.duration = duration;
    segment.bytes = 1000;
    segment.sha256 = std::string(64, 'a');
    return segment;
}

} // namespace mirvak::test
