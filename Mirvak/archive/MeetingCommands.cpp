/*
 * Derives the menu's titles and enabled states from a snapshot of facts, and binds its actions to
 * the live recorder and the focused review. The snapshot decides only how the menu looks. When an
 * item is chosen, its action fetches the recorder or the review again, and moving to the Trash
 * also gathers fresh facts and tests its rule once more.
 */
#include "Mirvak/archive/MeetingCommands.h"

#include "Mirvak/meeting/UndoStackRegistrar.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/review/ReviewCommandKeys.h"
#include "Mirvak/ui/CommandShortcuts.h"

#include <QDesktopServices>
#include <QPointer>
#include <QUrl>

#include <memory>

namespace mirvak {

// Collects the snapshot without requiring a recorder or a review. What is missing leaves its
// fields at their defaults: with a recorder but no review, canRename and canTrash stay false. Clip
// export depends on the review alone and is therefore read outside the recorder's branch.
MeetingCommands::Facts MeetingCommands::facts(const RecorderStore* store, const FocusedValues& focused) {
    Facts facts;
    const auto& review = focused.value(ReviewKeys::meeting);
    facts.hasReview = review.has_value();
    facts.canExportClip = review && review->canExportClip;
    if (store) {
        facts.hasStore = true;
        facts.recording = store->isRecording();
        facts.sectionTitle = store->archiveSectionTitle();
        facts.trashing = store->isTrashingMeeting();
        facts.renaming = store->isRenamingMeeting();
        facts.collectionMutationPending = store->collectionMutationPending();
        if (review) {
            facts.canRename = store->canRename(review->entry);
            facts.canTrash = store->canTrash(review->entry);
        }
    }
    return facts;
}

std::string MeetingCommands::backTitle(const Facts& facts) {
    return facts.hasStore ? "Back to " + facts.sectionTitle : "Back";
}

// A trash or rename already under way blocks the item even if the recorder would allow this
// meeting to be trashed: with renaming true, the result is false whatever canTrash says.
bool MeetingCommands::trashEnabled(const Facts& facts) {
    return facts.hasStore && facts.hasReview && !facts.trashing && !facts.renaming && facts.canTrash;
}

namespace {

// An action on the recorder and the review as they are when chosen.
std::function<void()> onReview(MeetingCommands::StoreAccess store, FocusedValues* focused,
                               std::function<void(RecorderStore*, const ReviewMeetingCommand&)> run) {
    // The guarded pointer turns null when the focused values are destroyed, so an action outliving
    // them ends quietly. A missing recorder does not stop the run: it is passed on as null,
    // because showing the folder and exporting work from the review alone. Actions that need the
    // recorder test it themselves.
    return [store = std::move(store), values = QPointer<FocusedValues>(focused), run = std::move(run)] {
        if (!values || !values->value(ReviewKeys::meeting)) {
            return;
        }
        // A copy: the action may withdraw the value it came from.
        const ReviewMeetingCommand review = *values->value(ReviewKeys::meeting);
        run(store ? store() : nullptr, review);
    };
}

} // namespace

std::vector<MenuEntry> MeetingCommands::entries(const Facts& facts, StoreAccess store, FocusedValues* focused,
                                                Trashed trashed) {
    const bool storeAndReview = facts.hasStore && facts.hasReview;
    std::vector<MenuEntry> entries;
    // Enabled by the presence of a review alone. The action captures only the recorder access, as
    // going back needs nothing from the review.
    entries.push_back(MenuEntry::item(
        "backToArchive", backTitle(facts), facts.hasReview,
        [store] {
            if (RecorderStore* recorder = store ? store() : nullptr) {
                back(*recorder);
            }
        },
        QKeySequence(CommandShortcuts::backToArchive)));
    entries.push_back(MenuEntry::separator("renameSeparator"));
    entries.push_back(MenuEntry::item("renameMeeting", "Rename\u2026", storeAndReview && facts.canRename,
                                      onReview(store, focused, [](RecorderStore* recorder, const auto& review) {
                                          if (recorder) {
                                              recorder->beginRename(review.entry);
                                          }
                                      })));
    // The lines are made when the submenu opens, so collections added since the menu was built are
    // included. If the recorder or the review has gone by then, the submenu is empty.
    entries.push_back(MenuEntry::submenu("addToCollection", "Add to Collection",
                                         storeAndReview && !facts.collectionMutationPending,
                                         [store, values = QPointer<FocusedValues>(focused)] {
                                             RecorderStore* recorder = store ? store() : nullptr;
                                             if (!recorder || !values || !values->value(ReviewKeys::meeting)) {
                                                 return std::vector<MenuEntry>{};
                                             }
                                             return collectionEntries(*recorder, values->value(ReviewKeys::meeting)->entry);
                                         }));
    entries.push_back(MenuEntry::item("showInFileManager", "Show in File Manager", facts.hasReview,
                                      onReview(store, focused, [](RecorderStore*, const auto& review) {
                                          showInFileManager(review.entry);
                                      })));
    entries.push_back(MenuEntry::separator("exportSeparator"));
    entries.push_back(MenuEntry::item("exportMeeting", "Export Meeting\u2026", facts.hasReview,
                                      onReview(store, focused, [](RecorderStore*, const auto& review) {
                                          // The review may leave its export callbacks unset, so
                                          // each is tested before the call.
                                          if (review.exportMeeting) {
                                              review.exportMeeting();
                                          }
                                      })));
    entries.push_back(MenuEntry::item("exportClip", "Export Clip\u2026", facts.hasReview && facts.canExportClip,
                                      onReview(store, focused, [](RecorderStore*, const auto& review) {
                                          if (review.exportClip) {
                                              review.exportClip();
                                          }
                                      })));
    entries.push_back(MenuEntry::separator("trashSeparator"));
    // Does not go through onReview, because moveToTrash needs the focused values themselves to
    // gather its facts again.
    entries.push_back(MenuEntry::item(
        "moveToTrash", "Move to Trash", trashEnabled(facts),
        [store, values = QPointer<FocusedValues>(focused), trashed] {
            RecorderStore* recorder = store ? store() : nullptr;
            if (recorder && values) {
                moveToTrash(*recorder, *values, trashed);
            }
        },
        QKeySequence(Qt::CTRL | Qt::Key_Delete)));
    return entries;
}

// Lists "New Collection…", then the collections with a check on those holding the meeting. The
// actions copy the entry and the IDs they need and guard the recorder, so they do not depend on
// the references passed in here.
std::vector<MenuEntry> MeetingCommands::collectionEntries(RecorderStore& store, const ArchiveEntry& entry) {
    QPointer<RecorderStore> recorder(&store);
    std::vector<MenuEntry> entries;
    entries.push_back(MenuEntry::item("newCollection", "New Collection\u2026", store.canOrganize(entry),
                                      [recorder, entry] {
                                          if (recorder) {
                                              recorder->beginNewCollection(entry);
                                          }
                                      }));
    const auto& collections = store.organization().collections.collections;
    if (!collections.empty()) {
        entries.push_back(MenuEntry::separator("collectionsSeparator"));
    }
    const std::string meetingID = entry.meeting.id();
    for (const MeetingCollection& collection : collections) {
        const bool member = collection.meetingIDs.count(meetingID) > 0;
        // The action asks for the opposite of the membership shown when the line was made, not of
        // the one at the time of the click. A checked collection sends false and an unchecked one
        // true, so the result matches what the user saw.
        MenuEntry line = MenuEntry::item("collection:" + collection.id, collection.name, true,
                                         [recorder, meetingID, id = collection.id, member] {
                                             if (recorder) {
                                                 recorder->updateCollections(
                                                     CollectionChange::membership(meetingID, id, !member));
                                             }
                                         });
        line.checked = member;
        entries.push_back(std::move(line));
    }
    return entries;
}

// While a recording runs this does nothing, so the archive does not replace what is shown.
void MeetingCommands::back(RecorderStore& store) {
    if (!store.isRecording()) {
        store.showArchive();
    }
}

// Can be called directly, not only from the menu, so it checks for the review and applies the full
// enabling rule itself. A second call while the recorder reports a trash in progress therefore
// returns without effect.
void MeetingCommands::moveToTrash(RecorderStore& store, FocusedValues& focused, Trashed trashed) {
    if (!focused.value(ReviewKeys::meeting)) {
        return;
    }
    const ReviewMeetingCommand review = *focused.value(ReviewKeys::meeting);
    const Facts current = facts(&store, focused);
    if (!trashEnabled(current)) {
        return;
    }
    // The registrar lives until the move has ended.
    auto undo = std::make_shared<UndoStackRegistrar>(review.undoManager.data());
    // The recorder receives a bare pointer to the registrar. The capture in the otherwise empty
    // closure is what owns it after this function returns; without it the pointer would dangle
    // during a move that ends later. A review without an undo stack passes null instead.
    store.moveToTrash(review.entry, review.undoManager ? undo.get() : nullptr, [undo] {}, std::move(trashed));
}

// A local file URL leaves the choice of program to the desktop's own setting for folders.
void MeetingCommands::showInFileManager(const ArchiveEntry& entry) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(entry.directory.string())));
}

} // namespace mirvak
