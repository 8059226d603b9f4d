#include "MirvakCore/archive/transcripts/SpeakerArtifacts.h"

#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/FileDescriptor.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/Sha256.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace mirvak {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void systemFailure(const std::string& operation) { throw PosixError(errno, {}, operation); }

// The meeting folder's path components below the library root.
std::vector<std::string> componentsBelowRoot(const fs::path& meetingFolder, const fs::path& libraryRoot) {
    const std::string folderText = meetingFolder.string();
    const std::string rootText = libraryRoot.string();
    if (!folderText.starts_with("/") || !rootText.starts_with("/") ||
        folderText.find('\0') != std::string::npos || rootText.find('\0') != std::string::npos) {
        throw CatalogError::invalid("Speaker evidence needs a local archive directory");
    }
    std::vector<std::string> folder;
    for (const auto& part : meetingFolder) {
        const std::string name = part.string();
        if (name.empty() || name == "/") {
            continue;
        }
        if (name == "." || name == "..") {
            throw CatalogError::invalid("Invalid archive directory component");
        }
        folder.push_back(name);
    }
    std::vector<std::string> root;
    for (const auto& part : libraryRoot.lexically_normal()) {
        const std::string name = part.string();
        if (!name.empty() && name != "/") {
            root.push_back(name);
        }
    }
    if (root.size() >= folder.size() || !std::equal(root.begin(), root.end(), folder.begin())) {
        throw CatalogError::invalid("Speaker evidence needs a local archive directory");
    }
    return {folder.begin() + static_cast<std::ptrdiff_t>(root.size()), folder.end()};
}

