/*
 * Reduces a stream of samples to half-second sums and runs of speech while audio arrives, and
 * turns those into speaker activity at the end. append puts the samples in pending_ and, through
 * Front, their cepstra in cepstralQueue_; analyse walks both in step by frame index and fills
 * hops_ and runs_. finish flushes the front end, analyses the tail and then works from hops_ and
 * runs_ alone: cluster finds the speaker centres and speakerTurns cuts the runs by label. Nothing
 * restarts the front end, so finish is called once, after the last append.
 */
#include "speech-helper/OnDeviceDiarizer.h"

#include "MirvakCore/platform/Error.h"

#include <sphinxbase/err.h>
#include <sphinxbase/fe.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>

namespace mirvak {

namespace {

constexpr std::size_t frontBatch = 256; // front-end frames per call

// Straight-line distance. The coordinates can be mixed only because embedding divides each by its
// own scale, so clusterRadius and speakerDistance are in those scaled units. The 13 here and in
// Cluster is cepstra + 1 and has to follow it.
double distance(const std::array<double, 13>& a, const std::array<double, 13>& b) {
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const double d = a[i] - b[i];
        sum += d * d;
    }
    return std::sqrt(sum);
}

} // namespace

// The speech library's MFCC front end, fed 16-bit samples as they come.
struct OnDeviceDiarizer::Front {
    fe_t* fe = nullptr;
    int size = 0;
    std::vector<mfcc_t> storage;
    std::vector<mfcc_t*> rows;
    std::vector<std::int16_t> converted;

    Front() {
        err_set_logfp(nullptr);
        // Plain cepstra of every frame: no dithering (results must not vary
        // between runs), no noise removal and no silence removal (frames
        // must stay on the 10 ms grid).
        static const char* arguments[] = {"diarizer", "-samprate", "16000", "-frate", "100",
                                          "-dither", "no", "-remove_noise", "no",
                                          "-remove_silence", "no", "-ncep", "13"};
        // The first entry sits where a program name would. -frate 100 at 16000 samples a second is
        // one frame per 160 samples, and settings_.frameShift has to agree, because analyse pairs
        // cepstra with samples by frame index alone.
        cmd_ln_t* configuration = cmd_ln_parse_r(nullptr, fe_get_args(), static_cast<int32>(std::size(arguments)),
                                                 const_cast<char**>(arguments), FALSE);
        if (configuration == nullptr) {
            throw Error("The speaker feature settings were refused.");
        }
        // The extractor keeps a reference of its own to the settings; ours
        // is dropped here, or they would outlive it.
        fe = fe_init_auto_r(configuration);
        cmd_ln_free_r(configuration);
        if (fe == nullptr) {
            throw Error("The speaker feature extractor could not be started.");
        }
        size = fe_get_output_size(fe);
        storage.resize(frontBatch * static_cast<std::size_t>(size));
        for (std::size_t row = 0; row < frontBatch; ++row) {
            rows.push_back(storage.data() + row * static_cast<std::size_t>(size));
        }
        fe_start_stream(fe);
        if (fe_start_utt(fe) < 0) {
            // A constructor that throws gets no destructor call, so the extractor is released by
            // hand here.
            fe_free(fe);
            throw Error("The speaker feature extractor could not be started.");
        }
    }
    ~Front() { fe_free(fe); }

    // Appends the cepstra of every frame the samples complete.
    void feed(const float* samples, std::size_t count, std::deque<std::vector<float>>& out) {
        converted.resize(count);
        for (std::size_t i = 0; i < count; ++i) {
            // Clamping keeps loud input from overflowing 16 bits: 1.5 becomes 32767 and -1.5
            // becomes -32767.
            const float scaled = std::clamp(samples[i], -1.0f, 1.0f) * 32767.0f;
            converted[i] = static_cast<std::int16_t>(std::lrint(scaled));
        }
        const int16* cursor = converted.data();
        std::size_t left = count;
        // Each call moves cursor and left past the samples it took and sets frames to the rows it
        // filled, so a long input is drained in batches. Samples short of a whole frame wait
        // inside the extractor for the next feed.
        while (left > 0) {
            int32 frames = static_cast<int32>(frontBatch);
            int32 index = 0;
            if (fe_process_frames(fe, &cursor, &left, rows.data(), &frames, &index) < 0) {
                throw Error("The speaker feature extractor failed.");
            }
            take(frames, out);
        }
    }

