#pragma once

#include "MirvakCore/explore/ExploreEntityKind.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace mirvak {

// The language features of one meeting's utterances: the dominant
// language, the noun terms under their folded lemma keys, and the named
// things mentioned. Positions index the meeting's utterances in utterance
// order.
struct ExploreFeatures {
    struct Term {
        // The first surface seen for the key, lower-cased.
        std::string surface;
        // Every occurrence in the meeting.
        std::int64_t count = 0;
        // The first 12 distinct utterances holding the key, ascending.
        std::vector<std::int64_t> utterances;
        bool operator==(const Term&) const = default;
    };

    struct Entity {
        // As written in the utterance; an acronym's stem ("API" of "APIs").
        std::string text;
        ExploreEntityKind kind = ExploreEntityKind::term;
        std::int64_t utterance = 0;
        bool operator==(const Entity&) const = default;
    };

    // "en", "pt", …; none when no language was found or analysed.
    std::optional<std::string> language;
    // Compound keys join their words' keys with one space.
    std::map<std::string, Term> terms;
    // In order of occurrence, repeats kept.
    std::vector<Entity> entities;

    bool operator==(const ExploreFeatures&) const = default;
};

} // namespace mirvak
