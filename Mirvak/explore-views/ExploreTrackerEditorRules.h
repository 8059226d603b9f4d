#pragma once

#include "MirvakCore/explore/ExploreTopic.h"
#include "MirvakCore/explore/ExploreTracker.h"
#include "MirvakCore/explore/ExploreTrackerReport.h"
#include "MirvakCore/explore/ExploreUserState.h"
#include "MirvakCore/platform/Date.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace mirvak {

class KeywordVocabulary;

// What the tracker editor does to its working copy of a tracker, as plain
// functions. Nothing here reaches the stored user state.
struct ExploreTrackerEditorRules {
    using Suggestion = ExploreTrackerReport::TermCount;
    // Proposals per tracker word, and in all.
    static constexpr std::int64_t suggestionsPerWord = 6;
    static constexpr std::size_t suggestionLimit = 8;

    // Every word starting with a capital and going on in lower case (ICU
    // title casing, no locale): "price, prices" → "Price, Prices".
    static std::string capitalized(std::string_view text);

    // Return in the word field. A blank draft changes nothing. Otherwise the
    // comma-separated pieces follow the tracker's words through the
    // normalising rules (repeats, over-long words and words past the
    // twelfth are dropped silently); an empty name (the empty string only)
    // becomes the capitalised draft; the draft is emptied.
    static void addTyped(ExploreTracker& tracker, std::string& draft);
    // The chip's button: removes the entries equal to `word` as written (no
    // folding); the list is not normalised again.
    static void removeWord(ExploreTracker& tracker, const std::string& word);
    // A proposal under "Also heard", appended in its folded form.
    static void addSuggestion(ExploreTracker& tracker, const std::string& term);
    // "Create" / "Save" is enabled while there are words or the trimmed
    // draft holds something.
    static bool canConfirm(const ExploreTracker& tracker, const std::string& draft);
    // The tracker handed to `save`: the draft added, then a blank name (of
    // spaces and tabs) replaced by the first word, or "Tracker" without
    // one; any other name stays exactly as typed.
    static ExploreTracker confirmed(ExploreTracker tracker, std::string draft);

    // "prices (3)".
    static std::string suggestionTitle(const Suggestion& suggestion);
    // The "Also heard" proposals for `words`: per word at most six, none
    // already a word or proposed before, at most eight in all. Asks
    // `suggest` once per word with the words to exclude; stops with none
    // when `stop` is requested (a newer word list replaced this one).
    using Suggest =
        std::function<std::vector<Suggestion>(const std::string& word, const std::vector<std::string>& excluding)>;
    static std::optional<std::vector<Suggestion>> suggestions(const std::vector<std::string>& words,
                                                              const Suggest& suggest, std::stop_token stop = {});
    // The same over a vocabulary of the corpus.
    static std::optional<std::vector<Suggestion>> suggestions(const std::vector<std::string>& words,
                                                              const KeywordVocabulary& vocabulary,
                                                              std::stop_token stop = {});

};

} // namespace mirvak
