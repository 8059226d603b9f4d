// Cost of exporting a clip: a 1080p recording at 15 fps cut from 30-second
// segments with an application track and a microphone, rendered to an
// MPEG-4 clip by the clip exporter, next to the ffmpeg program doing the same
// cuts, fades, mix and encoding at the same x264 settings. Each export runs
// in a child process of its own so that its CPU seconds and peak resident
// memory are its own. Goals: CPU no more than 10 % above the ffmpeg
// program's; the peak memory of a 30-minute clip no more than 50 MB above
// that of a 1-minute clip.
//
// "ClipExportModelAudio" drives the clip export model and its sheet end to
// end, in this process, for a 30-minute audio clip of the same 60 segments
// stored as a finished meeting of a real library: the GUI thread's time per
// progress update applied (goal: under 1 ms) and the time from the render's
// end to "Saved" (a rename on one file system; goal: under 50 ms).
#include "Mirvak/catalog/service/CatalogService.h"
#include "Mirvak/catalog/ClipExporter.h"
#include "Mirvak/meeting/ClipExportModel.h"
#include "Mirvak/meeting/ClipExportView.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/library/manifest/Meeting.h"
#include "MirvakCore/artifacts/ClipPlanner.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "bench/OffscreenApplication.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <future>
#include <thread>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace mirvak;
namespace fs = std::filesystem;

// Length of each generated media file and the step between segment starts, in seconds.
constexpr int segmentSeconds = 30;
// 60 segments of 30 s make exactly the 1800 s that the longest clips here ask for. With fewer, the
// 1800 argument and the "30:00" end below would reach past the recording.
constexpr int segmentCount = 60; // 30 minutes

// Runs ffmpeg to its end with the common options ahead of the caller's. -nostdin keeps it from
// reading the terminal and -y lets it replace a file without asking. A failure aborts the process,
// since no benchmark here can run without the media.
void ffmpeg(std::vector<std::string> arguments) {
    ChildProcess::Options options;
    options.executable = "ffmpeg";
    options.arguments = {"-hide_banner", "-loglevel", "error", "-nostdin", "-y"};
    options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
    if (!ChildProcess::run(options).status.succeeded()) {
        std::abort();
    }
}

// One segment of each source, made once and linked under 60 names.
const fs::path& recording() {
    // The static initialiser runs at the first call, and later calls return the same folder. The
    // media is therefore encoded once per process and shared by the three benchmarks.
    static const fs::path folder = [] {
        // mkdtemp fills in the six X characters in this string, so the path is taken from it after
        // the call.
        std::string base = fs::temp_directory_path() / "mirvak-clip-bench-XXXXXX";
        if (::mkdtemp(base.data()) == nullptr) {
            std::abort();
        }
        const fs::path path = base;
        const std::string length = std::to_string(segmentSeconds);
        ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=15:duration=" + length, "-c:v", "libx264",
                "-preset", "veryfast", "-pix_fmt", "yuv420p", (path / "v.mov").string()});
        // The two tracks carry different tones, 440 Hz here and 880 Hz for the microphone, so the
        // mix combines two distinct signals.
        ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=" + length, "-c:a", "aac",
                (path / "a.mov").string()});
        ffmpeg({"-f", "lavfi", "-i", "sine=frequency=880:sample_rate=48000:duration=" + length, "-c:a", "aac",
                (path / "m.mov").string()});
        // The prefixes v, a and m return in the segment ids and file names of meeting() and in the
        // model benchmark; rename them together.
        for (const char* prefix : {"v", "a", "m"}) {
            std::ofstream list(path / (std::string(prefix) + ".txt"));
            for (int i = 0; i < segmentCount; ++i) {
                const std::string name = prefix + std::to_string(i) + ".mov";
                // Hard links give 180 names to three files without copying data. They require both
                // names to lie on one file system, which holds inside this folder.
                fs::create_hard_link(path / (std::string(prefix) + ".mov"), path / name);
                // The line format of ffmpeg's concat demuxer. Listed in order of i, the 60 entries
                // play one after another as a 30-minute track.
                list << "file '" << (path / name).string() << "'\n";
            }
        }
        return path;
    }();
    return folder;
}

