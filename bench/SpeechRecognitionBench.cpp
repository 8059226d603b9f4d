// CPU time of on-device speech recognition per second of audio, on one
// core, for decoder settings worth comparing, with the share of reference
// words found (in order) beside it. Model loading is measured apart.
//
//   build/bench/SpeechRecognitionBench
//
// Inputs are made on first use in a temporary folder with flite and ffmpeg:
// (a) sentences in the slt and awb voices; (b) a 10-minute meeting-like
// recording: the voices alternating with pauses, low noise mixed in,
// encoded as 48 kHz stereo AAC segments of one minute as the recorder
// writes them, and decoded back as the speech helper does.

#include "MirvakCore/platform/ChildProcess.h"
#include "MirvakCore/processing/OnDeviceSpeechModel.h"
#include "bench/support/ProcessFigures.h"
#include "bench/support/RunTool.h"
#include "speech-helper/AudioConverter.h"
#include "speech-helper/SpeechRecognizer.h"

#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>

namespace {

namespace fs = std::filesystem;
using mirvak::SpeechRecognizer;

// Each sentence is both what flite speaks and, split by words(), the reference that recognition is
// scored against. The index is part of the WAV name, so voiceSample() and meetingSample() must
// number the sentences the same way.
const std::vector<std::string> sentences = {
    "The quarterly budget meeting starts tomorrow morning. Please bring the revised sales figures and the project "
    "timeline.",
    "Our travel plans changed because the airport was closed. We will drive to the conference on Friday.",
    "The new design review is scheduled for next week. Everyone should read the document before the meeting.",
    "We agreed to hire two more engineers and to move the product launch to the end of March.",
};

// The library's defaults, the steps taken from them, and the settings the
// speech helper uses.
const std::map<std::string, SpeechRecognizer::Settings> variants = {
    {"default", {{"-remove_silence", "no"}}},
    {"onePass", {{"-remove_silence", "no"}, {"-fwdflat", "no"}, {"-bestpath", "no"}}},
    {"onePassNarrow",
     {{"-remove_silence", "no"}, {"-fwdflat", "no"}, {"-bestpath", "no"}, {"-beam", "1e-40"}, {"-wbeam", "1e-30"},
      {"-pbeam", "1e-40"}, {"-maxhmmpf", "10000"}}},
    {"chosen", mirvak::OnDeviceSpeechModel::decoderSettings()},
};

// The folder is made on the first call and the path kept for the whole run. Nothing here deletes
// it, and its name is fixed, so a later run writes to the same paths.
const fs::path& workFolder() {
    static const fs::path folder = [] {
        fs::path path = fs::temp_directory_path() / "mirvak-speech-bench";
        fs::create_directories(path);
        return path;
    }();
    return folder;
}

// Splits text into lower-case runs of letters; every other character ends a word and is dropped.
// "Friday. We" gives "friday", "we", and an apostrophe would split a word in two.
std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> result;
    std::string word;
    // The added space ends the last word, which would otherwise be lost when the text stops on a
    // letter.
    for (const char c : text + " ") {
        // The cast is needed because isalpha and tolower are undefined for negative char values.
        if (std::isalpha(static_cast<unsigned char>(c)) != 0) {
            word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        } else if (!word.empty()) {
            result.push_back(word);
            word.clear();
        }
    }
    return result;
}

// The share of reference words found in the recognised ones in their
// order: the longest common subsequence of the two word lists over the
// reference's length.
double recall(const std::vector<std::string>& reference, const std::vector<mirvak::TranscriptSentences::Word>& found) {
    // An empty reference would divide by zero below.
    if (reference.empty()) {
        return 0;
    }
    // Two rows are enough, since each reference word needs just the row before it. Column 0 stands
    // for no recognised words and stays 0 in both rows.
    std::vector<std::size_t> previous(found.size() + 1, 0);
    std::vector<std::size_t> current(found.size() + 1, 0);
    for (const auto& word : reference) {
        for (std::size_t index = 0; index < found.size(); ++index) {
            // A match extends the best result without either word; otherwise the better of
            // skipping one or the other is kept. For reference "we will drive" and found "we
            // drive" the rows end in 1, 1, 2, so the recall is 2/3. Extra recognised words don't
            // lower it.
            current[index + 1] = word == found[index].text ? previous[index] + 1
                                                           : std::max(previous[index + 1], current[index]);
        }
        // After the swap the finished row is in previous, also once the loop ends, which is why
        // the result is read from there. The old values left in current are overwritten by the
        // next pass.
        std::swap(previous, current);
    }
    return static_cast<double>(previous.back()) / static_cast<double>(reference.size());
}

