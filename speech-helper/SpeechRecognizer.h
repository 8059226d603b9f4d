#pragma once

#include "MirvakCore/processing/TranscriptSentences.h"

#include <filesystem>
#include <mutex>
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
// decoder's 10 ms frames). Audio longer than 30 s is decoded in pieces cut
// at its quietest moments, which bounds the decoder's memory and keeps
// every timing exact. Silence, sentence markers and fillers (<s>, </s>,
// <sil>, [NOISE], ++UM++) are left out, and alternative pronunciations
// ("for(3)") give their plain word. No punctuation comes back.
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

    // The word a decoder hypothesis stands for, or an empty text for
    // silence and fillers.
    static std::string plainWord(std::string_view hypothesis);

private:
    void decodePiece(const float* samples, std::size_t count, double offset,
                     std::vector<TranscriptSentences::Word>& words);

    std::mutex mutex_;
    cmd_ln_s* configuration_ = nullptr;
    ps_decoder_s* decoder_ = nullptr;
};

} // namespace mirvak