    // Closes the utterance. The samples still held inside the extractor make at most one more
    // frame, so a single row is enough.
    void end(std::deque<std::vector<float>>& out) {
        int32 frames = 0;
        if (fe_end_utt(fe, rows[0], &frames) < 0) {
            throw Error("The speaker feature extractor failed.");
        }
        take(frames, out);
    }

    void take(int32 frames, std::deque<std::vector<float>>& out) {
        for (int32 row = 0; row < frames; ++row) {
            out.emplace_back(rows[static_cast<std::size_t>(row)], rows[static_cast<std::size_t>(row)] + size);
        }
    }
};

OnDeviceDiarizer::OnDeviceDiarizer(const OnDeviceDiarizerSettings& settings)
    : settings_(settings), front_(std::make_unique<Front>()) {}

OnDeviceDiarizer::~OnDeviceDiarizer() = default;

std::int64_t OnDeviceDiarizer::speakers() const { return settings_.maximumSpeakers; }

std::int64_t OnDeviceDiarizer::frames() const { return frame_; }

std::vector<OnDeviceDiarizer::Chunk> OnDeviceDiarizer::process() { return {}; }

void OnDeviceDiarizer::append(const float* samples, std::size_t count) {
    if (count == 0) {
        return;
    }
    pending_.insert(pending_.end(), samples, samples + count);
    samples_ += static_cast<std::int64_t>(count);
    front_->feed(samples, count, cepstralQueue_);
    analyse(false);
}

// Pitch in Hz, or 0 for a frame without a clear one. Each lag's correlation is divided by the
// energy of the two overlapping stretches, so loudness cancels out and scores lie between -1 and
// 1.
double OnDeviceDiarizer::pitch(const float* samples, std::size_t available) const {
    const auto window = static_cast<std::size_t>(settings_.pitchWindow);
    if (available < window * 2) {
        return 0;
    }
    // Half rate by averaging pairs, without its mean.
    std::vector<double> y(window);
    double mean = 0;
    for (std::size_t i = 0; i < window; ++i) {
        y[i] = 0.5 * (samples[2 * i] + samples[2 * i + 1]);
        mean += y[i];
    }
    mean /= static_cast<double>(window);
    for (auto& value : y) {
        value -= mean;
    }
    const double rate = static_cast<double>(settings_.sampleRate) / 2;
    // Lags count half-rate samples: at 8000 a second, 200 Hz is lag 40. highestPitch may not
    // exceed that rate, or shortest would be 0 and the peak test below would read before the start
    // of score.
    const auto shortest = static_cast<std::size_t>(std::floor(rate / settings_.highestPitch));
    const auto longest = std::min(window / 2, static_cast<std::size_t>(std::ceil(rate / settings_.lowestPitch)));
    // prefix[i]: energy of y[0..i)
    std::vector<double> prefix(window + 1, 0);
    for (std::size_t i = 0; i < window; ++i) {
        prefix[i + 1] = prefix[i] + y[i] * y[i];
    }
    std::vector<double> score(longest + 1, 0);
    double best = 0;
    for (std::size_t lag = shortest; lag <= longest; ++lag) {
        const std::size_t n = window - lag;
        double sum = 0;
        for (std::size_t i = 0; i < n; ++i) {
            sum += y[i] * y[i + lag];
        }
        const double energy = prefix[n] * (prefix[window] - prefix[lag]);
        score[lag] = energy > 0 ? sum / std::sqrt(energy) : 0;
        best = std::max(best, score[lag]);
    }
    if (best < settings_.voicing) {
        return 0;
    }
    // The shortest lag almost as good as the best: multiples of the period
    // score as well as the period itself.
    for (std::size_t lag = shortest; lag <= longest; ++lag) {
        // At 8000 samples a second and a period of 40, lag 80 may score 0.95 and lag 40 only 0.90.
        // The bar is then 0.855, lag 40 is met first, and the result is 200 Hz rather than 100.
        const bool peak = score[lag] >= score[lag - 1] && (lag == longest || score[lag] >= score[lag + 1]);
        if (peak && score[lag] >= 0.9 * best) {
            return rate / static_cast<double>(lag);
        }
    }
    return 0;
}

