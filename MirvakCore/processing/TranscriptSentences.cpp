#include "MirvakCore/processing/TranscriptSentences.h"

#include "MirvakCore/platform/Text.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace mirvak {

namespace {

using Word = TranscriptSentences::Word;
using Passage = TranscriptSentences::Passage;
using Run = std::vector<Word>;

double span(const Run& run) { return run.back().end - run.front().start; }

// Appends `run` (never empty) to `parts`, split at its longest inner
// silences until every part spans at most `maximum` seconds or is one word.
void splitLongRun(Run run, double maximum, std::vector<Run>& parts) {
    if (run.size() < 2 || span(run) <= maximum) {
        parts.push_back(std::move(run));
        return;
    }
    // Silences within a decoder frame of the longest count as equally long.
    constexpr double sameSilence = 0.005;
    double widest = -std::numeric_limits<double>::infinity();
    for (std::size_t index = 1; index < run.size(); ++index) {
        widest = std::max(widest, run[index].start - run[index - 1].end);
    }
    const double middle = (run.front().start + run.back().end) / 2;
    std::size_t cut = 1;
    double offCentre = std::numeric_limits<double>::infinity();
    for (std::size_t index = 1; index < run.size(); ++index) {
        const double gap = run[index].start - run[index - 1].end;
        const double distance = std::fabs((run[index].start + run[index - 1].end) / 2 - middle);
        if (gap >= widest - sameSilence && distance < offCentre) {
            offCentre = distance;
            cut = index;
        }
    }
    splitLongRun(Run(run.begin(), run.begin() + static_cast<std::ptrdiff_t>(cut)), maximum, parts);
    splitLongRun(Run(run.begin() + static_cast<std::ptrdiff_t>(cut), run.end()), maximum, parts);
}

// The passage of one run, when it is usable after `previous`.
std::optional<Passage> passageOf(const Run& run, double duration, const std::vector<Passage>& previous) {
    Passage passage;
    for (const auto& word : run) {
        if (!passage.text.empty()) {
            passage.text += ' ';
        }
        passage.text += word.text;
    }
    passage.start = std::max(0.0, run.front().start);
    passage.end = std::min(duration, run.back().end);
    const bool usable = passage.start < passage.end && passage.start < duration && !passage.text.empty() &&
                        (previous.empty() || passage.start >= previous.back().start);
    if (!usable) {
        return std::nullopt;
    }
    return passage;
}

} // namespace

std::vector<TranscriptSentences::Passage> TranscriptSentences::group(const std::vector<Word>& words, double duration,
                                                                      double pause, double maximum) {
    if (!std::isfinite(duration) || !(duration > 0)) {
        return {};
    }
    // Runs between sentence pauses. A recogniser's token is a word, never
    // punctuation: its dictionary spells letters and abbreviations with
    // dots ("d.", "mr."), which end no sentence.
    std::vector<Run> runs;
    for (const auto& word : words) {
        std::string text = text::trimmed(word.text);
        if (text.empty() || !std::isfinite(word.start) || !std::isfinite(word.end)) {
            continue;
        }
        if (runs.empty() || pause <= word.start - runs.back().back().end) {
            runs.emplace_back();
        }
        runs.back().push_back(Word{std::move(text), word.start, std::max(word.start, word.end)});
    }
    std::vector<Run> parts;
    for (auto& run : runs) {
        splitLongRun(std::move(run), maximum, parts);
    }
    std::vector<Passage> result;
    for (const auto& part : parts) {
        if (auto passage = passageOf(part, duration, result)) {
            result.push_back(std::move(*passage));
        }
    }
    return result;
}

nlohmann::json TranscriptSentences::payload(const std::vector<Passage>& passages, const std::string& language) {
    nlohmann::json transcription = nlohmann::json::array();
    for (const auto& passage : passages) {
        transcription.push_back({{"offsets", {{"from", passage.start * 1000}, {"to", passage.end * 1000}}},
                                 {"text", passage.text}});
    }
    return {{"result", {{"language", language}}}, {"transcription", std::move(transcription)}};
}

} // namespace mirvak
