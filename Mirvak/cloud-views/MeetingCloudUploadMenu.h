#pragma once

#include "Mirvak/catalog/ArchiveEntry.h"
#include "Mirvak/cloud/CloudUploadJobIndex.h"
#include "Mirvak/ui/MenuEntry.h"

#include <QMenu>
#include <QPointer>

#include <vector>

class QToolButton;

namespace mirvak {

class CloudUploadCoordinator;
class RecorderStore;

// A meeting's "Upload copy to…" menu, the only place a manual upload
// starts: one item per destination (synced folder first), then for each of
// the meeting's latest jobs (at most one per destination) a line
// "Destination: status" followed by "Retry …" when it failed or "Cancel …
// upload" while it is active. Only a finalized meeting can be uploaded:
// for any other the whole menu is disabled. Choosing a destination always
// goes through the coordinator, which decides between a message, the
// consent sheet and queuing at once.
//
// The lines are `MenuEntry` data, built each time the menu opens and again
// on each change of cloud backup while it is open, so tests read them
// without a display. The archive's context menu holds it as a submenu, the
// review's toolbar as a tool button's menu. GUI thread only.
class MeetingCloudUploadMenu : public QMenu {
    Q_OBJECT

public:
    static constexpr const char* menuTitle = "Upload copy to\u2026";
    static constexpr const char* menuHelp =
        "Upload a copy of media, transcripts, notes, and the manifest. Originals stay here.";
    static constexpr const char* menuSymbol = "icloud.and.arrow.up";

    MeetingCloudUploadMenu(ArchiveEntry entry, CloudUploadCoordinator& coordinator, QWidget* parent = nullptr);

    // Whether the meeting can be uploaded from the menu: finalized only.
    static bool allows(const ArchiveEntry& entry);
    // The menu's lines for the meeting under the coordinator's state now.
    static std::vector<MenuEntry> entries(const ArchiveEntry& entry, CloudUploadCoordinator& coordinator);
    // The lines for the meeting's latest `jobs`; the items act on
    // `coordinator` while it exists.
    static std::vector<MenuEntry> entries(const ArchiveEntry& entry, const CloudUploadJobIndex::Jobs& jobs,
                                          QPointer<CloudUploadCoordinator> coordinator);

    // The toolbar's form: an icon-only button (title as accessible name,
    // help as tooltip) opening the menu; none without a recorder.
    static QToolButton* toolButton(const ArchiveEntry& entry, RecorderStore* store, QWidget* parent);

    const ArchiveEntry& entry() const { return entry_; }
    // Brings the items in line with the coordinator's state.
    void refresh();

private:
    ArchiveEntry entry_;
    QPointer<CloudUploadCoordinator> coordinator_;
};

} // namespace mirvak
