/*
 * Turns a computed digest into the texts, symbol names and small layout decisions of the weekly
 * digest page. The functions keep no state and work from their arguments alone. Captions take
 * dates and times as finished strings, which DateTexts can produce from one calendar and locale.
 * Where there is nothing to say the result is an empty optional or an empty string, while a tile
 * or weekday without a value shows a dash.
 */
#include "Mirvak/insights/WeeklyDigestRules.h"

#include "MirvakCore/analytics/MeetingDigestFormat.h"
#include "MirvakCore/platform/ZonedCalendar.h"

#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>

#include <fmt/format.h>

#include <cmath>
#include <memory>

namespace mirvak {

namespace {

using Format = MeetingDigestFormat;

std::string formatted(Date date, const icu::DateFormat& format) {
    icu::UnicodeString text;
    // ICU counts dates in milliseconds since 1970 as a double, so 1.5 s becomes 1500.0.
    format.format(date.secondsSince1970 * 1000.0, text);
    std::string result;
    text.toUTF8String(result);
    return result;
}

} // namespace

std::vector<WeeklyDigestRules::Tile> WeeklyDigestRules::tiles(const MeetingDigest& digest, const Theme& theme,
                                                              const ZonedCalendar& calendar, const QLocale& numbers) {
    // Current minus previous, so 3 meetings after 5 give -2, which trendSymbol() turns into the
    // downward arrow.
    const std::int64_t countChange = digest.current.count - digest.previous.count;
    const double durationChange = digest.current.duration - digest.previous.duration;
    std::vector<Tile> tiles;
    tiles.push_back({"Meetings", "person.2", theme.accent(),
                     numbers.toString(static_cast<qlonglong>(digest.current.count)).toStdString(),
                     Format::countDelta(countChange) + " vs last week", countChange});
    tiles.push_back({"Total Time", "clock", theme.paletteColor(1), Format::duration(digest.current.duration),
                     Format::durationDelta(durationChange) + " vs last week", durationTrend(durationChange)});
    // This tile compares nothing with last week, so it carries no trend and gets no arrow.
    tiles.push_back({"Average Length", "timer", theme.paletteColor(4),
                     Format::duration(digest.current.averageDuration()),
                     digest.backToBackCount > 0 ? fmt::format("{} back-to-back", digest.backToBackCount)
                                                : std::string("No back-to-back meetings"),
                     std::nullopt});
    if (digest.busiestDay) {
        tiles.push_back({"Busiest Day", "calendar", theme.paletteColor(2), weekdayName(digest.busiestDay->day, calendar),
                         Format::meetings(digest.busiestDay->count) + " \u00B7 " +
                             Format::duration(digest.busiestDay->duration),
                         std::nullopt});
    } else {
        // The tile stays in place without a busiest day, so the result has four tiles for every
        // digest.
        tiles.push_back({"Busiest Day", "calendar", theme.paletteColor(2), "\u2014", std::string("No meetings yet"),
                         std::nullopt});
    }
    return tiles;
}

// No trend and a trend of zero look alike: both give an empty name, meaning no arrow.
std::string WeeklyDigestRules::trendSymbol(std::optional<std::int64_t> trend) {
    if (!trend || *trend == 0) {
        return {};
    }
    return *trend > 0 ? "arrow.up.right" : "arrow.down.right";
}

std::int64_t WeeklyDigestRules::durationTrend(double change) {
    // The same 30 s as "no change" in the detail, so the arrow shows
    // exactly when the detail names a change.
    if (!std::isfinite(change) || std::abs(change) < 30) {
        return 0;
    }
    return change > 0 ? 1 : -1;
}

bool WeeklyDigestRules::headerFitsOneRow(int titleWidth, int toolbarWidth, int available) {
    // The fixed parts add up to 44, and an exact fit is accepted: widths 300 and 256 fit into 600
    // but not into 599.
    return titleWidth + 16 + 12 + 16 + toolbarWidth <= available;
}

// The range describes the empty week, while the count and duration come from the one before it.
std::string WeeklyDigestRules::emptyWeekText(const MeetingDigest& digest, const std::string& rangeText) {
    return "Finished recordings from " + rangeText + " appear here. Last week you recorded " +
           Format::meetings(digest.previous.count) + " (" + Format::duration(digest.previous.duration) + ").";
}

std::optional<std::string> WeeklyDigestRules::meetingsSubtitle(const MeetingDigest& digest) {
    if (!digest.longestMeeting) {
        return std::nullopt;
    }
    return "Longest: " + digest.longestMeeting->title + ", " + Format::duration(digest.longestMeeting->duration);
}

std::string WeeklyDigestRules::meetingSymbol(const MeetingDigestProvider& provider) {
    return provider.isManual() ? "waveform" : "video.fill";
}

std::string WeeklyDigestRules::openHelp(const std::string& title) { return "Open \u201C" + title + "\u201D"; }

std::string WeeklyDigestRules::meetingCaption(const MeetingDigest::Row& row, const std::string& date,
                                              const std::string& time) {
    return date + " \u00B7 " + time + " \u00B7 " + std::string(row.provider.name());
}

std::optional<std::string> WeeklyDigestRules::excerptText(const MeetingDigest::Row& row) {
    if (!row.excerpt) {
        return std::nullopt;
    }
    // Only an excerpt taken from a note is labelled; one from another source is returned as it
    // stands.
    if (row.excerptSource == MeetingDigest::ExcerptSource::note) {
        return "Note: " + *row.excerpt;
    }
    return *row.excerpt;
}

std::string WeeklyDigestRules::highlightHelp(const MeetingDigest::Highlight& highlight) {
    return "Open \u201C" + highlight.meetingTitle + "\u201D at " + highlight.timestamp();
}

std::optional<std::string> WeeklyDigestRules::highlightNote(const MeetingDigest::Highlight& highlight) {
    // A note that merely repeats the title is dropped, so the same words do not appear twice for
    // one highlight.
    if (highlight.note.empty() || highlight.note == highlight.title) {
        return std::nullopt;
    }
    return highlight.note;
}

std::string WeeklyDigestRules::highlightCaption(const MeetingDigest::Highlight& highlight, const std::string& date) {
    return highlight.meetingTitle + " \u00B7 " + date + " \u00B7 " + highlight.timestamp();
}

// A count of 1 gives "1 more marked moment in these meetings.", 3 gives "moments", and zero or a
// negative count gives no text.
std::optional<std::string> WeeklyDigestRules::omittedHighlightsText(std::int64_t count) {
    if (count < 1) {
        return std::nullopt;
    }
    return fmt::format("{} more marked {} in these meetings.", count, count == 1 ? "moment" : "moments");
}

// A missing transcript takes precedence over a missing summary. missingCaption() makes the same
// test, so symbol and caption agree.
std::string WeeklyDigestRules::missingSymbol(const MeetingDigest::Missing& missing) {
    return missing.missingTranscript ? "text.badge.xmark" : "list.bullet.rectangle";
}

std::string WeeklyDigestRules::missingCaption(const MeetingDigest::Missing& missing, const std::string& date) {
    return date + " \u00B7 " + (missing.missingTranscript ? "No transcript yet" : "No summary yet");
}

// A failing ICU step leaves the format concerned null instead of throwing, and startDate() or
// startTime() then returns an empty string.
WeeklyDigestRules::DateTexts::DateTexts(const ZonedCalendar& calendar, const icu::Locale& locale) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    if (U_SUCCESS(status) && generator) {
        // The skeleton names only the wanted fields: short weekday, short month and day. The
        // generator picks their order and punctuation for the locale, so the pattern must not be
        // written out by hand.
        const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString("EEEMMMd"), status);
        if (U_SUCCESS(status)) {
            auto format = std::make_unique<icu::SimpleDateFormat>(pattern, locale, status);
            if (U_SUCCESS(status)) {
                date_ = std::move(format);
            }
        }
    }
    time_.reset(icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, locale));
    // Both formats start with ICU's default calendar and time zone. Without this step a meeting
    // near midnight could be shown under another day or hour than the given calendar assigns to
    // it. Either pointer may be null here.
    for (icu::DateFormat* format : {date_.get(), time_.get()}) {
        if (format) {
            format->setCalendar(calendar.calendar());
        }
    }
}

WeeklyDigestRules::DateTexts::~DateTexts() = default;

std::string WeeklyDigestRules::DateTexts::startDate(Date date) const { return date_ ? formatted(date, *date_) : ""; }

std::string WeeklyDigestRules::DateTexts::startTime(Date date) const { return time_ ? formatted(date, *time_) : ""; }

std::string WeeklyDigestRules::weekdayName(Date date, const ZonedCalendar& calendar) {
    const auto weekday = calendar.weekday(date);
    const std::vector<std::string> names = calendar.weekdaySymbols();
    // Weekdays count from 1 and the names from 0, so weekday 1 reads names[0]. Testing for less
    // than 1 first keeps a negative value from becoming a huge index in the cast. A date without a
    // weekday, or a number beyond the names, gives the dash.
    if (!weekday || *weekday < 1 || static_cast<std::size_t>(*weekday) > names.size()) {
        return "\u2014";
    }
    return names[static_cast<std::size_t>(*weekday - 1)];
}

} // namespace mirvak
