#include "MirvakCore/archive/transcripts/TranscriptFind.h"

#include "MirvakCore/archive/transcripts/CharacterBoundaries.h"

#include <algorithm>

namespace mirvak {

bool TranscriptFind::containsBaseCharacter(std::string_view text) {
    const auto scalars = text::codePoints(text);
    return std::any_of(scalars.begin(), scalars.end(), [](char32_t scalar) { return !text::isNonBase(scalar); });
}

std::optional<std::string> TranscriptFind::normalizedQuery(std::string_view query, const std::string& /*locale*/) {
    std::string trimmed = text::trimmed(query);
    // Folding removes diacritics the same way in every locale; the locale
    // only matters to the comparison itself.
    if (!containsBaseCharacter(trimmed) || text::folded(trimmed).empty()) {
        return std::nullopt;
    }
    return trimmed;
}

std::vector<text::ByteRange> TranscriptFind::ranges(std::string_view text, std::string_view query,
                                                    const std::string& locale) {
    std::vector<text::ByteRange> result;
    const auto normalized = normalizedQuery(query, locale);
    if (!normalized || text.empty()) {
        return result;
    }
    std::vector<std::size_t> boundaries;
    std::size_t position = 0;
    while (true) {
        const auto match = text::findInsensitive(text, *normalized, position, locale);
        if (!match || match->begin >= match->end || match->end > text.size()) {
            break;
        }
        // A match that starts or ends inside a user-perceived character is
        // widened to cover all of it, so a highlight never splits one.
        if (boundaries.empty()) {
            boundaries = characterBoundaries(text);
        }
        auto after = std::upper_bound(boundaries.begin(), boundaries.end(), match->begin);
        const std::size_t begin = *std::prev(after);
        const std::size_t end = *std::lower_bound(boundaries.begin(), boundaries.end(), match->end);
        result.push_back({begin, end});
        if (end >= text.size()) {
            break;
        }
        position = end;
    }
    return result;
}

TranscriptFindResults TranscriptFind::search(const std::vector<TranscriptUtterance>& utterances,
                                             std::string_view query, const std::string& locale,
                                             const std::function<void()>& checkCancellation) {
    checkCancellation();
    const auto normalized = normalizedQuery(query, locale);
    if (!normalized) {
        return TranscriptFindResults::empty();
    }
    std::vector<std::string> matches;
    // One search object for the whole revision: setting one up per passage
    // cost as much as the matching itself.
    text::InsensitiveMatcher matcher(*normalized, locale);
    for (const auto& utterance : utterances) {
        checkCancellation();
        if (matcher.matches(utterance.text)) {
            matches.push_back(utterance.id);
        }
    }
    return TranscriptFindResults::make(*normalized, std::move(matches));
}

} // namespace mirvak