// Describes the linked files as a recording, in memory alone; the planner gets the folder beside
// it. Segments of one source follow each other without a gap: v1 starts at 30 s, and v59 runs from
// 1770 to 1800 s.
Meeting meeting() {
    Meeting meeting("Bench", 0,
                    {{"display", "Window", "video"}, {"application_audio", "App", "audio"}, {"mic-1", "Mic", "microphone"}});
    for (int i = 0; i < segmentCount; ++i) {
        // Pairs each file prefix with the id of its source. The ids must match those given to the
        // constructor above.
        for (const auto& [prefix, source] :
             {std::pair<std::string, std::string>{"v", "display"}, {"a", "application_audio"}, {"m", "mic-1"}}) {
            Segment segment;
            segment.id = prefix + std::to_string(i);
            segment.sourceID = source;
            segment.file = segment.id + ".mov";
            segment.start = i * double(segmentSeconds);
            segment.duration = segmentSeconds;
            meeting.segments.push_back(segment);
        }
    }
    return meeting;
}

// Figures of one finished child process: user and system time added up, and the largest resident
// size.
struct Usage {
    double cpuSeconds = 0;
    double peakMegabytes = 0;
};

// Blocks until the child ends and takes its usage from wait4, which reports on that child and not
// on a running total of all earlier ones. This keeps the 60 s and the 1800 s run apart.
Usage usageOf(pid_t child) {
    int status = 0;
    rusage usage{};
    // A child ended by a signal or with a non-zero code aborts the benchmark, because figures of a
    // broken export would look like a cheap one.
    if (::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "the export's process failed (status %d)\n", status);
        std::abort();
    }
    // Whole seconds and microseconds are summed separately: 12 s and 500,000 µs of user time with
    // 1 s and 250,000 µs of system time give 13.75. Linux reports ru_maxrss in kilobytes, hence
    // the division by 1024.
    return {static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6,
            static_cast<double>(usage.ru_maxrss) / 1024};
}

void report(benchmark::State& state, const Usage& usage) {
    state.counters["cpu_s"] = usage.cpuSeconds;
    state.counters["peak_rss_MB"] = usage.peakMegabytes;
}

// The argument is the clip's length in seconds. The plan is made before the fork, so its cost does
// not count towards the child's CPU time.
void ClipExporterVideo(benchmark::State& state) {
    const double duration = static_cast<double>(state.range(0));
    const fs::path folder = recording();
    const ClipPlan plan = ClipPlanner::plan(meeting(), folder, {0, duration}, ClipFormat::video, std::string("mic-1"));
    for (auto _ : state) {
        const fs::path output = folder / "exporter.mp4";
        fs::remove(output);
        // The child must leave through _exit on both paths. Returning or calling exit would let it
        // carry on with the benchmark loop or run the parent's exit handlers and flush its copied
        // output buffers.
        const pid_t child = ::fork();
        if (child == 0) {
            // An exception may not travel up into the child's copy of the benchmark library. It
            // becomes exit code 1, which makes usageOf abort in the parent.
            try {
                ClipExporter::exportClip(plan, output, {}, {});
            } catch (const std::exception& error) {
                std::fprintf(stderr, "export failed: %s\n", error.what());
                ::_exit(1);
            }
            ::_exit(0);
        }
        report(state, usageOf(child));
    }
}

