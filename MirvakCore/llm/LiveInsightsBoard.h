#pragma once

#include "MirvakCore/archive/library/capture/LiveTranscriptUpdate.h"
#include "MirvakCore/llm/LiveInsight.h"
#include "MirvakCore/llm/LiveInsightsDraft.h"
#include "MirvakCore/platform/Date.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace mirvak {

// The live insights of one meeting from one refresh to the next: every
// item in insertion order (oldest first), dismissed ones included, so that
// a dismissed suggestion absorbs later matches and never comes back.
//
// Every operation is pure: no files, no clock (the caller passes `now`),
// no errors. Drafted items that clean to nothing, inconsistencies without a
// cited time inside the window, unreadable citations and unknown
// identifiers are skipped silently.
//
// After each merge the caps hold: at most 5 questions, 20 inconsistencies
// and 50 follow-ups that are not dismissed, and at most 300 dismissed items
// in all, so a merged board holds at most 375 items.
struct LiveInsightsBoard {
    std::vector<LiveInsight> items;

    bool operator==(const LiveInsightsBoard&) const = default;

    static constexpr std::size_t maxQuestions = 5;
    static constexpr std::size_t maxInconsistencies = 20;
    static constexpr std::size_t maxFollowUps = 50;
    static constexpr std::size_t maxHidden = 300;
    // Characters an item text keeps before it is cut back to a space and
    // "…" is added; characters an owner keeps.
    static constexpr std::int64_t maximumTextCharacters = 300;
    static constexpr std::int64_t maximumOwnerCharacters = 60;
    // Cited times an item takes from one drafted item.
    static constexpr std::size_t maximumCitedTimes = 4;

    // The items of `kind` that are not dismissed: questions and
    // inconsistencies newest first, follow-ups oldest first.
    std::vector<LiveInsight> visible(LiveInsightKind kind) const;
    // True without items or when every item is dismissed.
    bool isEmpty() const;
    // Whether the drafted item would be recognised as an item of `kind`
    // already on the board, whatever that item's status.
    bool contains(const LiveInsightsDraft::Item& item, LiveInsightKind kind) const;
    // The first item with `id` takes `status` and `updatedAt` = now; an
    // unknown identifier changes nothing.
    void setStatus(LiveInsight::Status status, std::string_view id, Date now);

    // Merges one refresh. `windowLines` are the lines of the transcript
    // window the draft was made from; they bound the cited times, and for a
    // cues draft tell which rows it read. Steps: (1) a model draft with at
    // least one usable question removes the open questions it no longer
    // suggests; a cues draft removes the open cues follow-ups it no longer
    // yields whose every time is the start of one of its rows (the row was
    // read again, its words revised); (2) questions, then
    // inconsistencies, then follow-ups are cleaned and either united with
    // the first matching item of their kind (times joined, `updatedAt`
    // renewed, all else kept) or appended as new open items;
    // (3) the caps per kind remove the oldest questions and dismiss the
    // oldest inconsistencies and follow-ups beyond them; (4) the oldest
    // dismissed items beyond 300 are removed.
    void merge(const LiveInsightsDraft& draft, std::span<const LiveTranscriptUpdate> windowLines,
               LiveInsight::Origin origin, Date now);

    // Whitespace collapsed, "-", "•", "*", "·" and spaces trimmed at both
    // ends; nothing when fewer than 6 characters or a match key of fewer
    // than 4 characters remain; more than 300 characters are cut to 300,
    // back to the last space, plus "…".
    static std::optional<std::string> cleanedText(std::string_view text);
    // Whether a candidate key matches an item's key: equal, or equal sets
    // of numeric words and word sets overlapping by at least 0.7
    // (intersection over union).
    static bool keysMatch(std::string_view candidate, std::string_view matchKey);
    // The cited clock times that lie within the window's lines, one second
    // of slack on each side: unique, ascending, at most four.
    static std::vector<double> resolvedTimestamps(const std::vector<std::string>& citations,
                                                  std::span<const LiveTranscriptUpdate> lines);

    // JSON form: {"items": [...]}, the key required.
    static LiveInsightsBoard fromJSON(const nlohmann::json& value);
    nlohmann::json toJSON() const;
};

} // namespace mirvak
