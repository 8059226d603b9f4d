#pragma once

#include "Mirvak/ui/Theme.h"
#include "MirvakCore/analytics/MeetingDigest.h"
#include "MirvakCore/analytics/MeetingDigestPeriod.h"
#include "MirvakCore/platform/Date.h"

#include <QLocale>

#include <unicode/datefmt.h>
#include <unicode/locid.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace mirvak {

class ZonedCalendar;

// The decisions of the weekly digest page and its sections, as plain
// functions over values: the four tiles, which buttons are enabled, the
// width classes and the header's arrangement, and the texts, symbols and
// dividers of the meeting, highlight and missing rows. Nothing here draws
// or reads a clock.
struct WeeklyDigestRules {
    WeeklyDigestRules() = delete;

    // One at-a-glance tile. `trend`'s sign chooses the arrow before the
    // detail (0 or none: no arrow).
    struct Tile {
        std::string title;
        std::string symbol;
        Theme::Rgb tint;
        std::string value;
        std::optional<std::string> detail;
        std::optional<std::int64_t> trend;
        bool operator==(const Tile&) const = default;
    };

    // Meetings, Total Time, Average Length and Busiest Day. The count is
    // written with the grouping of `numbers`; the busiest day's name comes
    // from the calendar's locale, in its zone.
    static std::vector<Tile> tiles(const MeetingDigest& digest, const Theme& theme, const ZonedCalendar& calendar,
                                   const QLocale& numbers = QLocale::system());
    // "arrow.up.right", "arrow.down.right", or empty for no arrow.
    static std::string trendSymbol(std::optional<std::int64_t> trend);
    // The Total Time tile's trend: 0 below 30 s either way, else ±1.
    static std::int64_t durationTrend(double change);

    // A width of 820 or more (820 included).
    static constexpr int wideWidth = 820;
    static bool isWide(int width) { return width >= wideWidth; }
    static int tileColumns(bool wide) { return wide ? 4 : 2; }
    // Whether the title block, a flexible space of at least 12 and the
    // toolbar fit on one row 16 apart.
    static bool headerFitsOneRow(int titleWidth, int toolbarWidth, int available);

    // "This Week" is disabled while the current week is shown.
    static bool canShowThisWeek(const MeetingDigestPeriod& shown, const MeetingDigestPeriod& currentWeek) {
        return !(shown == currentWeek);
    }
    // "Next Week" only when the shown period has ended (its end at or
    // before now).
    static bool canShowNextWeek(const MeetingDigestPeriod& shown, Date now) { return shown.end <= now; }
    static bool canCopy(bool hasDigest) { return hasDigest; }
    static bool canExport(bool hasDigest, bool exporting) { return hasDigest && !exporting; }

    // "Finished recordings from <range> appear here. Last week you
    // recorded <n meetings> (<duration>)."
    static std::string emptyWeekText(const MeetingDigest& digest, const std::string& rangeText);
    // "Longest: <title>, <duration>", none without a longest meeting.
    static std::optional<std::string> meetingsSubtitle(const MeetingDigest& digest);

    // Meeting rows: "waveform" for a manual recording, else "video.fill".
    static std::string meetingSymbol(const MeetingDigestProvider& provider);
    // "Open “<title>”".
    static std::string openHelp(const std::string& title);
    // "<date> · <time> · <application>".
    static std::string meetingCaption(const MeetingDigest::Row& row, const std::string& date, const std::string& time);
    // "Note: <excerpt>" for a note, the excerpt alone otherwise; none
    // without an excerpt.
    static std::optional<std::string> excerptText(const MeetingDigest::Row& row);

    // Highlight rows: "Open “<meeting>” at <timestamp>".
    static std::string highlightHelp(const MeetingDigest::Highlight& highlight);
    // The note line: only a note that is not empty and differs from the
    // title.
    static std::optional<std::string> highlightNote(const MeetingDigest::Highlight& highlight);
    // "<meeting> · <date> · <timestamp>".
    static std::string highlightCaption(const MeetingDigest::Highlight& highlight, const std::string& date);
    // "3 more marked moments in these meetings.", none below 1.
    static std::optional<std::string> omittedHighlightsText(std::int64_t count);

    // Missing rows: "text.badge.xmark" without a transcript (also when the
    // summary is missing too), else "list.bullet.rectangle".
    static std::string missingSymbol(const MeetingDigest::Missing& missing);
    // "<date> · No transcript yet" or "<date> · No summary yet".
    static std::string missingCaption(const MeetingDigest::Missing& missing, const std::string& date);

    // Whether a row gets the divider below it: every row but the one whose
    // identity is that of the list's last element.
    static bool showsDivider(const std::string& id, const std::string& lastID) { return id != lastID; }

    // A start as the rows write it, in the calendar's zone and `locale`:
    // the abbreviated weekday, month and day ("Tue, Jan 7"), and the time
    // in the short style ("9:30 AM"). The formatters are made once per
    // object, as a page writes many dates. Not for two threads at once.
    class DateTexts {
    public:
        DateTexts(const ZonedCalendar& calendar, const icu::Locale& locale);
        ~DateTexts();
        DateTexts(const DateTexts&) = delete;
        DateTexts& operator=(const DateTexts&) = delete;
        std::string startDate(Date date) const;
        std::string startTime(Date date) const;

    private:
        std::unique_ptr<icu::DateFormat> date_;
        std::unique_ptr<icu::DateFormat> time_;
    };
    // The full weekday name of `date` in the calendar's locale and zone.
    static std::string weekdayName(Date date, const ZonedCalendar& calendar);
};

} // namespace mirvak
