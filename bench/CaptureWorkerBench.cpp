// What a recording costs: the capture worker recording a 1280 x 720 window
// with its application's sound and one microphone at the standard quality
// (15 frames a second, 3 Mb/s H.264, AAC), side by side in the same run with
// the ffmpeg command line recording the same window and sound at the same
// settings (x11grab + pulse -> libx264 with the segment writer's
// superfast/zerolatency settings + AAC, one file per track as the worker
// writes them). Two windows: a moving one (a test pattern at 30 frames a
// second with a tone) and an idle one (one still picture, no sound). Each
// recording is made three times; the window is started afresh for each.
// CPU figures of single runs vary with what else the machine does, so
// compare the ratio, which this run measures against its own ffmpeg runs.
//
// Needs an X display with a window manager and a sound server (run it in
// the environment `scripts/test` sets up, or on a desktop):
//   build/bench/CaptureWorkerBench
// MIRVAK_BENCH_SECONDS sets the length of each recording (default 20),
// MIRVAK_BENCH_MICROPHONE the microphone (default: the server's default
// source).
//
// Counters per recording: cpu_per_recorded_second (user + system CPU
// seconds of the recording process and its children per second of media),
// frames (video frames written), dropped_frames (frames lost on the way:
// refused by the hand-off or the encoder for the worker, reported as
// dropped by ffmpeg, plus frames missing against 15 a second),
// video_bytes_per_second (the video files' size per second), psnr_db (of
// the moving window only: each recorded frame decoded to RGB with the
// colours its stream is tagged with, against the test-pattern frame it
// shows, found by best match; the mean over the frames). The worker's runs
// add cpu_ratio_to_ffmpeg and psnr_minus_ffmpeg_db against the mean of
// this run's ffmpeg recordings of the same window, and for the moving one
// psnr_minus_ffmpeg_same_colours_db against ffmpeg told to convert to the
// worker's colours (BT.709, limited range, tagged).
//
// BM_PatternColoursWithoutEncoding needs neither window nor sound: the
// PSNR of the pattern through each colour conversion alone, stored
// losslessly (psnr_ffmpeg_default_db, psnr_ffmpeg_bt709_db,
// psnr_worker_converter_db).
//
// To see where the time goes, `perf record -g -p <worker pid>` during a run
// (Debian's linux-perf, listed in scripts/debian-packages.txt).

#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/library/capture/CaptureRequest.h"
#include "MirvakCore/archive/library/manifest/Meeting.h"
#include "MirvakCore/platform/ApplicationBundle.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/UptimeClock.h"
#include "Mirvak/capture/VideoFrameConverter.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using mirvak::json::parse;

constexpr int frameRate = 15;

double seconds() {
    if (const char* text = std::getenv("MIRVAK_BENCH_SECONDS")) {
        return std::max(5.0, std::atof(text));
    }
    return 20;
}

// A process started from an argument vector, its output streams in files.
class Process {
public:
    Process(const std::vector<std::string>& arguments, const fs::path& output, const fs::path& error,
            bool withInput = false) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        int input[2] = {-1, -1};
        if (withInput) {
            if (::pipe2(input, O_CLOEXEC) != 0) {
                throw std::runtime_error("pipe");
            }
            posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
        } else {
            posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        }
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, error.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::vector<char*> argv;
        for (const auto& argument : arguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        const int status = ::posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (withInput) {
            ::close(input[0]);
            input_ = input[1];
        }
        if (status != 0) {
            throw std::runtime_error("cannot start " + arguments.front());
        }
    }
    ~Process() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (input_ >= 0) {
            ::close(input_);
        }
    }

    void send(const std::string& text) {
        if (::write(input_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
            throw std::runtime_error("cannot write to the process");
        }
    }

    // Waits for the end; CPU seconds (user + system) of the process and the
    // children it waited for.
    double wait() {
        int status = 0;
        struct rusage usage {};
        ::wait4(pid_, &status, 0, &usage);
        pid_ = -1;
        auto toSeconds = [](const timeval& value) { return value.tv_sec + value.tv_usec / 1e6; };
        return toSeconds(usage.ru_utime) + toSeconds(usage.ru_stime);
    }

    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    int input_ = -1;
};

