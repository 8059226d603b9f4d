#pragma once

#include "Mirvak/cloud/CloudPreparedPackage.h"
#include "MirvakCore/platform/FileDescriptor.h"

#include <filesystem>
#include <functional>
#include <stop_token>
#include <string>
#include <string_view>

namespace mirvak {

// Turns one finalised meeting folder of the live library into a backup
// package: a staged copy of the folder zipped into
// `<cacheRoot>/<job id>/Mirvak-<meeting id>.zip`, with its size and
// SHA-256. It is the only part of cloud backup that reads a meeting's
// files, and it only reads them: links, anything that is not a folder
// or a regular file, and a packed name that is not valid UTF-8 refuse the
// whole meeting, hidden entries (names
// beginning with ".") are neither checked nor packed, and ".tmp",
// ".partial" and ".lock" files are checked but not packed.
//
// Every refusal is `CloudUploadError::invalid` with the text the user
// reads; file-system errors (`PosixError`), manifest errors and
// `CancellationError` pass through as they come.
//
// The builder keeps no state but the disk, so its operations may run on
// any thread at once (a `validate` never waits behind a long `prepare`);
// only one `prepare` per job may run at a time, which the runner sees to.
class CloudPackageBuilder {
public:
    // Seams for tests; empty in the application.
    struct Hooks {
        // After the staged copy, before the meeting is checked again.
        std::function<void()> afterStagingCopy;
        // Each time the ZIP writer reports progress (0…1).
        std::function<void(double)> zipProgress;
    };

    CloudPackageBuilder(std::filesystem::path archiveRoot, std::filesystem::path cacheRoot, Hooks hooks = {});

    const std::filesystem::path& archiveRoot() const { return archiveRoot_; }
    const std::filesystem::path& cacheRoot() const { return cacheRoot_; }

    // `source` must be a real folder strictly inside the live library
    // (outside ".trash", no link from the root down to it, also once links
    // are resolved) whose own manifest names the meeting `meetingID` (a
    // UUID) as finalised. Throws on the first rule broken.
    void validate(const std::filesystem::path& source, std::string_view meetingID) const;

    // Makes the package of job `jobID` (a UUID) afresh:
    // 1. validates the meeting;
    // 2. replaces whatever lies at the job's package folder with an empty
    //    one (0700, as are every folder made here) holding `Meeting/`;
    // 3. copies every file of the meeting's inventory into `Meeting/`
    //    (files 0600, each synchronised to storage), in 1 MiB chunks read
    //    through descriptors opened below the meeting folder;
    // 4. validates the meeting again and takes a second inventory: any
    //    file added, removed, resized, touched or replaced meanwhile fails
    //    with "The meeting changed while …";
    // 5. zips `Meeting/` (media segments stored, everything else deflated,
    //    UTF-8 names, ZIP64 above 4 GiB), sets the ZIP to 0600, measures
    //    and hashes it, and removes `Meeting/`.
    // Any failure past step 2 removes the package folder before the error
    // goes on, so none is left; cancellation (`stop`) is honoured for each
    // entry, file and chunk and while the ZIP is written.
    CloudPreparedPackage prepare(const std::filesystem::path& source, std::string_view meetingID,
                                 std::string_view jobID, std::stop_token stop = {}) const;

    // Confirms that `package` lies in job `jobID`'s package folder (as
    // written and with links resolved) and still has its recorded size and
    // digest; otherwise "The prepared copy is unavailable or changed. …".
    void check(const CloudPreparedPackage& package, std::string_view jobID, std::stop_token stop = {}) const;

    // Removes job `jobID`'s package folder with everything in it. Never
    // fails: a missing folder, an id that names no job folder and a removal
    // error all leave things as they are.
    void removePackage(std::string_view jobID) const noexcept;

    // Opens `file` read-only when it is a regular file, refusing a final
    // symbolic link, a FIFO or a device with "A backup input is not a
    // regular file."; other open failures throw `PosixError`.
    static FileDescriptor openRegularFile(const std::filesystem::path& file);
    // SHA-256 of the file's contents as 64 lower-case hexadecimal digits,
    // read in 1 MiB chunks with a cancellation check before each.
    static std::string sha256Hex(const std::filesystem::path& file, std::stop_token stop = {});

private:
    std::filesystem::path packageFolder(std::string_view jobID) const;

    std::filesystem::path archiveRoot_;
    std::filesystem::path cacheRoot_;
    Hooks hooks_;
};

} // namespace mirvak