// Takes exactly the frame numbered frame_ and advances it, so calls must follow frame order. A
// null cepstrum still lets the frame extend a run of speech but adds nothing to its hop.
void OnDeviceDiarizer::analyseFrame(const float* samples, std::size_t available, const float* cepstrum) {
    const auto frameLength = std::min(available, static_cast<std::size_t>(settings_.analysisFrame));
    double energy = 0;
    for (std::size_t i = 0; i < frameLength; ++i) {
        energy += static_cast<double>(samples[i]) * samples[i];
    }
    // The small constant keeps the logarithm finite: pure silence gives -120 dB, a constant
    // amplitude of 1 gives 0.
    const double level =
        10 * std::log10(energy / static_cast<double>(std::max<std::size_t>(frameLength, 1)) + 1e-12);
    // The floor drops to a quieter level at once but climbs by at most noiseRise a frame, so long
    // speech lifts it only slowly. It never ends up above the current level.
    noiseFloor_ = level < noiseFloor_ ? level : std::min(noiseFloor_ + settings_.noiseRise, level);
    const bool speech = level > settings_.speechFloor && level > noiseFloor_ + settings_.speechAboveNoise;

    const auto hopIndex = static_cast<std::size_t>(frame_ / settings_.hopFrames);
    // Silent frames get their hop too, so an index into hops_ is also a time: with 50 frames a
    // hop, frame 120 is in hop 2.
    if (hops_.size() <= hopIndex) {
        hops_.resize(hopIndex + 1);
    }
    if (speech) {
        // second is one past the last speech frame, so the difference is the length of the pause:
        // a run ending at 100 and speech at frame 120 leave 20 silent frames. A bridged pause
        // belongs to the run but is not counted in speechFrames.
        if (!runs_.empty() && frame_ - runs_.back().second <= settings_.bridgedPauseFrames) {
            runs_.back().second = frame_ + 1;
        } else {
            runs_.emplace_back(frame_, frame_ + 1);
        }
        if (cepstrum != nullptr) {
            auto& hop = hops_[hopIndex];
            for (std::size_t c = 0; c < cepstra; ++c) {
                // Index 0 is skipped: it follows loudness rather than the voice.
                hop.cepstrum[c] += cepstrum[c + 1];
            }
            ++hop.speechFrames;
            const double f0 = pitch(samples, available);
            if (f0 > 0) {
                // Semitones above 100 Hz, so 200 Hz adds 12 and 50 Hz adds -12; equal musical
                // steps weigh the same in high and low voices.
                hop.semitones += static_cast<float>(12 * std::log2(f0 / 100));
                ++hop.voicedFrames;
            }
        }
    }
    ++frame_;
}

