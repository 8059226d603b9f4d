/*
 * Answers small queries about a finished MeetingInsights value by scanning its vectors on every
 * call, and turns a role into its coded word and back. Nothing is cached, so each answer follows
 * what the public fields hold at that moment.
 */
#include "MirvakCore/analytics/MeetingInsights.h"

namespace mirvak {

// The pointer leads into `participants`, so it is good only until that vector is changed or the
// insights are destroyed.
const MeetingInsights::Participant* MeetingInsights::you() const {
    for (const Participant& participant : participants) {
        if (participant.role == Role::you) {
            return &participant;
        }
    }
    return nullptr;
}

std::vector<MeetingInsights::Participant> MeetingInsights::others() const {
    std::vector<Participant> list;
    for (const Participant& participant : participants) {
        if (participant.role == Role::others) {
            list.push_back(participant);
        }
    }
    return list;
}

double MeetingInsights::totalTalkTime() const {
    double total = 0;
    for (const Participant& participant : participants) {
        total += participant.talkTime;
    }
    return total;
}

// No recorded time gives none, which avoids dividing by zero; 30 silent seconds of 120 recorded
// give 0.25.
std::optional<double> MeetingInsights::silenceShare() const {
    if (recordedDuration > 0) {
        return silenceDuration / recordedDuration;
    }
    return std::nullopt;
}

std::int64_t MeetingInsights::yourFillerCount() const {
    std::int64_t total = 0;
    for (const Filler& filler : yourFillers) {
        total += filler.count;
    }
    return total;
}

bool MeetingInsights::isEmpty() const {
    for (const Participant& participant : participants) {
        if (participant.passages >= 1) {
            return false;
        }
    }
    return true;
}

std::string_view toString(MeetingInsights::Role role) {
    switch (role) {
    case MeetingInsights::Role::you:
        return "you";
    case MeetingInsights::Role::others:
        return "others";
    }
    // Reached only by a value that is neither enumerator, such as one cast from an integer.
    return "others";
}

// The match is exact and case-sensitive: "You" gives none instead of a fallback role.
std::optional<MeetingInsights::Role> parseMeetingInsightsRole(std::string_view raw) {
    if (raw == "you") {
        return MeetingInsights::Role::you;
    }
    if (raw == "others") {
        return MeetingInsights::Role::others;
    }
    return std::nullopt;
}

} // namespace mirvak
