#pragma once

#include "Mirvak/ui/MenuEntry.h"

#include <functional>
#include <string>
#include <vector>

namespace mirvak {

class FocusedValues;
class RecorderStore;
struct ArchiveEntry;

// The "Meeting" menu, for the meeting the review in front publishes
// (FocusedValues::reviewMeeting):
//
//   Back to <section> (Ctrl+[)
//   Rename…
//   Add to Collection ▸ New Collection…, then one check item per collection
//   Show in File Manager
//   Export Meeting…, Export Clip…
//   Move to Trash (Ctrl+Delete)
//
// Without a review every item but "Back" is disabled; "Back" needs no
// review to read its title, and acts on the recorder alone. The actions
// read the recorder and the review again when chosen and do nothing when
// either has gone. GUI thread only.
struct MeetingCommands {
    // What the rules read.
    struct Facts {
        bool hasStore = false;
        bool recording = false;
        std::string sectionTitle;
        bool hasReview = false;
        // Of the reviewed meeting, with a store:
        bool canRename = false;
        bool canTrash = false;
        bool canExportClip = false;
        bool trashing = false;
        bool renaming = false;
        bool collectionMutationPending = false;
        bool operator==(const Facts&) const = default;
    };
    static Facts facts(const RecorderStore* store, const FocusedValues& focused);

    // "Back to Meetings", "Back to <collection>", or "Back" without a store.
    static std::string backTitle(const Facts& facts);
    static bool trashEnabled(const Facts& facts);

    using StoreAccess = std::function<RecorderStore*()>;
    // Runs after Move to Trash moved the reviewed meeting, with its row in
    // the Trash (the window tells the user and puts the focus back).
    using Trashed = std::function<void(const ArchiveEntry& trashed)>;
    static std::vector<MenuEntry> entries(const Facts& facts, StoreAccess store, FocusedValues* focused,
                                          Trashed trashed = {});
    // The lines of "Add to Collection" for the meeting, as the submenu
    // shows them when it opens.
    static std::vector<MenuEntry> collectionEntries(RecorderStore& store, const ArchiveEntry& entry);

    // "Back": the archive again, unless a recording runs.
    static void back(RecorderStore& store);
    // Moves the reviewed meeting to the Trash, its undo on the review's
    // undo stack.
    static void moveToTrash(RecorderStore& store, FocusedValues& focused, Trashed trashed = {});
    // Opens the meeting's folder in the desktop's file manager.
    static void showInFileManager(const ArchiveEntry& entry);
};

} // namespace mirvak
