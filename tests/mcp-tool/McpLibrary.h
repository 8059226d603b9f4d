#pragma once

#include "MirvakCore/archive/library/manifest/CalendarEvent.h"
#include "MirvakCore/archive/library/manifest/Meeting.h"
#include "MirvakCore/archive/transcripts/TranscriptUtterance.h"
#include "MirvakCore/artifacts/ActionItem.h"
#include "MirvakCore/llm/SummaryDocument.h"
#include "MirvakCore/search/MeetingCollection.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace mirvak::test {

// What one meeting of a test library holds.
struct MeetingSpec {
    std::string id;
    std::string title = "Weekly sync";
    std::string startedAt = "2026-10-20T09:00:00Z";
    SessionState state = SessionState::finalized;
    double duration = 600;
    std::string timezone = "Europe/Lisbon";
    std::optional<CalendarEvent> calendarEvent = std::nullopt;
};

// A library folder written the way the application writes one: manifests
// through the archive, transcript revisions, summaries, action items and
// collections through their own stores, and the MCP consent file. The
// meetings have a microphone ("mic", the user's) and an application source
// ("app", the other side).
class McpLibrary {
public:
    explicit McpLibrary(std::filesystem::path root);

    const std::filesystem::path& root() const { return root_; }

    // Writes the manifest and returns the meeting folder.
    std::filesystem::path add(const MeetingSpec& spec);
    // The meeting as written by `add`, for documents that need it.
    static Meeting meeting(const MeetingSpec& spec);

    // One transcript revision of a source.
    static void transcript(const std::filesystem::path& folder, const std::string& meetingID,
                           const std::string& sourceID, const std::string& revisionID,
                           std::vector<TranscriptUtterance> utterances);
    static TranscriptUtterance line(std::string id, double start, double end, std::string text,
                                    std::optional<std::string> speaker = std::nullopt);

    // A summary of the whole meeting with one cited overview.
    static SummaryDocument summary(const std::string& id, const std::string& meetingID, const std::string& overview);
    static void saveSummary(const std::filesystem::path& folder, const SummaryDocument& summary);

    static ActionItem item(std::string id, std::string text, std::string owner, bool done = false);
    static void saveActionItems(const std::filesystem::path& folder, const std::string& meetingID,
                                std::vector<ActionItem> items);

    void collections(const std::vector<MeetingCollection>& collections) const;
    // Saves the consent for this library.
    void access(bool enabled, std::vector<std::string> excludedCollectionIDs = {}) const;

private:
    std::filesystem::path root_;
};

} // namespace mirvak::test
