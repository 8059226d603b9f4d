/*
 * Reads the media files listed in a meeting manifest again and compares their size and SHA-256
 * with the saved values. A run opens the folder, reads the manifest, keeps a text snapshot of its
 * media inventory and sends each checkable segment through verifyFile. Afterwards it looks up the
 * verified names once more, reads the manifest a second time and confirms the folder, so a report
 * is returned only if the inventory held still. Trouble with one file becomes a status in its
 * result, while trouble with the meeting is thrown.
 */
#include "MirvakCore/processing/OriginalMediaVerifier.h"
#include "MirvakCore/platform/Cancellation.h"

#include "MirvakCore/archive/library/manifest/Meeting.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/SerialExecutor.h"
#include "MirvakCore/platform/Sha256.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <limits>
#include <map>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

namespace mirvak {

namespace fs = std::filesystem;
using Status = OriginalMediaVerificationStatus;
using Identity = OriginalMediaReadIO::Identity;

namespace {

constexpr auto identityChanged = "The meeting identity or archive format changed. Reopen the meeting before checking.";
constexpr auto notFinished = "Originals can be verified after recording has finished.";
constexpr auto inventoryChanged = "The original-file inventory changed while checking. Run verification again.";

constexpr auto missingDetail = "The original file is missing.";
constexpr auto notOpenedDetail = "The original could not be opened as a regular file.";
constexpr auto metadataDetail = "The original file's metadata could not be read.";
constexpr auto notRegularDetail = "Only regular original files can be checked.";
constexpr auto sizeDetail = "The file size differs from the saved byte count.";
constexpr auto hashDetail = "The file's SHA-256 differs from the saved checksum.";
constexpr auto incompleteDetail = "The original could not be completely read.";
constexpr auto unsupportedDetail = "The saved file reference or checksum metadata is unsupported.";
constexpr auto changedDetail = "The file changed while checking. Run verification again.";
constexpr auto changedAfterFailureDetail = "The file changed while checking.";

constexpr auto progressInterval = std::chrono::milliseconds(100);

void validate(const Meeting& meeting, const std::string& meetingID, Date startedAt) {
    bool sameStart = false;
    // A NaN or infinite time has no calendar form, so it leaves sameStart false and the meeting is
    // refused.
    if (std::isfinite(startedAt.secondsSince1970) && std::isfinite(meeting.startedAt.secondsSince1970)) {
        try {
            // Comparing the text forms makes two times equal when they differ only below the
            // precision of that form.
            sameStart = meeting.startedAt.iso8601() == startedAt.iso8601();
        } catch (const Error&) {
            sameStart = false; // a year the text form cannot hold
        }
    }
    // An empty meetingID is refused by itself, as it would otherwise match a manifest whose id is
    // empty too.
    if (meeting.schemaVersion() != 1 || meetingID.empty() || meeting.id() != meetingID || !sameStart) {
        throw OriginalMediaReadIO::Failure(identityChanged);
    }
    if (!isStopped(meeting.state)) {
        throw OriginalMediaReadIO::Failure(notFinished);
    }
}

// The part of the manifest that names the media; other fields (the title,
// a processing request …) may change during a run.
std::string inventoryData(const Meeting& meeting, const std::stop_token& stop) {
    checkCancellation(stop);
    // Encoding the chosen fields as one string lets two readings of the manifest be compared with
    // a single string comparison. A field left out here can change during a run without ending it.
    nlohmann::json inventory = nlohmann::json::object();
    inventory["id"] = meeting.id();
    inventory["startedAt"] = json::iso8601(meeting.startedAt);
    inventory["state"] = std::string(toString(meeting.state));
    inventory["sources"] = meeting.sources;
    inventory["segments"] = meeting.segments;
    std::string encoded = json::compact(inventory);
    checkCancellation(stop);
    return encoded;
}

std::optional<std::int64_t> totalBytes(const Meeting& meeting, const std::stop_token& stop) {
    std::int64_t total = 0;
    bool known = true;
    for (const Segment& segment : meeting.segments) {
        checkCancellation(stop);
        // The room left is computed before adding, because signed overflow is undefined. Testing
        // for less than 1 first also keeps the subtraction itself from overflowing on a negative
        // count. Byte counts of 10, 0 and 5 clear `known`, so the sum of 15 is dropped and the
        // result is none.
        if (segment.bytes < 1 || total > std::numeric_limits<std::int64_t>::max() - segment.bytes) {
            known = false;
            continue;
        }
        total += segment.bytes;
    }
    return known ? std::optional(total) : std::nullopt;
}

std::int64_t saturatingAdd(std::int64_t a, std::int64_t b) {
    // `b` must not be negative, or the subtraction could overflow. The caller passes only the
    // positive count of a read.
    return a > std::numeric_limits<std::int64_t>::max() - b ? std::numeric_limits<std::int64_t>::max() : a + b;
}

std::string lowercase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Counts how often each value of one string field occurs, so that duplicates can be found. Ids
// "a", "b", "a" give a = 2 and b = 1.
template <class Key>
std::map<std::string, int> counts(const std::vector<Key>& items, std::string Key::*field) {
    std::map<std::string, int> result;
    for (const Key& item : items) {
        ++result[item.*field];
    }
    return result;
}

} // namespace

OriginalMediaVerifier::OriginalMediaVerifier() : executor_(std::make_unique<SerialExecutor>()) {}

OriginalMediaVerifier::~OriginalMediaVerifier() = default;

std::future<OriginalMediaVerificationReport> OriginalMediaVerifier::verify(fs::path directory, fs::path archiveRoot,
                                                                           std::string meetingID, Date startedAt,
                                                                           ProgressCallback progress,
                                                                           std::stop_token stop) {
    // The task owns its paths, id, callback and token, so the caller's arguments may be gone by
    // the time a queued run starts.
    return executor_->submit([this, directory = std::move(directory), archiveRoot = std::move(archiveRoot),
                              meetingID = std::move(meetingID), startedAt, progress = std::move(progress),
                              stop = std::move(stop)](std::stop_token executorStop) {
        // Either the caller or the executor's shutdown cancels the run.
        std::stop_source combined;
        // If the stop was requested while the run was still queued, the callback fires right here
        // in the constructor and the first check in `run` ends it. Both callbacks refer to
        // `combined` and must be declared after it, so that they are destroyed first.
        std::stop_callback byCaller(stop, [&] { combined.request_stop(); });
        std::stop_callback byExecutor(executorStop, [&] { combined.request_stop(); });
        return run(directory, archiveRoot, meetingID, startedAt, progress, combined.get_token());
    });
}

bool OriginalMediaVerifier::hasSupportedReference(const Segment& segment) {
    const std::string& file = segment.file;
    // The length 3 is given explicitly because the set ends in a null character, which a plain
    // literal conversion would drop. A name with a null inside must be refused, since c_str()
    // would hand openat only the part before it.
    const bool plainName = !file.empty() && file != "." && file != ".." &&
                           file.find_first_of(std::string_view("/\\\0", 3)) == std::string::npos;
    const bool digest = segment.sha256.size() == 64 &&
                        std::all_of(segment.sha256.begin(), segment.sha256.end(),
                                    [](unsigned char c) { return std::isxdigit(c) != 0; });
    return !segment.id.empty() && !segment.sourceID.empty() && segment.bytes >= 1 && plainName && digest;
}

OriginalMediaVerificationReport OriginalMediaVerifier::run(const fs::path& directory, const fs::path& archiveRoot,
                                                           const std::string& meetingID, Date startedAt,
                                                           const ProgressCallback& progress, std::stop_token stop) {
    auto report = [&](const OriginalMediaVerificationProgress& value) {
        if (progress) {
            progress(value);
        }
    };
    checkCancellation(stop);
    const std::shared_ptr<OriginalMediaReadIO::Handle> folder =
        OriginalMediaReadIO::openMeetingDirectory(directory, archiveRoot);
    const Meeting meeting = OriginalMediaReadIO::readManifest(*folder, stop);
    validate(meeting, meetingID, startedAt);
    // Taken before any media is read; the second reading at the end is held against it.
    const std::string inventory = inventoryData(meeting, stop);
    checkCancellation(stop);

    const auto segmentIDs = counts(meeting.segments, &Segment::id);
    checkCancellation(stop);
    const auto fileNames = counts(meeting.segments, &Segment::file);
    checkCancellation(stop);
    const auto sourceIDs = counts(meeting.sources, &Source::id);
    checkCancellation(stop);
    const std::optional<std::int64_t> total = totalBytes(meeting, stop);
    const auto totalFiles = static_cast<std::int64_t>(meeting.segments.size());

    std::vector<OriginalMediaVerificationResult> results;
    std::map<std::size_t, Identity> identities;
    std::int64_t bytesRead = 0;
    // A key missing from the table counts as 0, so a segment whose source is not listed fails the
    // test for exactly 1.
    auto countOf = [](const std::map<std::string, int>& table, const std::string& key) {
        const auto found = table.find(key);
        return found == table.end() ? 0 : found->second;
    };
    for (const Segment& segment : meeting.segments) {
        checkCancellation(stop);
        const auto completed = static_cast<std::int64_t>(results.size());
        report({completed, totalFiles, bytesRead, total, segment.file});
        checkCancellation(stop);
        // Each reference has to be unambiguous. If two segments name the same file, its count is 2
        // and both become unsupported without being opened. Several segments may share a source,
        // because the source count is taken over the source list and not over the segments.
        if (hasSupportedReference(segment) && countOf(segmentIDs, segment.id) == 1 &&
            countOf(fileNames, segment.file) == 1 && countOf(sourceIDs, segment.sourceID) == 1) {
            auto [result, identity] =
                verifyFile(segment, *folder, completed, totalFiles, total, bytesRead, progress, stop);
            // The size before push_back is the index this result is about to take, so the identity
            // has to be stored first.
            if (identity) {
                identities.emplace(results.size(), *identity);
            }
            results.push_back(std::move(result));
        } else {
            OriginalMediaVerificationResult result;
            result.segmentID = segment.id;
            result.sourceID = segment.sourceID;
            result.file = segment.file;
            result.status = Status::unsupported;
            result.expectedBytes = segment.bytes;
            result.detail = unsupportedDetail;
            results.push_back(std::move(result));
        }
    }
    // This report comes before the closing checks, so a run can still throw or be cancelled after
    // announcing that all files are complete.
    report({totalFiles, totalFiles, bytesRead, total, std::nullopt});

    // A verified file must still be the object that was read, under its name.
    checkCancellation(stop);
    // A file checked early can be replaced while later ones are being hashed. Only verified
    // results have an identity here, so the other statuses stay as they are.
    for (const auto& [index, identity] : identities) {
        checkCancellation(stop);
        if (OriginalMediaReadIO::entryIdentity(results[index].file, *folder) != identity) {
            results[index].status = Status::changedDuringRead;
            results[index].detail = changedDetail;
        }
    }
    // The manifest is read afresh and validated again, because the results are worth nothing if
    // the list of segments or the saved checksums changed meanwhile.
    const Meeting again = OriginalMediaReadIO::readManifest(*folder, stop);
    validate(again, meetingID, startedAt);
    if (inventoryData(again, stop) != inventory) {
        throw OriginalMediaReadIO::Failure(inventoryChanged);
    }
    // The open descriptor stays on the folder opened at the start even if its path is renamed or
    // replaced, so the path itself has to be confirmed at the end.
    OriginalMediaReadIO::confirmMeetingDirectory(*folder, directory, archiveRoot);
    checkCancellation(stop);
    return OriginalMediaVerificationReport{meeting.id(), Date::now(), std::move(results)};
}

std::pair<OriginalMediaVerificationResult, std::optional<Identity>>
OriginalMediaVerifier::verifyFile(const Segment& segment, const OriginalMediaReadIO::Handle& directory,
                                  std::int64_t completedFiles, std::int64_t totalFiles,
                                  std::optional<std::int64_t> totalBytes, std::int64_t& bytesRead,
                                  const ProgressCallback& progress, const std::stop_token& stop) {
    OriginalMediaVerificationResult result;
    result.segmentID = segment.id;
    result.sourceID = segment.sourceID;
    result.file = segment.file;
    result.expectedBytes = segment.bytes;
    // Ends the check with a status other than verified. The identity is left empty, which keeps
    // the file out of the final lookup in `run`.
    auto outcome = [&](Status status, const char* detail, std::optional<std::int64_t> actual) {
        result.status = status;
        result.detail = detail;
        result.actualBytes = actual;
        return std::pair{result, std::optional<Identity>()};
    };

    // The name is resolved against the open folder, not its path. O_NOFOLLOW makes a symbolic link
    // fail, O_NONBLOCK keeps the open from waiting for a writer on a FIFO, and O_CLOEXEC closes
    // the descriptor in programs started through exec.
    FileDescriptor descriptor(
        ::openat(directory.descriptor(), segment.file.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    if (!descriptor) {
        // errno is copied at once, since later calls may overwrite it.
        const int error = errno;
        if (error == ENOENT) {
            return outcome(Status::missing, missingDetail, std::nullopt);
        }
        // ELOOP is what O_NOFOLLOW yields for a symbolic link, so it counts as unsupported. Other
        // errors, such as missing read permission, count as unreadable.
        return outcome(error == ELOOP ? Status::unsupported : Status::unreadable, notOpenedDetail, std::nullopt);
    }
    const OriginalMediaReadIO::Handle file(std::move(descriptor));
    Identity before;
    try {
        // Taken from the open descriptor rather than the name, so it describes the very object
        // that is read below.
        before = OriginalMediaReadIO::identity(file);
    } catch (const PosixError&) {
        return outcome(Status::unreadable, metadataDetail, std::nullopt);
    }
    // A directory can be opened read-only without an error, so the kind has to be tested after the
    // open.
    if (!before.isRegularFile()) {
        return outcome(Status::unsupported, notRegularDetail, std::nullopt);
    }
    // A wrong size already settles the verdict, which spares hashing the whole file.
    if (before.size != segment.bytes) {
        return outcome(Status::sizeMismatch, sizeDetail, before.size);
    }

    Sha256 digest;
    std::vector<char> buffer(OriginalMediaReadIO::bufferBytes, 0);
    std::int64_t fileBytes = 0;
    std::optional<std::chrono::steady_clock::time_point> lastReport;
    bool readFailed = false;
    while (true) {
        checkCancellation(stop);
        const ssize_t count = ::read(file.descriptor(), buffer.data(), buffer.size());
        // A signal interrupted the read before it delivered data. The loop tries again and passes
        // the cancellation check on the way.
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            readFailed = true;
            break;
        }
        checkCancellation(stop);
        if (count == 0) {
            break;
        }
        digest.update(std::string_view(buffer.data(), static_cast<std::size_t>(count)));
        fileBytes += count;
        // Stops reading a file that keeps growing. With a size of 100 and reads of 100 and then
        // 20, fileBytes becomes 120 and the loop ends, while bytesRead has gained only the first
        // 100.
        if (fileBytes > before.size) {
            break; // grew while read: the checks below say so
        }
        bytesRead = saturatingAdd(bytesRead, count);
        const auto now = std::chrono::steady_clock::now();
        // lastReport is empty until the first chunk is hashed, so that chunk is reported whatever
        // the time. Later ones wait for the interval to pass.
        if (!lastReport || now - *lastReport >= progressInterval) {
            if (progress) {
                progress({completedFiles, totalFiles, bytesRead, totalBytes, segment.file});
            }
            lastReport = now;
        }
        checkCancellation(stop);
    }

    // A failed read has two readings: if the name still leads to the unchanged file, the file is
    // unreadable, otherwise it changed during the run. fileBytes holds what was read before the
    // failure.
    if (readFailed) {
        checkCancellation(stop);
        const auto entry = OriginalMediaReadIO::entryIdentity(segment.file, directory);
        if (entry == before) {
            return outcome(Status::unreadable, incompleteDetail, fileBytes);
        }
        return outcome(Status::changedDuringRead, changedAfterFailureDetail, fileBytes);
    }

    checkCancellation(stop);
    std::optional<Identity> after;
    try {
        after = OriginalMediaReadIO::identity(file);
    } catch (const PosixError&) {
        // An empty optional never equals `before`, so a failed metadata read ends as
        // changedDuringRead below.
        after.reset();
    }
    // The open file must be unchanged, its name must still lead to it, and the bytes read must
    // match the size, which also catches a file that ended early. This comes before the digest
    // test so that a change during reading is not reported as a hash mismatch.
    if (after != before || OriginalMediaReadIO::entryIdentity(segment.file, directory) != before ||
        fileBytes != before.size) {
        return outcome(Status::changedDuringRead, changedDetail, fileBytes);
    }
    // hasSupportedReference accepts capital hex digits, so the saved digest is lowered before the
    // comparison.
    if (digest.finalHex() != lowercase(segment.sha256)) {
        return outcome(Status::hashMismatch, hashDetail, before.size);
    }
    result.status = Status::verified;
    result.detail.reset();
    result.actualBytes = before.size;
    // Handing back `before` lets `run` check at the end that the name still leads to this same
    // file.
    return {result, before};
}

} // namespace mirvak
