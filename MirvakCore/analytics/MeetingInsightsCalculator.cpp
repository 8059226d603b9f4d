/*
 * Builds the statistics in two stages around one shared list of passages. The first stage walks
 * the tracks, counts words, questions and fillers per participant in a Roster, and records a
 * Passage for each valid utterance. The second sorts the passages by time and derives talk time,
 * interruptions, the longest monologue and silence from them. Durations come from merged
 * intervals, so overlapping speech of one participant is not counted twice. Passages name their
 * participant by position in the roster, which is why the participants are put into their final
 * order only at the end.
 */
#include "MirvakCore/analytics/MeetingInsightsCalculator.h"

#include "MirvakCore/analytics/SpeechLexicon.h"
#include "MirvakCore/archive/transcripts/TranscriptReadingLayout.h"
#include "MirvakCore/platform/Text.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <unordered_map>

namespace mirvak {

namespace {

using Role = MeetingInsights::Role;
using Participant = MeetingInsights::Participant;
using Interval = MeetingInsightsInput::Interval;

struct Passage {
    // A position in the roster's vector, meaningful only while that vector keeps its order.
    std::size_t participant = 0;
    std::string sourceID;
    double start = 0;
    double end = 0;
};

// Later steps rely on this filter: a NaN time would break the strict ordering that sorting the
// passages requires.
bool isValid(const TranscriptUtterance& utterance) {
    return std::isfinite(utterance.start) && std::isfinite(utterance.end) && utterance.start >= 0 &&
           utterance.start < utterance.end;
}

// Finite, non-empty intervals sorted by start (stable) and merged where
// they overlap or touch.
std::vector<Interval> unionOf(std::vector<Interval> intervals) {
    // Has to come before the sort, because a NaN start has no consistent place in the ordering.
    std::erase_if(intervals, [](const Interval& interval) {
        return !std::isfinite(interval.start) || !std::isfinite(interval.end) || !(interval.start < interval.end);
    });
    std::stable_sort(intervals.begin(), intervals.end(),
                     [](const Interval& a, const Interval& b) { return a.start < b.start; });
    std::vector<Interval> merged;
    for (const Interval& interval : intervals) {
        if (!merged.empty() && interval.start <= merged.back().end) {
            // The longer end wins, since a later start may still end earlier: 0–10 and 2–5 stay
            // 0–10, while 0–10 and 10–12 become 0–12.
            merged.back().end = std::max(merged.back().end, interval.end);
        } else {
            merged.push_back(interval);
        }
    }
    return merged;
}

// Adds plain lengths, so the intervals must already be free of overlaps, as unionOf leaves them.
double lengthOf(const std::vector<Interval>& intervals) {
    double total = 0;
    for (const Interval& interval : intervals) {
        total += interval.end - interval.start;
    }
    return total;
}

// Both lists must be sorted and free of overlaps within themselves. One walk over the two is then
// enough: 0–10 against 2–4 and 8–12 shares 2 + 2 = 4 seconds.
double overlapOf(const std::vector<Interval>& a, const std::vector<Interval>& b) {
    double total = 0;
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        const double shared = std::min(a[i].end, b[j].end) - std::max(a[i].start, b[j].start);
        if (shared > 0) {
            total += shared;
        }
        // The interval that ends first cannot meet anything further on in the other list, so it is
        // the one to leave behind.
        if (a[i].end < b[j].end) {
            ++i;
        } else {
            ++j;
        }
    }
    return total;
}

// A speaker ID outranks the label: an utterance that has one is never pooled because of its name.
// The labels must match exactly once trimmed.
bool speaksForSeveral(const TranscriptUtterance& utterance) {
    if (utterance.speakerID) {
        return false;
    }
    const std::string name = utterance.speaker ? text::trimmed(*utterance.speaker) : std::string();
    return name == "Overlapping speakers" || name == "Multiple speakers";
}

// The participants as they are met, each at a fixed position.
class Roster {
public:
    // Returns the position of `id`, adding the participant at the first meeting. For a known id
    // the name and role passed in are ignored, so the first ones stay.
    std::size_t find(const std::string& id, const std::string& name, Role role) {
        if (const auto found = index_.find(id); found != index_.end()) {
            return found->second;
        }
        Participant participant;
        participant.id = id;
        participant.name = name;
        participant.role = role;
        participants_.push_back(std::move(participant));
        index_.emplace(id, participants_.size() - 1);
        return participants_.size() - 1;
    }

