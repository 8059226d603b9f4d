#pragma once

#include "MirvakCore/analytics/SentimentSignal.h"
#include "MirvakCore/analytics/SentimentSignalScores.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace mirvak {

// Phrases that give the words of an utterance a weight towards one of the
// four signals. Text and phrases are cut into folded tokens; phrases are
// found without overlap, the longest first, and one preceded by a negating
// word is dropped.
struct SentimentLexicon {
    struct Entry {
        std::string phrase;
        SentimentSignal signal = SentimentSignal::concern;
        double weight = 0;
        bool operator==(const Entry&) const = default;
    };
    // One occurrence of an entry in a text.
    using Match = Entry;

    // The entries in the order matching tries them, with their tokens, and
    // the negators' tokens: what `match` needs of a lexicon.
    struct Prepared {
        std::vector<std::pair<Entry, std::vector<std::string>>> entries;
        std::set<std::string, std::less<>> negators;
        // The positions in `entries` of the entries each first token
        // begins, ascending; when empty, every entry is tried.
        std::map<std::string, std::vector<std::size_t>, std::less<>> byFirstToken;
    };

    std::string version;
    std::vector<Entry> entries;
    std::vector<std::string> negators;
    std::int64_t negationWindow = 3;

    SentimentLexicon(std::string version, std::vector<Entry> entries, std::vector<std::string> negators);

    // Version "builtin-1": 97 English and Portuguese phrases, 15 negators,
    // a window of 3.
    static const SentimentLexicon& builtIn();

    // The folded tokens of `text` (case, diacritics and width; "’" read as
    // "'"): runs of letters and numbers with inner apostrophes, a trailing
    // apostrophe dropped.
    static std::vector<std::string> tokens(std::string_view text);

    // Entries sorted by token count, most first (stable); entries without
    // tokens are dropped.
    static Prepared prepare(const std::vector<Entry>& entries, const std::vector<std::string>& negators);
    // The matches of the prepared entries in `text`, grouped by entry in the
    // prepared order and in text order within one entry.
    static std::vector<Match> match(const Prepared& prepared, std::string_view text, std::int64_t window);

    std::vector<Match> matches(std::string_view text) const;
    // Each match adds its weight to its signal, capped at 1 after every
    // addition.
    static SentimentSignalScores scores(const std::vector<Match>& matches);
};

} // namespace mirvak
