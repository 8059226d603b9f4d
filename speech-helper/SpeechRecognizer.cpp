#include "speech-helper/SpeechRecognizer.h"

#include "MirvakCore/platform/Error.h"
#include "MirvakCore/processing/OnDeviceSpeechModel.h"

#include <pocketsphinx.h>
#include <sphinxbase/err.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

namespace mirvak {

namespace {

constexpr std::size_t frameSamples = 160; // 10 ms, the decoder's frame
constexpr double framesPerSecond = 100;

// Where to end a piece that starts at `from` in audio longer than a piece:
// the quietest 0.3 s between 10 s and 30 s after `from`.
std::size_t quietestCut(const float* samples, std::size_t count, std::size_t from) {
    const std::size_t earliest = from + 10 * 16000;
    const std::size_t latest = std::min(count, from + SpeechRecognizer::longestPiece);
    constexpr std::size_t window = 30; // frames
    std::vector<double> energy;
    for (std::size_t at = earliest; at + frameSamples <= latest; at += frameSamples) {
        double sum = 0;
        for (std::size_t index = at; index < at + frameSamples; ++index) {
            sum += static_cast<double>(samples[index]) * samples[index];
        }
        energy.push_back(sum);
    }
    if (energy.size() <= window) {
        return latest;
    }
    double running = 0;
    for (std::size_t index = 0; index < window; ++index) {
        running += energy[index];
    }
    double best = running;
    std::size_t bestStart = 0;
    for (std::size_t index = window; index < energy.size(); ++index) {
        running += energy[index] - energy[index - window];
        if (running < best) {
            best = running;
            bestStart = index - window + 1;
        }
    }
    return earliest + (bestStart + window / 2) * frameSamples;
}

} // namespace

SpeechRecognizer::SpeechRecognizer(const std::filesystem::path& folder)
    : SpeechRecognizer(folder, OnDeviceSpeechModel::decoderSettings()) {}

SpeechRecognizer::SpeechRecognizer(const std::filesystem::path& folder, const Settings& settings) {
    // The decoder's own log would flood the helper's standard error, which
    // its parent keeps as the diagnostic log.
    err_set_logfp(nullptr);
    std::vector<std::string> arguments = {
        "pocketsphinx",
        "-hmm", (folder / OnDeviceSpeechModel::acousticModelName).string(),
        "-lm", (folder / OnDeviceSpeechModel::languageModelName).string(),
        "-dict", (folder / OnDeviceSpeechModel::dictionaryName).string(),
    };
    for (const auto& [option, value] : settings) {
        arguments.push_back(option);
        arguments.push_back(value);
    }
    std::vector<char*> argv;
    for (auto& argument : arguments) {
        argv.push_back(argument.data());
    }
    configuration_ = cmd_ln_parse_r(nullptr, ps_args(), static_cast<int32>(argv.size()), argv.data(), TRUE);
    if (configuration_ == nullptr) {
        throw Error("The speech model settings were refused.");
    }
    decoder_ = ps_init(configuration_);
    if (decoder_ == nullptr) {
        cmd_ln_free_r(configuration_);
        throw Error("The speech model could not be loaded from " + folder.string() + ".");
    }
}

SpeechRecognizer::~SpeechRecognizer() {
    ps_free(decoder_);
    cmd_ln_free_r(configuration_);
}

std::string SpeechRecognizer::plainWord(std::string_view hypothesis) {
    if (hypothesis.empty() || hypothesis.front() == '<' || hypothesis.front() == '[' ||
        hypothesis.starts_with("++")) {
        return {};
    }
    if (hypothesis.back() == ')') {
        const auto open = hypothesis.rfind('(');
        if (open != std::string_view::npos && open > 0 &&
            std::all_of(hypothesis.begin() + static_cast<std::ptrdiff_t>(open) + 1, hypothesis.end() - 1,
                        [](char c) { return c >= '0' && c <= '9'; })) {
            hypothesis = hypothesis.substr(0, open);
        }
    }
    // The dictionary spells a letter said on its own with a dot ("d.");
    // written so, the dot would read as the end of a sentence.
    if (hypothesis.size() == 2 && hypothesis[1] == '.' && hypothesis[0] >= 'a' && hypothesis[0] <= 'z') {
        hypothesis.remove_suffix(1);
    }
    return std::string(hypothesis);
}

std::int16_t SpeechRecognizer::pcm(float sample) {
    return static_cast<std::int16_t>(std::lrint(std::clamp(sample, -1.0f, 1.0f) * 32767.0f));
}

std::vector<std::size_t> SpeechRecognizer::pauses(const std::vector<float>& samples) {
    std::vector<std::size_t> cuts;
    for (const QuietRun& run : quietRuns(samples)) {
        cuts.push_back(run.middle());
    }
    return cuts;
}

std::vector<SpeechRecognizer::QuietRun> SpeechRecognizer::quietRuns(const std::vector<float>& samples) {
    std::vector<QuietRun> runs;
    if (samples.size() < pauseWindow) {
        return runs;
    }
    // energy[i]: the sum of squares of the first i samples; exact in 64 bits
    // for far longer audio than any segment.
    std::vector<std::int64_t> energy(samples.size() + 1, 0);
    for (std::size_t index = 0; index < samples.size(); ++index) {
        const std::int64_t value = pcm(samples[index]);
        energy[index + 1] = energy[index] + value * value;
    }
    // Window k covers samples [k, k + pauseWindow); it is quiet when its sum
    // stays below the level's. A run of quiet windows [first, last] covers
    // the samples [first, last + pauseWindow).
    constexpr std::int64_t quietSum = pauseLevel * static_cast<std::int64_t>(pauseWindow);
    const std::size_t windows = samples.size() - pauseWindow + 1;
    std::size_t runStart = 0;
    bool inRun = false;
    for (std::size_t window = 0; window <= windows; ++window) {
        const bool quiet = window < windows && energy[window + pauseWindow] - energy[window] < quietSum;
        if (quiet && !inRun) {
            runStart = window;
            inRun = true;
        } else if (!quiet && inRun) {
            inRun = false;
            const std::size_t runEnd = window - 1 + pauseWindow; // one past the run's last sample
            const bool reachesAnEnd = runStart == 0 || window == windows;
            if (!reachesAnEnd && runEnd - runStart >= shortestPause) {
                runs.push_back({runStart, runEnd});
            }
        }
    }
    return runs;
}

std::optional<SpeechRecognizer::QuietRun> SpeechRecognizer::quietEnd(const std::vector<float>& samples) {
    if (samples.size() < pauseWindow) {
        return std::nullopt;
    }
    // The windows from the last one backwards, each sum made from the next
    // one's by the sample it gains and the one it loses.
    constexpr std::int64_t quietSum = pauseLevel * static_cast<std::int64_t>(pauseWindow);
    std::size_t window = samples.size() - pauseWindow;
    std::int64_t sum = 0;
    for (std::size_t index = window; index < samples.size(); ++index) {
        const std::int64_t value = pcm(samples[index]);
        sum += value * value;
    }
    if (sum >= quietSum) {
        return std::nullopt;
    }
    while (window > 0) {
        const std::int64_t gained = pcm(samples[window - 1]);
        const std::int64_t lost = pcm(samples[window - 1 + pauseWindow]);
        const std::int64_t before = sum + gained * gained - lost * lost;
        if (before >= quietSum) {
            break;
        }
        sum = before;
        --window;
    }
    return QuietRun{window, samples.size()};
}

std::vector<TranscriptSentences::Word> SpeechRecognizer::recognize(const std::vector<float>& samples) {
    std::lock_guard lock(mutex_);
    std::vector<TranscriptSentences::Word> words;
    std::size_t from = 0;
    for (const std::size_t cut : pauses(samples)) {
        decodeUtterance(samples.data() + from, cut - from, static_cast<double>(from) / 16000, words);
        from = cut;
    }
    decodeUtterance(samples.data() + from, samples.size() - from, static_cast<double>(from) / 16000, words);
    return words;
}

void SpeechRecognizer::decodeUtterance(const float* samples, std::size_t count, double offset,
                                       std::vector<TranscriptSentences::Word>& words) {
    const auto sound = soundOf(samples, count);
    if (!sound) {
        return;
    }
    const std::size_t start = sound->first - std::min(sound->first, quietMargin);
    const std::size_t end = std::min(count, sound->second + quietMargin);
    const std::size_t first = words.size();
    std::size_t from = start;
    while (end - from > longestPiece) {
        const std::size_t cut = from + quietestCut(samples + from, end - from, 0);
        decodePiece(samples + from, cut - from, offset + static_cast<double>(from) / 16000, words);
        from = cut;
    }
    decodePiece(samples + from, end - from, offset + static_cast<double>(from) / 16000, words);
    // The decoder may give the margin's frames to the first or last word.
    const double soundStart = offset + static_cast<double>(sound->first) / 16000;
    const double soundEnd = offset + static_cast<double>(sound->second) / 16000;
    for (std::size_t index = first; index < words.size(); ++index) {
        auto& word = words[index];
        word.start = std::clamp(word.start, soundStart, soundEnd);
        word.end = std::clamp(word.end, word.start, soundEnd);
    }
}

std::optional<std::pair<std::size_t, std::size_t>> SpeechRecognizer::soundOf(const float* samples, std::size_t count) {
    if (count < pauseWindow) {
        return std::nullopt;
    }
    constexpr std::int64_t quietSum = pauseLevel * static_cast<std::int64_t>(pauseWindow);
    const auto square = [&](std::size_t index) {
        const std::int64_t value = pcm(samples[index]);
        return value * value;
    };
    // The first window [k, k + pauseWindow) that is not quiet, from the front.
    std::int64_t sum = 0;
    for (std::size_t index = 0; index < pauseWindow; ++index) {
        sum += square(index);
    }
    std::size_t first = 0;
    while (sum < quietSum) {
        if (first + pauseWindow == count) {
            return std::nullopt;
        }
        sum += square(first + pauseWindow) - square(first);
        ++first;
    }
    // And from the back: the window ending at `last` (one past its last sample).
    sum = 0;
    for (std::size_t index = count - pauseWindow; index < count; ++index) {
        sum += square(index);
    }
    std::size_t last = count;
    while (sum < quietSum) {
        --last;
        sum += square(last - pauseWindow) - square(last);
    }
    return std::make_pair(first, last);
}

void SpeechRecognizer::decodePiece(const float* samples, std::size_t count, double offset,
                                   std::vector<TranscriptSentences::Word>& words) {
    if (count < frameSamples) {
        return;
    }
    std::vector<std::int16_t> raw(count);
    for (std::size_t index = 0; index < count; ++index) {
        raw[index] = pcm(samples[index]);
    }
    // A new stream for every utterance: the front end's noise estimate
    // would otherwise carry over from whatever was decoded before, and the
    // same audio would not always give the same words.
    if (ps_start_stream(decoder_) < 0 || ps_start_utt(decoder_) < 0) {
        throw Error("The speech decoder could not start.");
    }
    if (ps_process_raw(decoder_, raw.data(), raw.size(), FALSE, TRUE) < 0) {
        ps_end_utt(decoder_);
        throw Error("The speech decoder failed on the audio.");
    }
    if (ps_end_utt(decoder_) < 0) {
        throw Error("The speech decoder could not finish.");
    }
    for (ps_seg_t* segment = ps_seg_iter(decoder_); segment != nullptr; segment = ps_seg_next(segment)) {
        const char* hypothesis = ps_seg_word(segment);
        std::string word = plainWord(hypothesis ? hypothesis : "");
        if (word.empty()) {
            continue;
        }
        int startFrame = 0;
        int endFrame = 0;
        ps_seg_frames(segment, &startFrame, &endFrame);
        words.push_back({std::move(word), offset + startFrame / framesPerSecond,
                         offset + (endFrame + 1) / framesPerSecond});
    }
}

} // namespace mirvak
