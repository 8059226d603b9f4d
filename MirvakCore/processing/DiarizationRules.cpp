/*
 * Takes a transcript revision through speaker labelling. FrameThreshold turns per-frame
 * probabilities into turns, map moves turns from joined audio onto the meeting timeline, and
 * enrich measures their overlap with utterances to make a labelled child revision. enqueue records
 * the request for such a job, with a fingerprint of its input. relabel runs enrich again on the
 * unlabelled ancestor with evidence already stored, using relabelOrigin to find where the chain
 * began. Evidence turns are walked with a cursor that only moves forward, so both map and enrich
 * count on turns ordered by start.
 */
#include "MirvakCore/processing/DiarizationRules.h"

#include "MirvakCore/archive/catalog/Catalog.h"
#include "MirvakCore/archive/catalog/ProcessingRequest.h"
#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/archive/library/manifest/Meeting.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/Sha256.h"
#include "MirvakCore/processing/ProcessingArchiveRelocation.h"
#include "MirvakCore/processing/ProcessingPlanner.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace mirvak {

namespace fs = std::filesystem;

// The speaker tie-break matters after map: two turns that cross the same piece boundary are both
// clipped to that piece's start, whatever order they began in.
void DiarizationRules::sortTurns(std::vector<SpeakerTurn>& turns) {
    std::stable_sort(turns.begin(), turns.end(), [](const SpeakerTurn& a, const SpeakerTurn& b) {
        return a.start < b.start || (a.start == b.start && a.speaker < b.speaker);
    });
}

DiarizationRules::FrameThreshold::FrameThreshold(std::int64_t speakers, double duration)
    : speakers_(std::max<std::int64_t>(speakers, 0)), duration_(duration),
      open_(static_cast<std::size_t>(speakers_)) {}

void DiarizationRules::FrameThreshold::close(std::int64_t speaker, std::int64_t at) {
    auto& opened = open_[static_cast<std::size_t>(speaker)];
    if (!opened) {
        return;
    }
    const double start = static_cast<double>(*opened) / framesPerSecond;
    const double end = std::min(duration_, static_cast<double>(at) / framesPerSecond);
    if (start < end) {
        turns_.push_back({speaker, start, end});
    }
    opened.reset();
}

void DiarizationRules::FrameThreshold::append(const std::vector<float>& probabilities, std::int64_t frameCount) {
    append(probabilities.data(), frameCount);
}

void DiarizationRules::FrameThreshold::append(const float* probabilities, std::int64_t frameCount) {
    for (std::int64_t row = 0; row < frameCount; ++row) {
        for (std::int64_t speaker = 0; speaker < speakers_; ++speaker) {
            const float probability = probabilities[row * speakers_ + speaker];
            auto& opened = open_[static_cast<std::size_t>(speaker)];
            if (probability > 0.5f) {
                // Only the first frame above the threshold sets the start; later ones must not
                // move it.
                if (!opened) {
                    opened = frame_;
                }
            } else {
                close(speaker, frame_);
            }
        }
        // The count and the open stretches carry over between calls, so a stretch may begin in one
        // batch of frames and end in another.
        ++frame_;
    }
}

std::vector<SpeakerTurn> DiarizationRules::FrameThreshold::finish() {
    for (std::int64_t speaker = 0; speaker < speakers_; ++speaker) {
        close(speaker, frame_);
    }
    // Sorts a copy, which leaves turns() in closing order.
    auto turns = turns_;
    sortTurns(turns);
    return turns;
}

} // namespace mirvak

