#pragma once

#include "MirvakCore/platform/Date.h"
#include "MirvakCore/surfaces/DesktopSearchIndexCache.h"

#include <optional>
#include <string>

namespace mirvak {

// What the "Desktop Search" settings section shows for one state of the
// coordinator, decided without a display. Without an index only the notice
// shows (both switches disabled); with one, the status, problem and
// rebuild show only while indexing is on.
struct DesktopSearchSettingsRules {
    bool togglesEnabled = false;
    bool transcriptToggleEnabled = false;
    bool noticeShown = false;
    bool statusShown = false;
    bool spinnerShown = false;
    bool problemShown = false;
    bool rebuildShown = false;
    bool rebuildEnabled = false;
    std::string statusLine; // the status row's text, empty when it is hidden
    bool operator==(const DesktopSearchSettingsRules&) const = default;

    static DesktopSearchSettingsRules of(bool hasIndexer, bool isEnabled, bool isIndexing,
                                     const DesktopSearchIndexStatus& status, const std::optional<std::string>& problem,
                                     Date now);

    // "Indexing…" during a run; else "1 meeting indexed" or "<n> meetings
    // indexed", followed by " · updated " and the last run's date relative
    // to `now` in the user's locale ("5 minutes ago") when there was one.
    static std::string statusText(bool isIndexing, const DesktopSearchIndexStatus& status, Date now);
};

} // namespace mirvak
