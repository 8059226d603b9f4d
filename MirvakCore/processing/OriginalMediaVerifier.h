#pragma once

#include "MirvakCore/platform/Date.h"
#include "MirvakCore/processing/OriginalMediaReadIO.h"
#include "MirvakCore/processing/OriginalMediaVerificationReport.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>

namespace mirvak {

class Meeting;
class SerialExecutor;
struct Segment;

// Proves, when the user asks, that every committed segment of a finished
// meeting is still the file the recorder wrote: a regular file of the saved
// name in the meeting folder, of the saved size, with the saved SHA-256.
//
// Everything is read through OriginalMediaReadIO (descriptor-relative, no
// links, identities compared before and after). A problem with one file
// becomes that segment's status and never stops the run; a problem with
// the meeting as a whole — not in the library, still recording, another
// meeting than asked for, its manifest's media inventory or its folder
// changed during the run — ends the run with an error and no report.
// Nothing is written to disk.
//
// Files are hashed through one 1 MiB buffer, so memory does not grow with
// their size; a file whose size already disagrees is not read. Progress is
// reported before each file, after the first chunk of a file and then at
// most every 0.1 s while hashing, and once at the end; the run waits for
// each report. Cancellation is checked before and after every read and
// between all steps, and ends the run with `CancellationError`.
//
// Threading: `verify` runs each call on the verifier's own serial executor
// (calls run one after another) and calls `progress` on that thread; `run`
// does the same work on the calling thread.
class OriginalMediaVerifier {
public:
    using ProgressCallback = std::function<void(const OriginalMediaVerificationProgress&)>;

    OriginalMediaVerifier();
    virtual ~OriginalMediaVerifier();
    OriginalMediaVerifier(const OriginalMediaVerifier&) = delete;
    OriginalMediaVerifier& operator=(const OriginalMediaVerifier&) = delete;

    // The run on the verifier's executor; `stop` (and the executor's
    // shutdown) cancel it.
    std::future<OriginalMediaVerificationReport> verify(std::filesystem::path directory,
                                                        std::filesystem::path archiveRoot, std::string meetingID,
                                                        Date startedAt, ProgressCallback progress,
                                                        std::stop_token stop = {});

    // The same run on the calling thread. Errors: the refusals of
    // OriginalMediaReadIO, `OriginalMediaReadIO::Failure` with "The meeting
    // identity or archive format changed. Reopen the meeting before
    // checking.", "Originals can be verified after recording has
    // finished." or "The original-file inventory changed while checking.
    // Run verification again.", manifest decoding errors, `PosixError` of
    // the manifest and folder reads, and `CancellationError`.
    OriginalMediaVerificationReport run(const std::filesystem::path& directory,
                                        const std::filesystem::path& archiveRoot, const std::string& meetingID,
                                        Date startedAt, const ProgressCallback& progress,
                                        std::stop_token stop = {});

    // Whether a segment can be checked at all: ids present, at least one
    // byte, a plain file name of the folder, and a digest of 64 hexadecimal
    // digits in either case.
    static bool hasSupportedReference(const Segment& segment);

protected:
    // Checks one segment file in the open meeting folder, adding what it
    // reads to `bytesRead`. Returns the result and, only when verified, the
    // identity of the file as opened, for the final look at the end of the
    // run.
    virtual std::pair<OriginalMediaVerificationResult, std::optional<OriginalMediaReadIO::Identity>>
    verifyFile(const Segment& segment, const OriginalMediaReadIO::Handle& directory, std::int64_t completedFiles,
               std::int64_t totalFiles, std::optional<std::int64_t> totalBytes, std::int64_t& bytesRead,
               const ProgressCallback& progress, const std::stop_token& stop);

private:
    std::unique_ptr<SerialExecutor> executor_;
};

} // namespace mirvak
