#pragma once

#include "MirvakCore/artifacts/ActionItemsDocument.h"

#include <optional>
#include <string>

namespace mirvak {

// What the per-meeting action-items panel shows: the saved document (none
// before the first scan or edit), whether the meeting has transcripts
// (measured before any refresh), and why an automatic refresh failed while
// the saved document is still shown.
struct MeetingActionItems {
    std::optional<ActionItemsDocument> document;
    bool hasTranscripts = false;
    std::optional<std::string> refreshProblem;

    bool operator==(const MeetingActionItems&) const = default;
};

} // namespace mirvak