void OnDeviceDiarizer::analyse(bool finishing) {
    const std::int64_t shift = settings_.frameShift;
    const std::int64_t needed = std::max(settings_.analysisFrame, 2 * settings_.pitchWindow);
    // Rounded up, so a started frame counts: 16001 samples with a shift of 160 give 101 frames.
    const std::int64_t total = (samples_ + shift - 1) / shift;
    while (frame_ < total) {
        const std::int64_t first = frame_ * shift;
        const bool haveSamples = first + needed <= samples_;
        const std::int64_t queued = frame_ - cepstralQueueStart_;
        const bool haveCepstrum = queued < static_cast<std::int64_t>(cepstralQueue_.size());
        // While audio is still coming, a frame waits until both its samples and its cepstrum are
        // there. When finishing, every frame is taken, with a shortened sample range or no
        // cepstrum if need be.
        if (!finishing && !(haveSamples && haveCepstrum)) {
            break;
        }
        const std::size_t offset = static_cast<std::size_t>(first - pendingStart_);
        analyseFrame(pending_.data() + offset, pending_.size() - offset,
                     haveCepstrum ? cepstralQueue_[static_cast<std::size_t>(queued)].data() : nullptr);
    }
    // Drop what no later frame needs.
    while (cepstralQueueStart_ < frame_ && !cepstralQueue_.empty()) {
        cepstralQueue_.pop_front();
        ++cepstralQueueStart_;
    }
    const std::int64_t keepFrom = frame_ * shift;
    // Erasing moves all the samples behind the gap, so it waits until more than 65536 are used up,
    // about four seconds at 16 kHz. The cap is needed because a partial last frame can put
    // keepFrom beyond the final sample.
    if (keepFrom - pendingStart_ > 1 << 16) {
        const auto drop = static_cast<std::size_t>(std::min<std::int64_t>(keepFrom - pendingStart_,
                                                                          static_cast<std::int64_t>(pending_.size())));
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(drop));
        pendingStart_ += static_cast<std::int64_t>(drop);
    }
}

// Turns sums into scaled means, with pitch averaged over voiced frames only. A false result leaves
// out untouched. The separate tests for 0 protect the divisions when a caller's minimum is 0, as
// ownLabelFrames / 4 can be.
bool OnDeviceDiarizer::embedding(const Hop& sum, std::int64_t leastSpeech, std::int64_t leastVoiced,
                                 Embedding& out) const {
    if (sum.speechFrames < leastSpeech || sum.voicedFrames < leastVoiced || sum.speechFrames == 0 ||
        sum.voicedFrames == 0) {
        return false;
    }
    for (std::size_t c = 0; c < cepstra; ++c) {
        out[c] = sum.cepstrum[c] / sum.speechFrames / settings_.cepstralScale[c];
    }
    out[cepstra] = sum.semitones / sum.voicedFrames / settings_.pitchScale;
    return true;
}

namespace {
// A group of windows kept as a sum and a count, so merging is an addition and the centre is
// weighted by size. centre needs a count above 0; cluster starts each one with a single window.
struct Cluster {
    std::array<double, 13> sum{};
    double count = 0;
    std::int64_t first = 0;

    std::array<double, 13> centre() const {
        std::array<double, 13> c{};
        for (std::size_t i = 0; i < c.size(); ++i) {
            c[i] = sum[i] / count;
        }
        return c;
    }
    void absorb(const Cluster& other) {
        for (std::size_t i = 0; i < sum.size(); ++i) {
            sum[i] += other.sum[i];
        }
        count += other.count;
        first = std::min(first, other.first);
    }
};

// The closest pair of clusters by centre distance.
std::pair<std::size_t, std::size_t> closestPair(const std::vector<Cluster>& clusters, double& best) {
    best = std::numeric_limits<double>::infinity();
    std::pair<std::size_t, std::size_t> pair{0, 0};
    for (std::size_t a = 0; a < clusters.size(); ++a) {
        const auto ca = clusters[a].centre();
        for (std::size_t b = a + 1; b < clusters.size(); ++b) {
            const double d = distance(ca, clusters[b].centre());
            if (d < best) {
                best = d;
                pair = {a, b};
            }
        }
    }
    return pair;
}

void merge(std::vector<Cluster>& clusters, std::pair<std::size_t, std::size_t> pair) {
    clusters[pair.first].absorb(clusters[pair.second]);
    clusters.erase(clusters.begin() + static_cast<std::ptrdiff_t>(pair.second));
}
} // namespace

