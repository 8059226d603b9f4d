#pragma once

#include "Mirvak/cloud/CloudUploading.h"

#include <filesystem>
#include <functional>

namespace mirvak {

// The synced-folder destination: copies a prepared package into the folder
// the user chose (a folder some sync client of theirs keeps in the cloud)
// as a verified, resumable file copy. No network here.
//
// For job J the folder holds, while the copy runs, the hidden partial file
// ".mirvak-<J id>.partial" (0600), which grows chunk by chunk, each chunk
// written with pwrite and synchronised (fdatasync) before its progress is
// reported; a later attempt compares it byte for byte with the start of
// the package and continues from its end. Once complete and verified
// against the package's SHA-256 it becomes "Mirvak-<meeting id>-<J
// id>.zip" by an exclusive rename (`publishExclusively`), and the folder is
// synchronised. No upload replaces or deletes a file in the folder; only
// the job's own partial file is appended to, and a failed or interrupted
// attempt leaves it for the next. Only a cancelled job's partial file is
// removed (`discardPartial`).
//
// Stateless: `validate` and `upload` may run on any thread at once.
class SyncedFolderUploader : public CloudUploading {
public:
    // Seams for tests; empty in the application.
    struct Hooks {
        // Right before the partial file is renamed to the final name.
        std::function<void()> beforeRename;
    };

    explicit SyncedFolderUploader(std::filesystem::path archiveRoot, Hooks hooks = {});

    // A destination must be a folder that is neither the archive, nor
    // inside it, nor holding it (compared with links resolved); otherwise
    // "Choose a synced folder outside the recording archive.". Any sync
    // client's folder will do. A folder that cannot be read throws
    // `PosixError`.
    void validate(const std::filesystem::path& folder) const;

    // Copies `package` into the folder of `job.folderBookmark`; see the
    // class comment. An existing final file with the package's digest is
    // the copy already made: its receipt comes back at once and no progress
    // is reported. Refusals are `CloudUploadError::invalid`; the rename's
    // failure (EEXIST when a file appeared at the final name, which is left
    // as it was), write, synchronisation and progress errors pass through.
    CloudUploadReceipt upload(const CloudPreparedPackage& package, const CloudUploadJob& job,
                              const Progress& progress, std::stop_token stop) override;

    // Removes the job's partial file from the folder of its bookmark, when
    // that folder is still the one bookmarked and the item is a regular
    // file; anything else is left alone. The only deletion in the folder,
    // and only of a copy that no attempt will continue: a sync client
    // would otherwise upload the orphan.
    void discardPartial(const CloudUploadJob& job) noexcept override;

private:
    std::filesystem::path archiveRoot_;
    Hooks hooks_;
};

} // namespace mirvak
