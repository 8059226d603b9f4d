/*
 * Turns the recorder's entries, collections and flags into what the archive sidebar shows: its
 * rows, the section to highlight, the banner and the texts for a count. Nearly all of it computes
 * from its arguments and keeps no state, so a caller can build the rows afresh after a change and
 * compare them with the ones it holds. The exception is the function for a chosen row, which
 * drives the store and refuses while a recording runs.
 */
#include "Mirvak/archive/ArchiveSidebarRules.h"

#include "Mirvak/catalog/LocalizedNumber.h"
#include "Mirvak/recorder/RecorderStore.h"

namespace mirvak {

std::vector<ArchiveSidebarRow> ArchiveSidebarRules::rows(const std::vector<ArchiveEntry>& entries,
                                                         const ArchiveOrganizationSnapshot& organization,
                                                         ArchiveViewMode mode) {
    using Kind = ArchiveSection::Kind;
    const auto count = [](std::size_t size) { return std::optional<std::int64_t>(static_cast<std::int64_t>(size)); };
    std::vector<ArchiveSidebarRow> rows = {
        {false, "Dashboard", "square.grid.2x2.fill", std::nullopt, ArchiveSection::of(Kind::dashboard)},
        {false, "Weekly Digest", "calendar.badge.clock", std::nullopt, ArchiveSection::of(Kind::weeklyDigest)},
        {false, "Browse Meetings", std::string(browseSymbol(mode)), count(entries.size()),
         ArchiveSection::of(Kind::meetings)},
        {false, "Action Items", "checklist", std::nullopt, ArchiveSection::of(Kind::actionItems)},
        {false, "Trash", "trash", count(organization.trash.size()), ArchiveSection::of(Kind::trash)},
        {true, "Explore", {}, std::nullopt, {}},
    };
    for (ExploreFeature feature : allExploreFeatures) {
        rows.push_back({false, std::string(exploreFeatureTitle(feature)), std::string(exploreFeatureSymbol(feature)),
                        std::nullopt, ArchiveSection::explore(feature)});
    }
    rows.push_back({true, "Library", {}, std::nullopt, {}});
    const auto& collections = organization.collections.collections;
    rows.push_back({false, "Collections", "folder", count(collections.size()), ArchiveSection::of(Kind::collections)});
    // The ids are gathered once and shared by the collection rows, so each count costs one lookup
    // per member instead of a pass over the entries. Without collections the set is not built.
    if (!collections.empty()) {
        std::unordered_set<std::string> listed;
        listed.reserve(entries.size());
        for (const ArchiveEntry& entry : entries) {
            listed.insert(entry.id());
        }
        for (const MeetingCollection& collection : collections) {
            rows.push_back({false, collection.name, "folder", collectionCount(listed, collection),
                            ArchiveSection::collection(collection.id)});
        }
    }
    return rows;
}

std::int64_t ArchiveSidebarRules::collectionCount(const std::unordered_set<std::string>& listedIDs,
                                                  const MeetingCollection& collection) {
    // With a, b and c listed, a collection of a, c and x counts 2.
    std::int64_t count = 0;
    for (const std::string& member : collection.meetingIDs) {
        count += listedIDs.contains(member) ? 1 : 0;
    }
    return count;
}

std::optional<ArchiveSection> ArchiveSidebarRules::selection(bool archivePresented, const ArchiveSection& section,
                                                             const std::optional<std::string>& selectedMeeting,
                                                             const std::vector<ArchiveEntry>& entries) {
    if (archivePresented) {
        return section;
    }
    if (selectedMeeting) {
        for (const ArchiveEntry& entry : entries) {
            if (entry.id() == *selectedMeeting) {
                return section;
            }
        }
    }
    return std::nullopt;
}

ArchiveSidebarRules::Banner ArchiveSidebarRules::banner(bool installationPending, bool recording,
                                                        bool versionAvailable) {
    // A pending installation matters only during a recording, where it wins over an available
    // version. Pending and available give the information banner while recording and the update
    // button afterwards; pending alone gives nothing once the recording ends.
    if (installationPending && recording) {
        return Banner::information;
    }
    return versionAvailable ? Banner::update : Banner::none;
}

std::string ArchiveSidebarRules::accessibleLabel(const std::string& title, std::optional<std::int64_t> count) {
    // The digits are not grouped: 1234 is read as "1234" here, while countText goes through the
    // locale.
    return count ? title + ", " + std::to_string(*count) : title;
}

std::string ArchiveSidebarRules::countText(std::int64_t count, const std::string& locale) {
    return localizedWholeNumber(count, locale);
}

bool ArchiveSidebarRules::choose(RecorderStore& store, const ArchiveSection& section) {
    // Tested before the store is touched, so a refused choice changes nothing and the caller can
    // put its highlight back.
    if (store.isRecording()) {
        return false;
    }
    // The section is set first, so that the archive is shown and searched with the new one already
    // current.
    store.setArchiveSection(section);
    store.showArchive();
    store.scheduleSearch(true);
    store.loadOrganization();
    return true;
}

} // namespace mirvak
