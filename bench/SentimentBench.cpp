// The tone reading's costs:
// - pitchTracker: the job's tracker over 10 minutes of decoded flite
//   speech, fed in the job's 1 MiB chunks; timesRealTime on one core (the
//   goal is at least 50).
// - analyze: the analyser over a generated 2-hour revision, 2,400
//   utterances with voice measurements for all (the goal is under 0.5 s).
// - sentimentJob: `SentimentProcessor::run` on a two-source meeting of
//   10-second QuickTime segments (AAC) of the same speech, 10 and 30
//   minutes long; decode, pitch and analysis seconds apart, and the peak
//   resident memory of the run, which should not grow with the length.
//
//   build/bench/SentimentBench
//
// Inputs are made on first use in a temporary folder.

#include "Mirvak/processing-control/ProcessingControl.h"
#include "Mirvak/processing/SentimentProcessor.h"
#include "MirvakCore/analytics/AcousticAccumulator.h"
#include "MirvakCore/analytics/PitchTracker.h"
#include "MirvakCore/analytics/SentimentAnalyzer.h"
#include "MirvakCore/analytics/SentimentPlanner.h"
#include "MirvakCore/archive/catalog/Catalog.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/library/manifest/SessionState.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "MirvakCore/platform/Date.h"
#include "bench/support/ProcessFigures.h"
#include "bench/support/RunTool.h"
#include "bench/support/ScratchFolder.h"
#include "speech-helper/AudioConverter.h"

#include <benchmark/benchmark.h>

#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

namespace fs = std::filesystem;
using namespace mirvak;

// Each pair is a flite voice and the sentence it speaks. `sentimentJob` also uses the sentences as
// transcript text and indexes entries 0 to 3, so the list must keep at least four.
const std::vector<std::pair<std::string, std::string>> lines = {
    {"slt", "I am really worried about the budget for the next quarter."},
    {"awb", "This meeting is a waste of time, we have said all of this before."},
    {"slt", "The revised sales figures look excellent, well done everyone."},
    {"awb", "I don't understand what you mean by the new timeline."},
};

// The inputs' folder, removed when the benchmark ends.
const fs::path& folder() {
    static const bench::ScratchFolder made("mirvak-sentiment-bench");
    return made.path();
}

// The four sentences with pauses, decoded by the audio converter.
const std::vector<float>& round() {
    // Built once, on the first call, so flite runs four times per process however often the
    // samples are asked for.
    static const std::vector<float> samples = [] {
        std::vector<float> all;
        for (const auto& [voice, text] : lines) {
            // Every sentence overwrites the same file, so it has to be read back before the next
            // one is spoken.
            const fs::path wav = folder() / "line.wav";
            bench::runTool("/usr/bin/flite", {"-voice", voice, "-t", text, "-o", wav.string()});
            const std::vector<float> line = AudioConverter::read(wav);
            all.insert(all.end(), line.begin(), line.end());
            // A pause of 0.7 s at 16 kHz: 16000 * 7 / 10 = 11,200 zero samples. The multiplication
            // has to come first, since 7 / 10 alone is 0 in integer arithmetic.
            all.insert(all.end(), 16000 * 7 / 10, 0.0f);
        }
        return all;
    }();
    return samples;
}

// Repeats the round until the wanted length is reached and cuts the last copy short, so the result
// has exactly `seconds * 16000` samples; 10 seconds give 160,000. The loop ends only because the
// round is never empty: its pauses alone add samples.
std::vector<float> speech(double seconds) {
    std::vector<float> samples;
    const auto wanted = static_cast<std::size_t>(seconds * 16000);
    while (samples.size() < wanted) {
        const std::size_t count = std::min(round().size(), wanted - samples.size());
        samples.insert(samples.end(), round().begin(), round().begin() + static_cast<std::ptrdiff_t>(count));
    }
    return samples;
}

