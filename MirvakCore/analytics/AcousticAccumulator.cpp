/*
 * Collects loudness and pitch values per utterance as frames stream in, then reduces them to
 * summary figures on request. The constructor sorts the windows by start, `add` relies on that
 * order to move a shared cursor forward, and `measurements` only reads, so it can be called
 * between batches.
 */
#include "MirvakCore/analytics/AcousticAccumulator.h"

#include <algorithm>
#include <cmath>

namespace mirvak {

AcousticAccumulator::AcousticAccumulator(const std::vector<TranscriptUtterance>& utterances) {
    windows_.reserve(utterances.size());
    for (const TranscriptUtterance& utterance : utterances) {
        windows_.push_back(Window{utterance.id, utterance.start, utterance.end, {}, {}, 0});
    }
    std::stable_sort(windows_.begin(), windows_.end(),
                     [](const Window& a, const Window& b) { return a.start < b.start; });
}

void AcousticAccumulator::add(const std::vector<AcousticFrame>& frames, double offset) {
    for (const AcousticFrame& frame : frames) {
        const double t = offset + frame.time;
        // Stops at the first window still open, so a long one holds the cursor back: with windows
        // 0–10 and 2–3, a frame at 5 leaves it on the first.
        while (cursor_ < windows_.size() && windows_[cursor_].end <= t) {
            ++cursor_;
        }
        for (std::size_t i = cursor_; i < windows_.size() && windows_[i].start <= t; ++i) {
            Window& window = windows_[i];
            // Skips windows that ended behind a longer one, such as 2–3 in that case.
            if (!(t < window.end)) {
                continue;
            }
            ++window.frames;
            // Silent frames count in `frames` but stay out of the energy mean, so pauses don't
            // lower it.
            if (frame.rms > 0) {
                window.energy.push_back(frame.rms);
            }
            if (frame.f0) {
                window.f0.push_back(*frame.f0);
            }
        }
    }
}

std::map<std::string, AcousticMeasurement> AcousticAccumulator::measurements() const {
    std::map<std::string, AcousticMeasurement> result;
    for (const Window& window : windows_) {
        if (window.frames == 0) {
            continue;
        }
        AcousticMeasurement measurement;
        measurement.frames = window.frames;
        measurement.voicedFrames = static_cast<std::int64_t>(window.f0.size());
        std::vector<double> f0(window.f0.begin(), window.f0.end());
        std::sort(f0.begin(), f0.end());
        if (!f0.empty()) {
            const std::size_t middle = f0.size() / 2;
            const double median = f0.size() % 2 == 1 ? f0[middle] : (f0[middle - 1] + f0[middle]) / 2;
            measurement.medianF0 = median;
            if (f0.size() >= 2) {
                std::vector<double> semitones;
                semitones.reserve(f0.size());
                double sum = 0;
                for (const double f : f0) {
                    // Distance from the median in semitones, 12 to the octave, which makes low and
                    // high voices comparable. Pitches 100, 200 and 400 give -12, 0 and 12, and a
                    // deviation of sqrt(288 / 3), about 9.8.
                    semitones.push_back(12 * std::log2(f / median));
                    sum += semitones.back();
                }
                const double mean = sum / static_cast<double>(semitones.size());
                double squares = 0;
                for (const double s : semitones) {
                    squares += (s - mean) * (s - mean);
                }
                measurement.f0VariabilitySemitones = std::sqrt(squares / static_cast<double>(semitones.size()));
            }
        }
        if (!window.energy.empty()) {
            double sum = 0;
            for (const float rms : window.energy) {
                sum += static_cast<double>(rms) * static_cast<double>(rms);
            }
            const double mean = sum / static_cast<double>(window.energy.size());
            if (mean > 0) {
                // The mean is of squared values, hence 10 and not 20: a steady rms of 0.1 gives
                // 0.01, or -20 dB.
                measurement.meanEnergyDB = 10 * std::log10(mean);
            }
        }
        // If two utterances share an id, the one that starts later replaces the other.
        result[window.id] = measurement;
    }
    return result;
}

} // namespace mirvak
