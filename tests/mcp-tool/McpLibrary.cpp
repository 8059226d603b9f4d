/*
 * Builds a library on disk for the tests by saving fixtures through the application's own archive
 * and document classes, so the tool meets files in the format the application writes. The object
 * holds only the root folder, which the constructor creates. Adding a meeting comes first, because
 * it returns the folder into which the transcript, summary and action items of that meeting are
 * then saved. Collections and consent belong to the library as a whole and are saved by its root.
 * The static builders fill in fixed values, so a test states only what it checks.
 */
#include "tests/mcp-tool/McpLibrary.h"

#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "MirvakCore/archive/transcripts/TranscriptDocument.h"
#include "MirvakCore/artifacts/ActionItemArtifacts.h"
#include "MirvakCore/artifacts/ActionItemsDocument.h"
#include "MirvakCore/llm/SummaryArtifacts.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/search/ArchiveCollections.h"
#include "MirvakCore/surfaces/MCPSettings.h"
#include "tests/support/TranscriptLine.h"

namespace mirvak::test {

McpLibrary::McpLibrary(std::filesystem::path root) : root_(std::move(root)) {
    std::filesystem::create_directories(root_);
}

// Goes through JSON to set the id, start and state a test asks for. The constructor supplies a
// complete document, the chosen keys are overwritten, and fromJSON turns the result back into a
// meeting.
Meeting McpLibrary::meeting(const MeetingSpec& spec) {
    Meeting base(spec.title, 0, {{"mic", "Microphone", "microphone"}, {"app", "Zoom", "application"}}, "mic");
    nlohmann::json document = base.toJSON();
    document["id"] = spec.id;
    document["startedAt"] = spec.startedAt;
    document["timezone"] = spec.timezone;
    document["state"] = std::string(toString(spec.state));
    document["segments"] = nlohmann::json::array();
    // A duration of 0 leaves the meeting without segments. With 60, for example, it gets one
    // segment from 0 to 60 seconds, recorded from mic, one of the two sources declared above.
    if (spec.duration > 0) {
        document["segments"].push_back({{"id", "S1"},
                                        {"sourceID", "mic"},
                                        {"file", "segment.mov"},
                                        {"start", 0.0},
                                        {"duration", spec.duration},
                                        {"bytes", 1},
                                        {"sha256", std::string(64, '0')}});
    }
    if (spec.calendarEvent) {
        // operator[] creates the key and to_json fills it in place. Without an event the document
        // stays as the constructor made it.
        to_json(document["calendarEvent"], *spec.calendarEvent);
    }
    return Meeting::fromJSON(document);
}

std::filesystem::path McpLibrary::add(const MeetingSpec& spec) {
    return Archive(root_).create(meeting(spec));
}

TranscriptUtterance McpLibrary::line(std::string id, double start, double end, std::string text,
                                     std::optional<std::string> speaker) {
    // The qualification is needed: a plain line(...) would find this member function again and
    // recurse without end.
    return test::line(std::move(id), start, end, std::move(text), std::move(speaker));
}

void McpLibrary::transcript(const std::filesystem::path& folder, const std::string& meetingID,
                            const std::string& sourceID, const std::string& revisionID,
                            std::vector<TranscriptUtterance> utterances) {
    // The meeting and source ids are stored as given and not compared with the folder here, so the
    // caller must pass those that belong to it.
    TranscriptArtifacts::save(TranscriptDocument(revisionID, meetingID, sourceID, "test-model", "en",
                                                 std::move(utterances)),
                              folder);
}

SummaryDocument McpLibrary::summary(const std::string& id, const std::string& meetingID, const std::string& overview) {
    SummaryDocument document;
    document.id = id;
    document.meetingID = meetingID;
    document.createdAt = Date::parseISO8601("2026-10-20T10:00:00Z");
    document.model = "test-model";
    document.modelFingerprint = "f";
    document.inputFingerprint = "i";
    document.promptVersion = "1";
    document.title = "Budget review";
    document.overview.text = overview;
    // This citation is the same for every summary and does not follow the transcript a test saves.
    document.overview.evidence.push_back(SummaryCitation{"r1", "app", "u1", 12.5, 15, "we keep the budget"});
    return document;
}

void McpLibrary::saveSummary(const std::filesystem::path& folder, const SummaryDocument& summary) {
    SummaryArtifacts::save(summary, folder);
}

ActionItem McpLibrary::item(std::string id, std::string text, std::string owner, bool done) {
    ActionItem result;
    result.id = std::move(id);
    result.origin = ActionItem::Origin::manual;
    result.text = std::move(text);
    result.owner = std::move(owner);
    result.isDone = done;
    result.createdAt = Date::parseISO8601("2026-10-20T10:00:00Z");
    return result;
}

void McpLibrary::saveActionItems(const std::filesystem::path& folder, const std::string& meetingID,
                                 std::vector<ActionItem> items) {
    // The version is taken from the document class, so these fixtures keep up when the extractor's
    // version is raised.
    ActionItemArtifacts::save(ActionItemsDocument(meetingID, ActionItemsDocument::currentExtractorVersion,
                                                  std::nullopt, {}, std::move(items)),
                              folder);
}

void McpLibrary::collections(const std::vector<MeetingCollection>& collections) const {
    // Saves the whole list at once, so a test passes all its collections in one call.
    ArchiveCollections{collections}.save(root_);
}

void McpLibrary::access(bool enabled, std::vector<std::string> excludedCollectionIDs) const {
    // The consent is saved for this root, so it does not open a sibling library that shares the
    // same settings file.
    MCPSettings(enabled, std::move(excludedCollectionIDs)).save(root_);
}

} // namespace mirvak::test
