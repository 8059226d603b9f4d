/*
 * Checks one speaker observation, writes it as a single JSON line and reads it back. canonicalJSON
 * validates before it writes, whereas fromJSON leaves ranges, identifiers and duplicates
 * unchecked, so a reader has to call validate on the result. Participants pass through
 * SpeakerParticipant's own conversions and checks.
 */
#include "MirvakCore/archive/transcripts/SpeakerSample.h"

#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/Uuid.h"

#include <cmath>
#include <set>

namespace mirvak {

namespace {

// Up to this value every integer is exact in a double, so a JSON reader that holds numbers as
// doubles still tells neighbouring sequences apart.
constexpr std::int64_t largestSequence = 9'007'199'254'740'991; // 2^53 − 1
constexpr double latestTime = 315'576'000;                      // ten years of 365.25 days
constexpr double largestUncertainty = 0.25;
constexpr std::size_t mostParticipants = 32;
constexpr std::size_t recordLimit = 32'768;

bool isUuid(const std::string& text) { return text.size() == 36 && Uuid::parse(text).has_value(); }

// Both ends are included, so an uncertainty of 0.25 passes. NaN and infinity are refused, as JSON
// has no number for them.
bool within(double value, double highest) { return std::isfinite(value) && value >= 0 && value <= highest; }

} // namespace

std::string_view toString(SpeakerSample::State state) {
    switch (state) {
    case SpeakerSample::State::available:
        return "available";
    case SpeakerSample::State::unavailable:
        return "unavailable";
    }
    return "available";
}

void SpeakerSample::validate() const {
    const bool observation = schemaVersion == 1 && isUuid(meetingID) && isUuid(epoch) && sequence >= 0 &&
                             sequence <= largestSequence && within(time, latestTime) &&
                             within(uncertainty, largestUncertainty) && participants.size() <= mostParticipants &&
                             (participants.empty() || state == State::available);
    if (!observation) {
        throw CatalogError::invalid("Invalid speaker observation");
    }
    // Identifiers are compared byte for byte, so "a" and "A" are two speakers; display names may
    // repeat.
    std::set<std::string> ids;
    for (const auto& participant : participants) {
        participant.validate();
        if (!ids.insert(participant.id).second) {
            throw CatalogError::invalid("Duplicate speaker identity");
        }
    }
}

std::string SpeakerSample::canonicalJSON() const {
    validate();
    std::string line = json::compact(nlohmann::json(*this), json::SlashStyle::unescaped);
    // Valid fields can still add up to too much: 32 participants with 512-byte ids and 1000-byte
    // names hold 48,384 bytes before any JSON syntax. The longest line let through is 32,767
    // bytes, which leaves room for a line feed within the limit.
    if (line.size() >= recordLimit) {
        throw CatalogError::invalid("Oversized speaker record");
    }
    return line;
}

void to_json(nlohmann::json& json, const SpeakerSample& sample) {
    json = nlohmann::json{
        {"schemaVersion", sample.schemaVersion},
        {"meetingID", sample.meetingID},
        {"epoch", sample.epoch},
        {"sequence", sample.sequence},
        {"time", sample.time},
        {"uncertainty", sample.uncertainty},
        {"state", std::string(toString(sample.state))},
        {"participants", sample.participants},
    };
}

SpeakerSample SpeakerSample::fromJSON(const nlohmann::json& json) {
    json::expectObject(json);
    SpeakerSample sample;
    sample.schemaVersion = json::required<std::int64_t>(json, "schemaVersion");
    sample.meetingID = json::required<std::string>(json, "meetingID");
    sample.epoch = json::required<std::string>(json, "epoch");
    sample.sequence = json::required<std::int64_t>(json, "sequence");
    sample.time = json::required<double>(json, "time");
    sample.uncertainty = json::required<double>(json, "uncertainty");
    const auto state = json::required<std::string>(json, "state");
    // The match is exact, so "Available" is refused. These words must stay the same as those
    // toString gives, or written samples could no longer be read.
    if (state == "available") {
        sample.state = State::available;
    } else if (state == "unavailable") {
        sample.state = State::unavailable;
    } else {
        throw json::DecodingError("Unknown speaker state \"" + state + "\"", {"state"});
    }
    sample.participants = json::required<std::vector<SpeakerParticipant>>(json, "participants");
    return sample;
}

} // namespace mirvak
