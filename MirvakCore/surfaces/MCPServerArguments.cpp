// Tool arguments, scope filters, meeting resolution and the meeting object
// every tool and resource shares.
#include "MirvakCore/surfaces/MCPServer.h"

#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/Text.h"
#include "MirvakCore/platform/ZonedCalendar.h"
#include "MirvakCore/surfaces/MCPText.h"
#include "MirvakCore/surfaces/MirvakDeepLink.h"
#include "MirvakCore/surfaces/SurfaceText.h"

#include <fmt/format.h>

#include <cmath>
#include <map>

namespace mirvak {
namespace {

using Json = nlohmann::json;

// A missing key and an explicit null count as the same thing here, so {"limit": null} reads as no
// limit given. The pointer refers into `arguments` and holds only while that object lives
// unchanged.
const Json* argument(std::string_view key, const Json& arguments) {
    const auto found = arguments.find(std::string(key));
    if (found == arguments.end() || found->is_null()) {
        return nullptr;
    }
    return &*found;
}

std::string quotedKey(std::string_view key) {
    return "`" + std::string(key) + "`";
}

// "Non-negative" is only true of a minimum of 0: a client refused 0 where
// the least value is 1 is told that least value.
std::string numberRefusal(std::string_view key, double minimum) {
    if (minimum == 0) {
        return quotedKey(key) + " must be a non-negative number.";
    }
    return quotedKey(key) + fmt::format(" must be a number of at least {}.", minimum);
}

// Empty text is refused as well, and only ASCII digits pass, so the std::stoi calls in localDay
// cannot throw on text that passed this test.
bool allDigits(std::string_view text) {
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return !text.empty();
}

// yyyy-MM-dd as a local day in the machine's current zone.
std::optional<Date> localDay(std::string_view text, bool isEnd) {
    // The length is tested first, which keeps every index and substr below in range. Zero padding
    // is required: "2026-1-05" has nine bytes and is refused.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-' || !allDigits(text.substr(0, 4)) ||
        !allDigits(text.substr(5, 2)) || !allDigits(text.substr(8, 2))) {
        return std::nullopt;
    }
    const int year = std::stoi(std::string(text.substr(0, 4)));
    const int month = std::stoi(std::string(text.substr(5, 2)));
    const int day = std::stoi(std::string(text.substr(8, 2)));
    const ZonedCalendar calendar = ZonedCalendar::gregorian("");
    const std::optional<Date> start = calendar.date(year, month, day);
    // When the calendar yields no date for the three numbers, the empty result is passed on, and
    // dateArgument goes on to try the text as a date-time.
    if (!start || !isEnd) {
        return start;
    }
    // A calendar day is added rather than 86,400 seconds, because a local day lasts 23 or 25 hours
    // when the clocks change. As an end, 2026-10-20 becomes the start of 2026-10-21, so a meeting
    // begun late on the 20th still falls before it.
    return calendar.addingDays(*start, 1);
}

// An ISO 8601 internet date-time, whole seconds or with a fraction.
std::optional<Date> dateTime(const std::string& text) {
    if (const auto whole = Date::tryParseISO8601(text)) {
        return whole;
    }
    const std::size_t point = text.find('.');
    // The date and time up to the seconds, as in "2026-10-20T09:30:00", take 19 characters, so a
    // fraction can only begin at index 19. Text without a point fails here too, since npos is not
    // 19.
    if (point != 19) {
        return std::nullopt;
    }
    std::size_t end = point + 1;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') {
        ++end;
    }
    // A point with no digit after it is refused.
    if (end == point + 1) {
        return std::nullopt;
    }
    // The fraction is cut out and what remains is parsed as whole seconds:
    // "2026-10-20T09:30:00.25Z" is read as "2026-10-20T09:30:00Z", and the 0.25 is added to the
    // result below. Whatever follows the digits, such as the zone, stays in the parsed text.
    const auto whole = Date::tryParseISO8601(text.substr(0, point) + text.substr(end));
    if (!whole) {
        return std::nullopt;
    }
    return Date{whole->secondsSince1970 + std::stod("0" + text.substr(point, end - point))};
}

} // namespace

// Gives none for an absent, null or blank value and throws for any other type, so callers need to
// handle only "not given" and a trimmed, non-empty text.
std::optional<std::string> MCPServer::stringArgument(std::string_view key, const Json& arguments) {
    const Json* value = argument(key, arguments);
    if (value == nullptr) {
        return std::nullopt;
    }
    if (!value->is_string()) {
        throw MCPToolError(quotedKey(key) + " must be a string.");
    }
    std::string text = text::trimmed(value->get_ref<const std::string&>());
    if (text.empty()) {
        return std::nullopt;
    }
    // Longer text is cut to 1000 characters without an error, which bounds whatever callers fold,
    // compare or repeat in a message.
    return surfaces::prefixCharacters(text, 1000);
}

std::optional<double> MCPServer::numberArgument(std::string_view key, const Json& arguments, double minimum) {
    const Json* value = argument(key, arguments);
    if (value == nullptr) {
        return std::nullopt;
    }
    // Numbers sent as strings, such as "5", and booleans are not converted; they fall through to
    // the same refusal as a value below the minimum.
    if (value->is_number()) {
        const double number = value->get<double>();
        if (std::isfinite(number) && number >= minimum) {
            return number;
        }
    }
    throw MCPToolError(numberRefusal(key, minimum));
}

// Unlike stringArgument, this also counts a blank string or a value of the wrong type as given.
// getActionItems relies on that: a blank `meeting_id` reaches resolveMeeting and is refused,
// instead of widening the answer to every meeting.
bool MCPServer::hasValue(std::string_view key, const Json& arguments) {
    return argument(key, arguments) != nullptr;
}