std::string capture(const std::vector<std::string>& arguments) {
    const fs::path out = fs::temp_directory_path() / ("mirvak-bench-" + std::to_string(::getpid()) + ".out");
    Process process(arguments, out, "/dev/null");
    process.wait();
    std::string text;
    {
        std::ifstream file(out);
        text.assign(std::istreambuf_iterator<char>(file), {});
    }
    fs::remove(out);
    return text;
}

enum class WindowKind { moving = 0, idle = 1 };

constexpr int width = 1280;
constexpr int height = 720;
constexpr int patternRate = 30;

// The test pattern the moving window plays, from frame 0 on; the idle
// window shows one picture of it.
std::string pattern(WindowKind kind) {
    return kind == WindowKind::moving
               ? "testsrc=size=1280x720:rate=30[out0];sine=frequency=440:sample_rate=48000[out1]"
               : "testsrc=size=1280x720:rate=30:duration=0.1";
}

// The window being recorded, started afresh for each recording so that its
// pattern starts at frame 0, and the microphone.
struct Scene {
    fs::path folder;
    std::unique_ptr<Process> window;
    std::uint32_t windowID = 0;
    int x = 0;
    int y = 0;
    std::string microphone;

    explicit Scene(WindowKind kind) {
        if (std::getenv("DISPLAY") == nullptr) {
            throw std::runtime_error("no X display (DISPLAY)");
        }
        static int count = 0;
        folder = fs::temp_directory_path() /
                 ("mirvak-bench-" + std::to_string(::getpid()) + "-" + std::to_string(++count));
        fs::create_directories(folder);
        // The pointer rests outside the window: both recorders draw it,
        // and it is no part of the pattern the pictures are compared with.
        capture({"xdotool", "mousemove", "1919", "1079"});
        const std::string title = "mirvak-bench-window-" + std::to_string(::getpid()) + "-" + std::to_string(count);
        window = std::make_unique<Process>(std::vector<std::string>{"ffplay", "-hide_banner", "-loglevel", "error",
                                                                    "-window_title", title, "-f", "lavfi", pattern(kind)},
                                           folder / "window.out", folder / "window.err");
        for (int attempt = 0; attempt < 100 && windowID == 0; ++attempt) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            const std::string found = capture({"xdotool", "search", "--name", title});
            windowID = static_cast<std::uint32_t>(std::strtoul(found.c_str(), nullptr, 10));
        }
        if (windowID == 0) {
            throw std::runtime_error("the window did not appear");
        }
        // The player stutters while it starts (it drops pictures to catch
        // up with its sound); the recordings begin once it runs evenly.
        std::this_thread::sleep_for(std::chrono::seconds(3));
        // The window's own area on the screen, without the frame the window
        // manager puts around it: that is what ffmpeg grabs.
        std::istringstream geometry(capture({"xwininfo", "-id", std::to_string(windowID)}));
        for (std::string line; std::getline(geometry, line);) {
            if (const auto at = line.find("Absolute upper-left X:"); at != std::string::npos) {
                x = std::atoi(line.c_str() + at + 22);
            } else if (const auto at = line.find("Absolute upper-left Y:"); at != std::string::npos) {
                y = std::atoi(line.c_str() + at + 22);
            }
        }
        if (const char* chosen = std::getenv("MIRVAK_BENCH_MICROPHONE")) {
            microphone = chosen;
        } else {
            std::istringstream info(capture({"pactl", "info"}));
            for (std::string line; std::getline(info, line);) {
                if (line.starts_with("Default Source: ")) {
                    microphone = line.substr(16);
                }
            }
        }
        if (microphone.empty()) {
            throw std::runtime_error("no microphone (sound server)");
        }
    }
    ~Scene() {
        window.reset();
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    std::string defaultSinkMonitor() const {
        std::istringstream info(capture({"pactl", "info"}));
        for (std::string line; std::getline(info, line);) {
            if (line.starts_with("Default Sink: ")) {
                return line.substr(14) + ".monitor";
            }
        }
        return "default";
    }
};

fs::path mirvakExecutable() {
    if (const char* path = std::getenv("MIRVAK_EXECUTABLE")) {
        return path;
    }
    const auto bench = mirvak::ApplicationBundle::running().executable;
    return bench->parent_path().parent_path() / "Mirvak" / "Mirvak";
}

