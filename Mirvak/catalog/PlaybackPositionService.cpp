/*
 * Each request becomes a task on the serial executor, which runs positionNow or saveNow. Both
 * derive the meeting's key first and then read the file anew, since no records are kept in memory
 * between requests. Records stay oldest first and a save moves its meeting to the end, so trimming
 * from the front drops those saved longest ago. A save rewrites the whole file. The caller's stop
 * token is polled between steps, the last time just before the write.
 */
#include "Mirvak/catalog/PlaybackPositionService.h"
#include "MirvakCore/platform/Cancellation.h"

#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/platform/AtomicFile.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/FileDescriptor.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/PathComponents.h"
#include "MirvakCore/platform/Sha256.h"
#include "MirvakCore/platform/Text.h"

#include <cerrno>
#include <cmath>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mirvak {

namespace fs = std::filesystem;

namespace {

// Falls back to the standardized path when no resolved one is available, so the location check has
// a path to compare either way.
fs::path resolved(const fs::path& path) { return resolvedPath(path).value_or(standardizedPath(path)); }


bool validOffset(double offset) {
    // Both ends are included; the limit of 315576000 seconds is ten years of 365.25 days with
    // 86400 seconds each.
    return std::isfinite(offset) && offset >= 0 && offset <= PlaybackPositionService::offsetLimit;
}

bool validMicrophoneText(const std::optional<std::string>& microphoneID) {
    // Only absence means no microphone: text that is present but empty is refused, while 1 and
    // 1024 characters both pass.
    if (!microphoneID) {
        return true;
    }
    const std::int64_t characters = text::characterCount(*microphoneID);
    return characters >= 1 && characters <= 1024;
}

[[noreturn]] void invalid(const char* message) {
    throw CatalogError::invalid(message);
}

// The whole file, read without following a link and never more than the
// limit allows; nothing when it turns out larger. Anything but a regular
// file in its place is refused with the message for that case.
std::optional<std::string> readBounded(const fs::path& file) {
    // The caller has already looked at the path, but the file may be swapped or grow before it is
    // opened. Type and size are therefore judged again here, on what was really opened.
    const std::optional<FileDescriptor> opened =
        openRegularFile(AT_FDCWD, file, O_RDONLY, file.string(), "Read playback positions");
    if (!opened) {
        invalid("Playback preferences must be stored in a regular file.");
    }
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(opened->get(), buffer, sizeof buffer);
        if (count < 0) {
            // A signal interrupted the call before it read anything, so the same read is tried
            // again.
            if (errno == EINTR) {
                continue;
            }
            throw PosixError(errno, file.string(), "Read playback positions");
        }
        if (count == 0) {
            return bytes;
        }
        bytes.append(buffer, static_cast<std::size_t>(count));
        // Checked after every chunk, so the text exceeds the limit by one buffer at most. A file
        // of exactly 1048576 bytes is accepted, one byte more is not.
        if (bytes.size() > PlaybackPositionService::fileSizeLimit) {
            return std::nullopt;
        }
    }
}

} // namespace

// Both initializers read `archiveRoot`, so it must not be moved into the first one.
PlaybackPositionService::PlaybackPositionService(fs::path archiveRoot, std::optional<fs::path> storageURL)
    : archiveRoot_(standardizedPath(archiveRoot)),
      storageURL_(standardizedPath(storageURL ? *storageURL
                                          : Archive::supportRoot(archiveRoot) / "playback-positions.json")) {}

std::future<std::optional<PlaybackPosition>> PlaybackPositionService::position(ArchiveEntry entry) {
    return position(std::move(entry), {});
}

std::future<std::optional<PlaybackPosition>> PlaybackPositionService::position(ArchiveEntry entry,
                                                                               std::stop_token stop) {
    return executor_.submit([this, entry = std::move(entry), stop = std::move(stop)](std::stop_token service) {
        // Two tokens are in play: `service` comes from the executor and is looked at only before
        // the work starts, while `stop` comes from the caller and is polled along the way.
        if (service.stop_requested()) {
            throw CancellationError();
        }
        return positionNow(entry, stop);
    });
}

