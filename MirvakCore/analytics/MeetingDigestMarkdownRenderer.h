#pragma once

#include "MirvakCore/analytics/MeetingDigest.h"
#include "MirvakCore/analytics/MeetingDigestPeriod.h"
#include "MirvakCore/platform/MarkdownEscaping.h"
#include "MirvakCore/platform/ZonedCalendar.h"

#include <string>
#include <string_view>

#include <unicode/locid.h>

namespace mirvak {

// Writes a built digest as one Markdown document (what "Copy Markdown" and
// "Export…" give), with its title, its file name and the range text of a
// period. Every text is English; only dates follow `locale` (through its
// localized templates), in the zone and calendar system of `calendar`.
// Reads the digest and never changes it. Formatters are made afresh by
// every call, so changed fields take effect at once; one document reuses
// the formatter of each template it writes (making one per date would cost
// far more than the document).
//
// ICU mutates the calendar while formatting: one renderer must not be used
// by two threads at once; copies may.
struct MeetingDigestMarkdownRenderer {
    ZonedCalendar calendar;
    icu::Locale locale;

    MeetingDigestMarkdownRenderer(ZonedCalendar calendar, icu::Locale locale);

    // "Weekly digest · Jan 6 – Jan 12, 2025", or "Meeting digest · …" for a
    // custom period.
    std::string title(const MeetingDigest& digest) const;
    // The first day to the last included day, " – " between them; the year
    // is written on the first day only when the two years differ.
    std::string rangeText(const MeetingDigestPeriod& period) const;
    // "Mirvak weekly digest 2025-01-06.md" ("meeting digest" for a custom
    // period), the start's date in the renderer's zone.
    std::string suggestedFilename(const MeetingDigest& digest) const;
    // The whole document, every line ending in a line feed.
    std::string markdown(const MeetingDigest& digest) const;

    // The Markdown-safe form of a text from the user's data or a formatter
    // at `place`: white space collapsed to single spaces (a note becomes one
    // line), control characters removed but for the two joiners, and a
    // backslash before what Markdown would read as markup there
    // (`markdownEscaped`).
    static std::string escaped(std::string_view text, MarkdownPlace place);

private:
    // The date formatters of one call, each made on its first use: a
    // document asks for a few templates many times over.
    class DateTexts;
    std::string title(const MeetingDigest& digest, DateTexts& dates) const;
    std::string rangeText(const MeetingDigestPeriod& period, DateTexts& dates) const;
    std::string timeText(Date date) const;
};

} // namespace mirvak