    std::size_t you() { return find(std::string(Participant::youID), "You", Role::you); }

    std::size_t ofOthers(const TranscriptUtterance& utterance) {
        const std::optional<std::string> key = TranscriptReadingLayout::speakerKey(utterance);
        if (!key || speaksForSeveral(utterance)) {
            return find(std::string(Participant::othersID), "Others", Role::others);
        }
        // The prefix keeps a speaker whose key happens to be "you" or "others" apart from the two
        // fixed participants.
        const std::string id = "speaker:" + *key;
        // Looked up before a name is made, so `unnamed_` advances once per new nameless speaker
        // and not with each of their utterances.
        if (const auto found = index_.find(id); found != index_.end()) {
            return found->second;
        }
        std::string name = utterance.speaker ? text::trimmed(*utterance.speaker) : std::string();
        if (name.empty()) {
            name = "Speaker " + std::to_string(++unnamed_);
        }
        return find(id, name, Role::others);
    }

    // A later find may add a participant and move the storage, so references to single elements
    // must not be kept across it.
    std::vector<Participant>& participants() { return participants_; }

private:
    std::vector<Participant> participants_;
    std::unordered_map<std::string, std::size_t> index_;
    int unnamed_ = 0;
};

// Expects passages sorted by start. Those that began earlier are folded into one latest end per
// track, so a passage is compared with each track once and not with every earlier passage. If
// another track runs until 10, a passage starting at 9.25 interrupts (0.75 left), while one
// starting at 9.5 does not, because exactly 0.5 is not more than the limit.
void countInterruptions(const std::vector<Passage>& passages, std::vector<Participant>& participants) {
    std::map<std::string, double> latestEnd;
    std::size_t folded = 0;
    for (const Passage& passage : passages) {
        // The strict comparison means that passages starting at the same moment do not interrupt
        // one another.
        while (folded < passages.size() && passages[folded].start < passage.start) {
            double& end = latestEnd.try_emplace(passages[folded].sourceID, -std::numeric_limits<double>::infinity())
                              .first->second;
            end = std::max(end, passages[folded].end);
            ++folded;
        }
        for (const auto& [sourceID, end] : latestEnd) {
            // Tracks are compared, not participants: two speakers overlapping on the same track do
            // not count as an interruption.
            if (sourceID != passage.sourceID && end - passage.start > MeetingInsightsCalculator::interruptionOverlap) {
                ++participants[passage.participant].interruptions;
                // One passage adds at most one interruption, however many tracks it cuts into.
                break;
            }
        }
    }
}

// Walks the sorted passages with one open run and keeps the longest closed one. Pauses inside a
// run count towards it: 0–10 and 11.5–20 by the same participant make one run of 20 seconds.
std::optional<MeetingInsights::Monologue> longestMonologue(const std::vector<Passage>& passages,
                                                           const std::vector<Participant>& participants) {
    if (passages.empty()) {
        return std::nullopt;
    }
    struct Run {
        std::size_t participant = 0;
        std::string sourceID;
        double start = 0;
        double end = 0;
        double duration() const { return end - start; }
    };
    auto open = [](const Passage& passage) { return Run{passage.participant, passage.sourceID, passage.start, passage.end}; };
    Run current = open(passages.front());
    Run best = current;
    bool hasBest = false;
    auto close = [&] {
        // Only a strictly longer run replaces the best, so the earliest of equally long runs is
        // reported.
        if (!hasBest || current.duration() > best.duration()) {
            best = current;
            hasBest = true;
        }
    };
    for (std::size_t i = 1; i < passages.size(); ++i) {
        const Passage& passage = passages[i];
        // The difference is negative when the participant's passages overlap, which also continues
        // the run; the maximum then keeps a contained passage from shortening it.
        if (passage.participant == current.participant &&
            passage.start - current.end <= MeetingInsightsCalculator::monologuePause) {
            current.end = std::max(current.end, passage.end);
        } else if (passage.participant != current.participant && passage.end <= current.end) {
            // A short reply inside the run leaves it open.
        } else {
            // Reached after too long a pause, or when another participant talks past the end of
            // the run. With a run of 0–10, another's 9–12 closes it at 10 seconds and opens a new
            // run at 9.
            close();
            current = open(passage);
        }
    }
    // The last run is still open when the passages end and has to be compared too.
    close();
    const Participant& speaker = participants[best.participant];
    return MeetingInsights::Monologue{speaker.id, speaker.name, best.sourceID, best.start, best.duration()};
}

} // namespace

