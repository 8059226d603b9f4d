/*
 * Builds the entries that lead to the archive's sections and carries out the choice. Whether an
 * entry is enabled is settled when the list is built, while its action asks for the recorder again
 * when it runs, so no entry holds a recorder pointer. Both the section entries and the Explore
 * entries end in the same step, which sets the section, shows the archive and starts the
 * refreshes.
 */
#include "Mirvak/archive/GoCommands.h"

#include "Mirvak/explore/ExploreFeature.h"
#include "Mirvak/recorder/RecorderStore.h"

namespace mirvak {

// Built on the first call and kept for the life of the program, so the returned reference stays
// valid. The order matters: entries pairs it by index with the object names and digit keys.
const std::vector<std::pair<std::string, ArchiveSection>>& GoCommands::items() {
    using Kind = ArchiveSection::Kind;
    static const std::vector<std::pair<std::string, ArchiveSection>> list{
        {"Dashboard", ArchiveSection::of(Kind::dashboard)},
        {"Weekly Digest", ArchiveSection::of(Kind::weeklyDigest)},
        {"Browse Meetings", ArchiveSection::of(Kind::meetings)},
        {"Action Items", ArchiveSection::of(Kind::actionItems)},
        {"Trash", ArchiveSection::of(Kind::trash)},
        {"Collections", ArchiveSection::of(Kind::collections)},
    };
    return list;
}

bool GoCommands::enabled(bool hasStore, bool recording) { return hasStore && !recording; }

namespace {

// Wraps a section in an action that does nothing when the access function is empty or returns no
// recorder. The recording test is repeated here, although go has its own, so that shown does not
// run when no section was shown.
std::function<void()> goTo(GoCommands::StoreAccess store, ArchiveSection section,
                           std::function<void()> shown = {}) {
    return [store = std::move(store), section = std::move(section), shown = std::move(shown)] {
        if (RecorderStore* recorder = store ? store() : nullptr) {
            if (recorder->isRecording()) {
                return;
            }
            GoCommands::go(*recorder, section);
            if (shown) {
                shown();
            }
        }
    };
}

} // namespace

std::vector<MenuEntry> GoCommands::entries(bool hasStore, bool recording, StoreAccess store,
                                           std::function<void()> shown) {
    // Both arrays run parallel to items and need at least as many elements. Index 2, for example,
    // joins "goMeetings", "Browse Meetings" and Ctrl+Alt+3.
    static constexpr Qt::Key digits[] = {Qt::Key_1, Qt::Key_2, Qt::Key_3, Qt::Key_4, Qt::Key_5, Qt::Key_6};
    static constexpr const char* names[] = {"goDashboard", "goWeeklyDigest", "goMeetings",
                                            "goActionItems", "goTrash", "goCollections"};
    std::vector<MenuEntry> entries;
    const bool on = enabled(hasStore, recording);
    for (std::size_t i = 0; i < items().size(); ++i) {
        const auto& [title, section] = items()[i];
        entries.push_back(MenuEntry::item(names[i], title, on,
                                          goTo(store, section, shown), QKeySequence(Qt::CTRL | Qt::ALT | digits[i])));
    }
    entries.push_back(MenuEntry::separator("exploreSeparator"));
    // The builder keeps the two flags only as a fallback for when no recorder can be reached on
    // opening.
    entries.push_back(MenuEntry::submenu("explore", "Explore", on, [hasStore, recording, store] {
        return exploreEntries(hasStore, recording, store);
    }));
    return entries;
}

std::vector<MenuEntry> GoCommands::exploreEntries(bool hasStore, bool recording, StoreAccess store) {
    // Read again when the submenu opens: the recorder may have changed.
    if (RecorderStore* recorder = store ? store() : nullptr) {
        hasStore = true;
        recording = recorder->isRecording();
    }
    std::vector<MenuEntry> entries;
    for (ExploreFeature feature : allExploreFeatures) {
        // No shown callback is passed, so choosing an Explore page runs only the navigation
        // itself.
        entries.push_back(MenuEntry::item("explore:" + std::string(toString(feature)),
                                          std::string(exploreFeatureTitle(feature)), enabled(hasStore, recording),
                                          goTo(store, ArchiveSection::explore(feature))));
    }
    return entries;
}

void GoCommands::go(RecorderStore& store, const ArchiveSection& section) {
    // Guards direct callers as well, which do not pass through the actions above.
    if (store.isRecording()) {
        return;
    }
    // The section goes first, so that the archive is shown with the new one already set.
    store.setArchiveSection(section);
    store.showArchive();
    store.scheduleSearch(true);
    store.loadOrganization();
}

} // namespace mirvak
