/*
 * Converts speaker turns to and from JSON and checks them in one pass. Reading asks only for the
 * keys and their types, so a speaker 9 or overlapping turns get through fromJSON and are stopped
 * by validate().
 */
#include "MirvakCore/archive/transcripts/DiarizationEvidence.h"

#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/archive/transcripts/DiarizationRuntime.h"

#include <cmath>
#include <limits>
#include <map>

namespace mirvak {

namespace {
constexpr std::size_t maximumTurns = 1'000'000;
constexpr std::int64_t highestSpeaker = 7;
constexpr double latestTime = 315'576'000; // ten years of 365.25 days
} // namespace

void DiarizationEvidence::validate() const {
    bool pinned = false;
    for (const auto& runtime : DiarizationRuntime::supported()) {
        // Both values must match the same entry; the model of one runtime with the revision of
        // another is refused.
        if (runtime.model == model && runtime.revision == revision) {
            pinned = true;
        }
    }
    if (!pinned || turns.size() > maximumTurns) {
        throw CatalogError::invalid("Unsupported diarization result");
    }
    // Lets the first turn pass the order check whatever its start.
    double previousStart = -std::numeric_limits<double>::infinity();
    // Kept per speaker, because different speakers may talk at the same time.
    std::map<std::int64_t, double> latestEnd;
    for (const auto& turn : turns) {
        const bool valid = turn.speaker >= 0 && turn.speaker <= highestSpeaker && std::isfinite(turn.start) &&
                           std::isfinite(turn.end) && turn.start >= 0 && turn.start >= previousStart &&
                           turn.start < turn.end && turn.end <= latestTime;
        if (!valid) {
            throw CatalogError::invalid("Invalid speaker interval");
        }
        // After speaker 2 talks from 0 to 5, a turn of speaker 2 starting at 4 is refused (5 > 4),
        // one starting at 5 is accepted, and speaker 3 may start at 4.
        if (auto found = latestEnd.find(turn.speaker); found != latestEnd.end() && found->second > turn.start) {
            throw CatalogError::invalid("Invalid speaker interval");
        }
        // Overwriting is enough: an accepted turn starts no earlier than this speaker's last end
        // and ends after its own start, so the stored end only grows.
        latestEnd[turn.speaker] = turn.end;
        previousStart = turn.start;
    }
}

void to_json(nlohmann::json& json, const SpeakerTurn& turn) {
    json = nlohmann::json{{"speaker", turn.speaker}, {"start", turn.start}, {"end", turn.end}};
}

SpeakerTurn SpeakerTurn::fromJSON(const nlohmann::json& json) {
    json::expectObject(json);
    SpeakerTurn turn;
    turn.speaker = json::required<std::int64_t>(json, "speaker");
    turn.start = json::required<double>(json, "start");
    turn.end = json::required<double>(json, "end");
    return turn;
}

void to_json(nlohmann::json& json, const DiarizationEvidence& evidence) {
    json = nlohmann::json{{"model", evidence.model}, {"revision", evidence.revision}, {"turns", evidence.turns}};
}

DiarizationEvidence DiarizationEvidence::fromJSON(const nlohmann::json& json) {
    json::expectObject(json);
    DiarizationEvidence evidence;
    evidence.model = json::required<std::string>(json, "model");
    evidence.revision = json::required<std::string>(json, "revision");
    evidence.turns = json::required<std::vector<SpeakerTurn>>(json, "turns");
    return evidence;
}

} // namespace mirvak
