#pragma once

#include "Mirvak/archive/ArchiveViewMode.h"
#include "Mirvak/catalog/ArchiveEntry.h"
#include "Mirvak/catalog/ArchiveOrganizationSnapshot.h"
#include "Mirvak/recorder/ArchiveSection.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace mirvak {

class RecorderStore;

// One row of the archive sidebar: a group header ("Explore", "Library"),
// which cannot be chosen, or a section with its title, symbol and count.
struct ArchiveSidebarRow {
    bool isHeader = false;
    std::string title;
    std::string symbol;
    std::optional<std::int64_t> count;
    ArchiveSection section;

    bool operator==(const ArchiveSidebarRow&) const = default;
};

// The sidebar's decisions, as plain functions of the recorder's state so
// that they are tested without a display.
struct ArchiveSidebarRules {
    enum class Banner { none,
                        information,
                        update };

    static constexpr std::string_view accessibleName = "Archive navigation";
    static constexpr std::string_view pendingUpdateText =
        "An update is ready. Finish this recording, then choose Check for Updates to install it.";

    // Three groups: Dashboard, Weekly Digest, Browse Meetings, Action
    // Items and Trash without header; "Explore" with every page; "Library"
    // with Collections and one row per collection in the file's order.
    static std::vector<ArchiveSidebarRow> rows(const std::vector<ArchiveEntry>& entries,
                                               const ArchiveOrganizationSnapshot& organization, ArchiveViewMode mode);
    // The listed meetings among the collection's members; members that are
    // not listed (trashed, deleted, not yet listed) do not count.
    static std::int64_t collectionCount(const std::unordered_set<std::string>& listedIDs,
                                        const MeetingCollection& collection);
    // The "Browse Meetings" row's symbol follows the view mode.
    static std::string_view browseSymbol(ArchiveViewMode mode) { return archiveViewModeSymbol(mode); }
    // The highlighted section: the current one while the archive is shown
    // or while the meeting under review is listed; none otherwise.
    static std::optional<ArchiveSection> selection(bool archivePresented, const ArchiveSection& section,
                                                   const std::optional<std::string>& selectedMeeting,
                                                   const std::vector<ArchiveEntry>& entries);
    // The information banner during a recording with an update waiting to
    // be installed, else the update button while a version is available.
    static Banner banner(bool installationPending, bool recording, bool versionAvailable);
    static std::string_view updateHelp(bool recording) {
        return recording ? "Update after this recording finishes" : "Update";
    }
    // "Browse Meetings, 42": the title, and the count in plain digits.
    static std::string accessibleLabel(const std::string& title, std::optional<std::int64_t> count);
    // The count as the row shows it: a whole number in the user's locale
    // (or the named one).
    static std::string countText(std::int64_t count, const std::string& locale = {});
    // What a row's click or a moved selection does: nothing while
    // recording; otherwise the section becomes current (observers hear of
    // it only when it changed), the review is left, the archive shown, its
    // search refreshed and the trash and collections reloaded, also when
    // the section was current already. Answers whether it acted.
    static bool choose(RecorderStore& store, const ArchiveSection& section);
};

} // namespace mirvak
