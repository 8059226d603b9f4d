#pragma once

#include "MirvakCore/explore/ExploreEntityKind.h"
#include "MirvakCore/explore/ExploreTermList.h"
#include "MirvakCore/platform/SharedTextSlice.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mirvak {

// The language features of one meeting's utterances: the dominant
// language, the noun terms under their folded lemma keys, and the named
// things mentioned. Positions index the meeting's utterances in utterance
// order.
struct ExploreFeatures {
    // A term as it is counted: the first surface seen for the key,
    // lower-cased, every occurrence in the meeting, and the first 12
    // distinct utterances holding the key, ascending.
    using Term = ExploreTermList::Counted;

    // 24 bytes: a meeting names a hundred things or more, kept for as long
    // as Explore holds the library.
    struct Entity {
        // As written in the utterance; an acronym's stem ("API" of "APIs").
        // In a made meeting, the bytes of its utterance's text where they
        // are found there, in the meeting's block.
        SharedTextSlice text;
        ExploreEntityKind kind = ExploreEntityKind::term;
        std::int32_t utterance = 0;
        bool operator==(const Entity&) const = default;
    };

    // "en", "pt", …; none when no language was found or analysed.
    std::optional<std::string> language;
    // Compound keys join their words' keys with one space.
    ExploreTermList terms;
    // In order of occurrence, repeats kept.
    std::vector<Entity> entities;
    // The folded personal names among `entities` that are people by the
    // tagger's reading alone: nobody in the meeting addresses them, and no
    // speaker or attendee has a word of them. Such a reading counts for
    // less than a place where only an organisation stands elsewhere
    // ("works at Campbell"). In code-point order, each once.
    std::vector<std::string> barePeople;

    bool operator==(const ExploreFeatures&) const = default;
};

} // namespace mirvak
