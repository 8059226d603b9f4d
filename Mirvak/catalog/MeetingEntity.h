#pragma once

#include "MirvakCore/archive/library/manifest/Meeting.h"
#include "MirvakCore/platform/Date.h"

#include <string>

namespace mirvak {

// A finished meeting as the automation actions see it: a read-only snapshot
// of its manifest and two flags the catalog service computes from its
// folder. Nothing is written back through it.
struct MeetingEntity {
    std::string id;
    std::string title;
    Date date;           // the manifest's start
    double duration = 0; // the largest segment end in seconds, 0 without segments
    // The detected meeting service ("meet", "zoom", "teams"), or "Manual"
    // for a recording that detection did not start.
    std::string provider;
    bool hasTranscript = false;
    bool hasSummary = false;

    bool operator==(const MeetingEntity&) const = default;

    MeetingEntity(const Meeting& meeting, bool hasTranscript, bool hasSummary);
};

} // namespace mirvak
