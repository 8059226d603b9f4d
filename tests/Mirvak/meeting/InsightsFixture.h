/*
 * Builds one participant of made-up insights from plain values, so that a test spells out just the
 * figures it needs.
 */
#pragma once

#include "MirvakCore/analytics/MeetingInsights.h"

#include <cstdint>
#include <optional>
#include <string>

namespace mirvak::test {

// A participant of made-up insights: three passages when it spoke at all.
inline MeetingInsights::Participant person(std::string id, std::string name, MeetingInsights::Role role,
                                           double talkTime, double share, std::int64_t interruptions = 0,
                                           std::optional<double> pace = std::nullopt) {
    MeetingInsights::Participant p;
    p.id = std::move(id);
    p.name = std::move(name);
    p.role = role;
    p.talkTime = talkTime;
    p.passages = talkTime > 0 ? 3 : 0;
    p.talkShare = share;
    p.interruptions = interruptions;
    // Left empty when no pace is given, which is not the same as a pace of zero.
    p.wordsPerMinute = pace;
    return p;
}

} // namespace mirvak::test
