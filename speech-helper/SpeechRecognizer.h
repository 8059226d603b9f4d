#pragma once

#include "MirvakCore/processing/TranscriptSentences.h"

#include <filesystem>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct ps_decoder_s;
struct cmd_ln_s;

namespace mirvak {

// The pocketsphinx decoder with the English model loaded from one folder
// (acoustic model folder, language model and dictionary named as in
// `OnDeviceSpeechModel`) and the decoder settings of the fingerprint.
//
// `recognize` takes 16 kHz mono float samples and returns the recognised
// words with their times (seconds from the first sample, from the
// decoder's 10 ms frames). The audio is decoded one utterance at a time,
// from pause to pause (`pauses`); a stretch longer than 30 s without one is
// cut at its quietest moments, which bounds the decoder's memory and keeps
// every timing exact. Silence, sentence markers and fillers (<s>, </s>,
// <sil>, [NOISE], ++UM++) are left out, and alternative pronunciations
// ("for(3)") give their plain word. No punctuation comes back: a letter
// spelled out comes back without the dictionary's dot.
//
// Only the sound of an utterance reaches the decoder: its quiet start and
// end (10 ms windows below `pauseLevel`) are left out but for `quietMargin`,
// and an utterance without sound is not decoded at all. So silence costs
// no decoding, and no word reaches into it: every word lies within its
// utterance's sound, its first loud window to its last.
//
// An utterance's words depend on nothing but its own samples (the model's
// cepstral mean is taken over the utterance, and each utterance starts the
// decoder afresh), and the pauses on nothing but the samples around them.
// So a stretch that starts and ends at pauses decodes to exactly the words
// the whole audio gives there: segments decoded with their neighbours up to
// a pause agree with the recording decoded in one go.
//
// One decoder serves one call at a time; calls from several threads are
// serialised.
class SpeechRecognizer {
public:
    using Settings = std::vector<std::pair<std::string, std::string>>;

    // Throws `mirvak::Error` when the model does not load. `settings` are
    // decoder options; the fingerprint's own settings unless a benchmark
    // compares others.
    explicit SpeechRecognizer(const std::filesystem::path& folder);
    SpeechRecognizer(const std::filesystem::path& folder, const Settings& settings);
    ~SpeechRecognizer();
    SpeechRecognizer(const SpeechRecognizer&) = delete;
    SpeechRecognizer& operator=(const SpeechRecognizer&) = delete;

    std::vector<TranscriptSentences::Word> recognize(const std::vector<float>& samples);

    // The longest piece decoded as one utterance, in samples (30 s).
    static constexpr std::size_t longestPiece = 30 * 16000;

    // Where `samples` are cut into utterances, in ascending order: the
    // middle of every pause, a run of at least `shortestPause` samples each
    // of whose surrounding 10 ms (`pauseWindow`) has a mean square below
    // `pauseLevel` in 16-bit units. A run that reaches either end of the
    // audio is no cut, since its length is unknown there. Counted in whole
    // numbers on the 16-bit samples the decoder reads, so that the same
    // audio gives the same cuts inside any longer audio that holds it.
    static std::vector<std::size_t> pauses(const std::vector<float>& samples);
    // The quiet runs of those pauses, [start, end) in samples, in order.
    struct QuietRun {
        std::size_t start = 0;
        std::size_t end = 0;
        std::size_t middle() const { return start + (end - start) / 2; }
        bool operator==(const QuietRun&) const = default;
    };
    static std::vector<QuietRun> quietRuns(const std::vector<float>& samples);
    // The quiet run, by the same windows, that reaches the end of `samples`
    // (whatever its length), or none when the last window is not quiet.
    static std::optional<QuietRun> quietEnd(const std::vector<float>& samples);
    static constexpr std::size_t shortestPause = 4800;
    static constexpr std::size_t pauseWindow = 160;
    static constexpr std::int64_t pauseLevel = 100 * 100; // about -50 dBFS
    // The quiet kept on each side of an utterance's sound (0.25 s), where
    // there is that much: the decoder finds a word's edges better with a
    // little silence around it.
    static constexpr std::size_t quietMargin = 4000;

    // A sample as the decoder reads it.
    static std::int16_t pcm(float sample);

    // The word a decoder hypothesis stands for, or an empty text for
    // silence and fillers; a spelled letter ("d.") is the letter ("d").
    static std::string plainWord(std::string_view hypothesis);

private:
    void decodeUtterance(const float* samples, std::size_t count, double offset,
                         std::vector<TranscriptSentences::Word>& words);
    // The sound of an utterance: from the start of its first loud window to
    // the end of its last, none when every window is quiet.
    static std::optional<std::pair<std::size_t, std::size_t>> soundOf(const float* samples, std::size_t count);
    void decodePiece(const float* samples, std::size_t count, double offset,
                     std::vector<TranscriptSentences::Word>& words);

    std::mutex mutex_;
    cmd_ln_s* configuration_ = nullptr;
    ps_decoder_s* decoder_ = nullptr;
};

} // namespace mirvak
