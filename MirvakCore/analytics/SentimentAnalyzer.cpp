/*
 * Scores a transcript in passes, because a voice can be judged only against the rest of the same
 * speaker's utterances. The first pass turns each utterance into a draft of text scores and voice
 * measurements; the second builds per-speaker baselines from the well-voiced drafts; the third
 * combines both into arousal, signals and valence. Results are then grouped by speaker and summed
 * up by the same function that sums up the whole transcript. Drafts point into the transcript and
 * groups point into the drafts, so neither container may change while the passes run.
 */
#include "MirvakCore/analytics/SentimentAnalyzer.h"

#include "MirvakCore/analytics/ToneScorer.h"
#include "MirvakCore/analytics/WordCounter.h"
#include "MirvakCore/archive/transcripts/TranscriptSpeaker.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace mirvak {

namespace {

// What the first pass learns about one utterance, held until the baselines exist. The pointer
// borrows from the transcript passed to `analyze`, so a draft must not outlive that call.
struct Draft {
    const TranscriptUtterance* utterance = nullptr;
    std::string key;
    double tone = 0;
    SentimentSignalScores lexical;
    std::vector<SentimentLexicon::Match> matches;
    double rate = 0;
    std::optional<AcousticMeasurement> acoustic;
};

// Centre and spread of one measure for one speaker. Without a median the measure is left out of
// arousal; the scale of 1 is then unused.
struct Baseline {
    std::optional<double> median;
    double scale = 1;
};

// Indexes shared by the arrays from `measures`, the baselines and `weights`. Reordering one means
// reordering all of them. The weights sum to 1, but arousal divides by the sum of those actually
// used.
constexpr std::size_t pitch = 0, variability = 1, energy = 2, speakingRate = 3;
constexpr std::array<double, 4> weights{0.3, 0.2, 0.3, 0.2};

// Needs a sorted, non-empty vector: with no elements, `middle - 1` would wrap around.
// `robustBaseline` ensures this by returning early below three values.
double medianOfSorted(const std::vector<double>& sorted) {
    const std::size_t middle = sorted.size() / 2;
    return sorted.size() % 2 == 1 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

// Uses the median and the median absolute deviation, so one shouted utterance hardly shifts the
// baseline. The values 2, 3 and 7 give median 3, deviations 0, 1 and 4, and so a scale of 1.4826 *
// 1.
Baseline robustBaseline(std::vector<double> values) {
    // Must come before the count and the sort: NaN breaks the ordering `std::sort` relies on, and
    // dropped values must not count towards the three required.
    std::erase_if(values, [](double value) { return !std::isfinite(value); });
    if (values.size() < 3) {
        return {};
    }
    std::sort(values.begin(), values.end());
    const double median = medianOfSorted(values);
    std::vector<double> deviations;
    deviations.reserve(values.size());
    for (const double value : values) {
        deviations.push_back(std::abs(value - median));
    }
    std::sort(deviations.begin(), deviations.end());
    // The factor 1.4826 makes the deviation comparable to a standard deviation for normally
    // distributed data. The floor of 0.001 prevents division by zero when at least half the values
    // are identical.
    return {median, std::max(1.4826 * medianOfSorted(deviations), 0.001)};
}

// An utterance with no counted words has rate 0 and is treated as lacking the measure, not as
// extremely slow speech.
bool usableRate(double rate) { return rate > 0 && std::isfinite(rate); }

// The four measures of one utterance in baseline order; absent where the
// measurement lacks them.
std::array<std::optional<double>, 4> measures(const Draft& draft) {
    std::array<std::optional<double>, 4> values;
    if (draft.acoustic) {
        if (draft.acoustic->medianF0) {
            // Semitones relative to 100 Hz, so equal musical intervals weigh the same for low and
            // high voices: 200 Hz gives 12, 50 Hz gives -12. The reference cancels out once the
            // median is subtracted.
            values[pitch] = 12 * std::log2(*draft.acoustic->medianF0 / 100);
        }
        values[variability] = draft.acoustic->f0VariabilitySemitones;
        values[energy] = draft.acoustic->meanEnergyDB;
    }
    if (usableRate(draft.rate)) {
        values[speakingRate] = draft.rate;
    }
    return values;
}

// The same limit as the `>= 5` test in the arousal pass of `analyze`; change both together, or
// utterances would be scored by a different standard than the one that built the baseline.
bool voiced(const Draft& draft) { return draft.acoustic && draft.acoustic->voicedFrames > 4; }

} // namespace

SentimentAnalyzer::SentimentAnalyzer(SentimentLexicon lexicon, ToneFunction tone, WordCountFunction wordCount)
    : lexicon_(std::move(lexicon)), tone_(std::move(tone)), wordCount_(std::move(wordCount)) {}

std::string SentimentAnalyzer::speakerKey(const TranscriptUtterance& utterance, const std::string& sourceID,
                                          std::string_view sourceKind) {
    if (TranscriptSpeaker::isMicrophone(sourceKind)) {
        return "source:" + sourceID;
    }
    // An empty id or name counts as absent, so such utterances fall through to the next choice and
    // do not merge under a bare prefix. The prefixes also keep an id and a name with identical
    // text apart.
    if (utterance.speakerID && !utterance.speakerID->empty()) {
        return "id:" + *utterance.speakerID;
    }
    if (utterance.speaker && !utterance.speaker->empty()) {
        return "name:" + *utterance.speaker;
    }
    return "source:" + sourceID;
}

SentimentDocument SentimentAnalyzer::analyze(const TranscriptDocument& transcript,
                                             const std::optional<std::map<std::string, AcousticMeasurement>>& acoustic,
                                             std::string_view sourceKind, const std::string& inputFingerprint,
                                             const std::optional<std::string>& jobID, Date createdAt,
                                             const std::function<void()>& checkpoint) const {
    checkpoint();
    // One preparation of the lexicon, one scorer and one word iterator for
    // the whole revision.
    const SentimentLexicon::Prepared prepared = SentimentLexicon::prepare(lexicon_.entries, lexicon_.negators);
    const ToneScorer& scorer = ToneScorer::forLanguage(transcript.language);
    std::optional<WordCounter> counter;
    // The counter exists exactly when no word function was supplied, which is the one case in
    // which the loop below dereferences it.
    if (!wordCount_) {
        counter.emplace();
    }

    std::vector<Draft> drafts;
    drafts.reserve(transcript.utterances.size());
    for (std::size_t i = 0; i < transcript.utterances.size(); ++i) {
        if (i % 200 == 0) {
            checkpoint();
        }
        const TranscriptUtterance& utterance = transcript.utterances[i];
        Draft draft;
        draft.utterance = &utterance;
        draft.matches = SentimentLexicon::match(prepared, utterance.text, lexicon_.negationWindow);
        draft.lexical = SentimentLexicon::scores(draft.matches);
        draft.key = speakerKey(utterance, transcript.sourceID, sourceKind);
        double tone = tone_ ? tone_(utterance.text) : scorer.tone(utterance.text);
        // A tone that is NaN or infinite becomes neutral; `std::clamp` alone would let NaN through
        // to the valence.
        draft.tone = std::isfinite(tone) ? std::clamp(tone, -1.0, 1.0) : 0;
        const std::int64_t words = wordCount_ ? wordCount_(utterance.text) : counter->count(utterance.text);
        // The floor of one millisecond keeps an utterance with equal or reversed times from
        // dividing by zero or giving a negative rate. Five words with no duration give 5000 words
        // per second.
        draft.rate = static_cast<double>(words) / std::max(utterance.end - utterance.start, 0.001);
        if (acoustic) {
            if (const auto found = acoustic->find(utterance.id); found != acoustic->end()) {
                draft.acoustic = found->second;
            }
        }
        drafts.push_back(std::move(draft));
    }
    checkpoint();

    // Baselines of the speakers with at least three well-voiced utterances.
    std::map<std::string, std::vector<const Draft*>> groups;
    // Pointers to drafts are stored from here on, so nothing may be added to `drafts` any more: a
    // reallocation would leave them dangling.
    for (const Draft& draft : drafts) {
        if (voiced(draft)) {
            groups[draft.key].push_back(&draft);
        }
    }
    std::map<std::string, std::array<Baseline, 4>> baselines;
    for (const auto& [key, group] : groups) {
        // A speaker skipped here gets no entry in `baselines`, and that absence later means both
        // no arousal and `arousalAvailable` false.
        if (group.size() <= 2) {
            continue;
        }
        std::array<std::vector<double>, 4> values;
        for (const Draft* draft : group) {
            const auto measured = measures(*draft);
            for (std::size_t m = 0; m < 4; ++m) {
                // Each measure collects its own values, so a list can be shorter than the group.
                // One with fewer than three finite values yields no median even though the speaker
                // has a baseline entry.
                if (measured[m]) {
                    values[m].push_back(*measured[m]);
                }
            }
        }
        auto& baseline = baselines[key];
        for (std::size_t m = 0; m < 4; ++m) {
            baseline[m] = robustBaseline(std::move(values[m]));
        }
    }

    std::vector<UtteranceSentiment> results;
    results.reserve(drafts.size());
    for (const Draft& draft : drafts) {
        std::optional<double> arousal;
        const auto baseline = baselines.find(draft.key);
        // A known speaker is not enough: the utterance itself needs enough voiced frames,
        // otherwise arousal stays absent, which is different from 0, the speaker's usual level.
        if (draft.acoustic && draft.acoustic->voicedFrames >= 5 && baseline != baselines.end()) {
            const auto measured = measures(draft);
            double sum = 0;
            double weightSum = 0;
            for (std::size_t m = 0; m < 4; ++m) {
                const Baseline& base = baseline->second[m];
                if (!measured[m] || !base.median) {
                    continue;
                }
                // The clamp stops a single extreme measure, or a tiny scale from near-constant
                // values, from drowning out the others.
                const double z = std::clamp((*measured[m] - *base.median) / base.scale, -4.0, 4.0);
                sum += weights[m] * z;
                weightSum += weights[m];
            }
            if (weightSum > 0) {
                // Dividing by the used weights keeps missing measures from pulling the result
                // towards 0. Pitch at z 2 and energy at z 1 give (0.6 + 0.3) / 0.6 = 1.5, then
                // tanh(1), about 0.76.
                arousal = std::tanh((sum / weightSum) / 1.5);
            }
        }
        std::vector<std::string> evidence;
        for (const auto& match : draft.matches) {
            evidence.push_back(match.phrase);
        }
        SentimentSignalScores signals = draft.lexical;
        // A raised voice strengthens what the words already show, by up to 30 percent: frustration
        // 0.6 at arousal 0.5 becomes 0.69. Multiplying leaves a zero at zero, so the tests for 0
        // below still mean that the lexicon found nothing.
        if (arousal && *arousal > 0 && (draft.lexical.frustration > 0 || draft.lexical.excitement > 0)) {
            signals.frustration = std::min(1.0, signals.frustration * (1 + 0.3 * *arousal));
            signals.excitement = std::min(1.0, signals.excitement * (1 + 0.3 * *arousal));
            if (*arousal >= 0.5) {
                evidence.emplace_back("voice");
            }
        }
        if (arousal && *arousal >= 0.5) {
            // Strong tone and a raised voice together can suggest a signal without any lexicon
            // match. Its 0.4 lies below `flagThreshold`, so it cannot reach a flag by itself.
            if (draft.tone <= -0.5 && signals.frustration == 0) {
                signals.frustration = 0.4;
                evidence.insert(evidence.end(), {"tone", "voice"});
            } else if (draft.tone >= 0.5 && signals.excitement == 0) {
                signals.excitement = 0.4;
                evidence.insert(evidence.end(), {"tone", "voice"});
            }
        }
        const auto dominant = signals.dominant();
        UtteranceSentiment result;
        result.utteranceID = draft.utterance->id;
        result.start = draft.utterance->start;
        result.end = draft.utterance->end;
        result.speakerKey = draft.key;
        result.tone = draft.tone;
        // Built from the lexical scores before any voice boost, so valence depends on the text
        // alone. Tone 0.5 with concern 0.2 and frustration 0.6 gives 0.3 - 0.24 = 0.06; only the
        // stronger of the two negatives counts.
        result.valence = std::clamp(
            0.6 * draft.tone +
                0.4 * (draft.lexical.excitement - std::max(draft.lexical.concern, draft.lexical.frustration)),
            -1.0, 1.0);
        result.arousal = arousal;
        result.wordsPerSecond = draft.rate;
        result.acoustic = draft.acoustic;
        result.scores = signals;
        result.evidence = std::move(evidence);
        result.flagged = dominant && dominant->second >= flagThreshold;
        results.push_back(std::move(result));
    }

    // Speakers in the order their keys first appear, named after their
    // first utterance.
    std::vector<std::string> keys;
    std::map<std::string, std::string> names;
    std::map<std::string, std::vector<UtteranceSentiment>> bySpeaker;
    // `results` holds one entry per draft in the same order, so the index pairs them. The entries
    // are copied because `results` is still needed for the whole document.
    for (std::size_t i = 0; i < drafts.size(); ++i) {
        const Draft& draft = drafts[i];
        if (!names.contains(draft.key)) {
            keys.push_back(draft.key);
            names[draft.key] = TranscriptSpeaker::name(*draft.utterance, sourceKind);
        }
        bySpeaker[draft.key].push_back(results[i]);
    }

    SentimentDocument document;
    document.schemaVersion = 1;
    document.transcriptID = transcript.id;
    document.meetingID = transcript.meetingID;
    document.sourceID = transcript.sourceID;
    document.analyzerVersion = std::string(version);
    document.lexiconVersion = lexicon_.version;
    document.inputFingerprint = inputFingerprint;
    document.processingJobID = jobID;
    document.createdAt = createdAt;
    document.acousticAvailable = acoustic.has_value();
    for (const std::string& key : keys) {
        const std::vector<UtteranceSentiment>& own = bySpeaker[key];
        const SentimentOverview summary = overview(own);
        SpeakerSentiment speaker;
        speaker.key = key;
        speaker.name = names[key];
        speaker.utterances = static_cast<std::int64_t>(own.size());
        speaker.speakingSeconds = summary.speakingSeconds;
        speaker.valence = summary.valence;
        speaker.flaggedCounts = summary.flaggedCounts;
        speaker.arousalAvailable = baselines.contains(key);
        document.speakers.push_back(std::move(speaker));
    }
    // Has to precede the move on the next line, which empties `results`.
    document.overview = overview(results);
    document.utterances = std::move(results);
    document.validate();
    return document;
}

SentimentOverview SentimentAnalyzer::overview(const std::vector<UtteranceSentiment>& utterances) {
    SentimentOverview overview;
    double weighted = 0;
    for (const UtteranceSentiment& utterance : utterances) {
        const double length = utterance.end - utterance.start;
        const double duration = length > 0 ? length : 0; // also for NaN
        overview.speakingSeconds += duration;
        weighted += utterance.valence * duration;
        if (utterance.flagged) {
            // Counted before asking for the signal, so the total does not depend on `signal()`
            // returning one.
            ++overview.flaggedMoments;
            if (const auto signal = utterance.signal()) {
                overview.flaggedCounts[*signal] += 1;
            }
        }
    }
    // Longer utterances weigh more: 0.5 over 2 seconds and -0.25 over 6 seconds give (1 - 1.5) / 8
    // = -0.0625.
    overview.valence = overview.speakingSeconds > 0 ? weighted / overview.speakingSeconds : 0;
    return overview;
}

} // namespace mirvak
