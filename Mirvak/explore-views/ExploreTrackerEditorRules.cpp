/*
 * Edits a working copy of a tracker in place and keeps nothing between calls. Typed text and
 * accepted proposals join the existing words, and the combined list goes through
 * KeywordTrackers::normalized, while removal erases directly. Confirming runs the same path as
 * typing, so a draft still in the field is added as if Return had been pressed. Proposals are
 * gathered word by word through a callback, which the vocabulary overload supplies.
 */
#include "Mirvak/explore-views/ExploreTrackerEditorRules.h"

#include "MirvakCore/explore/KeywordTrackers.h"
#include "MirvakCore/platform/Text.h"

#include <algorithm>

#include <fmt/format.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace mirvak {

namespace {

// Blank text returns early because substr throws when its start is npos.
std::string trimmedOfSpacesAndTabs(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

} // namespace

std::string ExploreTrackerEditorRules::capitalized(std::string_view text) {
    icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), int32_t(text.size())));
    unicode.toTitle(nullptr, icu::Locale::getRoot());
    std::string result;
    unicode.toUTF8String(result);
    return result;
}

void ExploreTrackerEditorRules::addTyped(ExploreTracker& tracker, std::string& draft) {
    const std::string text = text::trimmed(draft);
    if (text.empty()) {
        return;
    }
    std::vector<std::string> candidates = tracker.terms;
    std::size_t start = 0;
    // A text with n commas gives n + 1 pieces: "price, prices" adds "price" and " prices", the
    // space and any empty piece being left to normalized().
    while (true) {
        const std::size_t comma = text.find(',', start);
        candidates.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) {
            break;
        }
        start = comma + 1;
    }
    tracker.terms = KeywordTrackers::normalized(candidates);
    // The name is taken from the whole draft, commas included, not from the words that survived.
    if (tracker.name.empty()) {
        tracker.name = capitalized(text);
    }
    draft.clear();
}

void ExploreTrackerEditorRules::removeWord(ExploreTracker& tracker, const std::string& word) {
    std::erase(tracker.terms, word);
}

void ExploreTrackerEditorRules::addSuggestion(ExploreTracker& tracker, const std::string& term) {
    std::vector<std::string> candidates = tracker.terms;
    candidates.push_back(term);
    tracker.terms = KeywordTrackers::normalized(candidates);
}

bool ExploreTrackerEditorRules::canConfirm(const ExploreTracker& tracker, const std::string& draft) {
    return !tracker.terms.empty() || !trimmedOfSpacesAndTabs(draft).empty();
}

ExploreTracker ExploreTrackerEditorRules::confirmed(ExploreTracker tracker, std::string draft) {
    // Both arguments are copies, so the caller keeps its own. The draft goes first so that its
    // words can supply the name: a name of two spaces, no words and the draft "price" end with the
    // first word as the name.
    addTyped(tracker, draft);
    if (trimmedOfSpacesAndTabs(tracker.name).empty()) {
        tracker.name = tracker.terms.empty() ? std::string("Tracker") : tracker.terms.front();
    }
    return tracker;
}

std::string ExploreTrackerEditorRules::suggestionTitle(const Suggestion& suggestion) {
    return fmt::format("{} ({})", suggestion.term, suggestion.count);
}

std::optional<std::vector<ExploreTrackerEditorRules::Suggestion>>
ExploreTrackerEditorRules::suggestions(const std::vector<std::string>& words, const Suggest& suggest,
                                       std::stop_token stop) {
    std::vector<Suggestion> found;
    for (const std::string& word : words) {
        if (stop.stop_requested()) {
            return std::nullopt;
        }
        // Terms found for earlier words are passed as excluded too, which keeps a later word from
        // proposing them again.
        std::vector<std::string> excluding = words;
        for (const Suggestion& suggestion : found) {
            excluding.push_back(suggestion.term);
        }
        std::vector<Suggestion> list = suggest(word, excluding);
        found.insert(found.end(), list.begin(), list.end());
    }
    // Catches a stop that came during the last call to suggest.
    if (stop.stop_requested()) {
        return std::nullopt;
    }
    // Cut after the last word, so earlier words win: lists of 6, 6 and 2 make 14, of which the
    // first six and two of the second remain.
    if (found.size() > suggestionLimit) {
        found.resize(suggestionLimit);
    }
    return found;
}

std::optional<std::vector<ExploreTrackerEditorRules::Suggestion>>
ExploreTrackerEditorRules::suggestions(const std::vector<std::string>& words, const KeywordVocabulary& vocabulary,
                                       std::stop_token stop) {
    return suggestions(
        words,
        [&](const std::string& word, const std::vector<std::string>& excluding) {
            return KeywordTrackers::suggestions(word, vocabulary, excluding, suggestionsPerWord);
        },
        stop);
}


} // namespace mirvak
