/*
 * Turns the data of a meeting brief into the short texts shown for it: attendee lines, counts of
 * what is left out, footer, problem report, meeting details and the wording around the AI notes.
 * The functions keep no state between calls and need no order; the current time and the calendar
 * come in as arguments, so the same input gives the same relative text. An absent line is nullopt
 * in some functions and an empty string in others. Attendee ids become names in one step, and a
 * separate step joins a list of names into a sentence by the calendar's locale.
 */
#include "Mirvak/calendar-views/MeetingBriefViewRules.h"

#include "MirvakCore/calendar/MeetingBriefPrompt.h"
#include "MirvakCore/calendar/RelativeDatePhrase.h"
#include "MirvakCore/platform/ZonedCalendar.h"

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <utility>

#include <unicode/listformatter.h>
#include <unicode/reldatefmt.h>
#include <unicode/unistr.h>

namespace mirvak {

namespace {

// Caps the tooltip only; the line it belongs to still counts every problem. With 8 problems the
// line says 8 and the tooltip lists the first 5.
constexpr std::size_t tooltipProblems = 5;

// ICU appends to the string it is given, so the result has to start empty.
std::string utf8(const icu::UnicodeString& text) {
    std::string result;
    text.toUTF8String(result);
    return result;
}

} // namespace

std::string MeetingBriefViewRules::relativePast(Date date, Date now, const ZonedCalendar& calendar) {
    return RelativeDatePhrase::named(date, now, calendar);
}

std::string MeetingBriefViewRules::metLine(const MeetingBriefAttendee& person, Date now,
                                           const ZonedCalendar& calendar) {
    const std::optional<Date> last = person.lastMet();
    // The missing date decides this case, not the meeting count. Returning here also keeps the
    // dereference below valid and leaves out the first-name note.
    if (!last) {
        return "First meeting in your archive";
    }
    // A count of 3 with a last meeting yesterday gives "Met 3 times", then "last" and the
    // calendar's phrase for yesterday.
    std::string line = person.meetingCount == 1 ? std::string("Met once")
                                                : "Met " + std::to_string(person.meetingCount) + " times";
    line += " \u00b7 last " + relativePast(*last, now, calendar);
    if (person.isTentative()) {
        line += " \u00b7 matched by first name only";
    }
    return line;
}

std::string MeetingBriefViewRules::relationLabel(const MeetingBriefItem& item) {
    switch (item.relation) {
    case MeetingBriefItem::Relation::theirs:
        return "Theirs";
    case MeetingBriefItem::Relation::yours:
        return "Yours";
    case MeetingBriefItem::Relation::mentions:
        return "Mentions them \u00b7 " + item.owner;
    }
    // Reached only if the value matches none of the cases above; the label is then empty.
    return {};
}

// An organisation that is set wins even if its text is empty. The e-mail is compared with the name
// exactly, so an attendee named by their address doesn't show it twice.
std::string MeetingBriefViewRules::caption(const MeetingBriefAttendee& person) {
    if (person.organization) {
        return *person.organization;
    }
    if (person.email && *person.email != person.name) {
        return *person.email;
    }
    return {};
}

std::optional<std::string> MeetingBriefViewRules::moreItemsLine(const MeetingBriefAttendee& person) {
    // The size is made signed so that it compares and subtracts cleanly with the signed count.
    // With 7 open items and 3 listed, the line says 4 more; a count equal to or below the list
    // gives no line, so the difference is never zero or negative.
    const auto listed = static_cast<std::int64_t>(person.openItems.size());
    if (person.openItemCount <= listed) {
        return std::nullopt;
    }
    return std::to_string(person.openItemCount - listed) + " more open items";
}

std::optional<std::string> MeetingBriefViewRules::olderMeetingsLine(const MeetingBrief& brief) {
    const auto listed = static_cast<std::int64_t>(brief.recentMeetings.size());
    if (brief.relatedMeetingCount <= listed) {
        return std::nullopt;
    }
    return std::to_string(brief.relatedMeetingCount - listed) + " older related meetings";
}

std::string MeetingBriefViewRules::footerLine(const MeetingBrief& brief) {
    // Tests the full count of related meetings, not the length of the listed ones, so the footer
    // can name more meetings than the brief lists.
    if (brief.relatedMeetingCount == 0) {
        return "No earlier meetings with these people in your archive. Built on this computer; nothing was sent.";
    }
    return "Built on this computer from " + std::to_string(brief.relatedMeetingCount) +
           " related meetings; nothing was sent.";
}

std::optional<std::string> MeetingBriefViewRules::problemsLine(const MeetingBrief& brief) {
    if (brief.problems.empty()) {
        return std::nullopt;
    }
    return std::to_string(brief.problems.size()) + " saved files could not be read and were skipped.";
}

std::string MeetingBriefViewRules::problemsTooltip(const MeetingBrief& brief) {
    std::string tooltip;
    const std::size_t count = std::min(brief.problems.size(), tooltipProblems);
    for (std::size_t index = 0; index < count; ++index) {
        if (index > 0) {
            tooltip += "\n";
        }
        tooltip += brief.problems[index];
    }
    return tooltip;
}

std::vector<std::string> MeetingBriefViewRules::names(const MeetingBrief& brief, const MeetingBriefMeeting& meeting) {
    std::map<std::string, std::string> byID;
    for (const MeetingBriefAttendee& person : brief.attendees) {
        // If two attendees share an id, emplace keeps the first one's name.
        byID.emplace(person.id, person.name);
    }
    std::vector<std::string> result;
    for (const std::string& id : meeting.attendeeIDs) {
        if (const auto found = byID.find(id); found != byID.end()) {
            result.push_back(found->second);
        }
    }
    return result;
}

std::string MeetingBriefViewRules::detailLine(const std::vector<std::string>& names, bool sameSeries,
                                              const ZonedCalendar& calendar) {
    std::vector<std::string> parts;
    // An empty list skips the whole part; otherwise the text would be a bare "With".
    if (!names.empty()) {
        // ICU calls share this status: once it holds a failure, later calls do nothing. It is
        // therefore checked before formatting and again before the result is used.
        UErrorCode status = U_ZERO_ERROR;
        const icu::Locale locale(calendar.localeName().c_str());
        std::unique_ptr<icu::ListFormatter> formatter(
            icu::ListFormatter::createInstance(locale, ULISTFMT_TYPE_AND, ULISTFMT_WIDTH_WIDE, status));
        // The formatter reads a contiguous array of ICU strings, so the UTF-8 names are converted
        // first.
        std::vector<icu::UnicodeString> items;
        items.reserve(names.size());
        for (const std::string& name : names) {
            items.push_back(icu::UnicodeString::fromUTF8(name));
        }
        icu::UnicodeString joined;
        if (U_SUCCESS(status) && formatter) {
            formatter->format(items.data(), static_cast<std::int32_t>(items.size()), joined, status);
        }
        std::string list;
        if (U_SUCCESS(status) && formatter) {
            list = utf8(joined);
        } else {
            // Without the locale's list patterns the names still read.
            for (const std::string& name : names) {
                // The separator goes in only once the list has text, so "Ana" and "Ben" become
                // "Ana, Ben" with no leading comma.
                list += (list.empty() ? "" : ", ") + name;
            }
        }
        parts.push_back("With " + list);
    }
    if (sameSeries) {
        parts.emplace_back("Same recurring meeting");
    }
    std::string line;
    for (const std::string& part : parts) {
        line += (line.empty() ? "" : " \u00b7 ") + part;
    }
    return line;
}

std::string MeetingBriefViewRules::noPointsLine(const MeetingBriefMeeting& meeting) {
    return meeting.hasSummary ? "The summary has no key points." : "No summary yet.";
}

std::string_view MeetingBriefViewRules::pointSymbol(MeetingBriefPoint::Kind kind) {
    switch (kind) {
    case MeetingBriefPoint::Kind::overview:
        return "text.alignleft";
    case MeetingBriefPoint::Kind::decision:
        return "checkmark.seal";
    case MeetingBriefPoint::Kind::topic:
        return "number";
    case MeetingBriefPoint::Kind::question:
        return "questionmark.bubble";
    }
    // A kind outside the cases still gets a neutral symbol, whereas its label is empty.
    return "circle";
}

std::string_view MeetingBriefViewRules::pointLabel(MeetingBriefPoint::Kind kind) {
    switch (kind) {
    case MeetingBriefPoint::Kind::overview:
        return "Overview";
    case MeetingBriefPoint::Kind::decision:
        return "Decision";
    case MeetingBriefPoint::Kind::topic:
        return "Topic";
    case MeetingBriefPoint::Kind::question:
        return "Question";
    }
    return {};
}

std::string MeetingBriefViewRules::consentTitle(const std::string& provider) {
    return "Send this brief to " + provider + "?";
}

std::string MeetingBriefViewRules::consentMessage() {
    std::string message = "Mirvak will send:\n\u2022 ";
    const std::vector<std::string>& lines = MeetingBriefPrompt::disclosure();
    for (std::size_t index = 0; index < lines.size(); ++index) {
        // The opening text already ends with the first bullet, so only later lines bring their own
        // line break and bullet.
        message += (index > 0 ? "\n\u2022 " : "") + lines[index];
    }
    message += "\n\nTranscripts, recordings, email addresses and links stay on this computer. The local brief stays "
               "available if the request fails.";
    return message;
}

std::string MeetingBriefViewRules::generatedCaption(const std::string& provider) {
    return "Generated by " + provider + " from the brief above. Check it against your meetings.";
}

std::string MeetingBriefViewRules::progressLine(const std::string& provider) {
    return "Asking " + provider + "\u2026";
}

} // namespace mirvak
