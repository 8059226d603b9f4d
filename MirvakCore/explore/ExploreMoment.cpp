/*
 * Places pieces of a meeting's talk in time as moments and derives each moment's id, clock text
 * and hash from its fields. `make` takes the source, offset and text as given, while the `of`
 * overloads read them from an utterance. The overloads without a title work out the display title
 * and pass it on to those that take one. For a sentence, the times are estimated from where its
 * characters lie in the utterance.
 */
#include "MirvakCore/explore/ExploreMoment.h"

#include "MirvakCore/artifacts/TimelineClockText.h"
#include "MirvakCore/platform/Text.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace mirvak {

ExploreMoment ExploreMoment::make(const ExploreMeeting& meeting, SharedText sourceID, double offset,
                                  SharedTextSlice text, std::optional<SharedText> speaker, std::optional<double> end) {
    // An end before the offset becomes the offset, giving a moment of zero length rather than a
    // negative one. An absent end stays absent.
    if (end && *end < offset) {
        end = offset;
    }
    return ExploreMoment{meeting.id, meeting.displayTitle(), meeting.startedAt, std::move(sourceID),
                         offset, std::move(text), std::move(speaker), end};
}

// The display title is worked out on each call; a caller placing many moments of one meeting can
// pass it to the overload below instead.
ExploreMoment ExploreMoment::of(const ExploreMeeting& meeting, const ExploreUtterance& utterance) {
    return of(meeting, meeting.displayTitle(), utterance);
}

ExploreMoment ExploreMoment::of(const ExploreMeeting& meeting, const ExploreUtterance& utterance,
                                std::string_view sentence) {
    return of(meeting, meeting.displayTitle(), utterance, sentence);
}

ExploreMoment ExploreMoment::of(const ExploreMeeting& meeting, SharedText title, const ExploreUtterance& utterance) {
    return ExploreMoment{meeting.id, std::move(title), meeting.startedAt,
                         utterance.sourceID, utterance.start, utterance.text,
                         utterance.speaker, std::max(utterance.end, utterance.start)};
}

ExploreMoment ExploreMoment::of(const ExploreMeeting& meeting, SharedText title, const ExploreUtterance& utterance,
                                std::string_view sentence) {
    const double start = utterance.start;
    const double finish = utterance.end;
    double offset = start;
    double end = finish;
    const std::string_view whole = utterance.text;
    // This finds the first occurrence, so a sentence repeated within the utterance gets the times
    // of its first.
    const std::size_t found = whole.find(sentence);
    // Otherwise the moment keeps the whole utterance's times. The test for empty text also
    // prevents a division by zero characters.
    if (found != std::string_view::npos && start < finish && !whole.empty()) {
        const auto characters = static_cast<double>(text::characterCount(whole));
        const auto before = static_cast<double>(text::characterCount(std::string_view(whole).substr(0, found)));
        // A sentence that ends the utterance (most often the whole of it)
        // spans up to all of its characters, counted once.
        const auto through =
            found + sentence.size() == whole.size()
                ? characters
                : static_cast<double>(text::characterCount(std::string_view(whole).substr(0, found + sentence.size())));
        // Speech is taken as evenly paced: in 40 characters spoken from 10 to 20 seconds, a
        // sentence covering characters 10 to 30 runs from 12.5 to 17.5.
        offset = start + (finish - start) * before / characters;
        end = start + (finish - start) * through / characters;
    }
    // Found, the sentence is those bytes of the line: the moment shares them.
    SharedTextSlice text = found != std::string_view::npos ? utterance.text.slice(found, sentence.size())
                                                           : SharedTextSlice(sentence);
    return ExploreMoment{meeting.id, std::move(title), meeting.startedAt, utterance.sourceID,
                         offset, std::move(text), utterance.speaker, std::max(end, offset)};
}

std::int64_t ExploreMoment::tenths(double offset) {
    const double scaled = std::round(offset * 10);
    // NaN fails both range comparisons below, so it must be caught before the cast.
    if (std::isnan(scaled)) {
        return 0;
    }
    // 2^63 is the first double beyond the range; converting it or anything
    // larger would be undefined.
    constexpr double limit = 9223372036854775808.0;
    if (scaled >= limit) {
        return std::numeric_limits<std::int64_t>::max();
    }
    // Strictly less, because -2^63 itself fits the type.
    if (scaled < -limit) {
        return std::numeric_limits<std::int64_t>::min();
    }
    return static_cast<std::int64_t>(scaled);
}

std::string ExploreMoment::textHash(std::string_view text) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (char c : text) {
        // Without the cast, bytes above 127 would hash differently where `char` is signed.
        hash ^= static_cast<std::uint8_t>(c);
        hash *= 0x100000001b3ULL;
    }
    constexpr const char* digits = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string result;
    // Runs at least once, so a hash of 0 gives "0". Digits come lowest first, hence the reversal:
    // 71 yields "z", then "1", and becomes "1z".
    do {
        result.push_back(digits[hash % 36]);
        hash /= 36;
    } while (hash != 0);
    std::reverse(result.begin(), result.end());
    return result;
}

// Offset 12.34 gives "@123#" between meeting id and text hash. Moments of one meeting with equal
// text and the same rounded tenth share an id, whatever their speaker or source.
std::string ExploreMoment::id() const {
    return meetingID + "@" + std::to_string(tenths(offset)) + "#" + textHash(text);
}

std::string ExploreMoment::timestamp() const {
    return timelineClockText(offset);
}

} // namespace mirvak

namespace {

void combine(std::size_t& seed, std::size_t value) {
    // The shifts of the old seed make the result depend on the order of the fields.
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

// Equal doubles hash alike: 0 and -0 compare equal.
std::size_t hashNumber(double value) { return std::hash<double>{}(value == 0 ? 0.0 : value); }

} // namespace

std::size_t std::hash<mirvak::ExploreMoment>::operator()(const mirvak::ExploreMoment& moment) const noexcept {
    std::size_t seed = 0;
    combine(seed, std::hash<std::string>{}(moment.meetingID));
    combine(seed, std::hash<std::string>{}(moment.meetingTitle));
    combine(seed, hashNumber(moment.meetingStartedAt.secondsSince1970));
    combine(seed, std::hash<std::string>{}(moment.sourceID));
    combine(seed, hashNumber(moment.offset));
    combine(seed, std::hash<mirvak::SharedTextSlice>{}(moment.text));
    // An absent speaker or end mixes in a fixed number, so absence counts as a value too.
    combine(seed, moment.speaker ? std::hash<std::string>{}(*moment.speaker) : 0x51ed27u);
    combine(seed, moment.end ? hashNumber(*moment.end) : 0x3e11du);
    return seed;
}
