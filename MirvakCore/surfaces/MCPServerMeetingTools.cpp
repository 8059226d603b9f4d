// The get_transcript, get_summary, get_action_items and get_participants
// tools.
#include "MirvakCore/surfaces/MCPServer.h"

#include "MirvakCore/artifacts/ClipTimecode.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/Text.h"
#include "MirvakCore/surfaces/MCPText.h"

#include <algorithm>
#include <cmath>

namespace mirvak {
namespace {

using Json = nlohmann::json;

// Turns one summary claim into its text plus the quotes that support it. `owner` and `deadline`
// appear only when the claim has them, so a client must treat them as optional.
Json claimObject(const SummaryClaim& claim, const std::string& meetingID) {
    Json evidence = Json::array();
    for (const SummaryCitation& citation : claim.evidence) {
        // JSON has no form for NaN or infinity, so a time that is not finite is written as 0 and
        // both fields stay numbers.
        Json quoted{{"quote", citation.quote},
                    {"startSeconds", std::isfinite(citation.start) ? citation.start : 0.0},
                    {"endSeconds", std::isfinite(citation.end) ? citation.end : 0.0}};
        if (const auto link = MCPServer::meetingLink(meetingID, citation.start)) {
            quoted["link"] = *link;
        }
        evidence.push_back(std::move(quoted));
    }
    Json result{{"text", claim.text}, {"evidence", std::move(evidence)}};
    if (claim.owner) {
        result["owner"] = *claim.owner;
    }
    if (claim.deadline) {
        result["deadline"] = *claim.deadline;
    }
    return result;
}

Json claimObjects(const std::vector<SummaryClaim>& claims, const std::string& meetingID) {
    // Started as an array so that a summary without claims of this kind gives [] and not null.
    Json result = Json::array();
    for (const SummaryClaim& claim : claims) {
        result.push_back(claimObject(claim, meetingID));
    }
    return result;
}

Json attendeeObject(const CalendarAttendee& attendee) {
    // The name falls back to the email and then to "Attendee", with an empty string treated as
    // missing, so `name` is never empty. The `email` field below is copied whenever it is set,
    // even if it is empty.
    const bool named = attendee.name && !attendee.name->empty();
    const bool mailed = attendee.email && !attendee.email->empty();
    Json result{{"name", named ? *attendee.name : mailed ? *attendee.email
                                                         : "Attendee"},
                {"isYou", attendee.isSelf}};
    if (attendee.email) {
        result["email"] = *attendee.email;
    }
    return result;
}

Json itemObject(const ActionItem& item, const MCPMeetingEntry& entry, bool saved) {
    const Meeting& meeting = entry.meeting();
    // The owner and priority are the effective values of the item. `source` tells the client
    // whether the item was saved in the application or extracted just now from the meeting.
    Json result{{"text", item.text},
                {"owner", item.effectiveOwner()},
                {"done", item.isDone},
                {"priority", std::string(toString(item.effectivePriority()))},
                {"meetingId", meeting.id()},
                {"meetingTitle", meeting.title()},
                {"meetingStartedAt", meeting.startedAt.iso8601()},
                {"source", saved ? "saved" : "extracted (not yet reviewed in Mirvak)"}};
    if (item.dueDate) {
        result["dueDate"] = item.dueDate->iso8601();
    }
    if (item.notes) {
        result["notes"] = *item.notes;
    }
    // A time that is not finite is dropped together with its link, since neither could be
    // expressed. With a usable time the link can still be missing, when the meeting's id is not
    // one a link can carry.
    if (item.offset && std::isfinite(*item.offset)) {
        result["startSeconds"] = *item.offset;
        if (const auto link = MCPServer::meetingLink(meeting.id(), *item.offset)) {
            result["link"] = *link;
        }
    }
    return result;
}

} // namespace

// Returns one page of the transcript: the lines that touch the requested range, in order, until
// the character budget is used up. A page cut short carries the time at which the next one begins.
Json MCPServer::getTranscript(const std::vector<MCPMeetingEntry>& entries, const Json& arguments) {
    const MCPMeetingEntry& entry = resolveMeeting(entries, arguments);
    const double from = numberArgument("from_seconds", arguments).value_or(0);
    const std::optional<double> to = numberArgument("to_seconds", arguments);
    // The page budget is 60,000 characters when none is given, with 1000 and 400,000 as its
    // bounds.
    const std::int64_t maximum = mcp::wholeNumber(numberArgument("max_characters", arguments), 60000, 1000, 400000);
    // `lines` refers into this result, so it has to stay in a variable until the loop and the
    // checks below are done.
    const auto analysed = reader_.exploreMeeting(entry);
    const std::vector<ExploreUtterance>& lines = analysed->meeting.utterances;

    std::string page;
    std::int64_t pageLength = 0;
    std::int64_t count = 0;
    std::optional<double> nextFrom;
    for (const ExploreUtterance& line : lines) {
        // A line is kept when it overlaps the range, not only when it lies inside. A line from 10
        // to 15 seconds is returned for `from_seconds` 12, but not for `from_seconds` 15 or
        // `to_seconds` 10.
        if (!(line.end > from) || (to && !(line.start < *to))) {
            continue;
        }
        const std::string text =
            "[" + ClipTimecode::format(line.start) + "] " + line.speaker + ": " + line.text + "\n";
        // The length is counted in characters, not bytes, and includes the timecode, the speaker
        // and the line feed.
        const std::int64_t length = text::characterCount(text);
        // Lines are never split. With a maximum of 1000 and lines of 600, 300 and 200 characters,
        // the page ends at 900 and the third line's start becomes `nextFromSeconds`. The test on
        // `count` lets the first line through whatever its length, so a range that has lines never
        // gives an empty page.
        if (count > 0 && pageLength + length > maximum) {
            nextFrom = line.start;
            break;
        }
        page += text;
        pageLength += length;
        ++count;
    }
    Json result = meetingObject(entry);
    if (count == 0) {
        // The `transcript` text itself explains an empty page and tells a meeting without a
        // transcript from a range without lines. `lines` is 0 in both cases, which is how a client
        // can tell this sentence from speech.
        page = lines.empty() ? "This meeting has no transcript yet." : "No transcript lines in this range.";
    }
    result["transcript"] = std::move(page);
    result["lines"] = count;
    result["truncated"] = nextFrom.has_value();
    if (nextFrom) {
        result["nextFromSeconds"] = *nextFrom;
    }
    if (!analysed->meeting.problems.empty()) {
        result["problems"] = analysed->meeting.problems;
    }
    return result;
}

// A meeting without a summary is a normal answer, not a tool error: `summary` is null and
// `message` gives the reason. Only an unresolved meeting is refused.
Json MCPServer::getSummary(const std::vector<MCPMeetingEntry>& entries, const Json& arguments) {
    const MCPMeetingEntry& entry = resolveMeeting(entries, arguments);
    const auto analysed = reader_.exploreMeeting(entry);
    Json result = meetingObject(entry);
    const std::optional<SummaryDocument>& summary = analysed->meeting.summary;
    if (!summary) {
        std::string message = "This meeting has no summary yet. Summaries are created in Mirvak after transcription.";
        for (const std::string& problem : analysed->meeting.problems) {
            // If loading recorded a problem whose text begins with "Summary", the first such text
            // replaces the default message, so a client is not told that no summary exists when
            // one could not be used. This depends on the wording of those problems: changing their
            // first word brings the default message back.
            if (problem.rfind("Summary", 0) == 0) {
                message = problem;
                break;
            }
        }
        result["summary"] = nullptr;
        result["message"] = std::move(message);
        return result;
    }
    const std::string& id = entry.meeting().id();
    result["summary"] = Json{{"title", summary->title},
                             {"overview", claimObject(summary->overview, id)},
                             {"topics", claimObjects(summary->topics, id)},
                             {"decisions", claimObjects(summary->decisions, id)},
                             {"actionItems", claimObjects(summary->actions, id)},
                             {"openQuestions", claimObjects(summary->questions, id)},
                             {"model", summary->model},
                             {"createdAt", summary->createdAt.iso8601()}};
    result["note"] = "Generated notes; verify against the recording.";
    return result;
}

// Collects the action items of one meeting or of every meeting in scope, filters them by status
// and stops adding at `limit`. When the scope is a single meeting, its details and the actions
// from its summary are added.
Json MCPServer::getActionItems(const std::vector<MCPMeetingEntry>& entries, const Json& arguments) {
    const std::string status = stringArgument("status", arguments).value_or("open");
    // The comparison is exact, so "Open" is refused. Without the argument only open items are
    // returned.
    if (status != "open" && status != "done" && status != "all") {
        throw MCPToolError("`status` must be open, done or all.");
    }
    const std::int64_t limit = mcp::wholeNumber(numberArgument("limit", arguments), 100, 1, 1000);
    // A given `meeting_id` takes precedence: the date and collection filters are then not applied
    // or even checked.
    const std::vector<MCPMeetingEntry> scope = hasValue("meeting_id", arguments)
                                                   ? std::vector<MCPMeetingEntry>{resolveMeeting(entries, arguments)}
                                                   : scopedEntries(entries, arguments);
    // Read once, so that every meeting in this call is handled with the same current time.
    const Date now = Date::now();
    Json items = Json::array();
    Json problems = Json::array();
    bool extracted = false;
    for (const MCPMeetingEntry& entry : scope) {
        MCPArchiveReader::ActionItems loaded;
        try {
            loaded = MCPArchiveReader::actionItems(entry, now);
        } catch (const std::exception& error) {
            // One meeting that fails to load is reported under its title and skipped, so the items
            // of the others still reach the client.
            problems.push_back(entry.meeting().title() + ": " + error.what());
            continue;
        }
        // Noted before the filter and the limit, so the note on extracted items can appear even
        // when none of them is in the list.
        extracted = extracted || !loaded.isSaved;
        for (const ActionItem& item : loaded.items) {
            // For "open" the left side is false, so items that are not done pass; for "done" it is
            // true, so finished ones pass.
            const bool passes = status == "all" || (status == "done") == item.isDone;
            if (!passes) {
                continue;
            }
            if (static_cast<std::int64_t>(items.size()) >= limit) {
                // Leaves only the inner loop. The remaining meetings are still loaded, so
                // `problems` covers the whole scope even after the list is full.
                break;
            }
            items.push_back(itemObject(item, entry, loaded.isSaved));
        }
    }
    // Counted here because the next statement moves `items` away.
    const auto returned = static_cast<std::int64_t>(items.size());
    Json result{{"status", status}, {"items", std::move(items)}, {"returned", returned}};
    // This also holds when the filters happen to leave a single meeting, not only when
    // `meeting_id` was given.
    if (scope.size() == 1) {
        result["meeting"] = meetingObject(scope.front());
        if (const auto& summary = reader_.exploreMeeting(scope.front())->meeting.summary) {
            // These come from the summary and are kept apart from `items`: neither the status
            // filter nor the limit applies to them, and their evidence is left to get_summary.
            Json actions = Json::array();
            for (const SummaryClaim& claim : summary->actions) {
                Json action{{"text", claim.text}};
                if (claim.owner) {
                    action["owner"] = *claim.owner;
                }
                if (claim.deadline) {
                    action["deadline"] = *claim.deadline;
                }
                actions.push_back(std::move(action));
            }
            result["summaryActionItems"] = std::move(actions);
        }
    }
    if (extracted) {
        result["note"] = "Items marked extracted come from Mirvak's on-device extractor and have not been reviewed in "
                         "the app.";
    }
    if (!problems.empty()) {
        result["problems"] = std::move(problems);
    }
    return result;
}

// Puts two independent sources side by side: the invitees of the linked calendar event and the
// speakers of the transcript. They are not matched with each other, so one person may appear in
// both under different names.
Json MCPServer::getParticipants(const std::vector<MCPMeetingEntry>& entries, const Json& arguments) {
    const MCPMeetingEntry& entry = resolveMeeting(entries, arguments);
    // An event keeps at most `eventAttendeeLimit` invitees, each within its
    // bounds, so that every list this returns fits well within an answer.
    // A limit below the schema's minimum of 1 is refused, as a negative one
    // is, rather than raised to 1: a client that asked for no invitee
    // would otherwise be given one.
    const std::int64_t limit = mcp::wholeNumber(numberArgument("limit", arguments, 1), 100, 1, 1000);
    Json result = meetingObject(entry);
    Json invitees = Json::array();
    std::int64_t leftOut = 0;
    if (const auto& event = entry.meeting().calendarEvent) {
        result["calendarEvent"] = Json{{"title", event->title}, {"provider", std::string(toString(event->provider))}};
        if (event->organizer) {
            result["organizer"] = attendeeObject(*event->organizer);
        }
        // With 120 attendees and a limit of 100, the first 100 are listed and `inviteesLeftOut` is
        // 20. The organizer is given separately above and does not count towards the limit.
        const auto listed = std::min<std::size_t>(event->attendees.size(), static_cast<std::size_t>(limit));
        for (std::size_t index = 0; index < listed; ++index) {
            invitees.push_back(attendeeObject(event->attendees[index]));
        }
        leftOut = static_cast<std::int64_t>(event->attendees.size() - listed);
    }
    // Set outside the branch, so a meeting without a calendar event gives an empty list instead of
    // a missing field.
    result["invitees"] = std::move(invitees);
    if (leftOut > 0) {
        result["inviteesLeftOut"] = leftOut;
    }
    const auto talkTime = reader_.exploreMeeting(entry)->meeting.talkTime();
    std::vector<std::pair<std::string, double>> speakers(talkTime.begin(), talkTime.end());
    // The longest talk time comes first and equal times are ordered by name, which keeps the order
    // the same between calls: A with 30 seconds, B with 90 and C with 30 give B, A, C. The
    // unrounded seconds are compared; rounding happens only in the output.
    std::stable_sort(speakers.begin(), speakers.end(), [](const auto& a, const auto& b) {
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
    Json speakerObjects = Json::array();
    for (const auto& [name, seconds] : speakers) {
        // The user is recognised here purely by the speaker name "You", unlike an attendee, who
        // carries a flag of its own.
        speakerObjects.push_back(
            Json{{"name", name}, {"talkSeconds", mcp::rounded(seconds, 1).value_or(0)}, {"isYou", name == "You"}});
    }
    result["speakers"] = std::move(speakerObjects);
    std::string note = "Invitees come from the linked calendar event and may not have attended. Speaker names come "
                       "from transcript attribution; \"Others\" is unattributed audio.";
    // The advice to raise `limit` is given only when someone was left out, so a complete list does
    // not invite a needless second call.
    if (leftOut > 0) {
        note += " Only the first " + std::to_string(limit) + " invitees are listed; a larger `limit` (at most 1000) "
                                                             "lists more.";
    }
    result["note"] = std::move(note);
    return result;
}

} // namespace mirvak
