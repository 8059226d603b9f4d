#pragma once

#include "MirvakCore/platform/FileDescriptor.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace mirvak {

// The walk from a library root down to one of its meeting folders, on
// folder descriptors: each step is opened below the one before with
// O_NOFOLLOW|O_DIRECTORY (and O_PATH, so that a folder that may only be
// passed through is walked as a path lookup would), so a link or other
// non-folder anywhere on the way is refused, and the folder reached is the
// one that was checked, however its path changes afterwards.
//
// One walk keeps the descriptors of the folders it last went through and
// starts the next walk below the deepest one the two folders share, so
// that the year, month and day folders of many meetings are opened once.
// A folder renamed or replaced after it was opened is still the folder
// the walk checked; a walk that must see such changes is made afresh.
// Not thread-safe: one walk per thread.
class MeetingFolderWalk {
public:
    // The refusals of the walk, in its callers' words.
    struct Messages {
        const char* notInLiveArchive; // relative path, "." or ".." component
        const char* outsideOrTrashed; // not strictly below the root, or in .trash
        const char* linkedFolders;    // a link or non-folder from the root down
    };

    // The meeting folder reached: its standardised path and a descriptor
    // (O_PATH) that files of the folder are opened below. The descriptor
    // belongs to the walk and stays valid until its next `walk`.
    struct Reached {
        std::filesystem::path folder;
        int descriptor = -1;
    };

    MeetingFolderWalk(std::filesystem::path root, Messages messages);

    // Checks `folder` against the root and walks from the standardised root
    // down to it one component at a time, calling `checkCancellation`
    // (which throws to stop) before each step. Refusals are `CatalogError`s
    // with the messages, in their order; a step that cannot be read throws
    // `PosixError` ("Read the folder", naming the step's path).
    Reached walk(const std::filesystem::path& folder, const std::function<void()>& checkCancellation);

private:
    // The walk of a folder that is already standardised and below the
    // root, as `walk` would take it; none for any other folder.
    std::optional<Reached> walkPlain(const std::filesystem::path& folder, const std::function<void()>& checkCancellation);

    struct Step {
        std::string name; // the component below the step before ("" for the root)
        FileDescriptor descriptor;
    };

    std::filesystem::path root_;
    Messages messages_;
    // The standardised root with a separator after it, when that root has
    // no component to resolve; empty otherwise.
    std::string plainRootPrefix_;
    // The root, then each folder of the last walk, outermost first.
    std::vector<Step> steps_;
};

} // namespace mirvak