MeetingInsights MeetingInsightsCalculator::calculate(const MeetingInsightsInput& input) {
    MeetingInsights insights;
    for (const MeetingInsightsInput::Track& track : input.tracks) {
        insights.transcriptIDs.push_back(track.transcriptID);
        insights.hasMicrophoneTranscript |= track.role == Role::you;
        insights.hasOthersTranscript |= track.role == Role::others;
    }

    Roster roster;
    // Added up front so that the user is listed, with zero counts, even when no microphone
    // utterance is valid.
    if (insights.hasMicrophoneTranscript) {
        roster.you();
    }
    std::map<std::string, std::int64_t> fillerCounts;
    std::vector<Passage> passages;
    for (const MeetingInsightsInput::Track& track : input.tracks) {
        std::vector<const TranscriptUtterance*> valid;
        std::vector<std::string> texts;
        for (const TranscriptUtterance& utterance : track.utterances) {
            if (isValid(utterance)) {
                valid.push_back(&utterance);
                texts.push_back(utterance.text);
            }
        }
        // Judged once from all valid texts of the track, so each of its utterances has its
        // questions counted under the same assumption.
        const bool punctuated = SpeechLexicon::isPunctuated(texts);
        SpeechLanguage language = SpeechLanguage::english;
        // The language serves only the filler count, which is made for the user alone, so tracks
        // of the others skip the detection.
        if (track.role == Role::you) {
            if (track.language) {
                language = *track.language;
            } else {
                std::string joined;
                for (std::size_t i = 0; i < texts.size(); ++i) {
                    joined += (i > 0 ? " " : "") + texts[i];
                }
                language = detectSpeechLanguage(joined);
            }
        }
        for (const TranscriptUtterance* utterance : valid) {
            // The position is resolved before the reference is taken, because meeting a new
            // speaker can move the roster's storage.
            const std::size_t at = track.role == Role::you ? roster.you() : roster.ofOthers(*utterance);
            Participant& participant = roster.participants()[at];
            participant.passages += 1;
            participant.words += SpeechLexicon::wordCount(utterance->text);
            participant.questions += SpeechLexicon::questionCount(utterance->text, punctuated);
            if (track.role == Role::you) {
                for (const auto& [phrase, count] : SpeechLexicon::fillers(utterance->text, language)) {
                    fillerCounts[phrase] += count;
                }
            }
            passages.push_back({at, track.sourceID, utterance->start, utterance->end});
        }
    }
    // Interruptions and monologues depend on this order across tracks. Passages with equal start
    // and end stay in track order.
    std::stable_sort(passages.begin(), passages.end(), [](const Passage& a, const Passage& b) {
        return a.start != b.start ? a.start < b.start : a.end < b.end;
    });

    std::vector<Participant>& participants = roster.participants();
    std::vector<std::vector<Interval>> spoken(participants.size());
    std::vector<Interval> speech;
    for (const Passage& passage : passages) {
        spoken[passage.participant].push_back({passage.start, passage.end});
        speech.push_back({passage.start, passage.end});
    }
    double total = 0;
    for (std::size_t i = 0; i < participants.size(); ++i) {
        Participant& participant = participants[i];
        // Merged per participant: 0–10 and 5–12 give 12 seconds. Two people talking at once each
        // keep their full time, so `total` can exceed the time that passed.
        participant.talkTime = lengthOf(unionOf(spoken[i]));
        // Below the minimum the pace stays empty. 50 words in 20 seconds give 50 / (20 / 60) = 150
        // words per minute.
        if (participant.talkTime >= minimumPaceDuration && participant.words > 0) {
            participant.wordsPerMinute = static_cast<double>(participant.words) / (participant.talkTime / 60.0);
        }
        total += participant.talkTime;
    }
    // With no talk at all the shares keep their default of 0 instead of becoming 0 / 0.
    if (total > 0) {
        for (Participant& participant : participants) {
            participant.talkShare = participant.talkTime / total;
        }
    }

    countInterruptions(passages, participants);
    insights.longestMonologue = longestMonologue(passages, participants);

    std::vector<Interval> recorded = unionOf(input.recorded);
    // Without a usable recorded interval, the time from 0 to the latest end of speech stands in
    // for the recording, which makes the gap 0.
    if (recorded.empty() && !passages.empty()) {
        double last = 0;
        for (const Passage& passage : passages) {
            // The passages are sorted by start, so the last one need not be the one that ends
            // last.
            last = std::max(last, passage.end);
        }
        recorded = {{0, last}};
    }
    if (!recorded.empty()) {
        insights.recordedDuration = lengthOf(recorded);
        // Recorded 5–20 and 30–60 add up to 45 seconds, so the gap is 60 - 45 = 15: the first 5
        // seconds and the 10 in between.
        insights.gapDuration = std::max(0.0, recorded.back().end - insights.recordedDuration);
    }
    // Without tracks nothing is known about speech, so silence stays 0 and the whole recording is
    // not reported as silent. Speech outside the recorded intervals is not subtracted.
    if (!input.tracks.empty()) {
        insights.silenceDuration =
            std::max(0.0, insights.recordedDuration - overlapOf(recorded, unionOf(std::move(speech))));
    }

    for (const Participant& participant : participants) {
        if (participant.role == Role::you) {
            // The share stays empty when nobody has talk time, while words and questions are still
            // set.
            if (total > 0) {
                insights.yourTalkShare = participant.talkShare;
            }
            insights.yourWords = participant.words;
            insights.yourQuestions = participant.questions;
            break;
        }
    }
    for (const Participant& participant : participants) {
        if (participant.role == Role::others) {
            insights.othersQuestions += participant.questions;
        }
    }
    for (const auto& [phrase, count] : fillerCounts) {
        if (count >= 1) {
            insights.yourFillers.push_back({phrase, count});
        }
    }
    // The map lists phrases ascending; a stable sort by count keeps that
    // order among equal counts.
    std::stable_sort(insights.yourFillers.begin(), insights.yourFillers.end(),
                     [](const MeetingInsights::Filler& a, const MeetingInsights::Filler& b) { return a.count > b.count; });

    // Has to follow every use of a passage's participant position, since it reorders the vector
    // those positions refer to. The stable sort leaves equal talk times in roster order.
    std::stable_sort(participants.begin(), participants.end(), [](const Participant& a, const Participant& b) {
        if (a.role != b.role) {
            return a.role == Role::you;
        }
        return a.talkTime > b.talkTime;
    });
    insights.participants = std::move(participants);
    return insights;
}

} // namespace mirvak
