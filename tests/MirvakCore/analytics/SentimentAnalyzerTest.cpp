/*
 * Checks how SentimentAnalyzer turns a transcript, optional acoustic measurements and a source
 * kind into a SentimentDocument. Lexicon hits and a tone value give each utterance its signals and
 * valence, and its pitch, compared with the same speaker's other utterances, gives an arousal that
 * can strengthen them. Most tests inject the tone and word-count functions, so the built-in
 * lexicon is the one part not fixed by hand. The analysis also calls a checkpoint as it goes,
 * which can stop it by throwing, and it throws instead of returning a document with invalid
 * values.
 */
#include "MirvakCore/analytics/SentimentAnalyzer.h"

#include "MirvakCore/archive/library/store/CatalogError.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

namespace mirvak {
namespace {

using Measurements = std::map<std::string, AcousticMeasurement>;

// Each utterance lasts 2 seconds unless a test changes its end, which makes the expected speech
// rates easy to derive: 7 words give 3.5 a second.
TranscriptUtterance utterance(std::string id, double start, std::string text, std::optional<std::string> speaker = {},
                              std::optional<std::string> speakerID = {}) {
    TranscriptUtterance u;
    u.id = std::move(id);
    u.start = start;
    u.end = start + 2;
    u.text = std::move(text);
    u.speaker = std::move(speaker);
    u.speakerID = std::move(speakerID);
    return u;
}

TranscriptDocument transcript(std::vector<TranscriptUtterance> utterances) {
    TranscriptDocument document;
    document.id = "rev-1";
    document.meetingID = "6F9619FF-8B86-4011-B42D-00C04FC964FF";
    // Passages without a speaker take their key from this id, hence "source:system" in the
    // expectations.
    document.sourceID = "system";
    document.language = "en";
    document.utterances = std::move(utterances);
    return document;
}

// Pitch only (no variability, energy or rate), `voiced` voiced frames.
AcousticMeasurement pitchAt(double semitonesAbove100, std::int64_t voiced = 10) {
    AcousticMeasurement measurement;
    measurement.frames = voiced;
    measurement.voicedFrames = voiced;
    // Twelve semitones double the frequency: 0 gives 100 Hz and 12 gives 200 Hz.
    measurement.medianF0 = 100 * std::exp2(semitonesAbove100 / 12);
    return measurement;
}

// With a speaker whose other utterances sit at −2, −1, 0, 1 and 2
// semitones, the pitch (semitones) that gives an utterance `arousal`:
// the median is then 0.5 and the scale 1.4826 × 1.5.
double pitchFor(double arousal) { return 0.5 + 1.5 * std::atanh(arousal) * 1.4826 * 1.5; }

SentimentAnalyzer analyzer(std::map<std::string, double> tones) {
    // The map is captured by value because the analyzer outlives this function's parameter. Tones
    // are looked up by the exact text, and text that is not listed gets 0. The word count of 0
    // keeps speech rate out of the arousal.
    return SentimentAnalyzer(
        SentimentLexicon::builtIn(),
        [tones](std::string_view text) {
            const auto found = tones.find(std::string(text));
            return found == tones.end() ? 0.0 : found->second;
        },
        [](std::string_view) { return std::int64_t{0}; });
}

SentimentDocument analyze(const SentimentAnalyzer& analyzer, const TranscriptDocument& document,
                          const std::optional<Measurements>& acoustic, std::string_view sourceKind = "audio") {
    // The last argument is a checkpoint that does nothing, so the analysis runs to its end.
    return analyzer.analyze(document, acoustic, sourceKind, std::string(64, 'f'), "job-1", Date{1.7e9}, [] {});
}

// One utterance "u" among a speaker's five baseline utterances: its text
// and tone, the arousal its pitch gives (none: no measurement), and what
// the analyser makes of it.
struct ArousalCase {
    const char* name;
    const char* text;
    double tone;
    std::optional<double> arousal;
    // Filled by position: "worried" scores in the first place, "annoyed" in the second and "great"
    // in the third.
    SentimentSignalScores signals;
    // In the order the rules apply: lexicon terms first, then what the voice or the tone added.
    // "voice" can appear twice, once for the boost and once for the tone rule.
    std::vector<std::string> evidence;
    bool flagged;
    double valence;
};

TEST(SentimentAnalyzerTest, CombinesToneLexiconAndVoice) {
    // Valence is 0.6 × tone + 0.4 × the lexicon's part, which ignores the voice. "it doesn't work"
    // scores 0.5, boosted to 0.5 × (1 + 0.3 × 0.8) = 0.62, yet its valence is 0.4 × -0.5 = -0.2.
    // Two negative signals do not add up: "worried and annoyed" gives 0.4 × -0.8 = -0.32. Raised
    // voice with negative tone adds a frustration of 0.4, which is not enough to flag the
    // utterance.
    const std::vector<ArousalCase> cases = {
        {"voiceBoostsFrustration", "it doesn't work", 0, 0.8, {0, 0.62, 0, 0}, {"doesn't work", "voice"}, true, -0.2},
        {"raisedVoiceNegativeTone", "fine then", -0.7, 0.6, {0, 0.4, 0, 0}, {"tone", "voice"}, false, -0.42},
        {"boostThenToneRule", "great", -0.8, 0.7, {0, 0.4, 0.35 * (1 + 0.3 * 0.7), 0}, {"great", "voice", "tone", "voice"}, false, 0.6 * -0.8 + 0.4 * 0.35},
        {"calmVoiceNoBoost", "it doesn't work", 0, std::nullopt, {0, 0.5, 0, 0}, {"doesn't work"}, true, -0.2},
        {"positiveToneOnly", "fine then", 1, std::nullopt, {}, {}, false, 0.6},
        {"negativeToneAndFrustration", "fed up and frustrated", -1, std::nullopt, {0, 1, 0, 0}, {"fed up", "frustrated"}, true, -1},
        {"concernWinsTies", "worried and annoyed", 0, std::nullopt, {0.8, 0.8, 0, 0}, {"worried", "annoyed"}, true, -0.32},
    };
    for (const ArousalCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<TranscriptUtterance> utterances;
        Measurements acoustic;
        // These five pitches and the one of "u" make up the speaker's baseline together, as
        // pitchFor assumes.
        const double baseline[] = {-2, -1, 0, 1, 2};
        for (int i = 0; i < 5; ++i) {
            utterances.push_back(utterance("b" + std::to_string(i), i * 2, "ok", "Ana"));
            acoustic["b" + std::to_string(i)] = pitchAt(baseline[i]);
        }
        utterances.push_back(utterance("u", 10, c.text, "Ana"));
        // Without an entry in the map "u" has no measurement, so the others' baseline cannot give
        // it an arousal.
        if (c.arousal) {
            acoustic["u"] = pitchAt(pitchFor(*c.arousal));
        }
        const SentimentDocument document = analyze(analyzer({{c.text, c.tone}}), transcript(utterances), acoustic);
        const UtteranceSentiment& u = document.utterances.back();
        ASSERT_EQ(u.utteranceID, "u");
        EXPECT_EQ(u.arousal.has_value(), c.arousal.has_value());
        // EXPECT_EQ does not end the test, so both values are checked again before they are
        // dereferenced.
        if (c.arousal && u.arousal) {
            EXPECT_NEAR(*u.arousal, *c.arousal, 1e-9);
        }
        for (const SentimentSignal signal : allSentimentSignals) {
            EXPECT_NEAR(u.scores[signal], c.signals[signal], 1e-9) << toString(signal);
        }
        EXPECT_EQ(u.evidence, c.evidence);
        EXPECT_EQ(u.flagged, c.flagged);
        EXPECT_NEAR(u.valence, c.valence, 1e-9);
        EXPECT_EQ(u.tone, c.tone);
        // The conversion to std::string compares the characters; two const char pointers would be
        // compared by address. Both signals score 0.8 in this case, so only the rule for ties
        // decides.
        if (c.name == std::string("concernWinsTies")) {
            EXPECT_EQ(u.signal(), SentimentSignal::concern);
        }
    }
}

TEST(SentimentAnalyzerTest, BaselinesNeedThreeWellVoicedUtterances) {
    // Ana: two utterances with ≥ 5 voiced frames (and one with 4): no
    // baseline. Bo: three with 5, then one with 4 and one with 5.
    std::vector<TranscriptUtterance> utterances = {
        utterance("a1", 0, "one", "Ana"),
        utterance("a2", 2, "two", "Ana"),
        utterance("a3", 4, "three", "Ana"),
        utterance("b1", 6, "one", "Bo"),
        utterance("b2", 8, "two", "Bo"),
        utterance("b3", 10, "three", "Bo"),
        utterance("b4", 12, "four", "Bo"),
        utterance("b5", 14, "five", "Bo"),
    };
    // The second argument is the number of voiced frames, 10 where it is left out. With 4, a3 does
    // not count towards Ana's baseline, which leaves her one short of the three needed.
    const Measurements acoustic = {
        {"a1", pitchAt(0)},
        {"a2", pitchAt(3)},
        {"a3", pitchAt(5, 4)},
        {"b1", pitchAt(0, 5)},
        {"b2", pitchAt(1, 5)},
        {"b3", pitchAt(2, 5)},
        {"b4", pitchAt(9, 4)},
        {"b5", pitchAt(9, 5)},
    };
    const SentimentDocument document = analyze(analyzer({}), transcript(utterances), acoustic);
    ASSERT_EQ(document.speakers.size(), 2u);
    EXPECT_EQ(document.speakers[0].key, "name:Ana");
    EXPECT_FALSE(document.speakers[0].arousalAvailable);
    EXPECT_EQ(document.speakers[1].key, "name:Bo");
    EXPECT_TRUE(document.speakers[1].arousalAvailable);
    std::map<std::string, bool> hasArousal;
    for (const auto& u : document.utterances) {
        hasArousal[u.utteranceID] = u.arousal.has_value();
        // The raw measurement stays in the result even where no arousal could be derived from it.
        EXPECT_TRUE(u.acoustic) << u.utteranceID << " keeps its measurement";
    }
    // Two conditions must both hold: the speaker has a baseline and the utterance itself has
    // enough voiced frames. a1 and a2 fail the first, b4 the second. b5 has the same pitch as b4
    // and passes with one frame more.
    EXPECT_EQ(hasArousal, (std::map<std::string, bool>{{"a1", false}, {"a2", false}, {"a3", false}, {"b1", true}, {"b2", true}, {"b3", true}, {"b4", false}, {"b5", true}}));
    EXPECT_TRUE(document.acousticAvailable);
}

TEST(SentimentAnalyzerTest, SpeakersArePeopleNeverTracks) {
    // Utterance 3 has empty strings for name and id, which count as absent. Utterance 5 has an id
    // but no name and joins Ana through P-1. Bo has no id, so his name becomes the key.
    const std::vector<TranscriptUtterance> utterances = {
        utterance("1", 0, "hello"),
        utterance("2", 2, "hi", "Ana", "P-1"),
        utterance("3", 4, "hey", "", ""),
        utterance("4", 6, "yes", "Bo"),
        utterance("5", 8, "no", std::nullopt, "P-1"),
    };
    // Columns: source kind, each utterance's key, the speakers (name,
    // utterances). The meeting audio's unattributed passages are "Others";
    // everything on a microphone is the user's.
    struct Case {
        const char* kind;
        std::vector<std::string> keys;
        std::vector<std::pair<std::string, std::int64_t>> speakers;
    };
    const std::vector<Case> cases = {
        {"audio",
         {"source:system", "id:P-1", "source:system", "name:Bo", "id:P-1"},
         {{"Others", 2}, {"Ana", 2}, {"Bo", 1}}},
        {"microphone",
         {"source:system", "source:system", "source:system", "source:system", "source:system"},
         {{"You", 5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // The transcript is the same in both cases; only the source kind changes, and on a
        // microphone it overrides even names and ids that are present.
        const SentimentDocument document = analyze(analyzer({}), transcript(utterances), std::nullopt, c.kind);
        std::vector<std::string> keys;
        for (const auto& u : document.utterances) {
            keys.push_back(u.speakerKey);
        }
        EXPECT_EQ(keys, c.keys);
        std::vector<std::pair<std::string, std::int64_t>> speakers;
        for (const auto& speaker : document.speakers) {
            speakers.emplace_back(speaker.name, speaker.utterances);
        }
        EXPECT_EQ(speakers, c.speakers);
        EXPECT_FALSE(document.acousticAvailable);
    }
}

TEST(SentimentAnalyzerTest, DocumentHeaderRatesAndOverview) {
    auto zeroLength = utterance("z", 3, "three little words");
    // An utterance without duration, to show that the rate does not divide by zero.
    zeroLength.end = zeroLength.start;
    const SentimentAnalyzer counting(
        SentimentLexicon::builtIn(), [](std::string_view) { return 0.5; },
        [](std::string_view) { return std::int64_t{3}; });
    const SentimentDocument document =
        counting.analyze(transcript({utterance("a", 0, "fine words here"), zeroLength}), Measurements{}, "audio",
                         std::string(64, 'a'), std::nullopt, Date{1.7e9}, [] {});
    EXPECT_EQ(document.schemaVersion, 1);
    EXPECT_EQ(document.transcriptID, "rev-1");
    EXPECT_EQ(document.analyzerVersion, "mirvak-sentiment-1");
    EXPECT_EQ(document.lexiconVersion, "builtin-1");
    EXPECT_FALSE(document.processingJobID);
    EXPECT_TRUE(document.acousticAvailable) << "given, even empty";
    EXPECT_DOUBLE_EQ(document.utterances[0].wordsPerSecond, 1.5);
    // The duration is raised to at least a millisecond for the rate: 3 / 0.001 = 3000. The
    // speaking time below is not raised, so it stays at the first utterance's 2 seconds.
    EXPECT_DOUBLE_EQ(document.utterances[1].wordsPerSecond, 3000);
    EXPECT_DOUBLE_EQ(document.overview.speakingSeconds, 2);
    // Neither text adds anything from the lexicon, so each utterance has 0.6 × 0.5 = 0.3, and so
    // does the average.
    EXPECT_DOUBLE_EQ(document.overview.valence, 0.3);

    int calls = 0;
    const SentimentDocument empty =
        counting.analyze(transcript({}), std::nullopt, "audio", std::string(64, 'a'), "j", Date{1.7e9}, [&] { ++calls; });
    // The checkpoint runs twice even when there are no utterances, so a cancelled job stops on an
    // empty transcript too.
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(empty.utterances.empty());
    EXPECT_TRUE(empty.speakers.empty());
    EXPECT_EQ(empty.overview, SentimentOverview{});
}

TEST(SentimentAnalyzerTest, DefaultFunctionsReadTheWords) {
    // Without injected functions the analyzer uses its own tone and word count. The tones are
    // checked against loose bounds, while the rate is exact.
    const SentimentAnalyzer analyzer(SentimentLexicon::builtIn());
    const SentimentDocument document =
        analyze(analyzer, transcript({utterance("a", 0, "This is a terrible waste of time"), utterance("b", 2, "What a wonderful, excellent idea")}),
                std::nullopt);
    EXPECT_LT(document.utterances[0].tone, -0.3);
    EXPECT_GT(document.utterances[1].tone, 0.5);
    EXPECT_DOUBLE_EQ(document.utterances[0].wordsPerSecond, 3.5);
    EXPECT_TRUE(document.utterances[0].flagged);
}

TEST(SentimentAnalyzerTest, CheckpointStopsTheAnalysis) {
    // Long enough that the analysis would go far beyond the utterance at which it is stopped.
    std::vector<TranscriptUtterance> utterances;
    for (int i = 0; i < 450; ++i) {
        utterances.push_back(utterance(std::to_string(i), i, "worried"));
    }
    int calls = 0;
    std::size_t toneCalls = 0;
    const SentimentAnalyzer counting(
        SentimentLexicon::builtIn(),
        [&](std::string_view) {
            ++toneCalls;
            return 0.0;
        },
        [](std::string_view) { return std::int64_t{1}; });
    // Two calls pass and the third throws. The exception must leave analyze unchanged in type, so
    // that callers can recognise their own cancellation.
    EXPECT_THROW(counting.analyze(transcript(utterances), std::nullopt, "audio", std::string(64, 'a'), "j",
                                  Date{1.7e9},
                                  [&] {
                                      if (++calls == 3) {
                                          throw std::runtime_error("cancelled");
                                      }
                                  }),
                 std::runtime_error);
    // The tone function runs once per utterance, so its count shows how far the analysis got:
    // utterances 0 to 199 were done and no work was done ahead of the checkpoint.
    EXPECT_EQ(toneCalls, 200u) << "stops before utterance 200";
}

TEST(SentimentAnalyzerTest, InvalidDocumentIsNotReturned) {
    auto bad = transcript({utterance("a", 0, "fine")});
    bad.utterances[0].end = std::numeric_limits<double>::infinity();
    // A try block is used because the message is checked as well as the type. FAIL returns from
    // the test if analyze does not throw, and an exception of another type is not caught here and
    // fails the test.
    try {
        analyze(analyzer({}), bad, std::nullopt);
        FAIL() << "no error";
    } catch (const CatalogError& error) {
        EXPECT_EQ(error.description(), "Sentiment signals contain invalid values");
    }
}

} // namespace
} // namespace mirvak
