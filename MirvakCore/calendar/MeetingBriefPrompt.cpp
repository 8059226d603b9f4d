/*
 * Writes a brief as plain lines of text, caps their length and packs them with the instructions, a
 * fingerprint and the disclosure into one request; the model's answer comes back through
 * `validatedOutput`. Nothing is sent from here. `input` builds the text with a `DateWriter` made
 * for that one request. The words the helpers choose are part of the hashed text, so changing any
 * of them changes the fingerprints of briefs that use them.
 */
#include "MirvakCore/calendar/MeetingBriefPrompt.h"

#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/calendar/MeetingBriefBuilder.h"
#include "MirvakCore/platform/Sha256.h"
#include "MirvakCore/platform/Text.h"

#include <memory>

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

namespace mirvak {

namespace {

constexpr double millisecondsPerSecond = 1000.0;

// Dates in the user's locale as it is now, in the calendar's zone.
class DateWriter {
public:
    explicit DateWriter(const ZonedCalendar& calendar)
        : longForm_(icu::DateFormat::createDateTimeInstance(icu::DateFormat::kFull, icu::DateFormat::kShort,
                                                            icu::Locale::getDefault())),
          shortForm_(icu::DateFormat::createDateInstance(icu::DateFormat::kMedium, icu::Locale::getDefault())) {
        // The ICU factories return null when they fail, and they set the default time zone
        // otherwise; without this step dates would be written in that zone and not the calendar's.
        for (icu::DateFormat* format : {longForm_.get(), shortForm_.get()}) {
            if (format != nullptr) {
                format->setTimeZone(calendar.calendar().getTimeZone());
            }
        }
    }

    std::string longDate(Date date) const { return written(longForm_.get(), date); }
    std::string shortDate(Date date) const { return written(shortForm_.get(), date); }

private:
    static std::string written(const icu::DateFormat* format, Date date) {
        // A format that could not be made gives empty text, so the line is still written, without
        // its date.
        if (format == nullptr) {
            return {};
        }
        icu::UnicodeString text;
        // ICU counts milliseconds from 1970, so 1.5 seconds is passed as 1500.
        format->format(date.secondsSince1970 * millisecondsPerSecond, text);
        std::string result;
        text.toUTF8String(result);
        return result;
    }