std::vector<OnDeviceDiarizer::Embedding> OnDeviceDiarizer::cluster() const {
    const auto hopsPerWindow = static_cast<std::size_t>(settings_.windowFrames / settings_.hopFrames);
    std::vector<Cluster> clusters;
    double windows = 0;
    // Windows start at every hop and overlap: 10 hops with 3 per window give starts 0 to 7. A
    // recording shorter than a window still gets one, from the hops it has.
    const std::size_t last = hops_.size() > hopsPerWindow ? hops_.size() - hopsPerWindow : 0;
    for (std::size_t start = 0; start <= last && start < hops_.size(); ++start) {
        Hop sum;
        double lowest = std::numeric_limits<double>::infinity();
        double highest = -std::numeric_limits<double>::infinity();
        for (std::size_t h = start; h < std::min(hops_.size(), start + hopsPerWindow); ++h) {
            for (std::size_t c = 0; c < cepstra; ++c) {
                sum.cepstrum[c] += hops_[h].cepstrum[c];
            }
            sum.semitones += hops_[h].semitones;
            sum.speechFrames = static_cast<std::uint16_t>(sum.speechFrames + hops_[h].speechFrames);
            sum.voicedFrames = static_cast<std::uint16_t>(sum.voicedFrames + hops_[h].voicedFrames);
            // A hop's pitch is compared only if it has at least a third of the window's voiced
            // minimum. Multiplying avoids rounding: for a minimum of 20, 7 voiced frames pass (21)
            // and 6 do not (18).
            if (hops_[h].voicedFrames * 3 >= settings_.leastVoicedFrames) {
                const double pitch = hops_[h].semitones / hops_[h].voicedFrames;
                lowest = std::min(lowest, pitch);
                highest = std::max(highest, pitch);
            }
        }
        Embedding point;
        // When no hop qualified, highest - lowest is minus infinity, so the spread test does not
        // reject the window.
        if (!embedding(sum, settings_.leastSpeechFrames, settings_.leastVoicedFrames, point) ||
            highest - lowest > settings_.mixedPitchSpread) {
            continue;
        }
        windows += 1;
        Cluster single;
        single.sum = point;
        single.count = 1;
        single.first = static_cast<std::int64_t>(start);
        double nearest = std::numeric_limits<double>::infinity();
        std::size_t index = 0;
        for (std::size_t i = 0; i < clusters.size(); ++i) {
            const double d = distance(clusters[i].centre(), point);
            if (d < nearest) {
                nearest = d;
                index = i;
            }
        }
        if (nearest < settings_.clusterRadius) {
            clusters[index].absorb(single);
            continue;
        }
        clusters.push_back(single);
        // Over the limit, the closest two are merged however far apart they are, which bounds both
        // the memory and the pairwise search on a long recording.
        if (static_cast<std::int64_t>(clusters.size()) > settings_.runningClusters) {
            double ignored = 0;
            merge(clusters, closestPair(clusters, ignored));
        }
    }
    for (;;) {
        if (clusters.size() < 2) {
            break;
        }
        double best = 0;
        const auto pair = closestPair(clusters, best);
        // Both conditions must hold to stop: with nine clusters and a maximum of eight, the
        // closest two merge even when they are further apart than speakerDistance. speakerTurns
        // relies on this limit for its table of numbers.
        if (best >= settings_.speakerDistance && static_cast<std::int64_t>(clusters.size()) <= settings_.maximumSpeakers) {
            break;
        }
        merge(clusters, pair);
    }
    // Clusters too small to be a speaker of their own (windows across a
    // change of speaker, coughs) join their nearest neighbour.
    for (;;) {
        if (clusters.size() < 2) {
            break;
        }
        auto smallest = std::min_element(clusters.begin(), clusters.end(),
                                         [](const Cluster& a, const Cluster& b) { return a.count < b.count; });
        if (smallest->count >= settings_.leastShare * windows) {
            break;
        }
        const auto s = static_cast<std::size_t>(smallest - clusters.begin());
        double nearest = std::numeric_limits<double>::infinity();
        std::size_t index = 0;
        for (std::size_t i = 0; i < clusters.size(); ++i) {
            if (i == s) {
                continue;
            }
            const double d = distance(clusters[i].centre(), clusters[s].centre());
            if (d < nearest) {
                nearest = d;
                index = i;
            }
        }
        merge(clusters, {std::min(index, s), std::max(index, s)});
    }
    std::sort(clusters.begin(), clusters.end(), [](const Cluster& a, const Cluster& b) { return a.first < b.first; });
    std::vector<Embedding> centres;
    for (const auto& c : clusters) {
        centres.push_back(c.centre());
    }
    return centres;
}