void FfmpegProgramVideo(benchmark::State& state) {
    const double duration = static_cast<double>(state.range(0));
    const fs::path folder = recording();
    const std::string d = std::to_string(duration);
    // The fade lasts 0.03 s and has to end with the clip, so for 60 s it starts at 59.97.
    const std::string fadeOut = std::to_string(duration - 0.03);
    const std::string track = "aresample=48000,aformat=sample_fmts=fltp:channel_layouts=stereo,afade=t=in:d=0.03,"
                              "afade=t=out:st=" +
                              fadeOut + ":d=0.03";
    for (auto _ : state) {
        const fs::path output = folder / "program.mp4";
        fs::remove(output);
        // The first entry is the program's name, as argv expects. The filter graph addresses the
        // inputs by position, 0 for the video, 1 for the application and 2 for the microphone, so
        // their order matters. "-safe 0" makes the concat demuxer accept the absolute paths of the
        // lists, and "normalize=0" keeps amix from scaling the tracks down.
        std::vector<std::string> arguments = {
            "ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y",
            "-f", "concat", "-safe", "0", "-t", d, "-i", (folder / "v.txt").string(),
            "-f", "concat", "-safe", "0", "-t", d, "-i", (folder / "a.txt").string(),
            "-f", "concat", "-safe", "0", "-t", d, "-i", (folder / "m.txt").string(),
            "-filter_complex",
            "[1:a]" + track + "[a1];[2:a]" + track + "[a2];[a1][a2]amix=inputs=2:normalize=0[a];"
                                                     "[0:v]scale=1920:1080,format=yuv420p[v]",
            "-map", "[v]", "-map", "[a]", "-c:v", "libx264", "-preset", "veryfast", "-crf", "20", "-profile:v",
            "high", "-c:a", "aac", "-b:a", "160k", "-movflags", "+faststart", "-t", d, output.string()};
        const pid_t child = ::fork();
        if (child == 0) {
            // The pointers refer to the strings in arguments, which must stay unchanged until
            // execvp has taken them over.
            std::vector<char*> argv;
            for (auto& argument : arguments) {
                argv.push_back(argument.data());
            }
            // execvp finds the end of the list by this null pointer. It returns only on failure,
            // and the exit code 127 after it then stops the benchmark in usageOf.
            argv.push_back(nullptr);
            ::execvp("ffmpeg", argv.data());
            ::_exit(127);
        }
        report(state, usageOf(child));
    }
}

