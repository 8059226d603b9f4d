// Recovery of an interrupted capture: an operation of `Archive`.
//
// A capture worker that dies (crash, power loss, killed application)
// leaves a manifest still saying recording or paused, segments committed
// after the manifest was last written, and perhaps an unfinished
// `<UUID>.partial.mov`. Recovery trusts only the worker's commit protocol:
// a `<UUID>.segment.json` record is written after its media was renamed
// from `.partial.mov` and digested, so a record whose media still has the
// recorded size and digest proves a complete segment. Everything else in
// the folder is left exactly as it is.
#include "MirvakCore/archive/library/Archive.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <exception>
#include <system_error>

namespace mirvak {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view recordSuffix = ".segment.json";

const std::string interruptedWarning =
    "Capture interrupted. Committed segments recovered; unfinished files retained. Missing media was not recovered.";

bool contains(const std::vector<std::string>& list, const std::string& text) {
    return std::find(list.begin(), list.end(), text) != list.end();
}

void appendOnce(std::vector<std::string>& warnings, const std::string& text) {
    if (!contains(warnings, text)) {
        warnings.push_back(text);
    }
}

// The record, when it describes a complete media file of this folder that
// the manifest does not hold yet.
std::optional<Segment> provenSegment(const fs::path& folder, const fs::path& record, const Meeting& meeting) {
    Segment segment;
    try {
        segment = Archive::decode<Segment>(record);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    const bool known = std::any_of(meeting.segments.begin(), meeting.segments.end(),
                                   [&](const Segment& existing) { return existing.id == segment.id; });
    if (known) {
        return std::nullopt;
    }
    if (!std::isfinite(segment.start) || segment.start < 0 || !std::isfinite(segment.duration) ||
        !(segment.duration > 0)) {
        return std::nullopt;
    }
    const std::optional<fs::path> media = Archive::safeMediaURL(segment.file, folder);
    if (!media) {
        return std::nullopt;
    }
    struct stat status {};
    if (::lstat(media->c_str(), &status) != 0 || !S_ISREG(status.st_mode) ||
        static_cast<std::int64_t>(status.st_size) != segment.bytes) {
        return std::nullopt;
    }
    try {
        if (Archive::hash(*media) != segment.sha256) {
            return std::nullopt;
        }
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return segment;
}

} // namespace

Meeting Archive::recover(const fs::path& folder) const {
    const Meeting stored = read(folder);
    Meeting meeting = stored;

    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        names.push_back(it->path().filename().string());
    }
    if (error) {
        throw PosixError(error.value(), folder.string(), "Cannot list");
    }
    // The listing order is the file system's; a fixed order makes the
    // recovered manifest the same whichever process repairs it.
    std::sort(names.begin(), names.end());

    for (const std::string& name : names) {
        if (!name.ends_with(recordSuffix)) {
            continue;
        }
        if (std::optional<Segment> segment = provenSegment(folder, folder / name, meeting)) {
            meeting.segments.push_back(std::move(*segment));
        }
    }

    if (meeting.state == SessionState::recording || meeting.state == SessionState::paused) {
        meeting.state = SessionState::incomplete;
        appendOnce(meeting.warnings, interruptedWarning);
        try {
            event("recovered", "Unfinished session marked incomplete", folder);
        } catch (const Error& journalError) {
            appendOnce(meeting.warnings, "Cannot save recovery event: " + journalError.description());
        } catch (const std::exception& journalError) {
            appendOnce(meeting.warnings, std::string("Cannot save recovery event: ") + journalError.what());
        }
    }

    // The recorder recovers every meeting folder at each launch. Saving an
    // unchanged manifest would rewrite the whole library on every start and
    // race with other writers for nothing; a folder that needs no repair
    // is left untouched.
    if (meeting != stored) {
        save(meeting, folder);
    }
    return meeting;
}

} // namespace mirvak
