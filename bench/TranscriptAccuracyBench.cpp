// Accuracy of on-device transcripts against a spoken meeting script, for
// decoder settings worth comparing, with their speed beside it.
//
//   build/bench/TranscriptAccuracyBench [--benchmark_filter=<variant>]
//
// The script (bench/TranscriptAccuracyScript.txt, about five minutes) is
// spoken on first use with flite in three voices, 0.3–1.2 s of silence
// between sentences, into a temporary folder. Two inputs are made of it:
// the original 16 kHz audio, and the audio through the capture chain, that
// is encoded as the capture worker encodes a stereo source (48 kHz AAC, 64
// kbit/s a channel, 30-s segments) and converted back with the same ffmpeg
// command as the transcription job.
//
// Counters of each variant (one benchmark each; a fresh process per variant
// keeps them independent, so several can run side by side):
//   wer_whole           word error rate of one decoding of the whole
//                       original file (from pause to pause, as the
//                       recogniser decodes any audio), the engine's own
//                       ceiling
//   wer_original        the job's way (30-s segments, each with its
//                       neighbours' edges as context) on the original
//   wer_capture         the job's way on the capture chain's audio
//   wer_capture_alone   segments decoded alone, without context
//   cut_changes         words starting within 2 s of a cut that differ
//                       between the job's way and the whole file (edit
//                       distance, summed over cuts), on the original
//   cut_changes_alone   the same for segments decoded alone
//   passage_median_s, passage_p90_s, passage_max_s
//                       passage lengths of the job's transcript (capture)
//   x_realtime_per_core audio seconds per CPU second of the job's way on
//                       the capture chain's audio, context included
// BM_PassagePause/<ms> regroups the capture transcript's words of the
// product's settings at other sentence pauses to compare passage lengths.

#include "MirvakCore/processing/OnDeviceSpeechModel.h"
#include "MirvakCore/processing/TranscriptSentences.h"
#include "bench/support/ProcessFigures.h"
#include "bench/support/RunTool.h"
#include "bench/support/ScratchFolder.h"
#include "bench/support/WordErrors.h"
#include "speech-helper/AudioConverter.h"
#include "speech-helper/SpeechRecognizer.h"
#include "speech-helper/Transcriber.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <stdexcept>