// Raw RGB pictures read from an ffmpeg child, one 1280 x 720 frame at a time.
class RawVideo {
public:
    // `input` are ffmpeg's input arguments; the output is scaled to RGB with
    // the colours the input is tagged with.
    explicit RawVideo(std::vector<std::string> input) {
        int pipe[2];
        if (::pipe2(pipe, O_CLOEXEC) != 0) {
            throw std::runtime_error("pipe");
        }
        std::vector<std::string> arguments{"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin"};
        arguments.insert(arguments.end(), input.begin(), input.end());
        for (const char* argument : {"-f", "rawvideo", "-pix_fmt", "rgb24", "pipe:1"}) {
            arguments.emplace_back(argument);
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, pipe[1], STDOUT_FILENO);
        // The pattern's reader stops when it has what it needs, which the
        // generator would report as a broken pipe.
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        std::vector<char*> argv;
        for (auto& argument : arguments) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        const int status = ::posix_spawnp(&pid_, "ffmpeg", &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipe[1]);
        input_ = pipe[0];
        if (status != 0) {
            ::close(input_);
            throw std::runtime_error("cannot start ffmpeg");
        }
    }
    ~RawVideo() {
        ::close(input_);
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    RawVideo(const RawVideo&) = delete;
    RawVideo& operator=(const RawVideo&) = delete;

    // The next frame, or false at the end.
    bool next(std::vector<std::uint8_t>& frame) {
        frame.resize(static_cast<std::size_t>(width) * height * 3);
        std::size_t done = 0;
        while (done < frame.size()) {
            const ssize_t got = ::read(input_, frame.data() + done, frame.size() - done);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got <= 0) {
                return false;
            }
            done += static_cast<std::size_t>(got);
        }
        return true;
    }

private:
    pid_t pid_ = -1;
    int input_ = -1;
};

std::vector<std::string> patternInput() {
    return {"-f", "lavfi", "-i", "testsrc=size=1280x720:rate=30"};
}

std::vector<std::string> recordingInput(const std::vector<fs::path>& files) {
    if (files.size() == 1) {
        return {"-i", files.front().string()};
    }
    // Segments one after the other.
    std::vector<std::string> arguments;
    std::string graph;
    for (std::size_t i = 0; i < files.size(); ++i) {
        arguments.insert(arguments.end(), {"-i", files[i].string()});
        graph += "[" + std::to_string(i) + ":v]";
    }
    graph += "concat=n=" + std::to_string(files.size()) + ":v=1:a=0";
    arguments.insert(arguments.end(), {"-filter_complex", graph});
    return arguments;
}

// Every eighth pixel of every eighth row: enough to tell pattern frames apart.
std::vector<std::uint8_t> thumbnail(const std::vector<std::uint8_t>& frame) {
    std::vector<std::uint8_t> small;
    small.reserve(static_cast<std::size_t>(width / 8) * (height / 8) * 3);
    for (int y = 4; y < height; y += 8) {
        for (int x = 4; x < width; x += 8) {
            const std::size_t at = (static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)) * 3;
            small.insert(small.end(), frame.begin() + static_cast<std::ptrdiff_t>(at),
                         frame.begin() + static_cast<std::ptrdiff_t>(at + 3));
        }
    }
    return small;
}

double squaredError(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const int d = a[i] - b[i];
        sum += d * d;
    }
    return sum / static_cast<double>(a.size());
}

