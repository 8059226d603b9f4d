// Wall and CPU time of whole transcription jobs of a 10-minute meeting with
// two audio sources (the meeting's audio and a microphone), each job run by
// a real processing worker started by the runner, as the application does:
// conversion of every one-minute segment with ffmpeg, the spool exchange
// with the on-device speech helper, publication and indexing.
//
//   build/bench/TranscriptionJobBench
//
// CPU time is that of the worker and its children (ffmpeg, the helper
// supervisor and the helper). Compare `cpuPerAudioSecond` with the
// recognition figure of SpeechRecognitionBench ("chosen" settings on the
// 10-minute recording): what conversion, spool exchange, publication and
// indexing add should stay within a tenth of the recognition time.
//
// Inputs are made on first use in a temporary folder with flite and ffmpeg.

#include "Mirvak/processing/ProcessingRunner.h"
#include "MirvakCore/archive/catalog/Catalog.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/library/manifest/Meeting.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "MirvakCore/platform/Date.h"
#include "MirvakCore/processing/OnDeviceSpeechModel.h"
#include "MirvakCore/processing/ProcessingPlanner.h"
#include "MirvakCore/processing/ProcessingPreferences.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <future>
#include <stdexcept>

namespace {

namespace fs = std::filesystem;
using namespace mirvak;

const std::vector<std::pair<std::string, std::string>> lines = {
    {"slt", "The quarterly budget meeting starts tomorrow morning. Please bring the revised sales figures."},
    {"awb", "Our travel plans changed because the airport was closed. We will drive to the conference on Friday."},
    {"slt", "The new design review is scheduled for next week. Everyone should read the document first."},
    {"awb", "We agreed to hire two more engineers and to move the product launch to the end of March."},
};

void runTool(const std::string& tool, const std::vector<std::string>& arguments) {
    ChildProcess::Options options;
    options.executable = tool;
    options.arguments = arguments;
    const auto output = ChildProcess::run(std::move(options));
    if (!output.status.succeeded()) {
        throw std::runtime_error(tool + " failed: " + output.standardError);
    }
}

const fs::path& workFolder() {
    static const fs::path folder = [] {
        fs::path path = fs::temp_directory_path() / "mirvak-transcription-job-bench";
        fs::create_directories(path);
        return path;
    }();
    return folder;
}

// One minute of speech: the lines with pauses, looped, as 48 kHz stereo AAC
// like the recorder's segments.
fs::path minuteOfSpeech(int offset) {
    const fs::path file = workFolder() / ("minute-" + std::to_string(offset) + ".mov");
    if (fs::exists(file)) {
        return file;
    }
    std::vector<std::string> inputs;
    for (std::size_t index = 0; index < lines.size(); ++index) {
        const auto& [voice, text] = lines[(index + static_cast<std::size_t>(offset)) % lines.size()];
        const fs::path wav = workFolder() / ("line-" + std::to_string(offset) + "-" + std::to_string(index) + ".wav");
        runTool("flite", {"-voice", voice, "-t", text, "-o", wav.string()});
        inputs.push_back(wav.string());
    }
    std::vector<std::string> arguments = {"-nostdin", "-v", "error", "-y"};
    std::string filter;
    for (std::size_t index = 0; index < inputs.size(); ++index) {
        arguments.insert(arguments.end(), {"-i", inputs[index]});
        filter += "[" + std::to_string(index) + ":a]apad=pad_dur=2[p" + std::to_string(index) + "];";
    }
    for (std::size_t index = 0; index < inputs.size(); ++index) {
        filter += "[p" + std::to_string(index) + "]";
    }
    filter += "concat=n=" + std::to_string(inputs.size()) + ":v=0:a=1,aloop=loop=-1:size=2e9,atrim=0:60";
    arguments.insert(arguments.end(),
                     {"-filter_complex", filter, "-ar", "48000", "-ac", "2", "-c:a", "aac", file.string()});
    runTool("ffmpeg", arguments);
    return file;
}

struct BenchMeeting {
    fs::path root;
    fs::path directory;
    double audioSeconds = 0;
};

BenchMeeting tenMinuteMeeting() {
    BenchMeeting made;
    made.root = workFolder() / "Library";
    fs::remove_all(made.root);
    Meeting meeting("Ten minutes", 0,
                    {Source{"application_audio", "Meeting audio", "audio"},
                     Source{"mic", "Microphone", "microphone"}},
                    std::string("mic"));
    made.directory = Archive(made.root).create(meeting);
    for (const std::string source : {"application_audio", "mic"}) {
        for (int minute = 0; minute < 10; ++minute) {
            Segment segment;
            segment.id = source + "-" + std::to_string(minute);
            segment.sourceID = source;
            segment.file = segment.id + ".mov";
            fs::copy_file(minuteOfSpeech(minute + (source == "mic" ? 1 : 0)), made.directory / segment.file);
            segment.start = minute * 60.0;
            segment.duration = 60;
            segment.bytes = static_cast<std::int64_t>(fs::file_size(made.directory / segment.file));
            segment.sha256 = Archive::hash(made.directory / segment.file);
            meeting.segments.push_back(segment);
            made.audioSeconds += 60;
        }
    }
    meeting.state = SessionState::finalized;
    Archive::save(meeting, made.directory);
    return made;
}

double childrenCPUSeconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    auto seconds = [](const timeval& time) { return static_cast<double>(time.tv_sec) + time.tv_usec * 1e-6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void BM_TranscriptionJobsOfATenMinuteMeeting(benchmark::State& state) {
    ::setenv("XDG_DATA_HOME", (workFolder() / "data").c_str(), 1);
    const BenchMeeting meeting = tenMinuteMeeting();
    ProcessingPreferences preferences;
    preferences.transcriptionEngine = TranscriptionEngine::onDeviceSpeech;
    double cpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(meeting.directory / "transcripts");
        fs::remove_all(meeting.directory / "processing");
        const fs::path catalogFile = workFolder() / "catalog.sqlite";
        fs::remove(catalogFile);
        Catalog catalog(catalogFile);
        ProcessingPlanner::enqueue(Archive::read(meeting.directory), meeting.directory,
                                   OnDeviceSpeechModel::directory(), OnDeviceSpeechModel::fingerprint(), "auto",
                                   catalog);
        const double cpuBefore = childrenCPUSeconds();
        state.ResumeTiming();
        while (auto job = catalog.claimJob(Date::now().secondsSince1970, 60)) {
            std::promise<int> exited;
            // The benchmark program is not the application: start the
            // application beside it.
            ProcessingRunner worker(catalogFile, {}, fs::path(MIRVAK_BENCH_EXECUTABLE));
            worker.start(*job, preferences, [&](int status) { exited.set_value(status); });
            if (exited.get_future().get() != 0) {
                state.SkipWithError("a transcription job failed");
                return;
            }
        }
        cpu += childrenCPUSeconds() - cpuBefore;
    }
    state.counters["cpuSeconds"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
    state.counters["cpuPerAudioSecond"] =
        benchmark::Counter(cpu / meeting.audioSeconds, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_TranscriptionJobsOfATenMinuteMeeting)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

} // namespace