void ClipExportModelAudio(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    // Never destroyed: a static QApplication went down after the catalog
    // service's GUI-thread continuations and crashed the exit.
    bench::offscreenApplication();

    const fs::path media = recording();
    // Placed inside the media folder, so that hard links from the media into the meeting stay on
    // one file system.
    const fs::path root = media / "Library";
    fs::create_directories(root);
    Meeting manifest("Bench", 0, {{"application_audio", "App", "audio"}, {"mic-1", "Mic", "microphone"}},
                     std::string("mic-1"));
    manifest.state = SessionState::finalized;
    const fs::path folder = Archive(root).create(manifest);
    manifest = Archive::read(folder);
    for (int i = 0; i < segmentCount; ++i) {
        for (const auto& [prefix, source] :
             {std::pair<std::string, std::string>{"a", "application_audio"}, {"m", "mic-1"}}) {
            const std::string file = prefix + std::to_string(i) + ".mov";
            // Needs the meeting folder that create() made. The links precede the save, so the
            // stored manifest names files that already exist.
            fs::create_hard_link(media / (prefix + ".mov"), folder / file);
            manifest.segments.push_back(Segment{prefix + std::to_string(i), source, file, i * double(segmentSeconds),
                                                double(segmentSeconds), 0, std::string(64, '0')});
        }
    }
    Archive::save(manifest, folder);
    CatalogService service{Archive(root)};

    for (auto _ : state) {
        Clock::time_point renderEnded;
        ClipExportModel::Operations operations = ClipExportModel::Operations::of(service);
        // Copied before the member is replaced below; the wrapper calls this copy, as calling
        // operations.render would lead back into itself.
        const auto render = operations.render;
        operations.render = [render, &renderEnded](const ClipPlan& plan, const fs::path& file,
                                                   ClipExportModel::Progress progress, std::stop_token stop) {
            auto rendered = std::make_shared<std::future<void>>(render(plan, file, std::move(progress), stop));
            // A thread of its own waits for the render, leaving the GUI thread free, and notes the
            // time as soon as it ends. get() also rethrows a failed render, which passes on to the
            // model through the returned future.
            return std::async(std::launch::async, [rendered, &renderEnded] {
                rendered->get();
                renderEnded = Clock::now();
            });
        };
        auto* model = new ClipExportModel(ArchiveEntry(folder, Archive::read(folder)), operations,
                                          ClipExportRequest::aroundPlayhead(0, 1800), "mic-1", {});
        // With the end text below, this selects the full 30 minutes, all 60 segments of both
        // tracks.
        model->setStartText("0:00");
        model->setEndText("30:00");
        ClipExportView sheet(model);
        sheet.show();
        const fs::path destination = media / "model.m4a";
        // Clears the result of an earlier pass, so that the save meets no existing file.
        fs::remove(destination);
        Clock::time_point saved;
        QObject::connect(model, &ClipExportModel::changed, [&] {
            // The signal can come again after the save. The default time point stands for "not
            // saved yet", so the first signal with a saved URL sets the time and later ones leave
            // it.
            if (model->savedURL() && saved == Clock::time_point()) {
                saved = Clock::now();
            }
        });
        bool ended = false;
        // The first callback answers at once with the destination, so no dialog waits for a user.
        // The last one marks the end of the export, which does not yet mean success; savedURL() is
        // checked for that after the loop.
        model->exportClip([&](const std::string&, auto answer) { answer(destination); }, {}, [&] { ended = true; });
        // Serves the GUI thread as its event loop would, timing each pass
        // that applied a progress report.
        int updates = 0;
        double updateSeconds = 0;
        double slowest = 0;
        while (!ended) {
            const double before = model->progress();
            const Clock::time_point start = Clock::now();
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            const double spent = std::chrono::duration<double>(Clock::now() - start).count();
            // A pass counts as an update when the progress moved and is still below 1. Going from
            // 0.40 to 0.41 counts; the step to 1 does not, so the work at the end of the export
            // stays out of the mean and the maximum.
            if (model->progress() != before && model->progress() < 1) {
                ++updates;
                updateSeconds += spent;
                slowest = std::max(slowest, spent);
            } else {
                // Keeps the loop from spinning while the render works. A pass can start about a
                // millisecond late because of it, which is part of the time measured up to the
                // save.
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        if (!model->savedURL()) {
            state.SkipWithError("the clip was not saved");
            // SkipWithError does not leave a range-based loop by itself. Without the break, the
            // counters below would be computed from a save time that was never set.
            break;
        }
        state.counters["updates"] = updates;
        // A render that ends before a progress report was seen gives 0 here instead of a division
        // by zero.
        state.counters["update_ms_mean"] = updates > 0 ? updateSeconds / updates * 1000 : 0;
        state.counters["update_ms_max"] = slowest * 1000;
        state.counters["render_end_to_saved_ms"] = std::chrono::duration<double, std::milli>(saved - renderEnded).count();
    }
    // Removes the library's names for the media; the data remains under the names in the media
    // folder, which the other two benchmarks still use.
    fs::remove_all(root);
}

// Wall time is reported because much of the work runs on other threads while this one sleeps
// between passes.
BENCHMARK(ClipExportModelAudio)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
// 60 and 1800 are the clip lengths in seconds whose peak memory is compared. The parent merely
// waits for its child, so its own CPU time would be close to zero and the wall time is reported
// instead.
BENCHMARK(ClipExporterVideo)->Arg(60)->Arg(1800)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
// Takes the same two lengths as the exporter, so the rows can be compared pair by pair.
BENCHMARK(FfmpegProgramVideo)->Arg(60)->Arg(1800)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
