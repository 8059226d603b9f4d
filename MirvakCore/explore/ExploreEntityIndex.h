#pragma once

#include "MirvakCore/explore/ExploreCorpus.h"
#include "MirvakCore/explore/ExploreEntityKind.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace mirvak {

// The named entities of a corpus merged across its meetings: spellings
// that differ only in case, diacritics or width share one folded key, and
// each key gets one kind and one display form by vote and keeps every
// sighting. Meaningful only with the corpus it was built from, whose
// meeting positions it holds. Immutable once built; any thread may read it.
class ExploreEntityIndex {
public:
    // Millions of them over a large library: two 32-bit positions each.
    struct Occurrence {
        // The position of the meeting in the corpus's `meetings`.
        std::int32_t meeting = 0;
        // The utterance index the feature extraction gave the entity.
        std::int32_t utterance = 0;
        bool operator==(const Occurrence&) const = default;
    };

    struct Entry {
        // KeywordTrackers::fold of the entity text, nothing else removed.
        std::string key;
        // The spelling seen most often; on a tie the first in code-point
        // order (ACME before Acme before acme).
        std::string display;
        ExploreEntityKind kind = ExploreEntityKind::term;
        // Oldest meeting first (the last corpus meeting first), within a
        // meeting in entity order; one per sighting.
        std::vector<Occurrence> occurrences;

        // The distinct meetings among `occurrences`, counted on each call.
        std::int64_t meetingCount() const;

        bool operator==(const Entry&) const = default;
    };

    ExploreEntityIndex() = default;
    // Reads only `features.entities` of each meeting, oldest meeting first.
    // The kind of a key: `person` when people make up at least a third of
    // its sightings other than as a term, where a sighting as an
    // organisation counts against people only if every person sighting is
    // one by the tagger's reading alone (`barePeople`) and no meeting
    // has a speaker or an attendee of the name; else the kind with the most
    // sightings other than as a term (all sightings when it was only ever a
    // term), on equal votes the kind declared first.
    explicit ExploreEntityIndex(const ExploreCorpus& corpus);

    // Folded key to its entry.
    const std::map<std::string, Entry>& entries() const { return entries_; }

    bool operator==(const ExploreEntityIndex&) const = default;

private:
    std::map<std::string, Entry> entries_;
};

} // namespace mirvak
