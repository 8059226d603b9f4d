#pragma once

#include "Mirvak/catalog/ArchiveEntry.h"
#include "Mirvak/ui/ListBody.h"
#include "MirvakCore/platform/Date.h"
#include "MirvakCore/search/ArchiveCollections.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace mirvak {

// The rules of the collection views, as plain functions on the store's
// values, so that they can be checked without a display.
struct CollectionsViewRules {
    // What the collections screen shows below its header. Loading: no
    // collections yet and the first load not finished; empty: no
    // collections after loading, the placard; list: one row per collection.
    using Body = ListBody;
    static Body body(const ArchiveCollections& collections, bool organizationLoaded);

    // Per collection id, how many of `entries` it holds: meetings in the
    // Trash or gone from the archive are not counted. One walk over the
    // entries per collection.
    static std::map<std::string, std::int64_t> meetingCounts(const ArchiveCollections& collections,
                                                             const std::vector<ArchiveEntry>& entries);
    // "<count> meetings", whatever the count.
    static std::string meetingCountText(std::int64_t count);

    // Save is possible with a name that is not blank (white space and line
    // breaks trimmed) and while no change is pending.
    static bool saveEnabled(const std::string& name, bool collectionMutationPending);

    // The membership list's title of a meeting: its title trimmed, or
    // "Untitled meeting" when that leaves nothing.
    static std::string displayTitle(const Meeting& meeting);
    // The entries in the store's order whose display title contains
    // `search`, ignoring letter case but not accents; all of them for an
    // empty search (a search of spaces is not empty).
    static std::vector<ArchiveEntry> membershipFilter(const std::vector<ArchiveEntry>& entries,
                                                      const std::string& search, const std::string& locale = {});
    // Whether the first collection with exactly this id holds the meeting;
    // false when there is no such collection.
    static bool isMember(const ArchiveCollections& collections, const std::string& collectionID,
                         const std::string& meetingID);
    // A meeting's start in the membership list: the abbreviated date and
    // the short time of the locale (the user's when empty), in `timeZone`
    // (the user's when empty).
    static std::string rowDate(Date startedAt, const std::string& locale = {}, const std::string& timeZone = {});
};

} // namespace mirvak