// The mean PSNR of the recorded frames against the pattern frames they
// show. The pattern moves every frame, so the frame a picture shows is
// found by best match: among all frames for the first picture, then from
// the last match on (the window never goes back).
double psnrAgainstPattern(const std::vector<fs::path>& files, double seconds) {
    const auto patternFrames = static_cast<std::size_t>((seconds + 15) * patternRate);
    // First pass: which pattern frame each recorded frame shows.
    std::vector<std::vector<std::uint8_t>> patternThumbnails;
    {
        RawVideo source(patternInput());
        std::vector<std::uint8_t> frame;
        while (patternThumbnails.size() < patternFrames && source.next(frame)) {
            patternThumbnails.push_back(thumbnail(frame));
        }
    }
    std::vector<std::size_t> shows;
    {
        RawVideo recorded(recordingInput(files));
        std::vector<std::uint8_t> frame;
        std::size_t from = 0;
        while (recorded.next(frame)) {
            const auto small = thumbnail(frame);
            const std::size_t to = shows.empty() ? patternThumbnails.size() : std::min(patternThumbnails.size(), from + 8);
            std::size_t best = from;
            double bestError = INFINITY;
            for (std::size_t n = from; n < to; ++n) {
                const double error = squaredError(small, patternThumbnails[n]);
                if (error < bestError) {
                    bestError = error;
                    best = n;
                }
            }
            shows.push_back(best);
            from = best;
        }
    }
    if (shows.empty()) {
        return 0;
    }
    // Second pass: the full pictures, both streams read in step.
    RawVideo source(patternInput());
    RawVideo recorded(recordingInput(files));
    std::vector<std::uint8_t> reference;
    std::vector<std::uint8_t> frame;
    std::size_t current = 0;
    if (!source.next(reference)) {
        return 0;
    }
    double sum = 0;
    std::size_t count = 0;
    for (const std::size_t n : shows) {
        if (!recorded.next(frame)) {
            break;
        }
        while (current < n && source.next(reference)) {
            ++current;
        }
        const double error = squaredError(frame, reference);
        sum += error > 0 ? 10 * std::log10(255.0 * 255.0 / error) : 100;
        ++count;
    }
    return count > 0 ? sum / static_cast<double>(count) : 0;
}

struct Recording {
    double cpu = 0;
    double recorded = 0;
    std::int64_t frames = 0;
    std::int64_t dropped = 0;
    std::vector<fs::path> video;
    std::string warning;
    std::string ticks;
};

Recording recordWithWorker(const Scene& scene, WindowKind kind) {
    const fs::path meeting = scene.folder / "worker";
    fs::create_directories(meeting);
    mirvak::Meeting manifest("Benchmark", mirvak::hostUptime(),
                             {mirvak::Source{"meeting_view", "Meeting window", "video"},
                              mirvak::Source{"application_audio", "Meeting audio", "audio"}});
    mirvak::Archive::save(manifest, meeting);
    mirvak::CaptureRequest request;
    request.directory = meeting;
    request.windowID = scene.windowID;
    request.microphoneIDs = {scene.microphone};
    std::ofstream(meeting / "capture-request.json") << mirvak::json::compact(nlohmann::json(request));

    Process worker({mirvakExecutable().string(), "--capture-worker", (meeting / "capture-request.json").string()},
                   meeting / "messages.jsonl", meeting / "worker.log", true);
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds()));
    worker.send("stop\n");
    Recording result;
    result.cpu = worker.wait();

    const mirvak::Meeting meetingRead = mirvak::Archive::read(meeting);
    for (const auto& segment : meetingRead.segments) {
        if (segment.sourceID == "meeting_view") {
            result.recorded += segment.duration;
            result.video.push_back(meeting / segment.file);
        }
    }
    // The last diagnostics: what the window writer took and lost.
    std::ifstream events(meeting / "events.jsonl");
    nlohmann::json health;
    for (std::string line; std::getline(events, line);) {
        const auto record = parse(line);
        if (record["kind"] == "capture_health") {
            health = parse(record["detail"].get<std::string>());
        } else if (record["kind"] == "video_frames") {
            // What the window capture reported on its ticks: a tick without
            // a new picture (idle) is a frame the window did not draw.
            const std::string detail = record["detail"].get<std::string>();
            result.ticks = detail.substr(0, detail.find("; blank"));
        }
    }
    std::int64_t writerDropped = 0;
    for (const auto& track : health["tracks"]) {
        if (track["sourceID"] == "meeting_view") {
            result.frames = track["samplesWritten"].get<std::int64_t>();
            writerDropped += track["dropped"].get<std::int64_t>();
        }
    }
    const std::int64_t handoffDropped =
        health["sourceCallbacks"]["meeting_view"].value("handoffDropped", std::int64_t{0});
    result.dropped = writerDropped + handoffDropped;
    result.ticks += "; writer dropped " + std::to_string(writerDropped) + ", hand-off dropped " +
                    std::to_string(handoffDropped);
    // An idle window gives no new pictures; its last one is repeated once a
    // second, so frames missing against the rate count only while it moves.
    if (kind == WindowKind::moving) {
        const auto expected = static_cast<std::int64_t>(std::floor(result.recorded * frameRate));
        result.dropped = std::max(result.dropped, expected - result.frames);
    }
    if (!meetingRead.warnings.empty()) {
        result.warning = meetingRead.warnings.front();
    }
    if (result.recorded <= 0) {
        result.recorded = seconds();
    }
    return result;
}

