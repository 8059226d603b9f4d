// What a recording costs: the capture worker recording a moving 1280 x 720
// window with its application's sound and one microphone at the standard
// quality (15 frames a second, 3 Mb/s H.264, AAC), side by side in the same
// run with the ffmpeg command line recording the same window and sound at
// the same settings (x11grab + pulse -> libx264 with the segment writer's
// superfast/zerolatency settings + AAC, one file per track as the worker
// writes them). Each is run three times; CPU figures of single runs vary by
// a tenth or so with what else the machine does, so compare the means.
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
// dropped by ffmpeg, plus frames missing against 15 a second).

#include "MirvakCore/archive/library/Archive.h"
#include "MirvakCore/archive/library/CaptureRequest.h"
#include "MirvakCore/archive/library/Meeting.h"
#include "MirvakCore/platform/ApplicationBundle.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/UptimeClock.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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

// The moving window with its tone, and the microphone, shared by both
// recordings.
struct Scene {
    fs::path folder;
    std::unique_ptr<Process> window;
    std::uint32_t windowID = 0;
    int x = 0;
    int y = 0;
    std::string microphone;

    Scene() {
        if (std::getenv("DISPLAY") == nullptr) {
            throw std::runtime_error("no X display (DISPLAY)");
        }
        folder = fs::temp_directory_path() / ("mirvak-bench-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        const std::string title = "mirvak-bench-window-" + std::to_string(::getpid());
        window = std::make_unique<Process>(
            std::vector<std::string>{"ffplay", "-hide_banner", "-loglevel", "error", "-window_title", title, "-f",
                                     "lavfi",
                                     "testsrc=size=1280x720:rate=30[out0];sine=frequency=440:sample_rate=48000[out1]"},
            folder / "window.out", folder / "window.err");
        for (int attempt = 0; attempt < 100 && windowID == 0; ++attempt) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            const std::string found = capture({"xdotool", "search", "--name", title});
            windowID = static_cast<std::uint32_t>(std::strtoul(found.c_str(), nullptr, 10));
        }
        if (windowID == 0) {
            throw std::runtime_error("the window did not appear");
        }
        std::this_thread::sleep_for(std::chrono::seconds(1));
        std::istringstream geometry(capture({"xdotool", "getwindowgeometry", "--shell", std::to_string(windowID)}));
        for (std::string line; std::getline(geometry, line);) {
            if (line.starts_with("X=")) {
                x = std::atoi(line.c_str() + 2);
            } else if (line.starts_with("Y=")) {
                y = std::atoi(line.c_str() + 2);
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

Scene& scene() {
    static Scene instance;
    return instance;
}

fs::path mirvakExecutable() {
    if (const char* path = std::getenv("MIRVAK_EXECUTABLE")) {
        return path;
    }
    const auto bench = mirvak::ApplicationBundle::running().executable;
    return bench->parent_path().parent_path() / "Mirvak" / "Mirvak";
}

void setCounters(benchmark::State& state, double cpu, double recorded, std::int64_t frames, std::int64_t dropped) {
    state.SetIterationTime(recorded);
    state.counters["cpu_per_recorded_second"] = cpu / recorded;
    state.counters["frames"] = static_cast<double>(frames);
    state.counters["dropped_frames"] = static_cast<double>(dropped);
}

void BM_CaptureWorker(benchmark::State& state) {
    for (auto _ : state) {
        try {
            Scene& shared = scene();
            const fs::path meeting = shared.folder / "worker";
            fs::remove_all(meeting);
            fs::create_directories(meeting);
            mirvak::Meeting manifest("Benchmark", mirvak::hostUptime(),
                                     {mirvak::Source{"meeting_view", "Meeting window", "video"},
                                      mirvak::Source{"application_audio", "Meeting audio", "audio"}});
            mirvak::Archive::save(manifest, meeting);
            mirvak::CaptureRequest request;
            request.directory = meeting;
            request.windowID = shared.windowID;
            request.microphoneIDs = {shared.microphone};
            std::ofstream(meeting / "capture-request.json") << mirvak::json::compact(nlohmann::json(request));

            Process worker({mirvakExecutable().string(), "--capture-worker", (meeting / "capture-request.json").string()},
                           meeting / "messages.jsonl", meeting / "worker.log", true);
            std::this_thread::sleep_for(std::chrono::duration<double>(seconds()));
            worker.send("stop\n");
            const double cpu = worker.wait();

            const mirvak::Meeting result = mirvak::Archive::read(meeting);
            double recorded = 0;
            for (const auto& segment : result.segments) {
                if (segment.sourceID == "meeting_view") {
                    recorded += segment.duration;
                }
            }
            // The last diagnostics: what the window writer took and lost.
            std::int64_t written = 0;
            std::int64_t dropped = 0;
            std::ifstream events(meeting / "events.jsonl");
            nlohmann::json health;
            for (std::string line; std::getline(events, line);) {
                const auto record = parse(line);
                if (record["kind"] == "capture_health") {
                    health = parse(record["detail"].get<std::string>());
                }
            }
            for (const auto& track : health["tracks"]) {
                if (track["sourceID"] == "meeting_view") {
                    written = track["samplesWritten"].get<std::int64_t>();
                    dropped += track["dropped"].get<std::int64_t>();
                }
            }
            dropped += health["sourceCallbacks"]["meeting_view"].value("handoffDropped", std::int64_t{0});
            const auto expected = static_cast<std::int64_t>(std::floor(recorded * frameRate));
            dropped = std::max(dropped, expected - written);
            if (!result.warnings.empty()) {
                state.SetLabel("warnings: " + result.warnings.front());
            }
            setCounters(state, cpu, recorded > 0 ? recorded : seconds(), written, dropped);
        } catch (const std::exception& error) {
            state.SkipWithError(error.what());
            return;
        }
    }
}

void BM_FfmpegCommandLine(benchmark::State& state) {
    for (auto _ : state) {
        try {
            Scene& shared = scene();
            const fs::path folder = shared.folder / "ffmpeg";
            fs::remove_all(folder);
            fs::create_directories(folder);
            const std::string length = std::to_string(seconds());
            const std::string display = std::string(std::getenv("DISPLAY")) + "+" + std::to_string(shared.x) + "," +
                                        std::to_string(shared.y);
            Process ffmpeg(
                {"ffmpeg", "-hide_banner", "-nostdin", "-y", "-progress", (folder / "progress.txt").string(),
                 // the window's area, drawn pointer, at the recording's rate
                 "-f", "x11grab", "-framerate", std::to_string(frameRate), "-video_size", "1280x720", "-draw_mouse",
                 "1", "-i", display,
                 // the application's output and the microphone
                 "-f", "pulse", "-i", shared.defaultSinkMonitor(), "-f", "pulse", "-i", shared.microphone,
                 // one file per track, as the worker writes them
                 "-map", "0:v", "-t", length, "-c:v", "libx264", "-preset", "superfast", "-tune", "zerolatency", "-b:v",
                 "3000k", "-g", std::to_string(2 * frameRate), "-bf", "0", "-pix_fmt", "yuv420p",
                 (folder / "video.mov").string(), "-map", "1:a", "-t", length, "-c:a", "aac", "-ar", "48000", "-ac",
                 "2", (folder / "application.mov").string(), "-map", "2:a", "-t", length, "-c:a", "aac", "-ar",
                 "48000", (folder / "microphone.mov").string()},
                folder / "ffmpeg.out", folder / "ffmpeg.err");
            const double cpu = ffmpeg.wait();
            std::int64_t frames = 0;
            std::int64_t dropped = 0;
            std::ifstream progress(folder / "progress.txt");
            for (std::string line; std::getline(progress, line);) {
                if (line.starts_with("frame=")) {
                    frames = std::atoll(line.c_str() + 6);
                } else if (line.starts_with("drop_frames=")) {
                    dropped = std::atoll(line.c_str() + 12);
                }
            }
            const auto expected = static_cast<std::int64_t>(std::floor(seconds() * frameRate));
            dropped = std::max(dropped, expected - frames);
            setCounters(state, cpu, seconds(), frames, dropped);
        } catch (const std::exception& error) {
            state.SkipWithError(error.what());
            return;
        }
    }
}

BENCHMARK(BM_CaptureWorker)->Iterations(1)->Repetitions(3)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_FfmpegCommandLine)->Iterations(1)->Repetitions(3)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace
