/*
 * Turns the upload state of one meeting into menu lines and applies them to a QMenu. refresh()
 * runs at construction, before each opening and on coordinator changes while the menu is visible;
 * it has entries() build the lines and hands them to syncMenu(). The actions in the lines carry
 * their own copies of the meeting or job and a guarded pointer to the coordinator, so they can
 * outlive the call that built them. toolButton() offers the same menu behind a button.
 */
#include "Mirvak/cloud-views/MeetingCloudUploadMenu.h"

#include "Mirvak/cloud/CloudUploadCoordinator.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/ui/SymbolIcon.h"

#include <QToolButton>

namespace mirvak {

MeetingCloudUploadMenu::MeetingCloudUploadMenu(ArchiveEntry entry, CloudUploadCoordinator& coordinator,
                                               QWidget* parent)
    : QMenu(parent), entry_(std::move(entry)), coordinator_(&coordinator) {
    setObjectName("meetingCloudUploadMenu");
    setTitle(QString::fromUtf8(menuTitle));
    setIcon(SymbolIcon::icon(menuSymbol));
    setToolTip(QString::fromUtf8(menuHelp));
    setToolTipsVisible(true);
    menuAction()->setObjectName("uploadCopy");
    menuAction()->setToolTip(QString::fromUtf8(menuHelp));
    // The menu's action stands for it inside a parent menu, so disabling the action greys out the
    // submenu as a whole.
    menuAction()->setEnabled(allows(entry_));
    connect(this, &QMenu::aboutToShow, this, &MeetingCloudUploadMenu::refresh);
    // A job that moves on while the menu is open shows at once.
    connect(&coordinator, &CloudUploadCoordinator::changed, this, [this] {
        // A closed menu can skip the change, as aboutToShow refreshes it before it is next seen.
        if (isVisible()) {
            refresh();
        }
    });
    refresh();
}

bool MeetingCloudUploadMenu::allows(const ArchiveEntry& entry) {
    return entry.meeting.state == SessionState::finalized;
}

std::vector<MenuEntry> MeetingCloudUploadMenu::entries(const ArchiveEntry& entry,
                                                       CloudUploadCoordinator& coordinator) {
    return entries(entry, coordinator.jobs(entry.id()), &coordinator);
}

std::vector<MenuEntry> MeetingCloudUploadMenu::entries(const ArchiveEntry& entry,
                                                       const CloudUploadJobIndex::Jobs& jobs,
                                                       QPointer<CloudUploadCoordinator> guard) {
    const bool enabled = allows(entry);
    std::vector<MenuEntry> lines;
    for (const CloudStorageDestination destination : allCloudStorageDestinations) {
        // The ids are built from the destination or the job id, so a rebuild gives the same line
        // the same id.
        lines.push_back(MenuEntry::item("uploadTo." + toString(destination), displayName(destination), enabled,
                                        [guard, entry, destination] {
                                            // The guard turns null when the coordinator is
                                            // destroyed; choosing the item then does nothing.
                                            if (guard) {
                                                guard->requestUpload(entry, destination);
                                            }
                                        }));
    }
    for (const CloudUploadJob& job : jobs) {
        const std::string name = displayName(job.destination);
        // A failed job with id "a1" and destination name "X" gives "cloudJob.a1" reading "X: " and
        // its status, then "retryUpload.a1" reading "Retry X". A job neither failed nor active has
        // its status line alone.
        lines.push_back(MenuEntry::text("cloudJob." + job.id, name + ": " + job.statusText()));
        if (job.phase == CloudUploadPhase::failed) {
            lines.push_back(MenuEntry::item("retryUpload." + job.id, "Retry " + name, enabled, [guard, job] {
                if (guard) {
                    guard->retry(job);
                }
            }));
        } else if (isActive(job.phase)) {
            lines.push_back(
                MenuEntry::item("cancelUpload." + job.id, "Cancel " + name + " upload", enabled, [guard, job] {
                    if (guard) {
                        guard->cancel(job);
                    }
                }));
        }
    }
    return lines;
}

void MeetingCloudUploadMenu::refresh() {
    menuAction()->setEnabled(allows(entry_));
    // Without a coordinator the last lines stay in place, and their actions do nothing.
    if (coordinator_) {
        syncMenu(*this, entries(entry_, *coordinator_));
    }
}

QToolButton* MeetingCloudUploadMenu::toolButton(const ArchiveEntry& entry, RecorderStore* store, QWidget* parent) {
    if (!store) {
        return nullptr;
    }
    auto* button = new QToolButton(parent);
    button->setObjectName("meetingCloudUploadButton");
    // setMenu() does not take ownership, so the button is made the menu's parent and the two are
    // destroyed together.
    auto* menu = new MeetingCloudUploadMenu(entry, store->cloudUploads(), button);
    button->setMenu(menu);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setIcon(menu->icon());
    button->setText(QString::fromUtf8(menuTitle));
    button->setAccessibleName(QString::fromUtf8(menuTitle));
    button->setToolTip(QString::fromUtf8(menuHelp));
    // The button needs its own enabled state, since the one set on the menu's action does not
    // reach it.
    button->setEnabled(allows(entry));
    button->setAutoRaise(true);
    // Without an icon for the symbol, an icon-only button would be blank, so the title is shown
    // instead.
    button->setToolButtonStyle(button->icon().isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly);
    return button;
}

} // namespace mirvak
