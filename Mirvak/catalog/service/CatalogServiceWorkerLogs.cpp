// The log files of failed processing jobs. The job record and the disk are
// both treated as untrusted: the folder must be a meeting of the live
// archive reached without any symbolic link, its manifest must still name
// the job's meeting, and only regular files named exactly after the job and
// one of its lease tokens are returned. Nothing is written.

#include "Mirvak/catalog/service/CatalogService.h"

#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/PathComponents.h"
#include "MirvakCore/platform/Uuid.h"

#include <algorithm>
#include <cerrno>
#include <system_error>

#include <sys/stat.h>

namespace mirvak {

namespace fs = std::filesystem;

namespace {

constexpr const char* notInLiveArchive = "The processing job is not in the live archive.";
constexpr const char* outsideOrTrashed = "The processing job is outside the live archive or is in Trash.";
constexpr const char* linkedFolders =
    "The meeting and processing log folders cannot be symbolic links or non-directory files.";
constexpr const char* noLogsRemain = "No worker logs remain for this processing job.";

// lstat of a logs folder below the meeting; a missing one is reported as
// "no logs", any other failure throws the system error.
void requireLogsFolder(const fs::path& folder) {
    struct stat status {};
    if (::lstat(folder.c_str(), &status) != 0) {
        const int code = errno;
        if (code == ENOENT) {
            throw CatalogError::invalid(noLogsRemain);
        }
        throw PosixError(code, folder.string(), "Read the folder");
    }
    if (!S_ISDIR(status.st_mode)) { // a symbolic link is not S_ISDIR under lstat
        throw CatalogError::invalid(linkedFolders);
    }
}

} // namespace

bool containsNonLowercaseHexDigit(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        return !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'));
    });
}

bool isRegularNonLinkFile(const fs::path& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
        throw PosixError(errno, path.string(), "Read the file");
    }
    return S_ISREG(status.st_mode);
}

std::future<std::vector<fs::path>> CatalogService::workerLogURLs(ProcessingJob job, std::stop_token stop) {
    return perform(std::move(stop), [this, job = std::move(job)](const Cancellation& cancellation) {
        return workerLogURLsNow(job, cancellation);
    });
}

std::future<fs::path> CatalogService::workerLogsFolder(ProcessingJob job, std::stop_token stop) {
    return perform(std::move(stop), [this, job = std::move(job)](const Cancellation& cancellation) {
        return workerLogsFolderNow(job, cancellation);
    });
}

fs::path CatalogService::workerLogsFolderNow(const ProcessingJob& job, const Cancellation& cancellation) const {
    fs::path current = walkToMeetingFolder(fs::path(job.request.directory),
                                           {notInLiveArchive, outsideOrTrashed, linkedFolders}, cancellation);

    if (!isRegularNonLinkFile(current / "manifest.json")) {
        throw CatalogError::invalid("The meeting manifest is not a regular file or is a symbolic link.");
    }
    if (job.request.meetingID.empty() || Archive::read(current).id() != job.request.meetingID) {
        throw CatalogError::invalid("The meeting at this location has changed. Reload the archive.");
    }

    cancellation.check();
    current /= "processing";
    requireLogsFolder(current);
    cancellation.check();
    current /= "worker-logs";
    requireLogsFolder(current);
    return current;
}

std::vector<fs::path> CatalogService::workerLogURLsNow(const ProcessingJob& job,
                                                       const Cancellation& cancellation) const {
    cancellation.check();
    if (job.state != ProcessingJobState::failed || job.id.size() != 64 || containsNonLowercaseHexDigit(job.id)) {
        throw CatalogError::invalid("Choose a failed processing job to show its logs.");
    }
    const fs::path folder = workerLogsFolderNow(job, cancellation);

    std::vector<fs::path> candidates;
    const std::string prefix = job.id + "-";
    std::error_code error;
    fs::directory_iterator listing(folder, error);
    if (error) {
        if (error == std::errc::no_such_file_or_directory) {
            throw CatalogError::invalid(noLogsRemain);
        }
        throw PosixError(error.value(), folder.string(), "List the worker logs");
    }
    for (const fs::directory_entry& entry : listing) {
        cancellation.check();
        const std::string name = entry.path().filename().string();
        if (name.size() < prefix.size() + 4 || name.compare(0, prefix.size(), prefix) != 0 ||
            name.compare(name.size() - 4, 4, ".log") != 0) {
            continue;
        }
        const std::string token = name.substr(prefix.size(), name.size() - prefix.size() - 4);
        const auto uuid = Uuid::parse(token);
        if (token.size() != 36 || !uuid || uuid->text() != token) {
            continue;
        }
        if (isRegularNonLinkFile(entry.path())) {
            candidates.push_back(entry.path());
        }
    }

    cancellation.check();
    // The folder and the meeting must still pass after the listing, and
    // each file is read again, to narrow the window for a swap.
    workerLogsFolderNow(job, cancellation);
    std::vector<fs::path> logs;
    for (const fs::path& candidate : candidates) {
        cancellation.check();
        if (isRegularNonLinkFile(candidate)) {
            logs.push_back(candidate);
        }
    }
    if (logs.empty()) {
        throw CatalogError::invalid("No matching worker logs remain for this processing job.");
    }
    std::stable_sort(logs.begin(), logs.end(),
                     [](const fs::path& a, const fs::path& b) { return a.filename().string() < b.filename().string(); });
    return logs;
}

} // namespace mirvak
