// On-device transcripts of three recorded meetings, from the audio to what
// Explore makes of them, with the engine's own command-line decoder beside.
//
//   build/bench/TranscriptMeetingsBench
//
// The meetings (bench/TranscriptMeetingsScripts.txt, about two and a half
// minutes each, four flite voices) are spoken on first use into a
// temporary folder, 0.3–1.2 s of silence between sentences. Each meeting
// has the two tracks of a call: the user's voice on the microphone, the
// three others on the application audio, each track silent while the other
// speaks. Every track is encoded as the capture worker encodes a stereo
// source (48 kHz AAC, 64 kbit/s a channel, 30-s segments) and converted
// back with the transcription job's ffmpeg command; the job's way then
// transcribes each segment with its neighbours and reads the helper's
// document as the job does. The engine is `pocketsphinx_continuous` with
// its own defaults (the same model files) on each track's converted
// segments joined into one file. The job's transcripts are finished as
// the job finishes them (TranscriptionProcessor::finishUtterances: in
// order, cased with the names of the meeting's library) in a library
// folder, and its CPU time holds that step.
//
// Printed before the counters, with the load average:
//   - per meeting and in all, the word error rate of the job's transcript
//     and of the engine against the script, and their ratio;
//   - speed in audio seconds per CPU second: the job's way on one thread,
//     the engine's process;
//   - the passages as the job publishes them: how many start with a
//     capital letter and how many end in "." or "?", those across a
//     segment cut, the longest, and the first passages of each meeting;
//   - the insights' longest monologue of each meeting;
//   - what Explore's People, Glossary and Topics list for the three
//     meetings, built by the application's Explore service.
// Counters: wer, wer_engine, wer_ratio, x_realtime_per_core,
// x_realtime_per_core_engine, cpu_ratio, load.

#include "bench/support/ProcessFigures.h"
#include "bench/support/RunTool.h"
#include "bench/support/ScratchFolder.h"
#include "bench/support/WordErrors.h"

#include "Mirvak/explore/ExploreService.h"
#include "Mirvak/processing/TranscriptionProcessor.h"
#include "MirvakCore/analytics/MeetingInsightsCalculator.h"
#include "MirvakCore/analytics/MeetingInsightsInput.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "MirvakCore/explore/ExploreCorpusLoader.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "MirvakCore/platform/ZonedCalendar.h"
#include "MirvakCore/processing/OnDeviceSpeechModel.h"
#include "MirvakCore/processing/TranscriptSentences.h"
#include "MirvakCore/processing/WhisperOutput.h"
#include "speech-helper/AudioConverter.h"
#include "speech-helper/SpeechRecognizer.h"
#include "speech-helper/Transcriber.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace {

namespace fs = std::filesystem;
using namespace mirvak;
using bench::editDistance;
using bench::wordsOf;

constexpr std::size_t rate = 16000;
constexpr std::size_t segmentSamples = 30 * rate;
constexpr const char* userVoice = "slt";

// One folder per process, so that variants can run side by side; removed
// when the process ends.
const fs::path& workFolder() {
    static const bench::ScratchFolder folder("mirvak-transcript-meetings-bench");
    return folder.path();
}

// One track of a meeting: its script words, its converted 30-s segments.
struct Track {
    std::string sourceID;
    std::vector<std::string> reference;
    std::vector<float> original;
    std::vector<std::vector<float>> segments;
};

struct SpokenMeeting {
    std::string title;
    Track microphone{"microphone", {}, {}, {}};
    Track audio{"application_audio", {}, {}, {}};
};

