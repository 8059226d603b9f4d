/*
 * Describes the organisation items for a meeting's marks and turns them into menu actions wired to
 * the workspace model. The labels, the enabled state and the flags to send are read once, in
 * addTo, so a menu that stays open does not follow later changes. The two marks go through the
 * model's apply, while tag editing only sets its tag entry.
 */
#include "Mirvak/archive/ArchiveWorkspaceActions.h"

#include "Mirvak/archive/ArchiveWorkspaceModel.h"
#include "Mirvak/ui/SymbolIcon.h"

#include <QMenu>
#include <QPointer>

namespace mirvak {

std::array<ArchiveWorkspaceActions::Item, 3> ArchiveWorkspaceActions::items(const MeetingWorkspaceMetadata& marks) {
    return {marks.isFavorite ? Item{"favoriteToggle", "Remove from Favorites", "star.slash"}
                             : Item{"favoriteToggle", "Add to Favorites", "star"},
            marks.reviewLater ? Item{"reviewLaterToggle", "Remove from Review Later", "bookmark.slash"}
                              : Item{"reviewLaterToggle", "Review Later", "bookmark"},
            Item{"editTags", "Edit Tags…", "tag"}};
}

bool ArchiveWorkspaceActions::enabled(const ArchiveWorkspaceModel& workspace) {
    // The same three conditions that ArchiveWorkspaceModel::apply tests before it accepts a
    // change.
    return workspace.isLoaded() && !workspace.isSaving() && !workspace.isLoading();
}

void ArchiveWorkspaceActions::addTo(QMenu& menu, const ArchiveEntry& entry, ArchiveWorkspaceModel* workspace) {
    if (!workspace) {
        return;
    }
    const MeetingWorkspaceMetadata marks = workspace->document().metadata(entry.id());
    const bool ready = enabled(*workspace);
    QPointer<ArchiveWorkspaceModel> guard(workspace);
    const std::string id = entry.id();
    const auto made = items(marks);
    std::array<QAction*, 3> actions{};
    // The order of items() matters, because the connections below pick their action by index.
    for (std::size_t i = 0; i < made.size(); ++i) {
        actions[i] = menu.addAction(SymbolIcon::icon(made[i].symbol), QString::fromUtf8(made[i].label));
        actions[i]->setObjectName(made[i].objectName);
        actions[i]->setEnabled(ready);
    }
    // The flag matches the label: a favourite reads "Remove from Favorites" and sends false. The
    // id is captured by value because the action outlives this call.
    QObject::connect(actions[0], &QAction::triggered, workspace, [guard, id, flag = !marks.isFavorite] {
        if (guard) {
            guard->apply(ArchiveWorkspaceChange::favorite(id, flag));
        }
    });
    QObject::connect(actions[1], &QAction::triggered, workspace, [guard, id, flag = !marks.reviewLater] {
        if (guard) {
            guard->apply(ArchiveWorkspaceChange::reviewLater(id, flag));
        }
    });
    QObject::connect(actions[2], &QAction::triggered, workspace, [guard, entry] {
        if (guard) {
            guard->setTagEntry(entry);
        }
    });
}

} // namespace mirvak