// The meeting folder, opened one component at a time below the resolved
// library root.
FileDescriptor openMeetingFolder(const fs::path& meetingFolder, const fs::path& libraryRoot) {
    const auto components = componentsBelowRoot(meetingFolder, libraryRoot);
    char resolved[PATH_MAX];
    if (::realpath(libraryRoot.c_str(), resolved) == nullptr) {
        systemFailure("open archive root");
    }
    FileDescriptor current(::open(resolved, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!current) {
        systemFailure("open archive root");
    }
    for (const auto& component : components) {
        FileDescriptor next(::openat(current.get(), component.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!next) {
            systemFailure("open directory component " + component);
        }
        current = std::move(next);
    }
    return current;
}

void lock(int descriptor, int operation) {
    while (::flock(descriptor, operation) != 0) {
        if (errno != EINTR) {
            systemFailure("lock speaker evidence");
        }
    }
}

// Releases the lock before the descriptor closes, on every path.
class Locked {
public:
    Locked(int descriptor, int operation) : descriptor_(descriptor) { lock(descriptor, operation); }
    ~Locked() { ::flock(descriptor_, LOCK_UN); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

private:
    int descriptor_;
};

std::int64_t checkedSize(int descriptor) {
    struct stat info {};
    if (::fstat(descriptor, &info) != 0) {
        systemFailure("stat sidecar");
    }
    if (!S_ISREG(info.st_mode) || info.st_nlink != 1 || info.st_size > SpeakerArtifacts::maximumBytes) {
        throw CatalogError::invalid("Speaker sidecar must be a bounded regular file with no hard links");
    }
    return info.st_size;
}

std::string readRange(int descriptor, std::int64_t offset, std::int64_t count) {
    std::string bytes(static_cast<std::size_t>(count), '\0');
    std::int64_t done = 0;
    while (done < count) {
        const ssize_t result = ::pread(descriptor, bytes.data() + done, static_cast<std::size_t>(count - done),
                                       static_cast<off_t>(offset + done));
        if (result < 0 && errno == EINTR) {
            continue;
        }
        if (result <= 0) {
            const int code = result == 0 ? EIO : errno;
            errno = code;
            systemFailure("read speaker records at " + std::to_string(offset + done) + ", result " +
                          std::to_string(result));
        }
        done += result;
    }
    return bytes;
}

// The number of line feeds in the first `length` bytes, read in pieces so
// that a large sidecar never sits in memory.
std::int64_t countRecords(int descriptor, std::int64_t length) {
    constexpr std::int64_t piece = 1 << 20;
    std::int64_t records = 0;
    for (std::int64_t offset = 0; offset < length; offset += piece) {
        const std::string bytes = readRange(descriptor, offset, std::min(piece, length - offset));
        records += std::count(bytes.begin(), bytes.end(), '\n');
    }
    return records;
}

// The record count of a large sidecar is kept beside its bytes, in an
// extended attribute, so that an append need not read the whole file to
// count: "<bytes> <records>", the records in the first <bytes> bytes. A
// count for another length (a writer that could not keep it, a copy, an
// edit) is not used, and counting reads the file once more. The attribute
// is anyone's to write and travels with copies (cp -a, rsync -X), so a
// count is taken only when the file could hold that many records: no
// record is shorter than `minimumRecordBytes` nor longer than
// `recordLimit`. A count over what a load accepts is never taken either: a
// file cannot honestly reach it, since appends stop at the bound.
constexpr const char* recordCountAttribute = "user.mirvak.records";

std::optional<std::int64_t> keptRecordCount(int descriptor, std::int64_t length) {
    char value[64];
    const ssize_t size = ::fgetxattr(descriptor, recordCountAttribute, value, sizeof value - 1);
    if (size <= 0) {
        return std::nullopt; // none kept, or the file system keeps none
    }
    value[size] = '\0';
    long long bytes = -1;
    long long records = -1;
    int consumed = 0;
    if (std::sscanf(value, "%lld %lld%n", &bytes, &records, &consumed) != 2 || consumed != size || bytes != length ||
        records < 0 || records > static_cast<long long>(SpeakerArtifacts::maximumSamples) ||
        records > bytes / SpeakerArtifacts::minimumRecordBytes ||
        records < (bytes + SpeakerArtifacts::recordLimit - 1) / SpeakerArtifacts::recordLimit) {
        return std::nullopt;
    }
    return records;
}

// A failure only costs the next append a count of its own.
void keepRecordCount(int descriptor, std::int64_t length, std::int64_t records) {
    const std::string value = std::to_string(length) + " " + std::to_string(records);
    ::fsetxattr(descriptor, recordCountAttribute, value.data(), value.size(), 0);
}

std::string canonicalLine(const SpeakerSample& sample) { return sample.canonicalJSON() + "\n"; }

bool follows(const SpeakerSample& last, const SpeakerSample& next) {
    if (last.meetingID != next.meetingID || last.time > next.time) {
        return false;
    }
    return last.epoch != next.epoch || (last.time < next.time && last.sequence < next.sequence);
}

} // namespace

SpeakerSample SpeakerArtifacts::decodeRecord(std::string_view line) {
    if (line.empty() || static_cast<std::int64_t>(line.size()) >= recordLimit) {
        throw CatalogError::invalid("Invalid speaker record size");
    }
    auto sample = SpeakerSample::fromJSON(json::parse(line));
    sample.validate();
    return sample;
}

void SpeakerArtifacts::append(const SpeakerSample& sample, const fs::path& meetingFolder, const fs::path& libraryRoot) {
    const std::string line = canonicalLine(sample);
    const FileDescriptor folder = openMeetingFolder(meetingFolder, libraryRoot);
    FileDescriptor sidecar;
    {
        Locked folderLock(folder.get(), LOCK_EX);
        sidecar = FileDescriptor(::openat(folder.get(), fileName,
                                          O_RDWR | O_NONBLOCK | O_APPEND | O_NOFOLLOW | O_CREAT | O_CLOEXEC, 0600));
        if (!sidecar) {
            systemFailure("open sidecar for append");
        }
    }
    Locked sidecarLock(sidecar.get(), LOCK_EX);
    const std::int64_t size = checkedSize(sidecar.get());
    const std::int64_t windowStart = std::max<std::int64_t>(0, size - appendWindow);
    const std::string tail = readRange(sidecar.get(), windowStart, size - windowStart);
    const auto lastFeed = tail.rfind('\n');
    const std::int64_t complete =
        lastFeed == std::string::npos ? 0 : windowStart + static_cast<std::int64_t>(lastFeed) + 1;
    if (size - complete > recordLimit) {
        throw CatalogError::invalid("Oversized partial speaker record");
    }
    if (complete >= 1) {
        const auto feedBefore = lastFeed == 0 ? std::string::npos : tail.rfind('\n', lastFeed - 1);
        std::size_t recordStart = 0;
        if (feedBefore != std::string::npos) {
            recordStart = feedBefore + 1;
        } else if (windowStart != 0) {
            throw CatalogError::invalid("Oversized speaker record");
        }
        const auto last = decodeRecord(std::string_view(tail).substr(recordStart, lastFeed - recordStart));
        if (!follows(last, sample)) {
            throw CatalogError::invalid("Speaker observation is duplicate, reordered or belongs to another meeting");
        }
    }
    if (complete + static_cast<std::int64_t>(line.size()) > maximumBytes) {
        throw CatalogError::invalid("Speaker evidence size limit reached");
    }
    // A record more than a load accepts would make every earlier one
    // unreadable. No line is shorter than its keys, so a smaller file
    // cannot hold that many and is not counted.
    std::optional<std::int64_t> records;
    if (complete >= static_cast<std::int64_t>(maximumSamples) * minimumRecordBytes) {
        records = keptRecordCount(sidecar.get(), complete);
        if (!records) {
            records = countRecords(sidecar.get(), complete);
        }
        if (*records >= static_cast<std::int64_t>(maximumSamples)) {
            keepRecordCount(sidecar.get(), complete, *records);
            throw CatalogError::invalid("Too many speaker observations");
        }
    }
    if (complete != size && ::ftruncate(sidecar.get(), static_cast<off_t>(complete)) != 0) {
        systemFailure("truncate partial record");
    }
    std::size_t written = 0;
    while (written < line.size()) {
        const ssize_t result = ::write(sidecar.get(), line.data() + written, line.size() - written);
        if (result < 0 && errno == EINTR) {
            continue;
        }
        if (result <= 0) {
            if (result == 0) {
                errno = EIO;
            }
            systemFailure("write speaker record");
        }
        written += static_cast<std::size_t>(result);
    }
    if (records) {
        keepRecordCount(sidecar.get(), complete + static_cast<std::int64_t>(line.size()), *records + 1);
    }
}

std::vector<SpeakerSample> SpeakerArtifacts::load(const fs::path& meetingFolder, const fs::path& libraryRoot) {
    const FileDescriptor folder = openMeetingFolder(meetingFolder, libraryRoot);
    const FileDescriptor sidecar(::openat(folder.get(), fileName, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    if (!sidecar) {
        if (errno == ENOENT) {
            return {};
        }
        systemFailure("open sidecar for read");
    }
    Locked sidecarLock(sidecar.get(), LOCK_SH);
    const std::int64_t size = checkedSize(sidecar.get());
    const std::string bytes = readRange(sidecar.get(), 0, size);
    std::vector<SpeakerSample> samples;
    std::size_t start = 0;
    for (auto feed = bytes.find('\n'); feed != std::string::npos; feed = bytes.find('\n', start)) {
        if (samples.size() >= maximumSamples) {
            // Records past the bound (let through by a forged count, or
            // written by hand) are left unread: they must not cost the
            // ones before them.
            return samples;
        }
        samples.push_back(decodeRecord(std::string_view(bytes).substr(start, feed - start)));
        start = feed + 1;
    }
    if (static_cast<std::int64_t>(bytes.size() - start) > recordLimit) {
        throw CatalogError::invalid("Oversized partial speaker record");
    }
    return samples;
}

std::string SpeakerArtifacts::fingerprint(const std::vector<SpeakerSample>& samples) {
    if (samples.size() > maximumSamples) {
        throw CatalogError::invalid("Too many speaker observations");
    }
    Sha256 digest;
    std::int64_t total = 0;
    for (const auto& sample : samples) {
        const std::string line = canonicalLine(sample);
        total += static_cast<std::int64_t>(line.size());
        if (total > maximumBytes) {
            throw CatalogError::invalid("Speaker evidence size limit reached");
        }
        digest.update(line);
    }
    return digest.finalHex();
}

} // namespace mirvak