std::optional<Date> MCPServer::dateArgument(std::string_view key, const Json& arguments, bool isEnd) {
    const std::optional<std::string> text = stringArgument(key, arguments);
    if (!text) {
        return std::nullopt;
    }
    // Ten characters select the local-day reading, and only that reading uses `isEnd`. A date-time
    // is taken as the exact instant, also when it is an end.
    if (text::characterCount(*text) == 10) {
        if (const auto day = localDay(*text, isEnd)) {
            return day;
        }
    }
    if (const auto instant = dateTime(*text)) {
        return instant;
    }
    throw MCPToolError(quotedKey(key) + " must be a date like 2026-10-20 or an ISO 8601 date-time.");
}

// All given filters must hold together, and the entries keep their order. Dates are read before
// any entry is looked at, so a malformed one is refused even when the library is empty.
std::vector<MCPMeetingEntry> MCPServer::scopedEntries(const std::vector<MCPMeetingEntry>& entries,
                                                      const Json& arguments) {
    const std::optional<Date> from = dateArgument("from", arguments, false);
    const std::optional<Date> to = dateArgument("to", arguments, true);
    const std::optional<std::string> collection = stringArgument("collection", arguments);
    const std::string foldedCollection = collection ? mcp::folded(*collection) : std::string();
    // Each collection is folded once per call, not once per member.
    std::map<const MeetingCollection*, bool> matches;
    // Dereferences `collection`, so it may be called only when that argument was given. An id must
    // match exactly, while a name is compared in folded form. Results are remembered by the
    // address of the collection, which is enough because the map lives only for this call.
    auto matching = [&](const MeetingCollection& candidate) {
        const auto known = matches.find(&candidate);
        if (known != matches.end()) {
            return known->second;
        }
        const bool match = candidate.id == *collection || mcp::folded(candidate.name) == foldedCollection;
        matches.emplace(&candidate, match);
        return match;
    };
    std::vector<MCPMeetingEntry> result;
    for (const MCPMeetingEntry& entry : entries) {
        const Date started = entry.meeting().startedAt;
        // The range includes `from` and excludes `to`: a meeting that starts exactly at `to` is
        // left out.
        if ((from && started < *from) || (to && !(started < *to))) {
            continue;
        }
        if (collection) {
            bool member = false;
            for (const auto& candidate : entry.collections) {
                member = member || matching(*candidate);
            }
            if (!member) {
                continue;
            }
        }
        result.push_back(entry);
    }
    return result;
}

// Returns a reference into `entries`, so the vector must outlive its use. There is no fallback
// meeting: a missing or unknown id throws, and callers need no check of their own.
const MCPMeetingEntry& MCPServer::resolveMeeting(const std::vector<MCPMeetingEntry>& entries, const Json& arguments) {
    const std::optional<std::string> text = stringArgument("meeting_id", arguments);
    if (!text) {
        throw MCPToolError("`meeting_id` is required.");
    }
    std::string identifier = *text;
    // Both a bare id and a link are accepted. A link of another kind is refused here rather than
    // searched for as an id, which gives the client a more exact message.
    if (text->rfind("mirvak:", 0) == 0) {
        const auto link = MirvakDeepLink::fromString(*text);
        if (!link || link->kind() != MirvakDeepLink::Kind::meeting) {
            throw MCPToolError("`meeting_id` is not a mirvak://meeting link.");
        }
        identifier = link->id();
    }
    for (const MCPMeetingEntry& entry : entries) {
        if (entry.meeting().id() == identifier) {
            return entry;
        }
    }
    throw MCPToolError("No meeting with id " + identifier + ". Use list_meetings or search_meetings to find meeting ids.");
}

std::optional<std::string> MCPServer::meetingLink(const std::string& meetingID, std::optional<double> offset) {
    if (!MirvakDeepLink::isValidMeetingID(meetingID)) {
        return std::nullopt; // no parser would read such a link back
    }
    return MirvakDeepLink::meeting(meetingID, offset).string();
}

Json MCPServer::meetingObject(const MCPMeetingEntry& entry) {
    const Meeting& meeting = entry.meeting();
    // The duration falls back to 0 so that the field is always a number. The two flags come from
    // listing the meeting's folders at each call; they say that something is there, not that it
    // can be read.
    Json result{
        {"meetingId", meeting.id()},
        {"title", meeting.title()},
        {"startedAt", meeting.startedAt.iso8601()},
        {"timeZone", meeting.timezone},
        {"durationSeconds", mcp::rounded(meeting.duration(), 1).value_or(0)},
        {"state", std::string(toString(meeting.state))},
        {"hasTranscript", !MCPArchiveReader::visibleNames(entry.directory() / "transcripts").empty()},
        {"hasSummary", !MCPArchiveReader::visibleNames(entry.directory() / "summaries").empty()},
    };
    if (const auto link = meetingLink(meeting.id())) {
        result["link"] = *link;
    }
    // `collections` is present even when empty, whereas `link`, `provider` and `calendarTitle` are
    // left out when there is nothing to give.
    Json collections = Json::array();
    for (const auto& collection : entry.collections) {
        collections.push_back(collection->name);
    }
    result["collections"] = std::move(collections);
    if (meeting.detection) {
        result["provider"] = std::string(toString(meeting.detection->evidence.provider));
    }
    if (meeting.calendarEvent) {
        result["calendarTitle"] = meeting.calendarEvent->title;
    }
    return result;
}

std::vector<std::string> MCPServer::participantNames(const MCPMeetingEntry& entry) {
    return reader_.exploreMeeting(entry)->participants;
}

} // namespace mirvak