// Which colours ffmpeg's video is converted to. Left to itself the command
// line converts the screen's RGB with the BT.601 matrix and tags nothing;
// the worker converts with BT.709 and tags it. On this saturated pattern the
// matrix alone moves the PSNR measured in RGB by about 0.3 dB before any
// encoding (601 keeps more of red and blue in the full-resolution luma), so
// the second baseline converts and tags as the worker does: its PSNR
// compares the encoders, the first one the recordings as each tool makes
// them by default.
enum class FfmpegColours {
    commandLineDefault,
    workerColours,
};

Recording recordWithFfmpeg(const Scene& scene, FfmpegColours colours) {
    const fs::path folder = scene.folder / "ffmpeg";
    fs::create_directories(folder);
    const std::string length = std::to_string(seconds());
    const std::string display =
        std::string(std::getenv("DISPLAY")) + "+" + std::to_string(scene.x) + "," + std::to_string(scene.y);
    std::vector<std::string> arguments{
        "ffmpeg", "-hide_banner", "-nostdin", "-y", "-progress", (folder / "progress.txt").string(),
        // the window's area, drawn pointer, at the recording's rate
        "-f", "x11grab", "-framerate", std::to_string(frameRate), "-video_size", "1280x720", "-draw_mouse", "1", "-i",
        display,
        // the application's output and the microphone
        "-f", "pulse", "-i", scene.defaultSinkMonitor(), "-f", "pulse", "-i", scene.microphone,
        // one file per track, as the worker writes them
        "-map", "0:v", "-t", length, "-c:v", "libx264", "-preset", "superfast", "-tune", "zerolatency", "-b:v",
        "3000k", "-g", std::to_string(2 * frameRate), "-bf", "0", "-pix_fmt", "yuv420p"};
    if (colours == FfmpegColours::workerColours) {
        for (const char* argument : {"-vf", "scale=out_color_matrix=bt709:out_range=tv", "-colorspace", "bt709",
                                     "-color_primaries", "bt709", "-color_trc", "bt709", "-color_range", "tv"}) {
            arguments.emplace_back(argument);
        }
    }
    for (std::string argument :
         {(folder / "video.mov").string(), std::string("-map"), std::string("1:a"), std::string("-t"), length,
          std::string("-c:a"), std::string("aac"), std::string("-ar"), std::string("48000"), std::string("-ac"),
          std::string("2"), (folder / "application.mov").string(), std::string("-map"), std::string("2:a"),
          std::string("-t"), length, std::string("-c:a"), std::string("aac"), std::string("-ar"),
          std::string("48000"), (folder / "microphone.mov").string()}) {
        arguments.push_back(std::move(argument));
    }
    Process ffmpeg(std::move(arguments), folder / "ffmpeg.out", folder / "ffmpeg.err");
    Recording result;
    result.cpu = ffmpeg.wait();
    std::ifstream progress(folder / "progress.txt");
    for (std::string line; std::getline(progress, line);) {
        if (line.starts_with("frame=")) {
            result.frames = std::atoll(line.c_str() + 6);
        } else if (line.starts_with("drop_frames=")) {
            result.dropped = std::atoll(line.c_str() + 12);
        }
    }
    const auto expected = static_cast<std::int64_t>(std::floor(seconds() * frameRate));
    result.dropped = std::max(result.dropped, expected - result.frames);
    result.recorded = seconds();
    result.video = {folder / "video.mov"};
    return result;
}

// This run's ffmpeg figures per window kind, for the worker's ratios.
struct Baseline {
    double cpuSum = 0;
    double psnrSum = 0;
    int count = 0;
};
Baseline ffmpegBaseline[2];
// ffmpeg converting to the worker's colours (moving window only): PSNR.
Baseline sameColoursBaseline;