void OnDeviceDiarizer::finish(const std::function<void(const Chunk&)>& chunk) {
    // The front end is flushed first, so that its last cepstrum is queued when analyse takes the
    // remaining frames.
    front_->end(cepstralQueue_);
    analyse(true);
    pending_.clear();
    pending_.shrink_to_fit();

    const auto centres = cluster();
    // Each hop with speech takes the speaker nearest to its own embedding,
    // or, with too little speech of its own, to that of the hop and its
    // neighbours; a speech frame of a hop without a label takes the label of
    // the nearest labelled hop up to two seconds away.
    std::vector<int> labels(hops_.size(), -1);
    // Hops on either side of a hop inside its window.
    const std::int64_t reach = std::max<std::int64_t>(1, settings_.windowFrames / settings_.hopFrames / 2);
    // Without any centre each label stays -1, and every frame comes out silent.
    for (std::size_t h = 0; h < hops_.size() && !centres.empty(); ++h) {
        Hop sum;
        const std::size_t from = h >= static_cast<std::size_t>(reach) ? h - static_cast<std::size_t>(reach) : 0;
        const std::size_t to = std::min(hops_.size(), h + static_cast<std::size_t>(reach) + 1);
        for (std::size_t n = from; n < to; ++n) {
            for (std::size_t c = 0; c < cepstra; ++c) {
                sum.cepstrum[c] += hops_[n].cepstrum[c];
            }
            sum.semitones += hops_[n].semitones;
            sum.speechFrames = static_cast<std::uint16_t>(sum.speechFrames + hops_[n].speechFrames);
            sum.voicedFrames = static_cast<std::uint16_t>(sum.voicedFrames + hops_[n].voicedFrames);
        }
        if (hops_[h].speechFrames == 0) {
            continue;
        }
        Embedding point;
        // The wider sum is tried only if the hop alone falls short: ownLabelFrames of 20 asks for
        // 20 speech and 5 voiced frames, the neighbourhood for just one of each. If both fail, the
        // hop stays unlabelled.
        if (!embedding(hops_[h], settings_.ownLabelFrames, settings_.ownLabelFrames / 4, point) &&
            !embedding(sum, 1, 1, point)) {
            continue;
        }
        double nearest = std::numeric_limits<double>::infinity();
        for (std::size_t s = 0; s < centres.size(); ++s) {
            const double d = distance(centres[s], point);
            if (d < nearest) {
                nearest = d;
                labels[h] = static_cast<int>(s);
            }
        }
    }
    // A lone half second between two of one other speaker is most likely
    // a stray of the nearest-speaker choice: it takes their label.
    for (std::size_t h = 1; h + 1 < labels.size(); ++h) {
        if (labels[h] >= 0 && labels[h - 1] >= 0 && labels[h - 1] == labels[h + 1] && labels[h] != labels[h - 1]) {
            labels[h] = labels[h - 1];
        }
    }
    const auto labelOf = [&](std::int64_t hop) {
        for (std::int64_t step = 0; step <= 4; ++step) {
            for (const std::int64_t candidate : {hop - step, hop + step}) {
                if (candidate >= 0 && candidate < static_cast<std::int64_t>(labels.size()) &&
                    labels[static_cast<std::size_t>(candidate)] >= 0) {
                    return labels[static_cast<std::size_t>(candidate)];
                }
            }
        }
        return -1;
    };

    const std::vector<Turn> turns = speakerTurns(labelOf);
    const std::int64_t columns = speakers();
    const std::int64_t blockFrames = 3000;
    Chunk block;
    std::size_t next = 0;
    // 7000 frames come out as blocks of 3000, 3000 and 1000; with no frames, chunk is never
    // called.
    for (std::int64_t start = 0; start < frame_; start += blockFrames) {
        const std::int64_t count = std::min(blockFrames, frame_ - start);
        block.frames = count;
        block.probabilities.assign(static_cast<std::size_t>(count * columns), 0.0f);
        for (std::int64_t f = start; f < start + count; ++f) {
            // Turns are in time order and do not overlap, so next only moves forward, across
            // blocks too.
            while (next < turns.size() && turns[next].end <= f) {
                ++next;
            }
            if (next < turns.size() && turns[next].start <= f && turns[next].speaker < columns) {
                block.probabilities[static_cast<std::size_t>((f - start) * columns + turns[next].speaker)] = 1.0f;
            }
        }
        chunk(block);
    }
}

