/*
 * Keeps browser evidence and presence as small JSON files in a folder that several processes
 * share, and reads back what is still current. A submission writes an event file, then a snapshot
 * file holding the same record, then prunes both folders; reading merges the two by record id, and
 * acknowledging deletes the event file. The object holds just the root path, so its users meet in
 * the file system alone, and an entry that vanished or fails to decode is treated as absent.
 * Submitting, reading and the presence calls run `prepare` first, since the later steps need the
 * folders to exist.
 */
#include "MirvakCore/detection/DetectionInbox.h"

#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/detection/BridgeFileReader.h"
#include "MirvakCore/detection/BrowserIdentity.h"
#include "MirvakCore/detection/BrowserPacket.h"
#include "MirvakCore/detection/DetectionInputError.h"
#include "MirvakCore/platform/AtomicFile.h"
#include "MirvakCore/platform/DescriptorIO.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/FileDescriptor.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/Sha256.h"
#include "MirvakCore/platform/Uuid.h"

#include <algorithm>
#include <cerrno>
#include <map>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace mirvak {

namespace {

constexpr const char* eventsFolder = "events";
constexpr const char* snapshotsFolder = "snapshots";
constexpr const char* presenceFolder = "presence";
constexpr mode_t folderMode = 0700;
constexpr mode_t presenceMode = 0600;
// Records count as current from this many seconds in the future …
constexpr double earliestAge = -5;
// … to this many seconds in the past (exclusive for records, inclusive for
// presence).
constexpr double latestAge = 70;

// `lstat` looks at the link itself, where `stat` would report its target. A path that does not
// exist yields false, which lets `prepare` go on and create it.
bool isSymbolicLink(const fs::path& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

// mkdir -p, every folder it makes with `mode`.
void makeFolders(const fs::path& folder, mode_t mode) {
    fs::path partial;
    for (const fs::path& component : folder) {
        partial /= component;
        // EEXIST is the normal case for parents that are already there, and also covers another
        // process making the same folder at the same moment.
        if (::mkdir(partial.c_str(), mode) != 0 && errno != EEXIST) {
            throw PosixError(errno, partial.string(), "Create the bridge folder");
        }
    }
}

FileDescriptor openFolder(const fs::path& folder) {
    // O_NOFOLLOW refuses a link in the last component and O_DIRECTORY refuses anything but a
    // folder, so the descriptor stands for the real folder even if the path was swapped after
    // `prepare` looked at it.
    FileDescriptor descriptor(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!descriptor) {
        throw PosixError(errno, folder.string(), "Open the bridge folder");
    }
    return descriptor;
}

bool hasJsonExtension(const std::string& name) {
    constexpr std::string_view extension = ".json";
    // The name must be longer than the extension, so a file called just ".json" does not count.
    return name.size() > extension.size() && name.compare(name.size() - extension.size(), extension.size(),
                                                          extension) == 0;
}

// The temporary file of an atomic write still in progress (AtomicFile's
// naming). It is no entry of its own: counting it towards the 512 would let
// one host's pruning delete another host's write before its rename.
bool isWriteInProgress(const std::string& name) {
    constexpr std::string_view prefix = ".mirvak-";
    constexpr std::string_view suffix = ".tmp";
    // Requiring more than 8 + 4 = 12 characters keeps prefix and suffix from overlapping and
    // leaves at least one character between them.
    return name.size() > prefix.size() + suffix.size() && name.compare(0, prefix.size(), prefix) == 0 &&
           name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Seconds since 1970 with the fraction kept, read relative to the open folder. For a link it is
// the link's own time; an entry that is already gone gives nothing, which `prune` takes as not too
// old.
std::optional<double> modificationTime(int folder, const std::string& name) {
    struct stat status {};
    if (::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        return std::nullopt;
    }
    return static_cast<double>(status.st_mtim.tv_sec) + static_cast<double>(status.st_mtim.tv_nsec) / 1e9;
}

// Removes an entry whatever it is (a planted folder included) without
// following links; a failure is of no consequence to pruning.
void removeQuietly(const fs::path& entry) {
    std::error_code ignored;
    fs::remove_all(entry, ignored);
}

// Age grows into the past, so a time ahead of `now` gives a negative age. At exactly 70 a record
// is refused while a presence still passes; at exactly -5 both pass.
bool isCurrent(Date receivedAt, Date now, bool inclusiveEnd) {
    const double age = now.secondsSince1970 - receivedAt.secondsSince1970;
    return age >= earliestAge && (inclusiveEnd ? age <= latestAge : age < latestAge);
}

// The form is 20 digits, "_" and 36 characters from hex digits and "-", 57 in all. Neither "/" nor
// "." is accepted, so the file name `acknowledge` builds from an id cannot lead out of the events
// folder.
bool isInboxEventID(const std::string& id) {
    constexpr std::size_t digits = 20;
    constexpr std::size_t suffix = 36;
    if (id.size() != digits + 1 + suffix || id[digits] != '_') {
        return false;
    }
    for (std::size_t i = 0; i < id.size(); ++i) {
        const char c = id[i];
        const bool digit = c >= '0' && c <= '9';
        const bool hex = digit || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == '-';
        // Before index 20 a character must be a digit, after it a hex digit or "-"; index 20
        // itself was compared with "_" above.
        if (i < digits ? !digit : (i > digits && !hex)) {
            return false;
        }
    }
    return true;
}

std::optional<StoredDetection> readRecord(int folder, const std::string& name) {
    try {
        // The reader's limit is inclusive, so 65535 is passed to keep files of 65536 bytes out.
        const std::optional<std::string> bytes = readBridgeFile(name, DetectionInbox::recordSizeLimit - 1, folder);
        if (!bytes) {
            return std::nullopt;
        }
        return StoredDetection::fromJSON(json::parse(*bytes));
    } catch (const std::exception&) {
        // Gone, half-visible or foreign: another process may prune or
        // replace any entry at any moment.
        return std::nullopt;
    }
}

} // namespace

// The path is worked out once, on the first call, and the same object is returned from then on.
const fs::path& DetectionInbox::defaultRoot() {
    static const fs::path root = Archive::applicationSupportRoot() / "Detection" / "Bridge";
    return root;
}

void DetectionInbox::prepare() const {
    for (const fs::path& folder :
         {root_, root_ / eventsFolder, root_ / snapshotsFolder, root_ / presenceFolder}) {
        // The link check has to come first: `mkdir` on a link reports EEXIST, which `makeFolders`
        // accepts, and `chmod` would then change the folder the link points to.
        if (isSymbolicLink(folder)) {
            throw DetectionInputError::invalid("Bridge directory must not be a symlink");
        }
        makeFolders(folder, folderMode);
        // `mkdir` applies the process's umask and leaves an existing folder's mode alone, so the
        // mode is set explicitly afterwards.
        if (::chmod(folder.c_str(), folderMode) != 0) {
            throw PosixError(errno, folder.string(), "Secure the bridge folder");
        }
    }
}

StoredDetection DetectionInbox::submit(const MeetingEvidence& evidence, Date now, double uptime) const {
    prepare();
    StoredDetection record;
    // The random part keeps names apart when two hosts submit at the same uptime.
    record.id = StoredDetection::sequence(uptime) + "_" + Uuid::random().text();
    record.receivedAt = now;
    record.uptime = uptime;
    record.evidence = evidence;
    Archive::encode(record, root_ / eventsFolder / (record.id + ".json"));
    // Hashing the channel id gives a file name of fixed length whatever characters the id holds,
    // and the same name each time, so a newer record replaces the channel's older one.
    Archive::encode(record, root_ / snapshotsFolder / (sha256Hex(evidence.channelID) + ".json"));
    // Pruning last lets the new files count towards the limit. If it throws, both files have
    // already been written.
    prune(now);
    return record;
}

void DetectionInbox::prune(Date now) const {
    for (const char* name : {eventsFolder, snapshotsFolder}) {
        const fs::path path = root_ / name;
        const FileDescriptor folder = openFolder(path);
        std::vector<std::string> entries = folderEntryNames(folder.get(), path.string(), "List the bridge folder");
        std::vector<std::string> inProgress;
        // The predicate also sorts out the writes in progress: they leave `entries`, and with it
        // the count, but are remembered for the age check below.
        std::erase_if(entries, [&](const std::string& entry) {
            if (isWriteInProgress(entry)) {
                inProgress.push_back(entry);
                return true;
            }
            return false;
        });
        std::sort(entries.begin(), entries.end());
        const auto tooOld = [&](const std::string& entry) {
            const std::optional<double> modified = modificationTime(folder.get(), entry);
            return modified && *modified < now.secondsSince1970 - pruneAge;
        };
        for (std::size_t i = 0; i < entries.size(); ++i) {
            // Entries go from the front of the name order until 512 remain. With 515 entries,
            // indexes 0 to 2 see 515, 514 and 513 left and are removed; index 3 sees 512 and stays
            // unless it is too old.
            if (entries.size() - i > keptEntries || tooOld(entries[i])) {
                removeQuietly(path / entries[i]);
            }
        }
        // A write abandoned by a host that died goes by age alone.
        for (const std::string& entry : inProgress) {
            if (tooOld(entry)) {
                removeQuietly(path / entry);
            }
        }
    }
}

std::vector<StoredDetection> DetectionInbox::pending(Date now, bool includeSnapshots) const {
    prepare();
    std::vector<const char*> folders{eventsFolder};
    if (includeSnapshots) {
        folders.push_back(snapshotsFolder);
    }
    // Keyed by the id inside the record, not by file name. An event and its snapshot share an id
    // and collapse into one result; a snapshot whose event was acknowledged can still be returned
    // while it is current.
    std::map<std::string, StoredDetection> records;
    for (const char* name : folders) {
        const fs::path path = root_ / name;
        const FileDescriptor folder = openFolder(path);
        std::vector<std::string> entries = folderEntryNames(folder.get(), path.string(), "List the bridge folder");
        // The cut comes before the extension filter, so foreign names use up part of the 1024 as
        // well.
        if (entries.size() > listingLimit) {
            entries.resize(listingLimit);
        }
        for (const std::string& entry : entries) {
            if (!hasJsonExtension(entry)) {
                continue;
            }
            std::optional<StoredDetection> record = readRecord(folder.get(), entry);
            if (!record || !isCurrent(record->receivedAt, now, false) || record->evidence.schemaVersion != 1) {
                continue;
            }
            // The key is a separate copy because the record, id included, is moved into the map.
            std::string id = record->id;
            records.insert_or_assign(std::move(id), std::move(*record));
        }
    }
    std::vector<StoredDetection> result;
    result.reserve(records.size());
    for (auto& [id, record] : records) {
        result.push_back(std::move(record));
    }
    return result;
}

void DetectionInbox::acknowledge(const StoredDetection& record) const {
    if (!isInboxEventID(record.id)) {
        throw DetectionInputError::invalid("Invalid inbox event ID");
    }
    const fs::path file = root_ / eventsFolder / (record.id + ".json");
    // ENOENT counts as success, since pruning in another process may have removed the file first.
    if (::unlink(file.c_str()) != 0 && errno != ENOENT) {
        throw PosixError(errno, file.string(), "Remove the inbox event");
    }
}

fs::path DetectionInbox::presenceURL(std::string_view browser) const {
    // An unknown name is refused before it can become part of a path.
    if (!BrowserIdentity::bundleID(browser)) {
        throw DetectionInputError::invalid("Unknown browser");
    }
    return root_ / presenceFolder / (std::string(browser) + ".json");
}

void DetectionInbox::recordBrowserConnection(std::string_view browser, std::string_view extensionVersion,
                                             Date now) const {
    // Browser and version are checked before `prepare`, so refused input leaves the disk
    // untouched.
    const fs::path file = presenceURL(browser);
    if (!isValidExtensionVersion(extensionVersion)) {
        throw DetectionInputError::invalid("Invalid extension version");
    }
    prepare();
    if (isSymbolicLink(file)) {
        throw DetectionInputError::invalid("Browser presence must not be a symlink");
    }
    const BrowserConnection connection{1, std::string(browser), std::string(extensionVersion), now};
    writeFileAtomically(file, json::compact(connection), presenceMode);
    // Sets the exact mode on the file now in place, independent of the umask.
    if (::chmod(file.c_str(), presenceMode) != 0) {
        throw PosixError(errno, file.string(), "Secure the browser presence");
    }
}

std::optional<BrowserConnection> DetectionInbox::browserConnection(std::string_view browser, Date now) const {
    // An unknown browser and a failing `prepare` throw, as both stand outside the `try`; trouble
    // with the presence file itself gives nothing.
    const fs::path file = presenceURL(browser);
    prepare();
    std::optional<BrowserConnection> connection;
    try {
        const std::optional<std::string> bytes = readBridgeFile(file, presenceSizeLimit);
        if (!bytes) {
            return std::nullopt;
        }
        connection = BrowserConnection::fromJSON(json::parse(*bytes));
    } catch (const std::exception&) {
        return std::nullopt;
    }
    // The browser named inside the file must be the one asked for, so a file stored under another
    // browser's name is not taken as its presence.
    if (connection->schemaVersion != 1 || connection->browser != browser ||
        !isValidExtensionVersion(connection->extensionVersion) || !isCurrent(connection->receivedAt, now, true)) {
        return std::nullopt;
    }
    return connection;
}

} // namespace mirvak
