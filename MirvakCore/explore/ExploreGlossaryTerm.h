#pragma once

#include "MirvakCore/explore/ExploreEntityKind.h"
#include "MirvakCore/explore/ExploreMoment.h"
#include "MirvakCore/platform/Date.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mirvak {

// One entry of the glossary: an organisation, place, acronym or recurring
// term of the meetings, where and when it was heard, and the sentence that
// defined it when one did. Identified by `key`, under which the user's own
// definitions, hidden terms and kind corrections are kept.
struct ExploreGlossaryTerm {
    // The entity key of the index entry.
    std::string key;
    // The spelling shown.
    std::string term;
    // Never `person`.
    ExploreEntityKind kind = ExploreEntityKind::term;
    // Every usable occurrence.
    std::int64_t mentions = 0;
    // Newest first, one per run of moments of one meeting.
    std::vector<std::string> meetingIDs;
    // The first usable occurrence, in the oldest meeting that has one.
    ExploreMoment firstSeen;
    // The latest start among the meetings of the usable occurrences.
    Date lastSeen;
    // The first sentence found that defines the term.
    std::optional<ExploreMoment> definition;
    // The passages of the usable occurrences, each once however often it
    // says the term: newest meeting first, within a meeting latest first;
    // at most 40.
    std::vector<ExploreMoment> occurrences;
    // The meeting start of every usable occurrence, oldest meeting first,
    // repeats kept.
    std::vector<Date> dates;

    const std::string& id() const { return key; }

    bool operator==(const ExploreGlossaryTerm&) const = default;
};

} // namespace mirvak
