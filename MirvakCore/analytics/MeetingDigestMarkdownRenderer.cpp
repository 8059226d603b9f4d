/*
 * Writes the digest top to bottom into one string, a line at a time, and builds the title, range
 * text and file name on their own. A public call that needs localized dates creates one DateTexts
 * and hands it to the private overloads of title and rangeText, so its formatters live exactly as
 * long as that call. Text from the digest and dates from ICU go through escaped with the place
 * where they land; fixed English, counts and durations are written as they are.
 */
#include "MirvakCore/analytics/MeetingDigestMarkdownRenderer.h"

#include "MirvakCore/analytics/MeetingDigestFormat.h"
#include "MirvakCore/platform/Text.h"

#include <fmt/format.h>

#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>

#include <map>
#include <memory>
#include <utility>

namespace mirvak {

namespace {

using Format = MeetingDigestFormat;

// A formatter of `pattern` in the calendar's zone and calendar system, or
// none when ICU cannot make one.
std::unique_ptr<icu::SimpleDateFormat> formatter(const icu::UnicodeString& pattern, const icu::Locale& locale,
                                                 const ZonedCalendar& calendar) {
    // ICU reports failure through the status and does nothing when handed one that already failed,
    // so it has to start at zero.
    UErrorCode status = U_ZERO_ERROR;
    auto format = std::make_unique<icu::SimpleDateFormat>(pattern, locale, status);
    if (U_FAILURE(status)) {
        return nullptr;
    }
    // Until this call the formatter uses the process's default time zone and the locale's own
    // calendar, which could put a late meeting on the wrong day.
    format->setCalendar(calendar.calendar());
    return format;
}

std::string formatted(Date date, const icu::SimpleDateFormat& format) {
    icu::UnicodeString text;
    // ICU counts time in milliseconds since 1970 while Date holds seconds, so 1.5 becomes 1500.
    format.format(date.secondsSince1970 * 1000.0, text);
    std::string result;
    text.toUTF8String(result);
    return result;
}

// For a single date with a ready pattern; an empty string means that no formatter could be made.
std::string formatted(Date date, const icu::UnicodeString& pattern, const icu::Locale& locale,
                      const ZonedCalendar& calendar) {
    const auto format = formatter(pattern, locale, calendar);
    return format ? formatted(date, *format) : std::string();
}

// The POSIX locale keeps plain digits and this field order whatever the user's locale is; the zone
// and the year count still come from the calendar.
std::string fixedDate(Date date, const ZonedCalendar& calendar) {
    return formatted(date, icu::UnicodeString("yyyy-MM-dd"), icu::Locale("en_US_POSIX"), calendar);
}

const char* unit(const MeetingDigestPeriod& period) {
    return period.kind == MeetingDigestPeriod::Kind::week ? "week" : "period";
}

// One meeting needs its own sentence for the grammar; 2 and above share the plural form.
std::string backToBackLine(const MeetingDigest& digest) {
    const std::string threshold = Format::duration(digest.backToBackThreshold);
    switch (digest.backToBackCount) {
    case 0:
        return "- Back-to-back: none (every meeting had at least " + threshold + " of breathing room)";
    case 1:
        return "- Back-to-back: 1 meeting started less than " + threshold + " after the previous one ended";
    default:
        return fmt::format("- Back-to-back: {} meetings started less than {} after the previous one ended",
                           digest.backToBackCount, threshold);
    }
}

} // namespace

MeetingDigestMarkdownRenderer::MeetingDigestMarkdownRenderer(ZonedCalendar calendar, icu::Locale locale)
    : calendar(std::move(calendar)), locale(std::move(locale)) {}

// Keeps references to the renderer's locale and calendar, so an instance must not outlive the
// renderer that created it.
class MeetingDigestMarkdownRenderer::DateTexts {
public:
    DateTexts(const icu::Locale& locale, const ZonedCalendar& calendar) : locale_(locale), calendar_(calendar) {}

    // The date in the locale's form of `skeleton` ("yMMMd", "EEEMMMd" ...).
    std::string text(Date date, const std::string& skeleton) {
        auto found = formats_.find(skeleton);
        if (found == formats_.end()) {
            // A failed attempt is stored too, as a null formatter, so a skeleton that cannot be
            // made is tried once and later dates go straight to the fallback.
            found = formats_.emplace(skeleton, make(skeleton)).first;
        }
        std::string text = found->second ? formatted(date, *found->second) : std::string();
        // A locale without pattern data still gets a readable date.
        return text.empty() ? fixedDate(date, calendar_) : text;
    }

private:
    // Turns a skeleton, which only names the wanted fields, into the locale's own pattern: "MMMd"
    // becomes "MMM d" in English and "d. MMM" in German.
    std::unique_ptr<icu::SimpleDateFormat> make(const std::string& skeleton) {
        UErrorCode status = U_ZERO_ERROR;
        // One generator serves every skeleton of the call. If creating it fails it stays null, so
        // the next new skeleton tries again.
        if (!generator_) {
            generator_.reset(icu::DateTimePatternGenerator::createInstance(locale_, status));
            if (U_FAILURE(status)) {
                generator_.reset();
            }
        }
        if (!generator_) {
            return nullptr;
        }
        // A failed status has already returned above with the null generator, so the status passed
        // here is a success or a mere warning.
        const icu::UnicodeString pattern = generator_->getBestPattern(icu::UnicodeString::fromUTF8(skeleton), status);
        return U_SUCCESS(status) ? formatter(pattern, locale_, calendar_) : nullptr;
    }

