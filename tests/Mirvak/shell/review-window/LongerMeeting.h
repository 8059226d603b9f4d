#pragma once

#include "MirvakCore/archive/library/Archive.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "MirvakCore/platform/Uuid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace mirvak::test {

// Carries a recorded meeting on: appends to every audio source one encoded
// segment of a tone that runs from the end of the recorded media to
// `meetingSeconds`, as if the call had gone on that long.
inline void carryOn(const std::filesystem::path& folder, double meetingSeconds) {
    namespace fs = std::filesystem;
    Meeting meeting = Archive::read(folder);
    double recordedEnd = 0;
    for (const Segment& segment : meeting.segments) {
        recordedEnd = std::max(recordedEnd, segment.start + segment.duration);
    }
    const double length = meetingSeconds - recordedEnd;
    for (const Source& source : meeting.sources) {
        if (source.kind == "video") {
            continue;
        }
        const std::string name = Uuid::random().text();
        const fs::path media = folder / (name + ".mov");
        ChildProcess::Options options;
        options.executable = "ffmpeg";
        options.arguments = {"-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                             "sine=frequency=330:sample_rate=48000:duration=" + std::to_string(length), "-c:a",
                             "aac", "-ac", "2", media.string()};
        const ChildProcess::Output made = ChildProcess::run(options);
        ASSERT_TRUE(made.status.succeeded()) << made.standardError;
        Segment segment{Uuid::random().text(),
                        source.id,
                        media.filename().string(),
                        recordedEnd,
                        length,
                        static_cast<std::int64_t>(fs::file_size(media)),
                        Archive::hash(media)};
        Archive::encode(segment, folder / (name + ".segment.json"));
        meeting.segments.push_back(segment);
    }
    Archive::save(meeting, folder);
}

} // namespace mirvak::test
