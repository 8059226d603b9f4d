#pragma once

#include "MirvakCore/archive/library/capture/LiveTranscriptUpdate.h"
#include "MirvakCore/platform/Date.h"

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace mirvak {

// Picks the next live rows to translate: valid rows whose current text has
// not been translated yet and has stayed unchanged long enough. Keeps no
// state; the caller tracks when each row last changed.
class LiveTranslationPlanner {
public:
    LiveTranslationPlanner() = delete;

    static constexpr double stabilitySeconds = 8.0;
    static constexpr std::size_t batchSize = 12;

    struct Candidate {
        LiveTranscriptUpdate row;
        Date lastChanged; // when the row's text last changed
        bool operator==(const Candidate&) const = default;
    };

    // The first `batchSize` rows, in row order, that are valid, whose id
    // maps in `translated` to no text or to another text than the row's,
    // and that are stable (unchanged for `stabilitySeconds` by `now`) or
    // `flush` is set.
    static std::vector<LiveTranscriptUpdate> next(const std::vector<Candidate>& candidates,
                                                  const std::map<std::string, std::string>& translated, Date now,
                                                  bool flush);
};

} // namespace mirvak