void report(benchmark::State& state, const Recording& recording, std::optional<double> psnr) {
    state.SetIterationTime(recording.recorded);
    state.counters["cpu_per_recorded_second"] = recording.cpu / recording.recorded;
    state.counters["frames"] = static_cast<double>(recording.frames);
    state.counters["dropped_frames"] = static_cast<double>(recording.dropped);
    std::uintmax_t bytes = 0;
    for (const auto& file : recording.video) {
        std::error_code ignored;
        const std::uintmax_t size = fs::file_size(file, ignored);
        bytes += ignored ? 0 : size;
    }
    state.counters["video_bytes_per_second"] = static_cast<double>(bytes) / recording.recorded;
    if (psnr) {
        state.counters["psnr_db"] = *psnr;
    }
    std::string label = recording.ticks;
    if (!recording.warning.empty()) {
        label += (label.empty() ? "" : "; ") + std::string("warnings: ") + recording.warning;
    }
    state.SetLabel(label);
}

template <WindowKind kind>
void BM_FfmpegCommandLine(benchmark::State& state) {
    for (auto _ : state) {
        try {
            Scene scene(kind);
            const Recording recording = recordWithFfmpeg(scene, FfmpegColours::commandLineDefault);
            std::optional<double> psnr;
            if (kind == WindowKind::moving) {
                psnr = psnrAgainstPattern(recording.video, recording.recorded);
            }
            Baseline& baseline = ffmpegBaseline[static_cast<int>(kind)];
            baseline.cpuSum += recording.cpu / recording.recorded;
            baseline.psnrSum += psnr.value_or(0);
            baseline.count += 1;
            report(state, recording, psnr);
        } catch (const std::exception& error) {
            state.SkipWithError(error.what());
            return;
        }
    }
}

void BM_FfmpegWorkerColours(benchmark::State& state) {
    for (auto _ : state) {
        try {
            Scene scene(WindowKind::moving);
            const Recording recording = recordWithFfmpeg(scene, FfmpegColours::workerColours);
            const double psnr = psnrAgainstPattern(recording.video, recording.recorded);
            sameColoursBaseline.cpuSum += recording.cpu / recording.recorded;
            sameColoursBaseline.psnrSum += psnr;
            sameColoursBaseline.count += 1;
            report(state, recording, psnr);
        } catch (const std::exception& error) {
            state.SkipWithError(error.what());
            return;
        }
    }
}

template <WindowKind kind>
void BM_CaptureWorker(benchmark::State& state) {
    for (auto _ : state) {
        try {
            Scene scene(kind);
            const Recording recording = recordWithWorker(scene, kind);
            std::optional<double> psnr;
            if (kind == WindowKind::moving) {
                psnr = psnrAgainstPattern(recording.video, recording.recorded);
            }
            report(state, recording, psnr);
            const Baseline& baseline = ffmpegBaseline[static_cast<int>(kind)];
            if (baseline.count > 0) {
                state.counters["cpu_ratio_to_ffmpeg"] =
                    recording.cpu / recording.recorded / (baseline.cpuSum / baseline.count);
                if (psnr) {
                    state.counters["psnr_minus_ffmpeg_db"] = *psnr - baseline.psnrSum / baseline.count;
                }
            }
            if (psnr && kind == WindowKind::moving && sameColoursBaseline.count > 0) {
                state.counters["psnr_minus_ffmpeg_same_colours_db"] =
                    *psnr - sameColoursBaseline.psnrSum / sameColoursBaseline.count;
            }
        } catch (const std::exception& error) {
            state.SkipWithError(error.what());
            return;
        }
    }
}

