#include "Mirvak/detection/DetectionJournal.h"

#include "MirvakCore/detection/DetectionDiagnosticExport.h"
#include "MirvakCore/platform/AtomicFile.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/FileDescriptor.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/SerialExecutor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <ctime>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

// Creates every missing folder of `folder` with mode 0700; existing ones
// keep theirs.
void createPrivateFolders(const fs::path& folder) {
    fs::path partial;
    for (const fs::path& component : folder) {
        partial /= component;
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
            throw PosixError(errno, partial.string(), "Create the folder");
        }
    }
    struct stat status {};
    if (::stat(folder.c_str(), &status) != 0) {
        throw PosixError(errno, folder.string(), "Create the folder");
    }
    if (!S_ISDIR(status.st_mode)) {
        throw PosixError(ENOTDIR, folder.string(), "Create the folder");
    }
}

void writeAll(int fd, std::string_view bytes, const fs::path& file) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw PosixError(errno, file.string(), "Write");
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

// Whether the file's last byte is something other than a line feed: the
// tail of a line a crash cut off.
bool endsInsideALine(int fd, const fs::path& file) {
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        throw PosixError(errno, file.string(), "Read the size of");
    }
    if (status.st_size == 0) {
        return false;
    }
    char last = '\n';
    ssize_t read = 0;
    do {
        read = ::pread(fd, &last, 1, status.st_size - 1);
    } while (read < 0 && errno == EINTR);
    if (read < 0) {
        throw PosixError(errno, file.string(), "Read");
    }
    return read == 1 && last != '\n';
}

// Opened for reading too, to see whether the file ends in a torn line. The
// name is looked up in the open folder `directory` (AT_FDCWD: the path
// alone); `file` is the path shown in errors.
void appendLine(const std::string& line, int directory, const fs::path& name, const fs::path& file) {
    FileDescriptor fd(::openat(directory, name.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0600));
    if (!fd) {
        throw PosixError(errno, file.string(), "Open");
    }
    if (endsInsideALine(fd.get(), file)) {
        writeAll(fd.get(), "\n", file);
    }
    writeAll(fd.get(), line, file);
    if (::fsync(fd.get()) != 0) {
        throw PosixError(errno, file.string(), "Synchronise");
    }
    // A failure to close after fsync loses nothing.
}

// The lines of a daily file that count for the export: those of its last
// MiB (the first one dropped when the reading began inside the file), the
// last 500 of them, decoded; a line that is no event is skipped.
std::vector<DetectionEvent> readTail(const fs::path& file) {
    FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) {
        throw PosixError(errno, file.string(), "Open");
    }
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0) {
        throw PosixError(errno, file.string(), "Read the size of");
    }
    const auto size = static_cast<std::size_t>(status.st_size);
    const std::size_t limit = DetectionJournal::exportedBytesPerFile;
    const std::size_t start = size >= limit ? size - limit : 0;
    std::string bytes(std::min(size - start, limit), '\0');
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t read =
            ::pread(fd.get(), bytes.data() + filled, bytes.size() - filled, static_cast<off_t>(start + filled));
        if (read < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw PosixError(errno, file.string(), "Read");
        }
        if (read == 0) {
            break;
        }
        filled += static_cast<std::size_t>(read);
    }
    bytes.resize(filled);

    std::vector<std::string_view> pieces;
    std::string_view rest = bytes;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        const std::string_view piece = rest.substr(0, end);
        if (!piece.empty()) {
            pieces.push_back(piece);
        }
        if (end == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(end + 1);
    }
    if (size > limit && !pieces.empty()) {
        pieces.erase(pieces.begin());
    }
    if (pieces.size() > DetectionJournal::exportedLinesPerFile) {
        pieces.erase(pieces.begin(), pieces.end() - DetectionJournal::exportedLinesPerFile);
    }
    std::vector<DetectionEvent> events;
    for (const std::string_view piece : pieces) {
        try {
            events.push_back(DetectionEvent::fromJSON(json::parse(piece)));
        } catch (const std::exception&) {
            // Not an event (junk, or a line of another version): skipped.
        }
    }
    return events;
}

void appendLine(const std::string& line, const fs::path& file) { appendLine(line, AT_FDCWD, file, file); }

} // namespace

