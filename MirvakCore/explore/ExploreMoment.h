#pragma once

#include "MirvakCore/explore/ExploreMeeting.h"
#include "MirvakCore/platform/Date.h"
#include "MirvakCore/platform/SharedText.h"
#include "MirvakCore/platform/SharedTextSlice.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace mirvak {

// A quotable point of a meeting: where to play it (source and offset in
// seconds from that source's start) and what was said. Its `id` is stored
// by other parts as the key of starred and hidden quotes and review cards,
// so the recipe must never change.
//
// The meeting's id and title, the source and the speaker are shared texts:
// a meeting's moments (and the lines they come from) hold one copy of each.
// The text of a moment made of a line, or of one of its sentences, is the
// very bytes of the line in its meeting's block.
struct ExploreMoment {
    SharedText meetingID;
    SharedText meetingTitle;
    Date meetingStartedAt;
    // Empty when the moment has no recorded source.
    SharedText sourceID;
    double offset = 0;
    SharedTextSlice text;
    std::optional<SharedText> speaker;
    // Never less than `offset`.
    std::optional<double> end;

    // The moment of a meeting at `offset`: the meeting's id, display title
    // and start, the rest as given, except that an end below the offset is
    // raised to it.
    static ExploreMoment make(const ExploreMeeting& meeting, SharedText sourceID, double offset, SharedTextSlice text,
                              std::optional<SharedText> speaker, std::optional<double> end);
    // The moment of a whole utterance: its source, text and speaker, from
    // its start to the larger of its end and start.
    static ExploreMoment of(const ExploreMeeting& meeting, const ExploreUtterance& utterance);
    // The moment of one sentence of an utterance: the utterance's time
    // shared out by characters. Where the sentence first occurs (exactly) in
    // the text, the moment spans that share of the utterance; when it does
    // not occur, or the utterance has no length, the whole utterance.
    static ExploreMoment of(const ExploreMeeting& meeting, const ExploreUtterance& utterance,
                            std::string_view sentence);
    // The same two with the meeting's display title given, for builders
    // that make many moments of one meeting.
    static ExploreMoment of(const ExploreMeeting& meeting, SharedText title, const ExploreUtterance& utterance);
    static ExploreMoment of(const ExploreMeeting& meeting, SharedText title, const ExploreUtterance& utterance,
                            std::string_view sentence);

    // meetingID "@" the offset in tenths of a second (halves away from
    // zero) "#" textHash(text): "M@123#3ij4032qvzk23". A NaN offset counts
    // as 0; offsets beyond the 64-bit range take its bounds.
    std::string id() const;
    // The offset as a marked moment shows it: "m:ss", from an hour on
    // "h:mm:ss".
    std::string timestamp() const;

    // FNV-1a 64 of the UTF-8 bytes in base 36, lower case, no leading zeros.
    static std::string textHash(std::string_view text);
    // The offset part of `id`.
    static std::int64_t tenths(double offset);

    bool operator==(const ExploreMoment&) const = default;
};

} // namespace mirvak

// Moments are kept in hashed sets (starred quotes, review cards): the hash
// covers all eight fields, as equality does.
template <>
struct std::hash<mirvak::ExploreMoment> {
    std::size_t operator()(const mirvak::ExploreMoment& moment) const noexcept;
};