void pitchTracker(benchmark::State& state) {
    // Made before the timed loop, so running flite and tiling the speech don't count towards the
    // result.
    const std::vector<float> samples = speech(600);
    double cpu = 0;
    std::size_t frames = 0;
    for (auto _ : state) {
        // The thread's CPU time is summed separately from the wall time that the benchmark
        // reports, so waiting for a core doesn't lower `timesRealTime`.
        const double before = bench::threadCpuSeconds();
        // A new tracker for each iteration, so no state carries over from the end of the previous
        // pass.
        PitchTracker tracker(16000, 0.032, 0.02, 70, 400);
        // 262,144 floats of 4 bytes are 1 MiB. The 9,600,000 samples make 36 full chunks and a
        // last one of 162,816, which the `std::min` keeps inside the buffer.
        for (std::size_t at = 0; at < samples.size(); at += 262'144) {
            frames += tracker.append(samples.data() + at, std::min<std::size_t>(262'144, samples.size() - at)).size();
        }
        cpu += bench::threadCpuSeconds() - before;
    }
    benchmark::DoNotOptimize(frames);
    // `cpu` covers all iterations, so the audio length is multiplied by their number as well.
    // Three iterations taking 36 CPU seconds give 600 * 3 / 36 = 50.
    state.counters["timesRealTime"] = 600 * static_cast<double>(state.iterations()) / cpu;
}
BENCHMARK(pitchTracker)->Unit(benchmark::kMillisecond)->UseRealTime();

void analyze(benchmark::State& state) {
    const char* texts[] = {"I am really worried about the budget", "This meeting is a waste of time",
                           "The revised figures look excellent, well done", "Let us move on to the next item",
                           "I don't understand what you mean"};
    std::vector<TranscriptUtterance> utterances;
    std::map<std::string, AcousticMeasurement> acoustic;
    // An utterance starts every 3 seconds, so 2,400 of them span 7,200 seconds. Text repeats every
    // 5 and speaker every 4, so the same pairing returns only after 20 utterances.
    for (int i = 0; i < 2400; ++i) {
        TranscriptUtterance utterance;
        utterance.id = "u" + std::to_string(i);
        utterance.start = i * 3.0;
        utterance.end = i * 3.0 + 2.5;
        utterance.text = texts[i % 5];
        utterance.speaker = "Speaker " + std::to_string(i % 4 + 1);
        utterances.push_back(utterance);
        AcousticMeasurement measurement;
        measurement.frames = 125;
        // The remainders vary the voices without randomness, so every run analyses the same input.
        // Voiced frames stay between 60 and 99, below the 125 total, and the median pitch between
        // 110 and 229; utterance 4 gets 110 + 148 % 120 = 138.
        measurement.voicedFrames = 60 + i % 40;
        measurement.medianF0 = 110 + (i * 37) % 120;
        measurement.f0VariabilitySemitones = 1 + (i % 7) * 0.4;
        measurement.meanEnergyDB = -30 + (i % 11);
        // Measurements are matched to utterances by id, so the key must equal the id in the
        // revision.
        acoustic[utterance.id] = measurement;
    }
    const TranscriptDocument revision("rev", "6F9619FF-8B86-4011-B42D-00C04FC964FF", "application_audio", "model",
                                      "en", utterances);
    // Building the lexicon and the analyser stays outside the timed loop.
    const SentimentAnalyzer analyzer(SentimentLexicon::builtIn());
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            analyzer.analyze(revision, acoustic, "audio", std::string(64, 'a'), "job", Date{1.7e9}, [] {}));
    }
}
BENCHMARK(analyze)->Unit(benchmark::kMillisecond)->UseRealTime();

// Resets the kernel's peak RSS mark, then reads it (KiB).
void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }
// The kernel gives the value in kB after the label. `std::stod` skips the leading blanks and stops
// at the unit, so 204800 kB becomes 200 MiB. Without such a line the result is 0.
double peakMiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmHWM:")) {
            return std::stod(line.substr(6)) / 1024;
        }
    }
    return 0;
}