void encodeTrack(Track& track, const std::string& name) {
    const fs::path raw = workFolder() / (name + ".f32");
    std::ofstream(raw, std::ios::binary)
        .write(reinterpret_cast<const char*>(track.original.data()),
               static_cast<std::streamsize>(track.original.size() * sizeof(float)));
    for (std::size_t from = 0, number = 0; from < track.original.size(); from += segmentSamples, ++number) {
        const fs::path segment = workFolder() / (name + "-" + std::to_string(number) + ".mov");
        const fs::path converted = workFolder() / (name + "-" + std::to_string(number) + ".wav");
        bench::runTool("ffmpeg", {"-nostdin", "-loglevel", "error", "-y", "-f", "f32le", "-ar", "16000", "-ac", "1",
                                  "-ss", std::to_string(from / rate), "-t", "30", "-i", raw.string(), "-ar", "48000",
                                  "-ac", "2", "-c:a", "aac", "-b:a", "128k", segment.string()});
        bench::runTool("ffmpeg", {"-nostdin", "-loglevel", "error", "-y", "-i", segment.string(), "-map", "0:a:0",
                                  "-vn", "-ar", "16000", "-ac", "1", "-c:a", "pcm_s16le", converted.string()});
        track.segments.push_back(AudioConverter::read(converted));
    }
}

const std::vector<SpokenMeeting>& meetings() {
    static const std::vector<SpokenMeeting> made = [] {
        std::ifstream file(MIRVAK_TRANSCRIPT_MEETINGS);
        if (!file) {
            throw std::runtime_error("the meeting scripts do not open");
        }
        std::vector<SpokenMeeting> result;
        std::mt19937 random(7);
        std::uniform_real_distribution<double> pause(0.3, 1.2);
        std::string line;
        std::size_t index = 0;
        while (std::getline(file, line)) {
            if (line.starts_with("= ")) {
                SpokenMeeting meeting;
                meeting.title = line.substr(2);
                result.push_back(std::move(meeting));
                continue;
            }
            const auto colon = line.find(':');
            if (line.empty() || line.front() == '#' || colon == std::string::npos || result.empty()) {
                continue;
            }
            const std::string voice = line.substr(0, colon);
            const std::string text = line.substr(colon + 1);
            const fs::path wav = workFolder() / ("line-" + std::to_string(index++) + ".wav");
            bench::runTool("flite", {"-voice", voice, "-t", text, "-o", wav.string()});
            const auto speech = AudioConverter::read(wav);
            SpokenMeeting& meeting = result.back();
            Track& speaking = voice == userVoice ? meeting.microphone : meeting.audio;
            Track& silent = voice == userVoice ? meeting.audio : meeting.microphone;
            speaking.original.insert(speaking.original.end(), speech.begin(), speech.end());
            silent.original.resize(speaking.original.size(), 0.0f);
            const auto gap = static_cast<std::size_t>(pause(random) * rate);
            speaking.original.resize(speaking.original.size() + gap, 0.0f);
            silent.original.resize(speaking.original.size(), 0.0f);
            const auto words = wordsOf(text);
            speaking.reference.insert(speaking.reference.end(), words.begin(), words.end());
        }
        for (std::size_t number = 0; number < result.size(); ++number) {
            encodeTrack(result[number].microphone, "meeting-" + std::to_string(number) + "-microphone");
            encodeTrack(result[number].audio, "meeting-" + std::to_string(number) + "-audio");
        }
        return result;
    }();
    return made;
}

double childCpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double loadAverage() {
    std::ifstream file("/proc/loadavg");
    double load = 0;
    file >> load;
    return load;
}

double seconds(const std::vector<std::vector<float>>& segments) {
    double total = 0;
    for (const auto& segment : segments) {
        total += static_cast<double>(segment.size()) / rate;
    }
    return total;
}

