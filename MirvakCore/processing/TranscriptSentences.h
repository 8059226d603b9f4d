#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace mirvak {

// Timed words of a speech recogniser turned into sentence-like passages, and
// passages turned into the whisper-style JSON document that `WhisperOutput`
// reads. Times are seconds from the first sample of the recognised audio.
// Pure functions; safe on any thread.
struct TranscriptSentences {
    struct Word {
        std::string text;
        double start = 0;
        double end = 0;
        bool operator==(const Word&) const = default;
    };
    struct Passage {
        std::string text;
        double start = 0;
        double end = 0;
        bool operator==(const Passage&) const = default;
    };

    // Groups `words` in order. A passage ends before a word that follows a
    // silence of at least `pause` seconds; the words' texts decide nothing,
    // so a token that ends in a dot ("d.", a spelled letter) ends no
    // passage. A run that then spans more than `maximum` seconds is split at its longest
    // silence between two words (of equal silences, the one nearest the
    // run's middle), and each part again, until every part fits or is one
    // word.
    // Words with blank text or non-finite times are skipped; a word ending
    // before it starts is taken to end where it starts. A passage starts at
    // 0 at the earliest and ends at `duration` at the latest; one that
    // starts before the previous passage, at or after `duration`, or is
    // empty is dropped. A `duration` that is not a finite positive number
    // gives no passages.
    static std::vector<Passage> group(const std::vector<Word>& words, double duration, double pause, double maximum);

    // The grouping of the on-device recogniser's words, batch and live
    // alike: a silence a listener hears as the end of a sentence, and
    // passages short enough to play, quote and attribute to one speaker.
    // The recogniser gives no punctuation, so these two decide its
    // passages (bench/TranscriptAccuracyBench measures them).
    static constexpr double sentencePause = 0.6;
    static constexpr double longestPassage = 15.0;

    // {"result": {"language": language}, "transcription": [{"offsets":
    // {"from": start × 1000, "to": end × 1000}, "text": text}, ...]} in the
    // order given; times are not rounded.
    static nlohmann::json payload(const std::vector<Passage>& passages, const std::string& language);
};

} // namespace mirvak