namespace {

namespace fs = std::filesystem;
using mirvak::SpeechRecognizer;
using mirvak::Transcriber;
using mirvak::TranscriptSentences;
using mirvak::bench::editDistance;
using mirvak::bench::wordsOf;
using Settings = SpeechRecognizer::Settings;

constexpr std::size_t rate = 16000;
constexpr std::size_t segmentSamples = 30 * rate;

Settings with(Settings base, const Settings& more) {
    base.insert(base.end(), more.begin(), more.end());
    return base;
}

const Settings keepSilence = {{"-remove_silence", "no"}};
const Settings onePass = {{"-fwdflat", "no"}, {"-bestpath", "no"}};
const Settings narrowBeams = {{"-beam", "1e-40"}, {"-wbeam", "1e-30"}, {"-pbeam", "1e-40"}};
const Settings fewModels = {{"-topn", "2"}, {"-maxwpf", "10"}, {"-maxhmmpf", "3000"}};

// The library's defaults, the settings before this sweep, and steps
// between them; "chosen" is what the product uses.
const std::map<std::string, Settings> variants = {
    {"default", keepSilence},
    {"onePass", with(keepSilence, onePass)},
    {"before", with(with(with(keepSilence, onePass), narrowBeams), fewModels)},
    {"onePassFewModels", with(with(keepSilence, onePass), fewModels)},
    {"bestpathFewModels", with(with(keepSilence, {{"-fwdflat", "no"}}), fewModels)},
    {"onePassTopn4",
     with(with(keepSilence, onePass), {{"-topn", "4"}, {"-maxwpf", "10"}, {"-maxhmmpf", "3000"}})},
    {"onePassHmm5000",
     with(with(keepSilence, onePass), {{"-topn", "2"}, {"-maxwpf", "10"}, {"-maxhmmpf", "5000"}})},
    {"bestpathTopn4Hmm5000",
     with(with(keepSilence, {{"-fwdflat", "no"}}), {{"-topn", "4"}, {"-maxwpf", "10"}, {"-maxhmmpf", "5000"}})},
    {"bestpathTopn4Hmm10000",
     with(with(keepSilence, {{"-fwdflat", "no"}}), {{"-topn", "4"}, {"-maxwpf", "10"}, {"-maxhmmpf", "10000"}})},
    {"bestpathTopn4Hmm20000",
     with(with(keepSilence, {{"-fwdflat", "no"}}), {{"-topn", "4"}, {"-maxwpf", "10"}, {"-maxhmmpf", "20000"}})},
    {"bestpath", with(keepSilence, {{"-fwdflat", "no"}})},
    {"bestpathTopn4Hmm5000Wpf20",
     with(with(keepSilence, {{"-fwdflat", "no"}}), {{"-topn", "4"}, {"-maxwpf", "20"}, {"-maxhmmpf", "5000"}})},
    {"fewModels", with(keepSilence, fewModels)},
    {"chosen", mirvak::OnDeviceSpeechModel::decoderSettings()},
};

// One folder per process, so that variants can run side by side; removed
// when the process ends.
const fs::path& workFolder() {
    static const mirvak::bench::ScratchFolder folder("mirvak-transcript-accuracy-bench");
    return folder.path();
}

struct Script {
    std::vector<float> original;
    std::vector<std::vector<float>> captured; // 30-s segments
    std::vector<std::string> reference;
};

const Script& script() {
    static const Script made = [] {
        std::ifstream file(MIRVAK_TRANSCRIPT_SCRIPT);
        if (!file) {
            throw std::runtime_error("the meeting script does not open");
        }
        Script result;
        std::mt19937 random(11);
        std::uniform_real_distribution<double> pause(0.3, 1.2);
        std::string line;
        std::size_t index = 0;
        while (std::getline(file, line)) {
            const auto colon = line.find(':');
            if (line.empty() || line.front() == '#' || colon == std::string::npos) {
                continue;
            }
            const std::string voice = line.substr(0, colon);
            const std::string text = line.substr(colon + 1);
            const fs::path wav = workFolder() / ("line-" + std::to_string(index++) + "-" + voice + ".wav");
            if (!fs::exists(wav)) {
                mirvak::bench::runTool("flite", {"-voice", voice, "-t", text, "-o", wav.string()});
            }
            const auto speech = mirvak::AudioConverter::read(wav);
            result.original.insert(result.original.end(), speech.begin(), speech.end());
            result.original.resize(result.original.size() + static_cast<std::size_t>(pause(random) * rate), 0.0f);
            const auto words = wordsOf(text);
            result.reference.insert(result.reference.end(), words.begin(), words.end());
        }
        const fs::path raw = workFolder() / "original.f32";
        std::ofstream(raw, std::ios::binary)
            .write(reinterpret_cast<const char*>(result.original.data()),
                   static_cast<std::streamsize>(result.original.size() * sizeof(float)));
        for (std::size_t from = 0, number = 0; from < result.original.size(); from += segmentSamples, ++number) {
            const fs::path segment = workFolder() / ("segment-" + std::to_string(number) + ".mov");
            const fs::path converted = workFolder() / ("segment-" + std::to_string(number) + ".wav");
            mirvak::bench::runTool(
                "ffmpeg", {"-nostdin", "-loglevel", "error", "-y", "-f", "f32le", "-ar", "16000", "-ac", "1", "-ss",
                           std::to_string(from / rate), "-t", "30", "-i", raw.string(), "-ar", "48000", "-ac", "2",
                           "-c:a", "aac", "-b:a", "128k", segment.string()});
            mirvak::bench::runTool("ffmpeg", {"-nostdin", "-loglevel", "error", "-y", "-i", segment.string(), "-map",
                                              "0:a:0", "-vn", "-ar", "16000", "-ac", "1", "-c:a", "pcm_s16le",
                                              converted.string()});
            result.captured.push_back(mirvak::AudioConverter::read(converted));
        }
        return result;
    }();
    return made;
}

std::vector<std::vector<float>> cutIntoSegments(const std::vector<float>& audio) {
    std::vector<std::vector<float>> segments;
    for (std::size_t from = 0; from < audio.size(); from += segmentSamples) {
        const std::size_t to = std::min(audio.size(), from + segmentSamples);
        segments.emplace_back(audio.begin() + static_cast<std::ptrdiff_t>(from),
                              audio.begin() + static_cast<std::ptrdiff_t>(to));
    }
    return segments;
}

// One source's transcript made the job's way: per segment, words placed on
// the meeting's time line, and the passages of each segment.
struct JobTranscript {
    std::vector<TranscriptSentences::Word> words;
    std::vector<TranscriptSentences::Passage> passages;
    std::vector<double> cuts;
};

using SegmentWords = std::vector<std::vector<TranscriptSentences::Word>>;

SegmentWords decodeSegments(Transcriber& transcriber, const std::vector<std::vector<float>>& segments,
                            bool withContext) {
    SegmentWords result;
    const std::vector<float> none;
    for (std::size_t index = 0; index < segments.size(); ++index) {
        const auto& before = withContext && index > 0 ? segments[index - 1] : none;
        const auto& after = withContext && index + 1 < segments.size() ? segments[index + 1] : none;
        result.push_back(transcriber.words(segments[index], before, after));
    }
    return result;
}

JobTranscript assemble(const SegmentWords& words, const std::vector<std::vector<float>>& segments,
                       double pause = TranscriptSentences::sentencePause) {
    JobTranscript result;
    double start = 0;
    for (std::size_t index = 0; index < segments.size(); ++index) {
        const double duration = static_cast<double>(segments[index].size()) / rate;
        for (auto passage :
             TranscriptSentences::group(words[index], duration, pause, TranscriptSentences::longestPassage)) {
            passage.start += start;
            passage.end += start;
            result.passages.push_back(std::move(passage));
        }
        for (auto word : words[index]) {
            word.start += start;
            word.end += start;
            result.words.push_back(std::move(word));
        }
        start += duration;
        result.cuts.push_back(start);
    }
    result.cuts.pop_back();
    return result;
}

JobTranscript transcribeSegments(Transcriber& transcriber, const std::vector<std::vector<float>>& segments,
                                 bool withContext) {
    return assemble(decodeSegments(transcriber, segments, withContext), segments);
}

std::vector<std::string> texts(const std::vector<TranscriptSentences::Word>& words) {
    std::vector<std::string> result;
    for (const auto& word : words) {
        for (auto& text : wordsOf(word.text)) {
            result.push_back(std::move(text));
        }
    }
    return result;
}

std::vector<std::string> texts(const std::vector<TranscriptSentences::Passage>& passages) {
    std::vector<std::string> result;
    for (const auto& passage : passages) {
        for (auto& text : wordsOf(passage.text)) {
            result.push_back(std::move(text));
        }
    }
    return result;
}

double wordErrorRate(const std::vector<std::string>& found) {
    const auto& reference = script().reference;
    return static_cast<double>(editDistance(reference, found)) / static_cast<double>(reference.size());
}

std::vector<std::string> near(const std::vector<TranscriptSentences::Word>& words, double cut) {
    std::vector<TranscriptSentences::Word> inside;
    for (const auto& word : words) {
        if (word.start >= cut - 2 && word.start < cut + 2) {
            inside.push_back(word);
        }
    }
    return texts(inside);
}

std::size_t cutChanges(const JobTranscript& job, const std::vector<TranscriptSentences::Word>& whole) {
    std::size_t changes = 0;
    for (const double cut : job.cuts) {
        changes += editDistance(near(job.words, cut), near(whole, cut));
    }
    return changes;
}

double quantile(std::vector<double> values, double share) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(share * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
}

void passageFigures(benchmark::State& state, const std::vector<TranscriptSentences::Passage>& passages) {
    std::vector<double> lengths;
    for (const auto& passage : passages) {
        lengths.push_back(passage.end - passage.start);
    }
    state.counters["passages"] = static_cast<double>(lengths.size());
    state.counters["passage_median_s"] = quantile(lengths, 0.5);
    state.counters["passage_p90_s"] = quantile(lengths, 0.9);
    state.counters["passage_max_s"] = quantile(lengths, 1.0);
}

std::shared_ptr<SpeechRecognizer> recognizer(const std::string& variant) {
    static std::map<std::string, std::shared_ptr<SpeechRecognizer>> loaded;
    auto& slot = loaded[variant];
    if (!slot) {
        slot = std::make_shared<SpeechRecognizer>(fs::path(mirvak::OnDeviceSpeechModel::packageFolder),
                                                  variants.at(variant));
    }
    return slot;
}

void accuracy(benchmark::State& state, const std::string& variant) {
    const Script& spoken = script();
    const auto decoder = recognizer(variant);
    Transcriber transcriber(decoder);
    for (auto _ : state) {
        const auto whole = decoder->recognize(spoken.original);
        const auto segments = cutIntoSegments(spoken.original);
        const JobTranscript original = transcribeSegments(transcriber, segments, true);
        const JobTranscript alone = transcribeSegments(transcriber, segments, false);
        const double before = mirvak::bench::threadCpuSeconds();
        const JobTranscript captured = transcribeSegments(transcriber, spoken.captured, true);
        const double cpu = mirvak::bench::threadCpuSeconds() - before;
        const JobTranscript capturedAlone = transcribeSegments(transcriber, spoken.captured, false);

        state.counters["audio_s"] = static_cast<double>(spoken.original.size()) / rate;
        state.counters["wer_whole"] = wordErrorRate(texts(whole));
        state.counters["wer_original"] = wordErrorRate(texts(original.passages));
        state.counters["wer_capture"] = wordErrorRate(texts(captured.passages));
        state.counters["wer_capture_alone"] = wordErrorRate(texts(capturedAlone.passages));
        state.counters["cut_changes"] = static_cast<double>(cutChanges(original, whole));
        state.counters["cut_changes_alone"] = static_cast<double>(cutChanges(alone, whole));
        passageFigures(state, captured.passages);
        double captureSeconds = 0;
        for (const auto& segment : spoken.captured) {
            captureSeconds += static_cast<double>(segment.size()) / rate;
        }
        state.counters["x_realtime_per_core"] = captureSeconds / cpu;
    }
}

void passagePause(benchmark::State& state) {
    const double pause = static_cast<double>(state.range(0)) / 1000;
    static const SegmentWords words = [] {
        Transcriber transcriber(recognizer("chosen"));
        return decodeSegments(transcriber, script().captured, true);
    }();
    for (auto _ : state) {
        passageFigures(state, assemble(words, script().captured, pause).passages);
    }
}
BENCHMARK(passagePause)
    ->Name("BM_PassagePause")
    ->Arg(400)
    ->Arg(500)
    ->Arg(600)
    ->Arg(800)
    ->Arg(1000)
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

void registerAll() {
    for (const auto& [variant, settings] : variants) {
        benchmark::RegisterBenchmark(("BM_Accuracy/" + variant).c_str(),
                                     [variant = variant](benchmark::State& state) { accuracy(state, variant); })
            ->Unit(benchmark::kSecond)
            ->Iterations(1);
    }
}

const bool registered = (registerAll(), true);

} // namespace