    const icu::Locale& locale_;
    const ZonedCalendar& calendar_;
    std::unique_ptr<icu::DateTimePatternGenerator> generator_;
    std::map<std::string, std::unique_ptr<icu::SimpleDateFormat>> formats_;
};

// A 24-hour clock in every locale, padded to two digits, as in "09:05". A date the calendar cannot
// break into fields gives "00:00".
std::string MeetingDigestMarkdownRenderer::timeText(Date date) const {
    const auto fields = calendar.fields(date);
    return fmt::format("{:02}:{:02}", fields ? fields->hour : 0, fields ? fields->minute : 0);
}

std::string MeetingDigestMarkdownRenderer::rangeText(const MeetingDigestPeriod& period) const {
    DateTexts dates(locale, calendar);
    return rangeText(period, dates);
}

// Both ends are looked up in the renderer's calendar, so the year comparison agrees with the years
// that get printed. December 30, 2024 to January 5, 2025 shows both years; January 6 to January
// 12, 2025 shows only the last.
std::string MeetingDigestMarkdownRenderer::rangeText(const MeetingDigestPeriod& period, DateTexts& dates) const {
    const Date last = period.lastIncludedDate();
    const auto startFields = calendar.fields(period.start);
    const auto lastFields = calendar.fields(last);
    // When either lookup fails the years count as different, and the start is written with its
    // year.
    const bool sameYear = startFields && lastFields && startFields->year == lastFields->year;
    return dates.text(period.start, sameYear ? "MMMd" : "yMMMd") + " \u2013 " + dates.text(last, "yMMMd");
}

std::string MeetingDigestMarkdownRenderer::title(const MeetingDigest& digest) const {
    DateTexts dates(locale, calendar);
    return title(digest, dates);
}

// The result is plain text, not yet escaped; markdown escapes it as a whole for the heading.
std::string MeetingDigestMarkdownRenderer::title(const MeetingDigest& digest, DateTexts& dates) const {
    const char* kind = digest.period.kind == MeetingDigestPeriod::Kind::week ? "Weekly digest" : "Meeting digest";
    return std::string(kind) + " \u00b7 " + rangeText(digest.period, dates);
}

// Uses the fixed date form, so the name holds no locale punctuation and files of one kind sort by
// date.
std::string MeetingDigestMarkdownRenderer::suggestedFilename(const MeetingDigest& digest) const {
    const char* kind = digest.period.kind == MeetingDigestPeriod::Kind::week ? "Mirvak weekly digest "
                                                                             : "Mirvak meeting digest ";
    return std::string(kind) + fixedDate(digest.period.start, calendar) + ".md";
}

// The order matters: line breaks have to become spaces before control characters are dropped, or
// the words around them would run together. Escaping comes last, so it judges the text exactly as
// it will be written.
std::string MeetingDigestMarkdownRenderer::escaped(std::string_view value, MarkdownPlace place) {
    return markdownEscaped(text::withoutRemovedControls(text::collapsedWhitespace(value)), place);
}

std::string MeetingDigestMarkdownRenderer::markdown(const MeetingDigest& digest) const {
    DateTexts dates(locale, calendar);
    std::string out;
    // Adds the only line feeds of the document, so a text passed in must not contain one; escaped
    // sees to that for user data.
    const auto line = [&out](std::string_view text) {
        out.append(text);
        out.push_back('\n');
    };
    const std::string period = unit(digest.period);
    line("# " + escaped(title(digest, dates), MarkdownPlace::heading));
    line("");
    // An empty digest ends with the previous period's totals, and no later section is written, not
    // even its heading.
    if (digest.isEmpty()) {
        line("No finished meetings were recorded this " + period + ".");
        line("");
        line("Previous " + period + ": " + Format::meetings(digest.previous.count) + ", " +
             Format::duration(digest.previous.duration) + ".");
        return out;
    }

    line("**" + Format::meetings(digest.current.count) + "** \u00b7 **" + Format::duration(digest.current.duration) +
         "** recorded \u00b7 **" + Format::duration(digest.averageDuration()) + "** on average");
    line("");
    line("Compared with the previous " + period + " (" + escaped(rangeText(digest.previousPeriod, dates), MarkdownPlace::inLine) +
         "): " + Format::countDelta(digest.countDelta()) + ", " + Format::durationDelta(digest.durationDelta()));
    line("");

    line("## At a glance");
    line("");
    // The busiest day and the longest meeting are optional, and an absent one simply leaves out
    // its bullet.
    if (digest.busiestDay) {
        line("- Busiest day: " + escaped(dates.text(digest.busiestDay->day, "EEEEMMMMd"), MarkdownPlace::inLine) + " \u2014 " +
             Format::meetings(digest.busiestDay->count) + ", " + Format::duration(digest.busiestDay->duration));
    }
    if (digest.longestMeeting) {
        line("- Longest meeting: " + escaped(digest.longestMeeting->title, MarkdownPlace::inLine) + " \u2014 " +
             Format::duration(digest.longestMeeting->duration) + ", " +
             escaped(dates.text(digest.longestMeeting->startedAt, "EEEMMMd"), MarkdownPlace::inLine));
    }
    line(backToBackLine(digest));

    line("");
    line("## Time by weekday");
    line("");
    line("| Day | Meetings | Time |");
    // The trailing colon right-aligns the number columns.
    line("| --- | ---: | ---: |");
    for (const MeetingDigest::WeekdayTotal& weekday : digest.weekdays) {
        line(fmt::format("| {} | {} | {} |", escaped(weekday.name, MarkdownPlace::tableCell), weekday.count, Format::duration(weekday.duration)));
    }

    line("");
    line("## Time by app");
    line("");
    line("| App | Meetings | Time | Share |");
    line("| --- | ---: | ---: | ---: |");
    for (const MeetingDigest::ProviderTotal& provider : digest.providers) {
        // The share is measured against the whole period's recorded time: 1,800 of 7,200 seconds
        // is a quarter.
        line(fmt::format("| {} | {} | {} | {} |", escaped(provider.provider.name(), MarkdownPlace::tableCell), provider.count,
                         Format::duration(provider.duration),
                         Format::percent(provider.duration, digest.current.duration)));
    }

    line("");
    line("## Meetings");
    line("");
    line("| When | Meeting | App | Length | Notes |");
    line("| --- | --- | --- | ---: | --- |");
    for (const MeetingDigest::Row& row : digest.meetings) {
        const std::string when = dates.text(row.startedAt, "EEEMMMd") + " " + timeText(row.startedAt);
        std::string notes;
        // The prefix tells a quoted note from a quoted summary. With any other source the cell
        // stays empty, but it is still written so that the row keeps its five columns.
        if (row.excerptSource == MeetingDigest::ExcerptSource::summary) {
            notes = escaped(row.excerpt.value_or(""), MarkdownPlace::tableCell);
        } else if (row.excerptSource == MeetingDigest::ExcerptSource::note) {
            notes = "Note: " + escaped(row.excerpt.value_or(""), MarkdownPlace::tableCell);
        }
        // The table place matters here, since a bare pipe in a title would open a new column.
        line("| " + escaped(when, MarkdownPlace::tableCell) + " | " + escaped(row.title, MarkdownPlace::tableCell) + " | " + escaped(row.provider.shortName(), MarkdownPlace::tableCell) + " | " +
             Format::duration(row.duration) + " | " + notes + " |");
    }

    if (!digest.highlights.empty()) {
        line("");
        line("## Highlights");
        line("");
        for (const MeetingDigest::Highlight& highlight : digest.highlights) {
            std::string text = "- **" + escaped(highlight.title, MarkdownPlace::inLine) + "** \u2014 " + escaped(highlight.meetingTitle, MarkdownPlace::inLine) +
                               ", " + escaped(dates.text(highlight.meetingStartedAt, "EEEMMMd"), MarkdownPlace::inLine) + " at " +
                               highlight.timestamp();
            // A note identical to the title is skipped, as it would print the same words twice on
            // one line.
            if (!highlight.note.empty() && highlight.note != highlight.title) {
                text += ": " + escaped(highlight.note, MarkdownPlace::inLine);
            }
            line(text);
        }
        // Closes the list with what was left out: 1 gives "moment", 3 gives "moments".
        if (digest.omittedHighlightCount > 0) {
            line(fmt::format("- \u2026and {} more marked {} in Mirvak", digest.omittedHighlightCount,
                             digest.omittedHighlightCount == 1 ? "moment" : "moments"));
        }
    }

    if (!digest.missing.empty()) {
        line("");
        line("## Missing transcripts or summaries");
        line("");
        for (const MeetingDigest::Missing& missing : digest.missing) {
            // The title opens the list item, so it is escaped as a line start; "# Plan" would
            // otherwise turn into a heading inside the bullet. A missing transcript takes
            // precedence, and the summary is named only when the transcript is not the gap.
            line("- " + escaped(missing.title, MarkdownPlace::lineStart) + " (" + escaped(dates.text(missing.startedAt, "EEEMMMd"), MarkdownPlace::inLine) +
                 ") \u2014 " + (missing.missingTranscript ? "no transcript yet" : "no summary yet"));
        }
    }

    if (!digest.problems.empty()) {
        line("");
        line("## Could not read");
        line("");
        for (const std::string& problem : digest.problems) {
            // The problem text also comes first in its item and needs the same line-start
            // escaping.
            line("- " + escaped(problem, MarkdownPlace::lineStart));
        }
    }
    return out;
}

} // namespace mirvak
