#pragma once

#include "Mirvak/catalog/ArchiveEntry.h"
#include "Mirvak/ui/ListBody.h"

#include <optional>
#include <string>
#include <vector>

namespace mirvak {

// The Trash screen's decisions, as plain functions of the recorder's state,
// so that they are tested without a display.
struct ArchiveTrashRules {
    // Loading: nothing trashed yet known, the skeleton rows; empty: loaded,
    // nothing in the Trash; list: the search field and the rows.
    using Content = ListBody;
    static Content content(bool trashIsEmpty, bool organizationLoaded);

    // The trashed meetings, in the store's order, whose display title
    // contains `search` regardless of letter case; all for an empty search
    // (a search of spaces is not trimmed).
    static std::vector<ArchiveEntry> filter(const std::vector<ArchiveEntry>& trash, const std::string& search,
                                            const std::string& locale = {});

    // Under a row's title: the start (abbreviated date, short time) · the
    // duration. `locale` and `timeZone` empty: the user's.
    static std::string subtitle(const ArchiveEntry& entry, const std::string& locale = {},
                                const std::string& timeZone = {});

    // "Restore" is offered unless a restore or a move to Trash runs, or a
    // recording is in progress.
    static bool canRestore(const std::optional<std::string>& restoringMeetingID, bool isTrashingMeeting,
                           bool isRecording);
    // The row whose restore runs: its folder is the one being restored.
    static bool isRestoring(const ArchiveEntry& entry, const std::optional<std::string>& restoringMeetingID);
};

} // namespace mirvak