namespace mirvak {

namespace {

constexpr double pieceTolerance = 0.000001;
constexpr double overrunTolerance = 0.02;

bool isSpeakerRevision(const TranscriptDocument& document) {
    return document.revisionOrigin == TranscriptDocument::RevisionOrigin::speakerAttribution;
}

} // namespace

std::string DiarizationRules::inputFingerprint(const TranscriptDocument& document,
                                                  const std::vector<Segment>& segments) {
    return sha256Hex(json::compact(nlohmann::json(document)) + json::compact(nlohmann::json(segments)));
}

std::optional<std::string> DiarizationRules::enqueue(const TranscriptDocument& document, const Meeting& meeting,
                                                        const fs::path& directory, Catalog& catalog,
                                                        const DiarizationRuntime& runtime) {
    if (!meeting.permitsTranscription() || document.diarization || document.utterances.empty()) {
        return std::nullopt;
    }
    const bool audioSource = std::any_of(meeting.sources.begin(), meeting.sources.end(), [&](const Source& source) {
        return source.id == document.sourceID && source.kind == "audio";
    });
    if (!audioSource) {
        return std::nullopt;
    }
    const auto segments = ProcessingPlanner::segments(meeting, document.sourceID);
    ProcessingRequest request(ProcessingKind::diarization, meeting.id(), directory.string(), document.sourceID,
                              inputFingerprint(document, segments), runtime.model, runtime.fingerprint,
                              document.language);
    request.transcriptVersionID = document.id;
    // The identity directory has to be set before the request is queued, so that the catalog and
    // the recorded request file get the same one. The file is written last because it needs the
    // job id.
    if (const auto marker = ProcessingArchiveRelocation::provenance(directory, directory, meeting.id())) {
        request.identityDirectory = marker->identityDirectory;
    }
    const std::string jobID = catalog.enqueue(request, Date::now().secondsSince1970, ProcessingPlanner::attemptsLimit);
    ProcessingPlanner::recordRequest(directory, jobID, request);
    return jobID;
}

// `offset` is where the current piece begins in the joined audio, while piece.start is its place
// in the meeting. With pieces at 10 s and 20 s, each 5 s long, a turn from 3 to 7 becomes 13 to 15
// and 20 to 22.
DiarizationEvidence DiarizationRules::map(const DiarizationEvidence& evidence, const std::vector<Piece>& pieces) {
    evidence.validate();
    std::vector<SpeakerTurn> mapped;
    const auto& turns = evidence.turns;
    double offset = 0;
    double previousEnd = 0;
    std::size_t cursor = 0;
    for (std::size_t p = 0; p < pieces.size(); ++p) {
        const auto& piece = pieces[p];
        if (!std::isfinite(piece.start) || !std::isfinite(piece.duration) ||
            piece.start < previousEnd - pieceTolerance || !(piece.duration > 0)) {
            throw CatalogError::invalid("Invalid diarization audio mapping");
        }
        // Turns that end by this offset cannot reach later pieces either, as the offset only
        // grows. The cursor stops at the first turn still in reach, so finished turns behind a
        // long one are skipped by the check inside the next loop.
        while (cursor < turns.size() && turns[cursor].end <= offset) {
            ++cursor;
        }
        for (std::size_t t = cursor; t < turns.size() && turns[t].start < offset + piece.duration; ++t) {
            const auto& turn = turns[t];
            if (!(turn.end > offset)) {
                continue;
            }
            const double start = piece.start + std::max(0.0, turn.start - offset);
            double end = piece.start + std::min(turn.end - offset, piece.duration);
            // A piece may start up to the tolerance before the previous one ends; this cut keeps
            // one turn's two parts from overlapping there.
            if (p + 1 < pieces.size()) {
                end = std::min(end, pieces[p + 1].start);
            }
            if (start < end) {
                mapped.push_back({turn.speaker, start, end});
            }
        }
        offset += piece.duration;
        previousEnd = piece.start + piece.duration;
    }
    // Checked once the offset holds the full audio length. After 10 s of audio, a turn ending at
    // 10.01 has merely been clipped to 10, while one ending at 10.03 throws. With no pieces the
    // length is 0.
    for (const auto& turn : turns) {
        if (turn.end > offset + overrunTolerance) {
            throw CatalogError::invalid("Diarization exceeds its audio input");
        }
    }
    sortTurns(mapped);
    DiarizationEvidence result{evidence.model, evidence.revision, std::move(mapped)};
    result.validate();
    return result;
}

TranscriptDocument DiarizationRules::enrich(const TranscriptDocument& document, const DiarizationEvidence& evidence,
                                               const std::string& id, const std::optional<std::string>& runID) {
    document.validate();
    evidence.validate();
    TranscriptDocument result = document;
    result.id = id;
    result.parentVersionID = document.id;
    result.revisionOrigin = TranscriptDocument::RevisionOrigin::speakerAttribution;
    result.createdAt = Date::now();
    result.diarization = evidence;
    const std::string runToken = runID.value_or(id);
    const auto& turns = evidence.turns;
    std::size_t cursor = 0;
    for (auto& utterance : result.utterances) {
        // An utterance that already has a name or a speaker id keeps it.
        if (utterance.speaker || utterance.speakerID) {
            continue;
        }
        // Dropping these turns for good relies on utterances being ordered by start as well.
        while (cursor < turns.size() && turns[cursor].end <= utterance.start) {
            ++cursor;
        }
        std::vector<const SpeakerTurn*> overlapping;
        for (std::size_t t = cursor; t < turns.size() && turns[t].start < utterance.end; ++t) {
            if (turns[t].end > utterance.start) {
                overlapping.push_back(&turns[t]);
            }
        }
        // Seconds of overlap per speaker. `all` also counts speakers too brief to qualify, and
        // counts simultaneous speech once for each turn.
        std::map<std::int64_t, double> totals;
        double all = 0;
        for (const auto* turn : overlapping) {
            const double shared = std::min(turn->end, utterance.end) - std::max(turn->start, utterance.start);
            totals[turn->speaker] += shared;
            all += shared;
        }
        // A speaker qualifies with a tenth of the utterance, capped at 0.15 s: 0.1 s for a 1 s
        // utterance, 0.15 s for anything from 1.5 s up.
        const double least = std::min(0.1 * (utterance.end - utterance.start), 0.15);
        std::int64_t best = -1;
        double bestTotal = 0;
        std::size_t candidates = 0;
        for (const auto& [speaker, total] : totals) {
            if (total >= least) {
                ++candidates;
                // The map runs in speaker order and the comparison is strict, so the lower index
                // wins a tie.
                if (best < 0 || total > bestTotal) {
                    best = speaker;
                    bestTotal = total;
                }
            }
        }
        if (candidates == 0) {
            continue;
        }
        // With shares of 1.7 s and 0.3 s the first speaker passes, as 1.7 is at least 1.6; with
        // 1.5 s and 0.5 s neither does. The shown name counts from one and the id from zero, so
        // index 0 is "Speaker 1" with an id ending in ":0".
        if (bestTotal >= 0.8 * all) {
            utterance.speaker = "Speaker " + std::to_string(best + 1);
            utterance.speakerID =
                "nemotron:" + document.sourceID + ":" + runToken + ":" + std::to_string(best);
            continue;
        }
        // A lone candidate can miss the 80 % because of brief speakers: in a 3 s utterance, 0.3 s
        // against 0.1 s falls short of 0.32, and the utterance stays unlabelled.
        if (candidates < 2) {
            continue;
        }
        // Looks for two different speakers talking at once for at least 0.05 s inside the
        // utterance. Without such a pair they merely took turns.
        bool overlap = false;
        for (std::size_t a = 0; a < overlapping.size() && !overlap; ++a) {
            for (std::size_t b = a + 1; b < overlapping.size() && !overlap; ++b) {
                if (overlapping[a]->speaker == overlapping[b]->speaker) {
                    continue;
                }
                const double end = std::min({overlapping[a]->end, overlapping[b]->end, utterance.end});
                const double start = std::max({overlapping[a]->start, overlapping[b]->start, utterance.start});
                overlap = end - start >= 0.05;
            }
        }
        utterance.speaker = overlap ? "Overlapping speakers" : "Multiple speakers";
    }
    result.validate();
    return result;
}

std::optional<TranscriptDocument> DiarizationRules::relabelOrigin(
    const TranscriptDocument& document, const std::map<std::string, TranscriptDocument>& revisions) {
    if (!isSpeakerRevision(document)) {
        return std::nullopt;
    }
    const TranscriptDocument* current = &document;
    // Remembering the ids ends the walk if parent links form a loop.
    std::set<std::string> visited{document.id};
    for (;;) {
        if (!current->diarization || !current->parentVersionID || !document.diarization) {
            break;
        }
        const auto found = revisions.find(*current->parentVersionID);
        if (found == revisions.end()) {
            break;
        }
        const auto& parent = found->second;
        if (!isSpeakerRevision(parent) || !parent.diarization || *parent.diarization != *document.diarization ||
            !visited.insert(parent.id).second) {
            break;
        }
        current = &parent;
    }
    if (current->id == document.id) {
        return std::nullopt;
    }
    return *current;
}

std::optional<TranscriptDocument> DiarizationRules::relabel(const std::vector<TranscriptDocument>& revisions,
                                                               const std::string& sourceID) {
    std::map<std::string, TranscriptDocument> byID;
    for (const auto& revision : revisions) {
        byID.emplace(revision.id, revision); // the first of an id wins
    }
    // The search runs from the back, so the last revision listed for the source counts as the
    // latest.
    const auto latest = std::find_if(revisions.rbegin(), revisions.rend(),
                                     [&](const TranscriptDocument& revision) { return revision.sourceID == sourceID; });
    if (latest == revisions.rend() || !isSpeakerRevision(*latest) || !latest->diarization) {
        return std::nullopt;
    }
    const auto origin = relabelOrigin(*latest, byID);
    const TranscriptDocument& base = origin ? *origin : *latest;
    if (!base.parentVersionID) {
        return std::nullopt;
    }
    // The chain must rest on a revision without evidence, of the same meeting and source; its
    // utterances are the ones labelled afresh.
    const auto plain = byID.find(*base.parentVersionID);
    if (plain == byID.end() || plain->second.diarization || plain->second.meetingID != latest->meetingID ||
        plain->second.sourceID != sourceID) {
        return std::nullopt;
    }
    // The new id is derived from the latest revision's id, so repeating the call on the same
    // revisions gives the same id. Passing base.id as the run token keeps speaker ids the same
    // through repeated relabelling, since the walk leads back to the same base.
    auto result = enrich(plain->second, *latest->diarization, sha256Hex(latest->id + ":relabel"), base.id);
    if (result.utterances == latest->utterances) {
        return std::nullopt;
    }
    // enrich made the result a child of the plain revision. Linking it to the latest one instead
    // keeps the chain unbroken for the next relabelOrigin walk.
    result.parentVersionID = latest->id;
    result.validate();
    return result;
}

} // namespace mirvak