std::future<void> PlaybackPositionService::save(PlaybackPosition position, ArchiveEntry entry) {
    return save(std::move(position), std::move(entry), {});
}

std::future<void> PlaybackPositionService::save(PlaybackPosition position, ArchiveEntry entry, std::stop_token stop) {
    return executor_.submit([this, position = std::move(position), entry = std::move(entry),
                             stop = std::move(stop)](std::stop_token service) {
        if (service.stop_requested()) {
            throw CancellationError();
        }
        saveNow(position, entry, stop);
    });
}

std::optional<std::string> PlaybackPositionService::key(const ArchiveEntry& entry,
                                                        const std::optional<fs::path>& root) const {
    if (!archiveRoot_.is_absolute() || !entry.directory.is_absolute()) {
        return std::nullopt;
    }
    // Only the topmost component under the root is compared, so everything below `.trash` in the
    // root is left out, while a folder of that name deeper down makes no difference.
    const std::optional<fs::path> firstBelow = firstComponentBelow(standardizedPath(entry.directory), archiveRoot_);
    if (!firstBelow || *firstBelow == ".trash") {
        return std::nullopt;
    }
    const Meeting& meeting = entry.meeting;
    const std::int64_t idLength = text::characterCount(meeting.id());
    // The start time must be finite because its ISO 8601 text becomes part of the key.
    if (idLength < 1 || idLength > 128 || !std::isfinite(meeting.startedAt.secondsSince1970) ||
        (meeting.state != SessionState::finalized && meeting.state != SessionState::incomplete)) {
        return std::nullopt;
    }
    // `root` replaces only the text that is hashed; the containment check above still uses the
    // service's own root. The zero bytes keep the parts apart, so "ab" with "c" and "a" with "bc"
    // give different keys. Changing the parts, their order or their format would leave every
    // stored record unfindable.
    std::string identity = standardizedPath(root ? *root : archiveRoot_).string();
    identity.push_back('\0');
    identity += meeting.id();
    identity.push_back('\0');
    identity += meeting.startedAt.iso8601();
    return sha256Hex(identity);
}

bool PlaybackPositionService::isValid(const PlaybackPosition& position, const ArchiveEntry& entry) {
    if (!validOffset(position.offset) || !validMicrophoneText(position.microphoneID)) {
        return false;
    }
    if (!position.microphoneID) {
        return true;
    }
    for (const Source& source : entry.meeting.sources) {
        // The kind has to match too: a source with the same id but another kind doesn't count.
        if (source.kind == "microphone" && source.id == *position.microphoneID) {
            return true;
        }
    }
    return false;
}

void PlaybackPositionService::validateStorageLocation() const {
    if (!storageURL_.is_absolute() || !archiveRoot_.is_absolute()) {
        invalid("Playback preferences require a local storage location.");
    }
    const auto inside = [](const fs::path& path, const fs::path& root) {
        return path == root || firstComponentBelow(path, root).has_value();
    };
    // Compared once as written and once resolved, so that a storage path which only leads into the
    // archive through a link is refused as well.
    if (inside(storageURL_, archiveRoot_) || inside(resolved(storageURL_), resolved(archiveRoot_))) {
        invalid("Playback preferences must be stored outside the recording archive.");
    }
}

