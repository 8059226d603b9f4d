/*
 * Builds the material the library tests work on: meetings in memory, segments on disk and a media
 * file cut off in mid-write. The clips come from the ffmpeg tool through `runFfmpeg`, are made at
 * first use and are then copied by `commitSegment` as often as needed. Failed preparation throws,
 * so a test does not go on with missing material.
 */
#include "tests/MirvakCore/archive/library/lifecycle/LibraryFixtures.h"

#include "MirvakCore/platform/ChildProcess.h"
#include "MirvakCore/platform/Uuid.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace mirvak::test {

namespace fs = std::filesystem;

FileIdentity identityOf(const fs::path& path) {
    // `lstat` describes a link itself, so a file replaced by a link to it gives a different
    // identity.
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
        throw std::runtime_error("cannot lstat " + path.string());
    }
    return {status.st_ino, status.st_mtim.tv_sec, status.st_mtim.tv_nsec};
}

std::vector<nlohmann::json> journalOf(const fs::path& folder) {
    std::vector<nlohmann::json> lines;
    std::istringstream text(readFile(folder / "events.jsonl"));
    // A newline at the end gives no extra line, but an empty line in the middle makes the parser
    // throw.
    for (std::string line; std::getline(text, line);) {
        lines.push_back(nlohmann::json::parse(line));
    }
    return lines;
}

std::vector<Source> standardSources() {
    return {
        {"meeting_view", "Meeting window", "video"},
        {"application_audio", "Application audio", "audio"},
        {"microphone", "Microphone", "microphone"},
    };
}

// Start and state are set after construction, so a test can choose a date in the past and a state
// without running a recorder.
Meeting newMeeting(const std::string& title, Date startedAt, SessionState state) {
    Meeting meeting(title, 1000, standardSources(), "microphone");
    meeting.startedAt = startedAt;
    meeting.state = state;
    return meeting;
}

namespace {

void runFfmpeg(std::vector<std::string> arguments) {
    ChildProcess::Options options;
    // `-nostdin` keeps ffmpeg from reading the terminal and `-y` from asking before it overwrites
    // a file.
    options.executable = "ffmpeg";
    options.arguments = {"-nostdin", "-hide_banner", "-loglevel", "error", "-y"};
    options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
    ChildProcess::Output output = ChildProcess::run(options);
    if (!output.status.succeeded()) {
        throw std::runtime_error("ffmpeg failed: " + output.standardError);
    }
}

fs::path makeClip(const fs::path& file, const std::string& pattern, int frequency) {
    // Gives one second of picture, 15 frames at 160x120, with a sine tone of the given pitch.
    runFfmpeg({"-f", "lavfi", "-i", pattern + "=duration=1:size=160x120:rate=15", "-f", "lavfi", "-i",
               "sine=frequency=" + std::to_string(frequency) + ":duration=1", "-c:v", "libx264", "-pix_fmt",
               "yuv420p", "-c:a", "aac", "-shortest", "-f", "mov", file.string()});
    return file;
}

// Lives as long as the test program.
TemporaryFolder& clipFolder() {
    static TemporaryFolder folder;
    return folder;
}

} // namespace

const fs::path& firstClip() {
    // Made at the first call and kept. If ffmpeg fails, the exception leaves the variable unset
    // and the next call tries again.
    static const fs::path clip = makeClip(clipFolder().path() / "first.mov", "testsrc", 440);
    return clip;
}

const fs::path& secondClip() {
    static const fs::path clip = makeClip(clipFolder().path() / "second.mov", "smptebars", 660);
    return clip;
}

// Start and duration are recorded as given and not read from the clip. The manifest is not
// touched; a caller that needs the segment there has to add the returned value and save.
Segment commitSegment(const fs::path& folder, const fs::path& clip, const std::string& sourceID, double start,
                      double duration) {
    const std::string name = Uuid::random().text();
    const fs::path partial = folder / (name + ".partial.mov");
    const fs::path media = folder / (name + ".mov");
    fs::copy_file(clip, partial);
    fs::rename(partial, media);
    // The segment's id is a second UUID, different from the one in the file names.
    Segment segment{Uuid::random().text(),
                    sourceID,
                    media.filename().string(),
                    start,
                    duration,
                    static_cast<std::int64_t>(fs::file_size(media)),
                    Archive::hash(media)};
    Archive::encode(segment, folder / (name + ".segment.json"));
    return segment;
}

fs::path killedPartialSegment(const fs::path& folder) {
    const fs::path partial = folder / (Uuid::random().text() + ".partial.mov");
    ChildProcess::Options options;
    options.executable = "ffmpeg";
    // An hour of video: the writer is always killed long before the end,
    // so the file never gets its closing index, as after a crash.
    options.arguments = {"-nostdin", "-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
                         "testsrc=duration=3600:size=320x240:rate=15", "-c:v", "libx264", "-preset", "ultrafast",
                         "-f", "mov", partial.string()};
    options.standardOutput = ChildProcess::Stream::null;
    ChildProcess writer(options);
    // Waits at most about 30 seconds, 3000 rounds of 10 ms.
    for (int i = 0; i < 3000; ++i) {
        std::error_code error;
        // While the file does not exist yet, `file_size` returns the largest possible value, which
        // would pass the comparison; the test of `error` rules that out.
        if (fs::file_size(partial, error) > 256 * 1024 && !error) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    writer.kill();
    // Ensures that the writer has ended before the file is examined and handed over.
    writer.wait();
    if (!fs::exists(partial) || fs::file_size(partial) == 0) {
        throw std::runtime_error("the killed writer left no media");
    }
    return partial;
}

} // namespace mirvak::test