// Builds a complete library on disk with its queued jobs, then times only the draining of that
// queue.
void sentimentJob(benchmark::State& state) {
    const auto minutes = static_cast<int>(state.range(0));
    // Each length has its own library and catalog, so the 30-minute run can't pick up segments or
    // jobs of the 10-minute one.
    const fs::path root = folder() / ("library-" + std::to_string(minutes));
    // One 10-second segment's media, copied for every segment.
    const fs::path raw = folder() / "ten-seconds.f32";
    const fs::path media = folder() / "ten-seconds.mov";
    // The folder outlives a single benchmark, so the second length reuses the media encoded for
    // the first.
    if (!fs::exists(media)) {
        const std::vector<float> ten = speech(10);
        // The stream is a temporary, closed at the end of this statement, so the samples are fully
        // written before ffmpeg opens the file.
        std::ofstream(raw, std::ios::binary)
            .write(reinterpret_cast<const char*>(ten.data()), static_cast<std::streamsize>(ten.size() * 4));
        // Raw samples have no header, so format, rate and channel count must be given ahead of
        // `-i`. The second `-ar` applies to the output and resamples it to 48 kHz.
        bench::runTool("/usr/bin/ffmpeg", {"-nostdin", "-loglevel", "error", "-y", "-f", "f32le", "-ar", "16000", "-ac", "1",
                                           "-i", raw.string(), "-c:a", "aac", "-ar", "48000", media.string()});
    }
    Archive archive(root);
    Meeting meeting("Bench meeting", 0,
                    {{"application_audio", "Meeting audio", "audio"}, {"mic", "Microphone", "microphone"}});
    meeting.state = SessionState::finalized;
    const fs::path directory = archive.create(meeting);
    // One digest serves all segments, because each is a byte-for-byte copy of the same file.
    const std::string digest = Archive::hash(media);
    std::vector<TranscriptDocument> revisions;
    for (const std::string source : {"application_audio", "mic"}) {
        std::vector<TranscriptUtterance> utterances;
        // Six segments a minute for each source: 10 minutes make 60 per source and 120 files in
        // all.
        for (int s = 0; s < minutes * 6; ++s) {
            Segment segment;
            // The source is part of the id, and so of the file name, which keeps the two sources'
            // copies apart in the one directory.
            segment.id = source + "-" + std::to_string(s);
            segment.sourceID = source;
            segment.file = segment.id + ".mov";
            segment.start = s * 10.0;
            segment.duration = 10;
            segment.bytes = static_cast<std::int64_t>(fs::file_size(media));
            segment.sha256 = digest;
            fs::copy_file(media, directory / segment.file);
            meeting.segments.push_back(segment);
            for (int u = 0; u < 4; ++u) {
                // Four utterances, 2.5 s apart and 2.2 s long, stay inside their segment: in
                // segment 2 the last runs from 27.5 to 29.7 s. The times are fixed, not measured
                // from the audio.
                utterances.push_back({segment.id + "-" + std::to_string(u), s * 10.0 + u * 2.5, s * 10.0 + u * 2.5 + 2.2,
                                      lines[static_cast<std::size_t>(u)].second, std::nullopt, std::nullopt});
            }
        }
        revisions.emplace_back("rev-" + source, meeting.id(), source, "model", "en", utterances);
        TranscriptArtifacts::save(revisions.back(), directory);
    }
    meeting.primaryMic = "mic";
    // The archive was created from a meeting without segments, so it is saved again now that the
    // segments and the primary microphone are set.
    Archive::save(meeting, directory);
    Catalog catalog(root / "catalog.sqlite");
    SentimentPlanner::enqueue(revisions, meeting, directory, catalog);

    double decode = 0, pitch = 0, analysis = 0, peak = 0;
    for (auto _ : state) {
        // Resetting after the set-up keeps passing peaks from ffmpeg preparation and file copying
        // out of the figure; memory still resident counts.
        resetPeak();
        while (const auto job = catalog.claimJob(Date::now().secondsSince1970, 600)) {
            // A new processor per job, so adding up its timings counts each job once.
            SentimentProcessor processor("/usr/bin/ffmpeg", ProcessingControl::make());
            processor.run(*job, catalog);
            decode += processor.timings().decode;
            pitch += processor.timings().pitch;
            analysis += processor.timings().analysis;
        }
        peak = peakMiB();
    }
    // These are totals over all jobs of both sources, not averages.
    state.counters["decodeSeconds"] = decode;
    state.counters["pitchSeconds"] = pitch;
    state.counters["analysisSeconds"] = analysis;
    state.counters["peakRSSMiB"] = peak;
}
// The queue is filled once, before the loop, and the first pass empties it. A single iteration is
// therefore fixed, as a second would find no jobs to time.
BENCHMARK(sentimentJob)->Arg(10)->Arg(30)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

} // namespace