std::vector<PlaybackPositionService::Record> PlaybackPositionService::loadRecords(const std::stop_token& stop) const {
    validateStorageLocation();
    struct stat status {};
    // lstat looks at a link itself rather than its target, so a link in the file's place fails the
    // regular-file test below. A missing file simply means that nothing has been saved yet.
    if (::lstat(storageURL_.c_str(), &status) != 0) {
        if (errno == ENOENT) {
            return {};
        }
        throw PosixError(errno, storageURL_.string(), "Read playback positions");
    }
    if (!S_ISREG(status.st_mode)) {
        invalid("Playback preferences must be stored in a regular file.");
    }
    if (static_cast<std::uintmax_t>(status.st_size) > fileSizeLimit) {
        return {};
    }
    const std::optional<std::string> bytes = readBounded(storageURL_);
    checkCancellation(stop);
    if (!bytes) {
        return {};
    }

    std::vector<Record> records;
    // A decoding error in one item gives up the whole list, because the handler returns no records
    // at all. Values that decode but are out of range cost only their own record, further down.
    try {
        const nlohmann::json document = json::parse(*bytes);
        json::expectObject(document);
        if (json::required<std::int64_t>(document, "version") != 1) {
            return {};
        }
        for (const nlohmann::json& item : json::required<std::vector<nlohmann::json>>(document, "positions")) {
            json::expectObject(item);
            records.push_back({json::required<std::string>(item, "key"),
                               json::required<PlaybackPosition>(item, "position")});
        }
    } catch (const json::DecodingError&) {
        return {};
    }
    // A key is 64 hexadecimal digits of SHA-256. Whether the microphone belongs to the meeting
    // can't be judged here, where no meeting is known; positionNow does that.
    std::erase_if(records, [](const Record& record) {
        return text::characterCount(record.key) != 64 || !validOffset(record.position.offset) ||
               !validMicrophoneText(record.position.microphoneID);
    });
    // Keeps the newest records at the end: of 205, the first five go.
    if (records.size() > recordLimit) {
        records.erase(records.begin(), records.end() - recordLimit);
    }
    return records;
}

std::optional<PlaybackPosition> PlaybackPositionService::positionNow(const ArchiveEntry& entry,
                                                                     const std::stop_token& stop) const {
    checkCancellation(stop);
    const std::optional<std::string> primary = key(entry);
    // A meeting without a key has no position, which is an answer and not an error, and the file
    // isn't touched.
    if (!primary) {
        return std::nullopt;
    }
    const std::vector<Record> records = loadRecords(stop);
    checkCancellation(stop);
    std::optional<std::string> legacy;
    if (archiveRoot_ == standardizedPath(Archive::defaultRoot())) {
        legacy = key(entry, Archive::legacyRoot());
    }
    // The present root is tried first, so its record wins over a legacy one wherever the two stand
    // in the list.
    for (const std::optional<std::string>& wanted : {primary, legacy}) {
        if (!wanted) {
            continue;
        }
        // Searched from the newest end, so if the file holds a key twice, the later record counts.
        for (auto record = records.rbegin(); record != records.rend(); ++record) {
            if (record->key == *wanted) {
                if (isValid(record->position, entry)) {
                    return record->position;
                }
                // loadRecords has already checked the offset, so only the microphone can be at
                // fault here and the offset is still good.
                return PlaybackPosition{record->position.offset, std::nullopt};
            }
        }
    }
    return std::nullopt;
}

void PlaybackPositionService::saveNow(const PlaybackPosition& position, const ArchiveEntry& entry,
                                      const std::stop_token& stop) const {
    checkCancellation(stop);
    const std::optional<std::string> recordKey = key(entry);
    // Unlike a read, a save for a meeting without a key is refused with an error.
    if (!recordKey || !isValid(position, entry)) {
        invalid("The playback position is not valid for this finished meeting.");
    }
    std::vector<Record> records = loadRecords(stop);
    // Removing and appending makes this meeting the newest. A record under the legacy key stays,
    // but lookups find the new one first.
    std::erase_if(records, [&](const Record& record) { return record.key == *recordKey; });
    records.push_back({*recordKey, position});
    // Loading leaves up to 200 records, so the one just added can make 201.
    if (records.size() > recordLimit) {
        records.erase(records.begin(), records.end() - recordLimit);
    }

    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const Record& record : records) {
        nlohmann::ordered_json item = nlohmann::ordered_json::object();
        item["key"] = record.key;
        item["position"] = record.position.toJSON();
        list.push_back(std::move(item));
    }
    nlohmann::ordered_json document = nlohmann::ordered_json::object();
    document["version"] = 1;
    document["positions"] = std::move(list);
    const std::string bytes = json::compactOrdered(document);

    checkCancellation(stop);
    // Repeated because links on the path may have changed since loadRecords checked it.
    validateStorageLocation();
    fs::create_directories(storageURL_.parent_path());
    // The last point at which cancelling still leaves the old file in place.
    checkCancellation(stop);
    writeFileAtomically(storageURL_, bytes);
}

} // namespace mirvak