// The meeting folder of one queued event, opened when it was appended: the
// descriptor names the folder itself, wherever it is moved, and is no way
// to make it again.
struct DetectionJournal::MeetingFolder {
    fs::path path;
    FileDescriptor directory;
    int openError = 0;

    explicit MeetingFolder(fs::path folder) : path(std::move(folder)) {
        directory = FileDescriptor(::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!directory) {
            openError = errno;
        }
    }
};

DetectionJournal::DetectionJournal(fs::path root)
    : DetectionJournal(std::move(root), std::make_shared<SerialExecutor>()) {}

DetectionJournal::DetectionJournal(fs::path root, std::shared_ptr<SerialExecutor> queue)
    : root_(std::move(root)), queue_(std::move(queue)) {}

DetectionJournal::~DetectionJournal() {
    // The last events (the "shutdown" line) are written before the
    // application ends; the queue holds at most 256 short writes.
    try {
        waitForWrites();
    } catch (const std::exception&) {
        // A queue that cannot take the task has nothing left to write.
    }
}

void DetectionJournal::waitForWrites() {
    // Writes run in order on the one queue: an empty task behind them ends
    // after the last of them. A cancelled queue has nothing left to write.
    queue_->submit([] {}).wait();
}

std::string DetectionJournal::dailyFileName(Date utc) {
    const auto seconds = static_cast<std::time_t>(std::floor(utc.secondsSince1970));
    // localtime_r does not read TZ again by itself.
    ::tzset();
    std::tm local{};
    ::localtime_r(&seconds, &local);
    return fmt::format("{:04}-{:02}-{:02}.jsonl", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

void DetectionJournal::report(const std::string& message) const {
    if (failure) {
        failure(message);
    }
}

void DetectionJournal::append(const DetectionEvent& event, const std::optional<fs::path>& meetingFolder) {
    std::size_t taken = queued_.load();
    do {
        if (taken >= slotLimit) {
            report(std::string(fullQueueMessage));
            return;
        }
    } while (!queued_.compare_exchange_weak(taken, taken + 1));
    try {
        std::unique_ptr<MeetingFolder> folder =
            meetingFolder ? std::make_unique<MeetingFolder>(*meetingFolder) : nullptr;
        queue_->submit([this, event, folder = std::move(folder)] {
            write(event, folder.get());
            queued_.fetch_sub(1);
        });
    } catch (const std::exception& error) {
        queued_.fetch_sub(1);
        report(describe(error));
    }
}

void DetectionJournal::write(const DetectionEvent& event, const MeetingFolder* meetingFolder) {
    try {
        createPrivateFolders(root_);
        const std::string line = json::compact(nlohmann::json(event)) + "\n";
        appendLine(line, root_ / dailyFileName(event.utc));
        if (meetingFolder) {
            const fs::path file = meetingFolder->path / meetingFileName;
            if (!meetingFolder->directory) {
                throw PosixError(meetingFolder->openError, file.string(), "Open");
            }
            appendLine(line, meetingFolder->directory.get(), meetingFileName, file);
        }
    } catch (const std::exception& error) {
        report(describe(error));
    }
}

std::future<void> DetectionJournal::exportDiagnostics(fs::path destination) {
    return queue_->submit([this, destination = std::move(destination)] { exportNow(destination); });
}

void DetectionJournal::exportNow(const fs::path& destination) const {
    std::error_code listing;
    fs::directory_iterator entries(root_, listing);
    if (listing) {
        throw PosixError(listing.value(), root_.string(), "List the folder");
    }
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : entries) {
        if (entry.path().extension() == ".jsonl") {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end(),
              [](const fs::path& a, const fs::path& b) { return a.filename().string() < b.filename().string(); });
    if (files.size() > exportedFiles) {
        files.erase(files.begin(), files.end() - exportedFiles);
    }
    std::vector<DetectionEvent> events;
    for (const fs::path& file : files) {
        std::vector<DetectionEvent> tail = readTail(file);
        events.insert(events.end(), std::make_move_iterator(tail.begin()), std::make_move_iterator(tail.end()));
    }
    writeFileAtomically(destination, DetectionDiagnosticExport::encode(events), 0600);
}

} // namespace mirvak