// Audio is 16 kHz mono; reference holds the words spoken in it, in the same order.
struct Sample {
    std::vector<float> audio;
    std::vector<std::string> reference;
};

// Speaks all the sentences in one voice, once per process. The returned reference stays valid when
// another voice is added, because std::map doesn't move its elements. The WAV files left in the
// work folder are read again by meetingSample().
const Sample& voiceSample(const std::string& voice) {
    static std::map<std::string, Sample> cache;
    if (auto found = cache.find(voice); found != cache.end()) {
        return found->second;
    }
    Sample sample;
    for (std::size_t index = 0; index < sentences.size(); ++index) {
        const fs::path wav = workFolder() / (voice + std::to_string(index) + ".wav");
        mirvak::bench::runTool("flite", {"-voice", voice, "-t", sentences[index], "-o", wav.string()});
        auto audio = mirvak::AudioConverter::read(wav);
        sample.audio.insert(sample.audio.end(), audio.begin(), audio.end());
        sample.audio.resize(sample.audio.size() + 16000, 0.0f); // a second's pause
        const auto reference = words(sentences[index]);
        sample.reference.insert(sample.reference.end(), reference.begin(), reference.end());
    }
    return cache.emplace(voice, std::move(sample)).first->second;
}

// Ten one-minute AAC segments of alternating voices with pauses and noise,
// decoded back to 16 kHz mono.
const Sample& meetingSample() {
    static const Sample sample = [] {
        Sample result;
        std::vector<float> audio;
        // The fixed seed repeats the same pauses and noise on each run, so variants are compared
        // on the same input.
        std::mt19937 random(7);
        std::uniform_real_distribution<double> pause(0.5, 3.0);
        std::normal_distribution<float> noise(0.0f, 0.003f);
        // With four sentences and two voices, slt speaks sentences 0 and 2 and awb 1 and 3: turn 5
        // is awb with sentence 1. The length is tested before a turn, so the last one can run past
        // 600 s.
        for (std::size_t turn = 0; audio.size() < 600 * 16000; ++turn) {
            const std::string voice = turn % 2 == 0 ? "slt" : "awb";
            // Called for its side effect: it writes the WAV file that is read just below.
            const Sample& spoken = voiceSample(voice);
            (void)spoken;
            const fs::path wav = workFolder() / (voice + std::to_string(turn % sentences.size()) + ".wav");
            auto speech = mirvak::AudioConverter::read(wav);
            audio.insert(audio.end(), speech.begin(), speech.end());
            audio.resize(audio.size() + static_cast<std::size_t>(pause(random) * 16000), 0.0f);
            const auto reference = words(sentences[turn % sentences.size()]);
            result.reference.insert(result.reference.end(), reference.begin(), reference.end());
        }
        // Cuts the overrun so that the ten segments cover exactly 600 s. Noise comes after this,
        // over speech and pauses alike.
        audio.resize(600 * 16000, 0.0f);
        for (auto& value : audio) {
            value += noise(random);
        }
        const fs::path raw = workFolder() / "meeting.f32";
        // The temporary stream closes at the end of this statement, so the samples are on disk
        // before ffmpeg opens the file.
        std::ofstream(raw, std::ios::binary)
            .write(reinterpret_cast<const char*>(audio.data()), static_cast<std::streamsize>(audio.size() * 4));
        for (int minute = 0; minute < 10; ++minute) {
            const fs::path segment = workFolder() / ("segment" + std::to_string(minute) + ".mov");
            // The raw file has no header, so format, rate and channels must be given before -i.
            // There -ss and -t also select the input: minute 3 reads from 180 s to 240 s.
            mirvak::bench::runTool("ffmpeg", {"-nostdin", "-loglevel", "error", "-y", "-f", "f32le", "-ar", "16000", "-ac", "1",
                                              "-ss", std::to_string(minute * 60), "-t", "60", "-i", raw.string(), "-ar", "48000",
                                              "-ac", "2", "-c:a", "aac", "-b:a", "128k", segment.string()});
            auto decoded = mirvak::AudioConverter::read(segment);
            result.audio.insert(result.audio.end(), decoded.begin(), decoded.end());
        }
        return result;
    }();
    return sample;
}

