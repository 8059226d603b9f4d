#pragma once

#include "MirvakCore/archive/transcripts/TranscriptFindResults.h"
#include "MirvakCore/archive/transcripts/TranscriptUtterance.h"
#include "MirvakCore/platform/Text.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirvak {

// Find-in-transcript over the passages of one revision. Matching ignores
// letter case and diacritics in the given locale (an ICU locale id; empty
// for the root rules) and nothing else: no whole words, no patterns.
struct TranscriptFind {
    // The query with white space and line breaks trimmed, or no query when
    // nothing searchable is left (no base character, or nothing after
    // diacritic folding). The query kept is the trimmed text, not its folded
    // form.
    static std::optional<std::string> normalizedQuery(std::string_view query, const std::string& locale);

    // Whether any scalar of the text is not a combining mark.
    static bool containsBaseCharacter(std::string_view text);

    // The places in `text` where the query occurs, as byte ranges widened to
    // whole user-perceived characters, in order and without overlap: in
    // "aaaa" the query "aa" matches twice.
    static std::vector<text::ByteRange> ranges(std::string_view text, std::string_view query,
                                               const std::string& locale);

    // The passages whose text holds the query (speaker names are not
    // searched), in list order. `checkCancellation` runs before the search
    // and before each passage; what it throws is passed on and no partial
    // result is returned.
    static TranscriptFindResults search(const std::vector<TranscriptUtterance>& utterances, std::string_view query,
                                        const std::string& locale, const std::function<void()>& checkCancellation);
};

} // namespace mirvak
