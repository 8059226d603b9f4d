/*
 * Turns a moment and the player's state into the words, symbols and yes-or-no answers that the
 * Explore views show. The functions keep nothing between calls, apart from the date format that
 * shortDate caches for each thread and that citation uses through it.
 */
#include "Mirvak/explore-views/ExploreMomentRules.h"

#include "MirvakCore/explore/ExploreMoment.h"
#include "MirvakCore/explore/ExploreUtterance.h"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <memory>

namespace mirvak {

namespace {

// How far a moment may lie outside a line that still counts as holding it.
constexpr double highlightSlack = 0.5;

} // namespace

std::string ExploreMomentRules::shortDate(Date date, const std::string& locale, const std::string& timeZone) {
    // A list asks once per row: the format is made once per locale, time
    // zone and thread (a format is not safe across threads).
    struct Cached {
        std::string locale;
        std::string zone;
        std::string defaultZone;
        std::unique_ptr<icu::DateFormat> format;
    };
    thread_local Cached cached;
    const icu::Locale chosen = locale.empty() ? icu::Locale::getDefault() : icu::Locale(locale.c_str());
    // The user's zone may change while the program runs (the tests change
    // it); its id keys the cache too.
    std::string defaultZone;
    // Only an empty time zone depends on the default one. With a named zone this id stays empty,
    // so a change of the default does not rebuild the format.
    if (timeZone.empty()) {
        std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
        icu::UnicodeString id;
        zone->getID(id);
        id.toUTF8String(defaultZone);
    }
    if (!cached.format || cached.locale != chosen.getName() || cached.zone != timeZone ||
        cached.defaultZone != defaultZone) {
        cached.format.reset(icu::DateFormat::createDateInstance(icu::DateFormat::kMedium, chosen));
        cached.locale = chosen.getName();
        cached.zone = timeZone;
        cached.defaultZone = defaultZone;
        if (cached.format && !timeZone.empty()) {
            // The format takes ownership of the zone. Without this call it keeps the default zone
            // of the time it was made, which is why a new default needs a new format.
            cached.format->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(timeZone)));
        }
    }
    // When no format could be made the date is empty, and the next call tries again.
    if (!cached.format) {
        return {};
    }
    icu::UnicodeString text;
    // ICU counts dates in milliseconds, hence the factor.
    cached.format->format(date.secondsSince1970 * 1000.0, text);
    std::string result;
    text.toUTF8String(result);
    return result;
}

std::optional<std::string> ExploreMomentRules::captionTimestamp(const ExploreMoment& moment) {
    // An offset of 0 gives no caption timestamp, though citation and the play texts print the
    // timestamp at any offset.
    if (moment.offset > 0) {
        return moment.timestamp();
    }
    return std::nullopt;
}

std::string ExploreMomentRules::citation(const ExploreMoment& moment, const std::string& locale,
                                         const std::string& timeZone) {
    return "\u201C" + moment.text + "\u201D \u2014 " + moment.speaker.value_or("Unknown") + ", " +
           moment.meetingTitle + ", " + shortDate(moment.meetingStartedAt, locale, timeZone) + " " +
           moment.timestamp();
}

// Both ends are inclusive: a line from 10.0 to 12.0 is highlighted for offsets from 9.5 to 12.5.
// Neighbouring lines can therefore both match, as a next line starting at 12.0 does for an offset
// of 12.2.
bool ExploreMomentRules::highlighted(const ExploreUtterance& line, const ExploreMoment& moment) {
    return line.start <= moment.offset + highlightSlack && moment.offset - highlightSlack <= line.end;
}

// A running recording rules out every moment. Otherwise a moment needs an offset above 0 or a
// source: offset 0 with a source can play, offset 0 without one cannot.
bool ExploreMomentRules::canPlay(const ExploreMoment& moment, bool isRecording) {
    return !isRecording && !(moment.offset <= 0 && moment.sourceID.empty());
}

// Any state other than playing gets the play symbol, and the texts below split the states the same
// way, so symbol and words agree.
std::string ExploreMomentRules::playSymbol(ExploreClipPlayer::State state) {
    return state == ExploreClipPlayer::State::playing ? "stop.circle.fill" : "play.circle";
}

std::string ExploreMomentRules::playToolTip(ExploreClipPlayer::State state, const ExploreMoment& moment) {
    if (state == ExploreClipPlayer::State::playing) {
        return "Stop";
    }
    return "Play this moment (" + moment.timestamp() + ")";
}

std::string ExploreMomentRules::playAccessibleLabel(ExploreClipPlayer::State state, const ExploreMoment& moment) {
    if (state == ExploreClipPlayer::State::playing) {
        return "Stop";
    }
    return "Play " + moment.timestamp();
}

std::string ExploreMomentRules::playMenuTitle(ExploreClipPlayer::State state) {
    return state == ExploreClipPlayer::State::playing ? "Stop" : "Play";
}

} // namespace mirvak