// Loads a variant's model on first use and keeps it, so later benchmarks of that variant reuse it.
// A name absent from variants throws std::out_of_range.
SpeechRecognizer& recognizer(const std::string& variant) {
    static std::map<std::string, std::unique_ptr<SpeechRecognizer>> loaded;
    auto& slot = loaded[variant];
    if (!slot) {
        slot = std::make_unique<SpeechRecognizer>(fs::path(mirvak::OnDeviceSpeechModel::packageFolder),
                                                  variants.at(variant));
    }
    return *slot;
}

// The decoder and the sample are ready before the timed loop starts, so loading and synthesis
// don't count.
void recognise(benchmark::State& state, const std::string& variant, const Sample& sample) {
    SpeechRecognizer& decoder = recognizer(variant);
    const double audioSeconds = static_cast<double>(sample.audio.size()) / 16000;
    double cpu = 0;
    double found = 0;
    for (auto _ : state) {
        // The CPU clock covers the calling thread and encloses recognize() alone, leaving out the
        // scoring.
        const double before = mirvak::bench::threadCpuSeconds();
        const auto words = decoder.recognize(sample.audio);
        cpu += mirvak::bench::threadCpuSeconds() - before;
        found = recall(sample.reference, words);
    }
    // CPU time is summed over the iterations, while recall is the last one's. For 600 s of audio
    // decoded once in 60 CPU seconds, the cost is 0.1 and the speed 10 times real time.
    const double runs = static_cast<double>(state.iterations());
    state.counters["audio_s"] = audioSeconds;
    state.counters["cpu_s_per_audio_s"] = cpu / runs / audioSeconds;
    state.counters["x_realtime_per_core"] = audioSeconds * runs / cpu;
    state.counters["word_recall"] = found;
}

// Builds a recogniser without passing settings; destroying it also falls within the timed
// iteration.
void BM_ModelLoad(benchmark::State& state) {
    for (auto _ : state) {
        SpeechRecognizer decoder(fs::path(mirvak::OnDeviceSpeechModel::packageFolder));
        benchmark::DoNotOptimize(&decoder);
    }
}
BENCHMARK(BM_ModelLoad)->Unit(benchmark::kMillisecond)->Iterations(3);

void registerAll() {
    for (const auto& [variant, settings] : variants) {
        for (const std::string voice : {"slt", "awb"}) {
            // The lambda owns copies of the names because it runs after this loop has ended.
            // Calling voiceSample() inside it means a benchmark that is filtered out makes no
            // audio.
            benchmark::RegisterBenchmark(("BM_Flite/" + voice + "/" + variant).c_str(),
                                         [variant = variant, voice](benchmark::State& state) {
                                             recognise(state, variant, voiceSample(voice));
                                         })
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1);
        }
        benchmark::RegisterBenchmark(("BM_TenMinuteMeeting/" + variant).c_str(),
                                     [variant = variant](benchmark::State& state) {
                                         recognise(state, variant, meetingSample());
                                     })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    }
}

// Registration happens during static initialisation, before main runs the benchmarks. This line
// must stay below variants and the other globals, which are initialised in order of definition.
const bool registered = (registerAll(), true);

} // namespace
