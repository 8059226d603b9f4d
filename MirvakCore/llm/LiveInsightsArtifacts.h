#pragma once

#include "MirvakCore/llm/LiveInsightsDocument.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace mirvak {

// A meeting's live insights: `live-insights.json` directly in its folder,
// read and written whole and validated on both paths. Keeps no state;
// callers serialise the writes of one meeting.
//
// Errors are `CatalogError::invalid`:
// - "The live insights file must remain inside its meeting folder." when
//   the name is a symbolic link (even one pointing into the folder) or
//   resolves outside it;
// - "The live insights file is invalid or belongs to another meeting." for
//   what `LiveInsightsDocument::validate` refuses.
// Read, decoding and write errors pass through as they come. A refused
// file is never changed.
class LiveInsightsArtifacts {
public:
    LiveInsightsArtifacts() = delete;

    static constexpr std::string_view fileName = "live-insights.json";

    // The meeting's document, or a new empty one, creating nothing, when
    // the file does not exist yet.
    static LiveInsightsDocument load(const std::filesystem::path& folder, const std::string& meetingID);
    // Validates the document against its own meeting, then replaces the
    // file atomically (pretty-printed, sorted keys, whole-second dates).
    static void save(const LiveInsightsDocument& document, const std::filesystem::path& folder);
};

} // namespace mirvak
