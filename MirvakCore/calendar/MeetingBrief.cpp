/*
 * Derives the summary values of a brief from its attendees and puts them together as the
 * notification text. The text takes its people from the attendee order, its date from `lastMet`
 * and its number from `openItemCount`, so it follows whatever lists the brief holds.
 */
#include "MirvakCore/calendar/MeetingBrief.h"

#include "MirvakCore/calendar/RelativeDatePhrase.h"
#include "MirvakCore/platform/Text.h"

#include <algorithm>
#include <set>

#include <unicode/uchar.h>

namespace mirvak {

namespace {

// A name as the notification shows it. Invitations are anyone's to write:
// control characters (line feeds, escapes) become spaces, runs of white
// space one space, and a name longer than `MeetingBrief::shownNameLimit`
// characters is cut there with an ellipsis.
std::string shownName(std::string_view name) {
    std::u32string visible = text::codePoints(name);
    for (char32_t& c : visible) {
        // Replaced before the white space is collapsed, so that a line feed between two words ends
        // up as one space.
        if (u_charType(static_cast<UChar32>(c)) == U_CONTROL_CHAR) {
            c = U' ';
        }
    }
    const std::string collapsed = text::collapsedWhitespace(text::utf8(visible));
    if (text::characterCount(collapsed) <= MeetingBrief::shownNameLimit) {
        return collapsed;
    }
    // The ellipsis takes one place of the limit: a name of 70 characters becomes 63 and the
    // ellipsis, 64 in all.
    return text::firstCharacters(collapsed, MeetingBrief::shownNameLimit - 1) + "\u2026";
}

} // namespace

std::optional<Date> MeetingBrief::lastMet() const {
    std::optional<Date> latest;
    for (const MeetingBriefAttendee& attendee : attendees) {
        // An attendee never met has no date and is passed over; with none met the result stays
        // empty.
        if (const std::optional<Date> met = attendee.lastMet(); met && (!latest || *met > *latest)) {
            latest = met;
        }
    }
    return latest;
}

std::int64_t MeetingBrief::knownAttendeeCount() const {
    return std::count_if(attendees.begin(), attendees.end(),
                         [](const MeetingBriefAttendee& attendee) { return attendee.meetingCount != 0; });
}

std::int64_t MeetingBrief::openItemCount() const {
    std::set<std::string> items;
    for (const MeetingBriefAttendee& attendee : attendees) {
        for (const MeetingBriefItem& item : attendee.openItems) {
            // The set drops repeats by item id, since one item can be listed under several
            // attendees.
            items.insert(item.id());
        }
    }
    return static_cast<std::int64_t>(items.size());
}

std::string MeetingBrief::notificationBody(const ZonedCalendar& calendar, Date now) const {
    std::string people;
    // With five attendees three are named and " +2" follows; with two, both are named and no
    // number is added.
    const std::size_t shown = std::min<std::size_t>(3, attendees.size());
    for (std::size_t index = 0; index < shown; ++index) {
        const MeetingBriefAttendee& attendee = attendees[index];
        people += (index == 0 ? "" : ", ") + shownName(attendee.name);
        if (attendee.organization) {
            people += " (" + shownName(*attendee.organization) + ")";
        }
    }
    if (attendees.size() > 3) {
        people += " +" + std::to_string(attendees.size() - 3);
    }
    std::string body = people + " \u00b7 ";
    // An empty `lastMet` means that no listed attendee has an appearance, which selects the other
    // wording.
    if (const std::optional<Date> met = lastMet()) {
        body += "Last met " + RelativeDatePhrase::past(*met, now, calendar);
    } else {
        body += "First meeting in your archive";
    }
    if (const std::int64_t items = openItemCount(); items > 0) {
        body += " \u00b7 " + (items == 1 ? std::string("1 open item") : std::to_string(items) + " open items");
    }
    return body;
}

} // namespace mirvak
