// One Markdown resource per visible meeting: resources/list,
// resources/read and the meeting's Markdown.
#include "MirvakCore/surfaces/MCPServer.h"

#include "MirvakCore/artifacts/ClipTimecode.h"
#include "MirvakCore/platform/Text.h"
#include "MirvakCore/surfaces/MCPSettings.h"
#include "MirvakCore/surfaces/MCPText.h"
#include "MirvakCore/surfaces/MirvakDeepLink.h"

#include <cmath>

namespace mirvak {
namespace {

using Json = nlohmann::json;

// Caps how many meetings listResources names. readResource has no such cap, so a meeting beyond
// the first hundred can still be read by its link.
constexpr std::size_t maximumResources = 100;
// Counted in the units of text::characterCount, and spent by transcript lines only. The title,
// summary and action items of the same document are not charged to it.
constexpr std::int64_t transcriptBudget = 200000;

std::string joined(const std::vector<std::string>& texts, std::string_view separator) {
    std::string result;
    for (const std::string& text : texts) {
        if (!result.empty()) {
            result += separator;
        }
        result += text;
    }
    return result;
}

// One bullet per claim, with the owner in brackets where there is one. The last line has no
// newline, so the caller adds it.
std::string claimLines(const std::vector<SummaryClaim>& claims) {
    std::vector<std::string> lines;
    for (const SummaryClaim& claim : claims) {
        std::string line = "- " + claim.text;
        if (claim.owner) {
            line += " (owner: " + *claim.owner + ")";
        }
        lines.push_back(std::move(line));
    }
    return joined(lines, "\n");
}

// Whole minutes of the recording: the duration rounded to whole seconds
// (halves away from zero), divided by 60 and truncated.
std::int64_t wholeMinutes(double duration) {
    // NaN and infinity have no integer value, and casting them would be undefined, so they count
    // as 0 minutes, as a negative duration does.
    if (!std::isfinite(duration) || duration <= 0) {
        return 0;
    }
    // Rounding comes before the division: 59.5 seconds become 60 and give 1 minute, while 59.4
    // become 59 and give 0.
    return static_cast<std::int64_t>(std::round(duration)) / 60;
}

} // namespace

// The settings are loaded again on every call, so a change to them shows in the next listing. With
// access off the answer is an empty list, whereas readResource reports an error.
Json MCPServer::listResources() {
    const MCPSettings settings = MCPSettings::load(archiveRoot_);
    Json resources = Json::array();
    if (!settings.enabled) {
        return Json{{"resources", std::move(resources)}};
    }
    for (const MCPMeetingEntry& entry : reader_.entries(settings)) {
        // Compares the resources built so far, not the entries visited, so meetings skipped for
        // want of a link do not use up the limit.
        if (resources.size() == maximumResources) {
            break;
        }
        const Meeting& meeting = entry.meeting();
        const std::optional<std::string> link = meetingLink(meeting.id());
        if (!link) {
            continue; // its address could not be read back
        }
        resources.push_back(Json{{"uri", *link},
                                 {"name", meeting.title()},
                                 {"title", meeting.title()},
                                 {"description", meeting.startedAt.iso8601() + " · " +
                                                     std::to_string(wholeMinutes(meeting.duration())) + " min"},
                                 {"mimeType", "text/markdown"}});
    }
    return Json{{"resources", std::move(resources)}};
}

// The address is checked before the settings: one that is not a meeting link gets "not found"
// whether or not access is on. Only a well-formed meeting link can lead to the access-off error.
Json MCPServer::readResource(const std::string& uri) {
    const auto link = MirvakDeepLink::fromString(uri);
    if (!link || link->kind() != MirvakDeepLink::Kind::meeting) {
        throw MCPProtocolError(-32002, "Resource not found: " + uri);
    }
    const MCPSettings settings = MCPSettings::load(archiveRoot_);
    if (!settings.enabled) {
        throw MCPProtocolError(-32001, std::string(accessOffMessage));
    }
    // Looks through the same settings-filtered entries that listResources uses. A meeting left out
    // of them falls through to the same error as an unknown id, so the reply does not tell the two
    // apart.
    for (const MCPMeetingEntry& entry : reader_.entries(settings)) {
        if (entry.meeting().id() == link->id()) {
            return Json{{"contents", Json::array({Json{{"uri", uri},
                                                       {"mimeType", "text/markdown"},
                                                       {"text", meetingMarkdown(entry)}}})}};
        }
    }
    throw MCPProtocolError(-32002, "Resource not found: " + uri);
}

// Builds the document from two sources: the header comes from the entry, while summary, action
// items and transcript come from the analysed meeting. Parts with nothing to show are left out
// with their headings, except the transcript, which then says that there is none yet.
std::string MCPServer::meetingMarkdown(const MCPMeetingEntry& entry) {
    const Meeting& meeting = entry.meeting();
    const auto analysed = reader_.exploreMeeting(entry);
    std::string text = "# " + meeting.title() + "\n\n";
    text += "- Started: " + meeting.startedAt.iso8601() + " (" + meeting.timezone + ")\n";
    text += "- Duration: " + ClipTimecode::format(meeting.duration()) + "\n";
    if (const auto link = meetingLink(meeting.id())) {
        text += "- Link: " + *link + "\n";
    }
    if (!entry.collections.empty()) {
        std::vector<std::string> names;
        for (const auto& collection : entry.collections) {
            names.push_back(collection->name);
        }
        text += "- Collections: " + joined(names, ", ") + "\n";
    }
    if (const std::vector<std::string> participants = participantNames(entry); !participants.empty()) {
        text += "- Participants: " + joined(participants, ", ") + "\n";
    }
    if (const auto& summary = analysed->meeting.summary) {
        text += "\n## Summary (generated; verify against the recording)\n\n" + summary->overview.text + "\n";
        // Holds pointers into the summary, so no claim list is copied. The order here is the order
        // of the headings.
        const std::pair<const char*, const std::vector<SummaryClaim>*> sections[] = {
            {"Decisions", &summary->decisions}, {"Action items", &summary->actions}, {"Open questions", &summary->questions}};
        for (const auto& [heading, claims] : sections) {
            if (!claims->empty()) {
                text += std::string("\n### ") + heading + "\n\n" + claimLines(*claims) + "\n";
            }
        }
    }
    // Separate from the summary's own "Action items" claims above: these carry a done state, shown
    // as a ticked or empty box. A meeting can show both sections.
    if (!analysed->meeting.actionItems.empty()) {
        std::vector<std::string> lines;
        for (const ActionItem& item : analysed->meeting.actionItems) {
            lines.push_back(std::string(item.isDone ? "- [x] " : "- [ ] ") + item.text + " — " + item.effectiveOwner());
        }
        text += "\n## Action items\n\n" + joined(lines, "\n") + "\n";
    }
    text += "\n## Transcript\n\n";
    if (analysed->meeting.utterances.empty()) {
        return text + "No transcript yet.\n";
    }
    std::int64_t budget = transcriptBudget;
    for (const ExploreUtterance& line : analysed->meeting.utterances) {
        const std::string formatted =
            "[" + ClipTimecode::format(line.start) + "] " + line.speaker + ": " + line.text + "\n";
        const std::int64_t length = text::characterCount(formatted);
        // Lines go in whole or not at all. With 10 characters left, a line of 60 ends the
        // transcript, while one of exactly 10 still fits. Stopping at the first line that does not
        // fit, rather than trying shorter ones after it, keeps the shown part free of gaps.
        if (length > budget) {
            text += "\n…transcript truncated; use the get_transcript tool with from_seconds for the rest.\n";
            break;
        }
        text += formatted;
        budget -= length;
    }
    return text;
}

} // namespace mirvak