    std::unique_ptr<icu::DateFormat> longForm_;
    std::unique_ptr<icu::DateFormat> shortForm_;
};

// Addresses used as names are cut to their local part, so that none is
// sent.
std::string displayName(const std::string& name) {
    if (name.find('@') == std::string::npos) {
        return name;
    }
    std::size_t start = 0;
    while (start < name.size()) {
        const std::size_t end = std::min(name.find('@', start), name.size());
        if (end > start) {
            return name.substr(start, end - start);
        }
        start = end + 1;
    }
    return "Attendee";
}

std::string_view relationText(MeetingBriefItem::Relation relation) {
    switch (relation) {
    case MeetingBriefItem::Relation::theirs: return "theirs";
    case MeetingBriefItem::Relation::yours: return "yours";
    case MeetingBriefItem::Relation::mentions: return "mentions them";
    }
    // Reached only by a value outside the enumeration, since each case returns.
    return "theirs";
}

// Capitalised words for the model's text, separate from the lower-case ones of `toString`, which
// are part of a point's id.
std::string_view kindName(MeetingBriefPoint::Kind kind) {
    switch (kind) {
    case MeetingBriefPoint::Kind::overview: return "Overview";
    case MeetingBriefPoint::Kind::decision: return "Decision";
    case MeetingBriefPoint::Kind::topic: return "Topic";
    case MeetingBriefPoint::Kind::question: return "Question";
    }
    return "Overview";
}

std::string attendeeLine(const MeetingBriefAttendee& attendee, const DateWriter& dates) {
    std::string line = "- " + displayName(attendee.name);
    if (attendee.organization) {
        line += " (" + *attendee.organization + ")";
    }
    if (attendee.isOrganizer) {
        line += ", organizer";
    }
    // Has to come before the last line, which dereferences `lastMet()` without a check. A full
    // line reads "- Jane Doe (Acme Labs), organizer: met 2 times, last on" and the date.
    if (attendee.appearances.empty()) {
        return line + ": no earlier meetings recorded";
    }
    line += ": met " + std::to_string(attendee.meetingCount) + (attendee.meetingCount == 1 ? " time" : " times");
    return line + ", last on " + dates.shortDate(*attendee.lastMet());
}

std::string input(const MeetingBrief& brief, const DateWriter& dates) {
    std::vector<std::string> lines{"Upcoming meeting: " + brief.title + " on " + dates.longDate(brief.start), "",
                                   "Attendees:"};
    for (const MeetingBriefAttendee& attendee : brief.attendees) {
        lines.push_back(attendeeLine(attendee, dates));
        for (const MeetingBriefItem& item : attendee.openItems) {
            lines.push_back("  - Open item (" + std::string(relationText(item.relation)) + ", from " +
                            item.meetingTitle + " on " + dates.shortDate(item.meetingStartedAt) + "): " + item.text);
        }
    }
    // The blank line and heading are written only when meetings follow, so a brief without history
    // ends with its attendees.
    if (!brief.recentMeetings.empty()) {
        lines.emplace_back();
        lines.emplace_back("Earlier related meetings:");
    }
    for (const MeetingBriefMeeting& meeting : brief.recentMeetings) {
        lines.push_back("- " + meeting.title + " on " + dates.shortDate(meeting.startedAt));
        for (const MeetingBriefPoint& point : meeting.points) {
            lines.push_back("  - " + std::string(kindName(point.kind)) + ": " + point.text);
        }
    }
    std::string joined;
    // Newlines go between lines only, so the text does not end with one.
    for (std::size_t index = 0; index < lines.size(); ++index) {
        joined += (index == 0 ? "" : "\n") + lines[index];
    }
    return joined;
}

} // namespace

const std::vector<std::string>& MeetingBriefPrompt::disclosure() {
    // Each open item goes with the title and date of its meeting, which
    // need not be one of the related meetings; the consent says so.
    static const std::vector<std::string> lines{
        "The event title and start time",
        "Attendee names and organizations inferred from email domains (not email addresses)",
        "How often and when you last met each attendee",
        "Text of open action items involving them, with the title and date of the meeting each comes from",
        "Titles, dates and summary points of up to " + std::to_string(MeetingBriefBuilder::meetingLimit) +
            " related meetings",
    };
    return lines;
}

MeetingBriefEnhancementRequest MeetingBriefPrompt::request(const MeetingBrief& brief, const ZonedCalendar& calendar) {
    std::string facts = input(brief, DateWriter(calendar));
    // Cutting takes from the end, so the earlier meetings are lost before the attendees. The
    // marker is added after the cut, so a cut input has 24,012 characters.
    if (text::characterCount(facts) > maximumInputCharacters) {
        facts = text::firstCharacters(facts, maximumInputCharacters) + "\n[truncated]";
    }
    MeetingBriefEnhancementRequest request;
    request.eventIdentity = brief.eventIdentity;
    request.instructions = std::string(instructions);
    // Hashes the text as sent, after the cut, so facts beyond it do not change the fingerprint,
    // while dates written for another locale or time zone do. It must come before the next line,
    // which moves `facts` away.
    request.fingerprint = sha256Hex(std::string(version) + "\n" + request.instructions + "\n" + facts);
    request.input = std::move(facts);
    request.disclosure = disclosure();
    return request;
}

std::string MeetingBriefPrompt::validatedOutput(std::string_view answer) {
    // Trimmed before it is measured, so white space around the answer neither counts towards the
    // limit nor hides an empty one.
    const std::string trimmed = text::trimmed(answer);
    if (trimmed.empty()) {
        throw CatalogError::invalid("The AI service returned an empty brief.");
    }
    if (text::characterCount(trimmed) > maximumOutputCharacters) {
        // The ellipsis comes on top of the limit: an answer of 7,000 characters returns 6,001.
        return text::firstCharacters(trimmed, maximumOutputCharacters) + "\u2026";
    }
    return trimmed;
}

} // namespace mirvak