std::vector<OnDeviceDiarizer::Turn>
OnDeviceDiarizer::speakerTurns(const std::function<int(std::int64_t hop)>& labelOf) const {
    std::vector<Turn> turns;
    for (const auto& [first, end] : runs_) {
        if (end - first < settings_.shortestRunFrames) {
            continue;
        }
        // The run cut where the hops' labels change; unlabelled frames
        // stay silent.
        std::vector<Turn> pieces;
        // A run [130, 260) with 50 frames a hop is cut at 150, 200 and 250; with labels 0, 0, 1, 1
        // it gives [130, 200) and [200, 260).
        for (std::int64_t f = first; f < end;) {
            const std::int64_t hop = f / settings_.hopFrames;
            const std::int64_t to = std::min(end, (hop + 1) * settings_.hopFrames);
            const int label = labelOf(hop);
            if (label >= 0) {
                // Requiring the ends to touch keeps a gap where an unlabelled hop lies between two
                // pieces of one speaker.
                if (!pieces.empty() && pieces.back().end == f && pieces.back().speaker == label) {
                    pieces.back().end = to;
                } else {
                    pieces.push_back({f, to, label});
                }
            }
            f = to;
        }
        absorbShortPieces(pieces);
        turns.insert(turns.end(), pieces.begin(), pieces.end());
    }
    // Speakers are numbered in the order they are first heard, so that a
    // cluster that lost all its frames leaves no gap in the numbers.
    std::vector<int> number(static_cast<std::size_t>(settings_.maximumSpeakers), -1);
    int heard = 0;
    for (Turn& turn : turns) {
        auto& assigned = number[static_cast<std::size_t>(turn.speaker)];
        if (assigned < 0) {
            assigned = heard++;
        }
        turn.speaker = assigned;
    }
    return turns;
}

void OnDeviceDiarizer::absorbShortPieces(std::vector<Turn>& pieces) const {
    const auto length = [](const Turn& turn) { return turn.end - turn.start; };
    while (pieces.size() > 1) {
        const auto shortest = std::min_element(pieces.begin(), pieces.end(), [&](const Turn& a, const Turn& b) {
            return length(a) < length(b);
        });
        if (length(*shortest) >= settings_.shortestTurnFrames) {
            return;
        }
        const auto index = static_cast<std::size_t>(shortest - pieces.begin());
        // The longer neighbour; at an end of the run, the only one.
        std::size_t neighbour = index == 0 ? 1 : index - 1;
        if (index > 0 && index + 1 < pieces.size() && length(pieces[index + 1]) > length(pieces[index - 1])) {
            neighbour = index + 1;
        }
        pieces[index].speaker = pieces[neighbour].speaker;
        // Equal neighbours become one piece (a few unlabelled frames
        // between them are still speech of the run), so each pass leaves
        // one piece fewer.
        std::vector<Turn> joined;
        // For example, [0, 100) of speaker 0, [100, 120) of 1 and [120, 300) of 0 become [0, 300)
        // once the middle piece takes 0.
        for (const Turn& piece : pieces) {
            if (!joined.empty() && joined.back().speaker == piece.speaker) {
                joined.back().end = piece.end;
                continue;
            }
            joined.push_back(piece);
        }
        pieces = std::move(joined);
    }
}

} // namespace mirvak
