#pragma once

#include "MirvakCore/analytics/SentimentDocument.h"
#include "MirvakCore/analytics/SentimentLexicon.h"
#include "MirvakCore/archive/transcripts/TranscriptDocument.h"
#include "MirvakCore/archive/transcripts/TranscriptUtterance.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirvak {

// Reads the tone of one transcript revision on the device: per utterance
// the text's tone, the lexicon's signals and, where voice measurements
// exist, an arousal relative to the same speaker's robust baseline in this
// transcript; then per speaker and for the whole revision. Deterministic
// for given inputs; holds nothing between calls.
class SentimentAnalyzer {
public:
    using ToneFunction = std::function<double(std::string_view text)>;
    using WordCountFunction = std::function<std::int64_t(std::string_view text)>;

    static constexpr std::string_view version = "mirvak-sentiment-1";
    static constexpr double flagThreshold = 0.5;

    // Without `tone`, the word-valence lists of the revision's language
    // (`ToneScorer`); without `wordCount`, ICU word breaks (`WordCounter`).
    explicit SentimentAnalyzer(SentimentLexicon lexicon, ToneFunction tone = {}, WordCountFunction wordCount = {});

    const SentimentLexicon& lexicon() const { return lexicon_; }

    // "source:<source id>" for every utterance of a microphone source (all
    // the local user's); otherwise "id:<speaker id>", else "name:<speaker>",
    // else "source:<source id>".
    static std::string speakerKey(const TranscriptUtterance& utterance, const std::string& sourceID,
                                  std::string_view sourceKind);

    // The revision's reading, of a source of `sourceKind` ("audio",
    // "microphone"); speakers are named as `TranscriptSpeaker` names them.
    // `acoustic` absent when no audio could be analysed. `checkpoint` is called first, before every 200th utterance
    // and after the utterance records; what it throws ends the analysis.
    // Throws what `SentimentDocument::validate` throws.
    SentimentDocument analyze(const TranscriptDocument& transcript,
                              const std::optional<std::map<std::string, AcousticMeasurement>>& acoustic,
                              std::string_view sourceKind, const std::string& inputFingerprint,
                              const std::optional<std::string>& jobID, Date createdAt,
                              const std::function<void()>& checkpoint) const;

    // Speaking seconds (each utterance's end − start, 0 when negative or not
    // a number), the duration-weighted mean valence (0 without speech), the
    // flagged utterances counted by their dominant signal and in all.
    static SentimentOverview overview(const std::vector<UtteranceSentiment>& utterances);

private:
    SentimentLexicon lexicon_;
    ToneFunction tone_;
    WordCountFunction wordCount_;
};

} // namespace mirvak
