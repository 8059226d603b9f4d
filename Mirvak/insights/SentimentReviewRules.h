#pragma once

#include "MirvakCore/analytics/SentimentDocument.h"
#include "MirvakCore/analytics/SentimentMeetingSummary.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace mirvak {

// The texts and numbers of the review's "Sentiment signals" section, as
// plain functions so that they are tested without a display. `locale`
// names an ICU locale; empty is the user's.
struct SentimentReviewRules {
    SentimentReviewRules() = delete;

    static constexpr const char* title = "Sentiment signals";
    static constexpr const char* symbol = "waveform.path.ecg";
    static constexpr const char* caveat = "Estimated from word choice and voice pitch on this computer. Signals can be "
                                          "wrong; listen to the moment before drawing conclusions.";
    static constexpr const char* problemSymbol = "exclamationmark.triangle.fill";
    static constexpr const char* speakersHeading = "Speakers";
    static constexpr const char* momentsHeading = "Flagged moments";
    static constexpr const char* noMoments = "No moments reached the signal threshold.";
    static constexpr const char* wordsOnly = "Voice analysis was unavailable; these signals use words only.";
    static constexpr const char* gaugeName = "Average valence";

    // Not a finite number: 0; else within -1...+1.
    static double clampedValence(double valence);
    // Two fraction digits, a sign on every value but zero, in the locale's
    // signs: "+0.25", "-0.40" (U+2212 where the locale writes it), "0.00".
    static std::string valenceText(double valence, const std::string& locale = {});
    // "Average valence +0.25, from −1 (negative) to +1 (positive)".
    static std::string gaugeHelp(const std::string& valueText);

    // The gauge's value capsule on a bar `width` wide: a negative valence
    // grows leftwards from the centre, any other rightwards, and is never
    // narrower than 2.
    struct Bar {
        double x = 0;
        double width = 0;
        bool negative = false;
        bool operator==(const Bar&) const = default;
    };
    static Bar bar(double valence, double width);
    // Where the centre line (1 wide) starts.
    static double centreLine(double width) { return width * 0.5 - 0.5; }

    // The evidence entries joined with ", ": "tone" is "overall tone",
    // "voice" "raised voice", a lexicon phrase P “P”.
    static std::string evidenceText(const UtteranceSentiment& utterance);

    // A count chip: the count truncated to a whole number, and its tooltip
    // "2 concern moments".
    static std::int64_t count(double value);
    static std::string chipHelp(SentimentSignal signal, std::int64_t count);

    // A speaker's dominant signal with its label "3 concern"; none when no
    // count is above 0.
    static std::optional<std::pair<SentimentSignal, std::string>> speakerSignal(const SpeakerSentiment& speaker);
    // Whole seconds (halves away from zero) in narrow units, zero units
    // left out: "1h 2m 5s", "45s".
    static std::string speakingTime(double seconds, const std::string& locale = {});

    // m:ss, or h:mm:ss from an hour on.
    static std::string timestamp(double seconds);
    static std::string momentHelp(const SentimentMeetingSummary::Moment& moment);
    // "S · possible concern"; the speaker alone without a dominant signal,
    // "possible concern" for a speaker without a name.
    static std::string momentTitle(const SentimentMeetingSummary::Moment& moment);
    static std::string momentEvidence(const SentimentMeetingSummary::Moment& moment);
};

} // namespace mirvak