// The job's way: each segment with its neighbours, the helper's document
// read as the job reads it, placed on the meeting's time line.
std::vector<TranscriptUtterance> transcribeTrack(Transcriber& transcriber, const Track& track, double& cpu) {
    std::vector<TranscriptUtterance> utterances;
    const std::vector<float> none;
    double start = 0;
    for (std::size_t index = 0; index < track.segments.size(); ++index) {
        const auto& segment = track.segments[index];
        const bool hasAfter = index + 1 < track.segments.size();
        const double before = bench::threadCpuSeconds();
        const auto passages = transcriber.transcribe(segment, index > 0 ? track.segments[index - 1] : none,
                                                     hasAfter ? track.segments[index + 1] : none);
        cpu += bench::threadCpuSeconds() - before;
        const double duration = static_cast<double>(segment.size()) / rate;
        const double reach = hasAfter ? static_cast<double>(track.segments[index + 1].size()) / rate : 0.0;
        auto parsed = WhisperOutput::parse(TranscriptSentences::payload(passages, "und").dump(),
                                           "segment-" + std::to_string(index), start, duration, reach);
        utterances.insert(utterances.end(), parsed.utterances.begin(), parsed.utterances.end());
        start += duration;
    }
    return utterances;
}

// The engine's own decoder with its defaults on the whole track.
std::vector<std::string> engineWords(const Track& track, const std::string& name, double& cpu) {
    const fs::path joined = workFolder() / (name + "-joined.raw");
    {
        std::ofstream out(joined, std::ios::binary);
        for (const auto& segment : track.segments) {
            for (const float sample : segment) {
                const std::int16_t value = SpeechRecognizer::pcm(sample);
                out.write(reinterpret_cast<const char*>(&value), sizeof value);
            }
        }
    }
    const fs::path wav = workFolder() / (name + "-joined.wav");
    bench::runTool("ffmpeg", {"-nostdin", "-loglevel", "error", "-y", "-f", "s16le", "-ar", "16000", "-ac", "1", "-i",
                              joined.string(), "-c:a", "pcm_s16le", wav.string()});
    const fs::path model(OnDeviceSpeechModel::packageFolder);
    ChildProcess::Options options;
    options.executable = "pocketsphinx_continuous";
    options.arguments = {"-infile",
                         wav.string(),
                         "-hmm",
                         (model / OnDeviceSpeechModel::acousticModelName).string(),
                         "-lm",
                         (model / OnDeviceSpeechModel::languageModelName).string(),
                         "-dict",
                         (model / OnDeviceSpeechModel::dictionaryName).string(),
                         "-logfn",
                         "/dev/null"};
    const double before = childCpuSeconds();
    const auto output = ChildProcess::run(std::move(options));
    cpu += childCpuSeconds() - before;
    if (!output.status.succeeded()) {
        throw std::runtime_error("pocketsphinx_continuous failed: " + output.standardError);
    }
    return wordsOf(output.standardOutput);
}

std::vector<std::string> wordsOf(const std::vector<TranscriptUtterance>& utterances) {
    std::vector<std::string> result;
    for (const auto& utterance : utterances) {
        for (auto& word : wordsOf(utterance.text)) {
            result.push_back(std::move(word));
        }
    }
    return result;
}

std::string trackName(std::size_t number, const Track& track, const SpokenMeeting& meeting) {
    return "meeting-" + std::to_string(number) + (&track == &meeting.microphone ? "-mic" : "-audio");
}

bool startsWithCapital(const std::string& text) {
    return !text.empty() && std::isupper(static_cast<unsigned char>(text.front())) != 0;
}

struct Figures {
    std::size_t referenceWords = 0;
    std::size_t errors = 0;
    std::size_t engineErrors = 0;
    double audioSeconds = 0;
    double cpu = 0;
    double engineCpu = 0;
};

