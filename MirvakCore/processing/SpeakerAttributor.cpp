/*
 * Matches utterances with stretches of time in which one remote participant was seen speaking.
 * `apply` first checks the samples, then `intervals` condenses them into runs using `speakerOf`,
 * and one forward pass gives the names to utterances that fit inside a run. Samples must arrive in
 * time order, since both the runs and the pass build on it.
 */
#include "MirvakCore/processing/SpeakerAttributor.h"

#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/archive/transcripts/SpeakerArtifacts.h"

#include <unordered_set>

namespace mirvak {

namespace {

struct Interval {
    double start;
    double end;
    SpeakerParticipant participant;
};

// The one remote participant a sample shows speaking, if any.
const SpeakerParticipant* speakerOf(const SpeakerSample& sample) {
    if (sample.state != SpeakerSample::State::available || sample.participants.size() != 1 ||
        sample.participants.front().isSelf) {
        return nullptr;
    }
    return &sample.participants.front();
}

// Epochs may follow one another but not come back: A, B, A is refused at the third sample. Gaps in
// the sequence numbers pass here; they only break a run in `intervals`.
void checkSequence(const std::string& meetingID, const std::vector<SpeakerSample>& samples) {
    std::unordered_set<std::string> epochs;
    const SpeakerSample* previous = nullptr;
    for (const auto& sample : samples) {
        if (sample.meetingID != meetingID) {
            throw CatalogError::invalid("Speaker evidence belongs to another meeting");
        }
        if (previous != nullptr) {
            if (previous->time > sample.time) {
                throw CatalogError::invalid("Speaker clock moved backwards");
            }
            if (previous->epoch != sample.epoch && epochs.count(sample.epoch) != 0) {
                throw CatalogError::invalid("Speaker epoch was reused");
            }
            // Within an epoch both time and sequence must strictly grow; across a change of epoch
            // equal times are accepted.
            if (previous->epoch == sample.epoch &&
                !(previous->time < sample.time && previous->sequence < sample.sequence)) {
                throw CatalogError::invalid("Duplicate or reordered speaker observation");
            }
        }
        epochs.insert(sample.epoch);
        previous = &sample;
    }
}

std::vector<Interval> intervals(const std::vector<SpeakerSample>& samples) {
    std::vector<Interval> kept;
    Interval open{0, 0, {}};
    bool isOpen = false;
    // Keeps the open run only if it has length. A single sample at 10.0 with uncertainty 0.1 spans
    // 10.1 to 9.9 and is dropped.
    const auto close = [&] {
        if (isOpen && open.start < open.end) {
            kept.push_back(open);
        }
        isOpen = false;
    };
    const SpeakerSample* previous = nullptr;
    for (const auto& sample : samples) {
        const SpeakerParticipant* speaker = speakerOf(sample);
        const bool continues = previous != nullptr && previous->epoch == sample.epoch &&
                               sample.sequence == previous->sequence + 1 && sample.time - previous->time <= 1.0 &&
                               speaker != nullptr;
        // A changed display name ends the run even when the id stays the same, because the run
        // hands out both.
        if (continues && isOpen && open.participant.id == speaker->id &&
            open.participant.displayName == speaker->displayName) {
            // Samples of one person at 10.0, 10.8 and 11.6 with uncertainty 0.1 move the end to
            // 10.7, then 11.5, giving the run 10.1 to 11.5.
            open.end = sample.time - sample.uncertainty;
        } else {
            close();
            if (speaker != nullptr) {
                open = Interval{sample.time + sample.uncertainty, sample.time - sample.uncertainty, *speaker};
                isOpen = true;
            }
        }
        previous = &sample;
    }
    close();
    return kept;
}

} // namespace

void SpeakerAttributor::apply(TranscriptDocument& revision, const std::vector<SpeakerSample>& samples,
                              std::string_view sourceKind) {
    if (sourceKind != "audio" || samples.empty()) {
        return;
    }
    // The checks that reject bad input stand before the loop, so their errors leave the revision
    // untouched.
    revision.validate();
    const std::string fingerprint = SpeakerArtifacts::fingerprint(samples);
    checkSequence(revision.meetingID, samples);
    const auto runs = intervals(samples);

    std::size_t cursor = 0;
    for (auto& utterance : revision.utterances) {
        if (utterance.speaker || utterance.speakerID) {
            continue;
        }
        // The cursor never steps back, which relies on utterances ascending by start: a run that
        // ended before this one cannot hold a later one.
        while (cursor < runs.size() && runs[cursor].end < utterance.start) {
            ++cursor;
        }
        if (cursor >= runs.size()) {
            break;
        }
        const auto& run = runs[cursor];
        if (run.start <= utterance.start && utterance.end <= run.end) {
            utterance.speaker = run.participant.displayName;
            utterance.speakerID = run.participant.id;
        }
    }
    // Recorded even when no utterance fitted a run, so the revision still shows which evidence was
    // applied.
    revision.speakerEvidenceFingerprint = fingerprint;
    revision.speakerAttributionVersion = attributionVersion;
}

} // namespace mirvak