// The colours alone: one second of the pattern converted to 4:2:0 and
// stored losslessly (H.264 at quantiser 0), read back as the recordings
// are, by ffmpeg's default conversion (BT.601), by ffmpeg told to convert to
// BT.709 limited range, and by the worker's converter. What the recordings'
// PSNR owes to the conversion rather than to the encoder.
void BM_PatternColoursWithoutEncoding(benchmark::State& state) {
    for (auto _ : state) {
        try {
            const fs::path folder =
                fs::temp_directory_path() / ("mirvak-bench-" + std::to_string(::getpid()) + "-colours");
            fs::create_directories(folder);
            const fs::path screen = folder / "pattern.bgrx";
            const std::string size = std::to_string(width) + "x" + std::to_string(height);
            auto run = [&](std::vector<std::string> arguments) {
                arguments.insert(arguments.begin(), {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y"});
                Process process(arguments, "/dev/null", folder / "ffmpeg.err");
                process.wait();
            };
            std::vector<std::string> pattern = patternInput();
            pattern.insert(pattern.end(), {"-frames:v", std::to_string(patternRate), "-pix_fmt", "bgr0", "-f",
                                           "rawvideo", screen.string()});
            run(pattern);
            const std::vector<std::string> fromScreen{"-f", "rawvideo", "-pix_fmt", "bgr0", "-s", size,
                                                      "-r", std::to_string(patternRate), "-i", screen.string()};
            const std::vector<std::string> lossless{"-c:v", "libx264", "-qp", "0", "-pix_fmt", "yuv420p"};
            const std::vector<std::string> bt709{"-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc",
                                                 "bt709", "-color_range", "tv"};
            auto join = [](std::initializer_list<std::vector<std::string>> parts) {
                std::vector<std::string> all;
                for (const auto& part : parts) {
                    all.insert(all.end(), part.begin(), part.end());
                }
                return all;
            };
            run(join({fromScreen, lossless, {(folder / "ffmpeg-default.mov").string()}}));
            run(join({fromScreen, {"-vf", "scale=out_color_matrix=bt709:out_range=tv"}, lossless, bt709, {(folder / "ffmpeg-bt709.mov").string()}}));

            // The worker's converter, frame by frame.
            {
                std::ifstream in(screen, std::ios::binary);
                std::ofstream out(folder / "worker.yuv", std::ios::binary);
                std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
                std::vector<std::uint8_t> planes(static_cast<std::size_t>(width) * height * 3 / 2);
                while (in.read(reinterpret_cast<char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()))) {
                    std::uint8_t* y = planes.data();
                    std::uint8_t* u = y + width * height;
                    std::uint8_t* v = u + width * height / 4;
                    mirvak::VideoFrameConverter::bgrxToYuv420(pixels.data(), static_cast<std::size_t>(width) * 4,
                                                              width, height, {y, u, v, width, width / 2, width / 2});
                    out.write(reinterpret_cast<const char*>(planes.data()), static_cast<std::streamsize>(planes.size()));
                }
            }
            run(join({{"-f", "rawvideo", "-pix_fmt", "yuv420p", "-s", size, "-r", std::to_string(patternRate), "-i",
                       (folder / "worker.yuv").string()},
                      lossless,
                      bt709,
                      {(folder / "worker.mov").string()}}));

            state.SetIterationTime(1);
            state.counters["psnr_ffmpeg_default_db"] = psnrAgainstPattern({folder / "ffmpeg-default.mov"}, 1);
            state.counters["psnr_ffmpeg_bt709_db"] = psnrAgainstPattern({folder / "ffmpeg-bt709.mov"}, 1);
            state.counters["psnr_worker_converter_db"] = psnrAgainstPattern({folder / "worker.mov"}, 1);
            std::error_code ignored;
            fs::remove_all(folder, ignored);
        } catch (const std::exception& error) {
            state.SkipWithError(error.what());
            return;
        }
    }
}

// Needs no window or sound: first, and quick.
BENCHMARK(BM_PatternColoursWithoutEncoding)
    ->Name("BM_PatternColoursWithoutEncoding")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

// ffmpeg first: the worker's runs compare themselves with its mean.
BENCHMARK_TEMPLATE(BM_FfmpegCommandLine, WindowKind::moving)
    ->Name("BM_FfmpegCommandLine/moving")
    ->Iterations(1)->Repetitions(3)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_FfmpegWorkerColours)
    ->Name("BM_FfmpegCommandLine/moving_worker_colours")
    ->Iterations(1)
    ->Repetitions(3)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
BENCHMARK_TEMPLATE(BM_CaptureWorker, WindowKind::moving)
    ->Name("BM_CaptureWorker/moving")
    ->Iterations(1)->Repetitions(3)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK_TEMPLATE(BM_FfmpegCommandLine, WindowKind::idle)
    ->Name("BM_FfmpegCommandLine/idle")
    ->Iterations(1)->Repetitions(3)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK_TEMPLATE(BM_CaptureWorker, WindowKind::idle)
    ->Name("BM_CaptureWorker/idle")
    ->Iterations(1)->Repetitions(3)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace
