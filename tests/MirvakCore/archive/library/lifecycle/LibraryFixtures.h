#pragma once

#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/library/manifest/Meeting.h"
#include "MirvakCore/archive/library/manifest/Segment.h"
#include "MirvakCore/platform/Date.h"
#include "tests/support/FileContents.h"

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace mirvak::test {


// Inode and modification time: whether a file was replaced or rewritten.
struct FileIdentity {
    ino_t inode = 0;
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;
    bool operator==(const FileIdentity&) const = default;
};
FileIdentity identityOf(const std::filesystem::path& path);

// The lines of a meeting's event journal, decoded.
std::vector<nlohmann::json> journalOf(const std::filesystem::path& folder);

// The three inputs recordings carry.
std::vector<Source> standardSources();

// A meeting as the recorder creates it, started at `startedAt`.
Meeting newMeeting(const std::string& title, Date startedAt, SessionState state = SessionState::recording);

// Short real QuickTime clips (H.264 video with AAC audio), made once per
// test program with the ffmpeg command-line tool. Two clips of different
// content and size.
const std::filesystem::path& firstClip();
const std::filesystem::path& secondClip();

// What the capture worker's commit does: the media is written as
// `<UUID>.partial.mov`, renamed to `<UUID>.mov`, measured and digested, and
// only then described by `<UUID>.segment.json`. Returns the record.
Segment commitSegment(const std::filesystem::path& folder, const std::filesystem::path& clip,
                      const std::string& sourceID, double start, double duration);

// What a capture worker killed in the middle of writing leaves: ffmpeg is
// started writing a long QuickTime file to `<UUID>.partial.mov` and killed
// (SIGKILL) once the file holds some media. Returns the file.
std::filesystem::path killedPartialSegment(const std::filesystem::path& folder);

} // namespace mirvak::test
