#pragma once

#include "MirvakCore/llm/LiveAssistantDocument.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace mirvak {

// A meeting's assistant.json, read and written whole, validated on both
// paths. Keeps no state and takes no lock: the live assistant is the only
// reader and writer of a meeting's file and serialises its saves.
//
// Errors: CatalogError::invalid "The assistant file must remain inside its
// meeting folder." when the name is a symbolic link or resolves outside
// the folder; the messages of `LiveAssistantDocument::validate`; read,
// decoding and write errors as they come. Every failure leaves the file as
// it was.
class LiveAssistantArtifacts {
public:
    LiveAssistantArtifacts() = delete;

    static constexpr std::string_view fileName = "assistant.json";

    // The stored document, or a new empty one for `meetingID` when there is
    // no file (nothing is written). Exchanges still pending in the file
    // were cut off by an earlier run: they come back failed with an empty
    // answer and "Interrupted before the answer finished.", their
    // completion time untouched; the file changes only at the next save.
    static LiveAssistantDocument load(const std::filesystem::path& folder, const std::string& meetingID);
    // Validates the document against its own meeting id, then replaces the
    // file atomically.
    static void save(const LiveAssistantDocument& document, const std::filesystem::path& folder);
};

} // namespace mirvak
