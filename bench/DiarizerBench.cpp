// The speech helper's own diarizer on a long two-voice recording: CPU
// seconds per hour of audio on one core, and the helper's peak memory for a
// 10-minute and a 1-hour input, which should be about the same.
//
//   build/bench/DiarizerBench
//
// The input is made on first use in a temporary folder: flite sentences in
// the slt and awb voices, two by two, with pauses between them, repeated to
// the length wanted, as raw 16 kHz float samples.

#include "MirvakCore/archive/transcripts/DiarizationRuntime.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "bench/support/ProcessFigures.h"
#include "bench/support/RunTool.h"
#include "bench/support/ScratchFolder.h"
#include "speech-helper/OnDeviceDiarizationModel.h"

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace {

namespace fs = std::filesystem;

const std::vector<std::pair<std::string, std::string>> lines = {
    {"slt", "The quarterly budget meeting starts tomorrow morning with the revised sales figures."},
    {"slt", "Please bring the project timeline and the notes from last week."},
    {"awb", "Our travel plans changed because the airport was closed on Monday."},
    {"awb", "We will drive to the conference on Friday and return on Sunday."},
};

// The inputs' folder, removed when the benchmark ends.
const fs::path& folder() {
    static const mirvak::bench::ScratchFolder made("mirvak-diarizer-bench");
    return made.path();
}

// One round of the four sentences with their pauses, as raw samples.
const std::string& round() {
    static const std::string samples = [] {
        std::string all;
        for (const auto& [voice, text] : lines) {
            const fs::path wav = folder() / "line.wav";
            const fs::path raw = folder() / "line.f32";
            mirvak::bench::runTool("/usr/bin/flite", {"-voice", voice, "-t", text, "-o", wav.string()});
            mirvak::bench::runTool("/usr/bin/ffmpeg",
                                   {"-nostdin", "-loglevel", "error", "-y", "-i", wav.string(), "-ar", "16000", "-ac", "1", "-f", "f32le",
                                    raw.string()});
            std::ifstream file(raw, std::ios::binary);
            std::ostringstream bytes;
            bytes << file.rdbuf();
            all += bytes.str();
            all.append(16000 * 4 * 7 / 10, '\0'); // 0.7 s of pause
        }
        return all;
    }();
    return samples;
}

fs::path input(int minutes) {
    const fs::path file = folder() / ("meeting-" + std::to_string(minutes) + "min.f32");
    if (!fs::exists(file)) {
        const std::size_t wanted = static_cast<std::size_t>(minutes) * 60 * 16000 * 4;
        std::ofstream out(file, std::ios::binary);
        std::size_t written = 0;
        while (written < wanted) {
            const std::size_t count = std::min(round().size(), wanted - written);
            out.write(round().data(), static_cast<std::streamsize>(count));
            written += count;
        }
    }
    return file;
}

// CPU time of the whole diarization in this process, per hour of audio.
void diarizeOneHour(benchmark::State& state) {
    const fs::path audio = input(60);
    const fs::path output = folder() / "speakers.json";
    double cpu = 0;
    for (auto _ : state) {
        const double before = mirvak::bench::threadCpuSeconds();
        mirvak::OnDeviceDiarizationModel::diarize(audio, output, {});
        cpu += mirvak::bench::threadCpuSeconds() - before;
    }
    const double perRun = cpu / static_cast<double>(state.iterations());
    state.counters["cpuSecondsPerAudioHour"] = perRun;
    state.counters["timesRealTime"] = 3600 / perRun;
}
BENCHMARK(diarizeOneHour)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// Peak resident memory of the helper process diarizing `minutes` of audio.
void helperPeakMemory(benchmark::State& state) {
    const auto minutes = static_cast<int>(state.range(0));
    const fs::path audio = input(minutes);
    const fs::path output = folder() / "speakers.json";
    const std::string executable = (fs::canonical("/proc/self/exe").parent_path().parent_path() / "Mirvak" / "Mirvak");
    std::vector<std::string> arguments{executable, "--speech-helper", "--diarize",
                                       audio.string(), "--output", output.string(),
                                       "--fingerprint", mirvak::DiarizationRuntime::coreML().fingerprint};
    double peak = 0;
    for (auto _ : state) {
        std::vector<char*> argv;
        for (auto& argument : arguments) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        pid_t child = 0;
        if (posix_spawn(&child, executable.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
            state.SkipWithError("the helper could not be started");
            return;
        }
        int status = 0;
        rusage usage{};
        ::wait4(child, &status, 0, &usage);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the helper failed");
            return;
        }
        peak = static_cast<double>(usage.ru_maxrss) / 1024;
    }
    state.counters["peakMiB"] = peak;
}
BENCHMARK(helperPeakMemory)->Arg(10)->Arg(60)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

} // namespace
