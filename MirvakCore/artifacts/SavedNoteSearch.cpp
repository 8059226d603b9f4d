/*
 * Finds a query in a moment's note or title and cuts a short excerpt around the hit. A Query holds
 * a matcher and a cheaper screen built from the same normalised text; a field passes the screen
 * first, then the matcher, whose byte range is turned into character positions and handed to
 * excerpt. The preview takes that last step without a search, so hits and previews are cut by the
 * same rules.
 */
#include "MirvakCore/artifacts/SavedNoteSearch.h"

#include "MirvakCore/archive/transcripts/CharacterBoundaries.h"
#include "MirvakCore/archive/transcripts/TranscriptFind.h"
#include "MirvakCore/artifacts/MomentMarker.h"
#include "MirvakCore/platform/InsensitiveScreen.h"
#include "MirvakCore/platform/Text.h"

#include <algorithm>
#include <vector>

namespace mirvak {

namespace {

constexpr std::size_t windowLength = 180;
constexpr std::size_t maximumLead = 60;
const std::string ellipsis = "\u2026";

// The excerpt of the first match of the matcher's query in `text`, or none.
std::optional<std::string> excerptOfMatch(std::string_view text, text::InsensitiveMatcher& matcher) {
    const auto match = matcher.find(text);
    if (!match || match->begin >= match->end || match->end > text.size()) {
        return std::nullopt;
    }
    // Widened to whole user-perceived characters, counted as characters.
    const std::vector<std::size_t> boundaries = characterBoundaries(text);
    // The boundary at or before the match's first byte, so a match starting inside a character
    // takes the whole of it. With boundaries 0, 1, 3, 4 a match on bytes 2 to 3 widens to bytes 1
    // to 3: first 1, count 1.
    const auto after = std::upper_bound(boundaries.begin(), boundaries.end(), match->begin);
    const auto first = std::prev(after);
    const auto last = std::lower_bound(boundaries.begin(), boundaries.end(), match->end);
    if (last == boundaries.end()) {
        return std::nullopt;
    }
    return SavedNoteSearch::excerpt(text, static_cast<std::size_t>(first - boundaries.begin()),
                                    static_cast<std::size_t>(last - first));
}

} // namespace

std::string SavedNoteSearch::excerpt(std::string_view text, std::size_t first, std::size_t count) {
    const std::vector<std::size_t> boundaries = characterBoundaries(text);
    const std::size_t length = boundaries.size() - 1;
    // A long match eats into the lead so that it still fits the window: count 20 leaves 60, count
    // 150 leaves 30, and from 180 on the excerpt starts at the match itself.
    const std::size_t lead = std::min(windowLength - std::min(count, windowLength), maximumLead);
    const std::size_t start = first > lead ? std::min(first - lead, length) : 0;
    const std::size_t end = std::min(start + windowLength, length);
    std::string result;
    if (start > 0) {
        result += ellipsis;
    }
    // Collapsing comes after the cut, so the result can hold fewer than 180 characters.
    result += text::collapsedWhitespace(text.substr(boundaries[start], boundaries[end] - boundaries[start]));
    if (end < length) {
        result += ellipsis;
    }
    return result;
}

std::optional<std::string> SavedNoteSearch::snippet(const MomentMarker& moment, std::string_view query,
                                                    const std::string& locale) {
    return Query(query, locale).snippet(moment);
}

SavedNoteSearch::Query::Query(std::string_view query, const std::string& locale) {
    // Both pointers are set together or stay null, which lets snippet test the matcher alone.
    if (const auto normalized = TranscriptFind::normalizedQuery(query, locale)) {
        matcher_ = std::make_unique<text::InsensitiveMatcher>(*normalized, locale);
        screen_ = std::make_unique<text::InsensitiveScreen>(*normalized, locale);
    }
}

SavedNoteSearch::Query::~Query() = default;

std::optional<std::string> SavedNoteSearch::Query::snippet(const MomentMarker& moment) {
    if (!matcher_) {
        return std::nullopt;
    }
    // Most notes hold no match: the screen tells most of them so without
    // the collator's search.
    if (screen_->mayMatch(moment.note)) {
        // A note that passes the screen may still hold no match, and the title then gets its turn.
        if (auto found = excerptOfMatch(moment.note, *matcher_)) {
            return found;
        }
    }
    if (!screen_->mayMatch(moment.title)) {
        return std::nullopt;
    }
    return excerptOfMatch(moment.title, *matcher_);
}

std::string SavedNoteSearch::preview(const MomentMarker& moment) {
    const std::string& text = text::trimmed(moment.note).empty() ? moment.title : moment.note;
    return excerpt(text, 0, 0);
}

} // namespace mirvak