void report(benchmark::State& state) {
    const auto& spoken = meetings();
    auto recognizer = std::make_shared<SpeechRecognizer>(fs::path(OnDeviceSpeechModel::packageFolder));
    Transcriber transcriber(recognizer);
    const double loadBefore = loadAverage();
    Figures all;
    std::vector<ExploreCorpusLoader::Session> sessions;
    std::ostringstream passagesText;
    std::size_t passages = 0;
    std::size_t capitals = 0;
    std::size_t periods = 0;
    std::size_t questions = 0;
    std::size_t acrossCuts = 0;
    double longest = 0;
    const Date firstStart{1'767'000'000.0};
    const Archive library(workFolder() / "library");
    const std::string onDeviceModel = OnDeviceSpeechModel::directory().string();
    std::printf("Meeting                           WER    engine  ratio   x/core  engine x/core\n");
    for (std::size_t number = 0; number < spoken.size(); ++number) {
        const SpokenMeeting& source = spoken[number];
        Meeting meeting(source.title, 0,
                        {{"application_audio", "Application audio", "audio"},
                         {"microphone", "Microphone", "microphone"}},
                        "microphone");
        meeting.state = SessionState::finalized;
        meeting.startedAt = Date{firstStart.secondsSince1970 + static_cast<double>(number) * 86'400};
        // The segments of both tracks first: the job cases a transcript
        // with the names of the meeting as it is saved in its library.
        std::vector<std::vector<double>> trackCuts;
        for (const Track* track : {&source.microphone, &source.audio}) {
            const std::string name = trackName(number, *track, source);
            double start = 0;
            std::vector<double> cuts;
            for (std::size_t index = 0; index < track->segments.size(); ++index) {
                const double duration = static_cast<double>(track->segments[index].size()) / rate;
                meeting.segments.push_back(Segment{.id = name + "-" + std::to_string(index),
                                                   .sourceID = track->sourceID,
                                                   .file = name + "-" + std::to_string(index) + ".mov",
                                                   .start = start,
                                                   .duration = duration,
                                                   .bytes = 1,
                                                   .sha256 = std::string(64, 'a')});
                start += duration;
                cuts.push_back(start);
            }
            cuts.pop_back();
            trackCuts.push_back(std::move(cuts));
        }
        const fs::path folder = library.create(meeting);
        Figures figures;
        std::vector<TranscriptDocument> documents;
        MeetingInsightsInput input;
        for (const Track* track : {&source.microphone, &source.audio}) {
            const std::string name = trackName(number, *track, source);
            auto utterances = transcribeTrack(transcriber, *track, figures.cpu);
            // The job's own last step, on the job's thread.
            const double before = bench::threadCpuSeconds();
            TranscriptionProcessor::finishUtterances(onDeviceModel, folder, utterances);
            figures.cpu += bench::threadCpuSeconds() - before;
            const auto engine = engineWords(*track, name, figures.engineCpu);
            figures.referenceWords += track->reference.size();
            figures.errors += editDistance(track->reference, wordsOf(utterances));
            figures.engineErrors += editDistance(track->reference, engine);
            figures.audioSeconds += seconds(track->segments);
            const std::vector<double>& cuts = trackCuts[track == &source.microphone ? 0 : 1];
            for (const auto& utterance : utterances) {
                ++passages;
                capitals += startsWithCapital(utterance.text) ? 1 : 0;
                periods += utterance.text.ends_with(".") ? 1 : 0;
                questions += utterance.text.ends_with("?") ? 1 : 0;
                longest = std::max(longest, utterance.end - utterance.start);
                for (const double cut : cuts) {
                    acrossCuts += utterance.start < cut && utterance.end > cut ? 1 : 0;
                }
            }
            for (std::size_t index = 0; index < std::min<std::size_t>(3, utterances.size()); ++index) {
                char line[64];
                std::snprintf(line, sizeof line, "  %7.2f–%7.2f  %-18s  ", utterances[index].start,
                              utterances[index].end, track->sourceID.c_str());
                passagesText << line << utterances[index].text << "\n";
            }
            MeetingInsightsInput::Track insightsTrack;
            insightsTrack.sourceID = track->sourceID;
            insightsTrack.role = track == &source.microphone ? MeetingInsights::Role::you
                                                             : MeetingInsights::Role::others;
            insightsTrack.transcriptID = name;
            insightsTrack.utterances = utterances;
            input.tracks.push_back(std::move(insightsTrack));
            documents.emplace_back(name, meeting.id(), track->sourceID, "pocketsphinx-en-us", "en",
                                   std::move(utterances));
        }
        for (const auto& document : documents) {
            TranscriptArtifacts::save(document, folder);
        }
        sessions.push_back({folder, Archive::read(folder)});
        const auto insights = MeetingInsightsCalculator::calculate(input);
        if (insights.longestMonologue) {
            passagesText << "  longest monologue: " << insights.longestMonologue->name << ", "
                         << insights.longestMonologue->duration << " s at " << insights.longestMonologue->start
                         << " s\n";
        }
        const double wer = static_cast<double>(figures.errors) / static_cast<double>(figures.referenceWords);
        const double engineWer =
            static_cast<double>(figures.engineErrors) / static_cast<double>(figures.referenceWords);
        std::printf("%-32s  %5.3f  %5.3f   %5.2f   %6.2f  %6.2f\n", source.title.c_str(), wer, engineWer,
                    wer / engineWer, figures.audioSeconds / figures.cpu, figures.audioSeconds / figures.engineCpu);
        all.referenceWords += figures.referenceWords;
        all.errors += figures.errors;
        all.engineErrors += figures.engineErrors;
        all.audioSeconds += figures.audioSeconds;
        all.cpu += figures.cpu;
        all.engineCpu += figures.engineCpu;
    }
    const double load = (loadBefore + loadAverage()) / 2;
    const double wer = static_cast<double>(all.errors) / static_cast<double>(all.referenceWords);
    const double engineWer = static_cast<double>(all.engineErrors) / static_cast<double>(all.referenceWords);
    std::printf("%-32s  %5.3f  %5.3f   %5.2f   %6.2f  %6.2f\n", "All three", wer, engineWer, wer / engineWer,
                all.audioSeconds / all.cpu, all.audioSeconds / all.engineCpu);
    std::printf("Audio %.0f s (two tracks a meeting); CPU %.1f s, engine %.1f s (%.2f×); load average %.1f on %ld "
                "cores\n",
                all.audioSeconds, all.cpu, all.engineCpu, all.cpu / all.engineCpu, load, ::sysconf(_SC_NPROCESSORS_ONLN));
    std::printf("\nPassages: %zu; starting with a capital %zu; ending in \".\" %zu, in \"?\" %zu; across a segment cut "
                "%zu; longest %.1f s\n%s",
                passages, capitals, periods, questions, acrossCuts, longest, passagesText.str().c_str());

    ExploreService service(1);
    const auto snapshot =
        service.build(sessions, {}, Date{firstStart.secondsSince1970 + 7 * 86'400}, ZonedCalendar::make("UTC", "en_US"),
                      {})
            .get();
    std::printf("\nExplore → People (%zu):", snapshot->people.size());
    for (const auto& person : snapshot->people) {
        std::printf(" %s · %lld;", person.name.c_str(), static_cast<long long>(person.meetingCount()));
    }
    std::printf("\nExplore → Glossary (%zu):", snapshot->glossary.size());
    for (const auto& term : snapshot->glossary) {
        std::printf(" %s;", term.term.c_str());
    }
    std::printf("\nExplore → Topics (%zu):", snapshot->topics.size());
    for (const auto& topic : snapshot->topics) {
        std::printf(" %s · %lld;", topic.title.c_str(), static_cast<long long>(topic.meetingCount()));
    }
    std::printf("\n\n");
    std::fflush(stdout);

    for (auto _ : state) {
    }
    state.counters["wer"] = wer;
    state.counters["wer_engine"] = engineWer;
    state.counters["wer_ratio"] = wer / engineWer;
    state.counters["x_realtime_per_core"] = all.audioSeconds / all.cpu;
    state.counters["x_realtime_per_core_engine"] = all.audioSeconds / all.engineCpu;
    state.counters["cpu_ratio"] = all.cpu / all.engineCpu;
    state.counters["load"] = load;
}
BENCHMARK(report)->Name("BM_TranscriptMeetings")->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
