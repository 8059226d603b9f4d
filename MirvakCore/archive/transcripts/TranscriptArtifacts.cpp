#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"

#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/archive/library/store/RevisionFolderPublisher.h"
#include "MirvakCore/archive/library/manifest/TextValidators.h"
#include "MirvakCore/platform/DescriptorIO.h"
#include "MirvakCore/platform/DocumentLimits.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/FileDescriptor.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/Text.h"
#include "MirvakCore/platform/Uuid.h"

#include <fmt/format.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mirvak {

namespace fs = std::filesystem;

namespace {

constexpr std::int64_t maximumIDCharacters = 128;
constexpr double latestTime = 315'576'000; // ten years of 365.25 days
constexpr std::string_view documentName = "transcript.json";
constexpr std::string_view webVTTName = "transcript.vtt";

fs::path transcriptsFolder(const fs::path& meetingFolder) {
    return meetingFolder / "transcripts";
}

constexpr const char* unexpectedEntry = "Transcript artifact has an unexpected file type or symbolic link";

// Reads the revision document `name` below the open folder `directory`
// (AT_FDCWD for a path). A symbolic link, FIFO or device in its place is
// refused at once: it could lead the read out of the library, or stall it
// and every caller queued behind it.
std::string readFileAt(int directory, const fs::path& name, const fs::path& shown) {
    const std::optional<FileDescriptor> file =
        openRegularFile(directory, name, O_RDONLY, shown.string(), "Read the transcript");
    if (!file) {
        throw CatalogError::invalid(unexpectedEntry);
    }
    return readDocumentFromDescriptor(file->get(), documentLimits::transcript, shown.string(), "Read the transcript");
}

// Opens the folder `name` below the open folder `parent` without following
// a symbolic link. No value when nothing is there; a link or an entry of
// another kind is refused with the artifact file-type error.
std::optional<FileDescriptor> openFolderAt(int parent, const fs::path& name, const fs::path& shown,
                                           const std::string& operation) {
    FileDescriptor folder(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (folder) {
        return folder;
    }
    switch (errno) {
    case ENOENT:
        return std::nullopt;
    case ELOOP:   // a link
    case ENOTDIR: // not a folder (with O_DIRECTORY a link reports this too)
        throw CatalogError::invalid(unexpectedEntry);
    default:
        throw PosixError(errno, shown.string(), operation);
    }
}

TranscriptDocument readDocumentAt(int directory, const fs::path& name, const fs::path& shown) {
    auto document = TranscriptDocument::fromJSON(json::parse(readFileAt(directory, name, shown)));
    document.validate();
    return document;
}

bool isRevisionID(std::string_view id) {
    return !id.empty() && text::characterCount(id) <= maximumIDCharacters && !containsNonIdentifierCharacter(id);
}

// The key of `TranscriptArtifacts::creationOrder`.
struct ListingKey {
    double time;
    bool userAfterSiblings;
    double createdAt;
    const std::string* id;

    bool operator<(const ListingKey& other) const {
        if (time != other.time) {
            return time < other.time;
        }
        if (userAfterSiblings != other.userAfterSiblings) {
            return !userAfterSiblings;
        }
        if (createdAt != other.createdAt) {
            return createdAt < other.createdAt;
        }
        return *id < *other.id;
    }
};

bool isUserCorrection(const TranscriptDocument& document) {
    return document.revisionOrigin == TranscriptDocument::RevisionOrigin::userCorrection;
}

// Orders revisions so that each comes after its parent, otherwise keeping
// the order of `sorted`.
class LineageOrder {
public:
    explicit LineageOrder(std::vector<TranscriptDocument> sorted) : sorted_(std::move(sorted)) {
        for (const auto& document : sorted_) {
            byID_.emplace(document.id, &document);
        }
    }

    std::vector<TranscriptDocument> run() {
        for (const auto& document : sorted_) {
            visit(document);
        }
        return std::move(result_);
    }

private:
    // Walks up from `document` to the first finished ancestor (or the
    // root), then appends that chain from the top down. Iterative, so that a
    // long chain of corrections cannot exhaust the stack.
    void visit(const TranscriptDocument& document) {
        std::vector<const TranscriptDocument*> chain;
        const TranscriptDocument* current = &document;
        while (!finished_.contains(current->id)) {
            if (!inProgress_.insert(current->id).second) {
                throw CatalogError::invalid("Transcript correction lineage contains a cycle");
            }
            chain.push_back(current);
            if (!current->parentVersionID) {
                break;
            }
            const auto parent = byID_.find(*current->parentVersionID);
            if (parent == byID_.end() || parent->second->meetingID != current->meetingID ||
                parent->second->sourceID != current->sourceID) {
                throw CatalogError::invalid("Transcript correction parent is missing or belongs to another source");
            }
            current = parent->second;
        }
        for (auto next = chain.rbegin(); next != chain.rend(); ++next) {
            inProgress_.erase((*next)->id);
            finished_.insert((*next)->id);
            result_.push_back(**next);
        }
    }

    const std::vector<TranscriptDocument> sorted_;
    std::map<std::string, const TranscriptDocument*> byID_;
    std::set<std::string> finished_;
    std::set<std::string> inProgress_;
    std::vector<TranscriptDocument> result_;
};

std::string escaped(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    for (char byte : text) {
        switch (byte) {
        case '&':
            result += "&amp;";
            break;
        case '<':
            result += "&lt;";
            break;
        case '>':
            result += "&gt;";
            break;
        default:
            result += byte;
        }
    }
    return result;
}

// Calls `visit` with each scalar and the bytes that hold it; an invalid
// byte sequence comes as U+FFFD with its own bytes, which are kept.
template <class Visit>
void forEachScalar(std::string_view text, Visit&& visit) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    int32_t offset = 0;
    while (offset < length) {
        const int32_t begin = offset;
        UChar32 scalar = 0;
        U8_NEXT(bytes, offset, length, scalar);
        visit(scalar < 0 ? char32_t{0xFFFD} : static_cast<char32_t>(scalar),
              text.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(offset - begin)));
    }
}

std::string cueBody(std::string_view text) {
    std::string escapedText = escaped(text);
    // Lines end at every line-break character, "\r\n" counting as one; blank
    // lines would end the cue early, so they are dropped.
    std::string normalized;
    normalized.reserve(escapedText.size());
    for (std::size_t i = 0; i < escapedText.size(); ++i) {
        if (escapedText[i] == '\r') {
            normalized += '\n';
            if (i + 1 < escapedText.size() && escapedText[i + 1] == '\n') {
                ++i;
            }
        } else {
            normalized += escapedText[i];
        }
    }
    std::vector<std::string> lines(1);
    forEachScalar(normalized, [&](char32_t scalar, std::string_view bytes) {
        if (text::isLineBreak(scalar)) {
            lines.emplace_back();
        } else {
            lines.back() += bytes;
        }
    });
    std::string body;
    for (const auto& line : lines) {
        if (line.empty()) {
            continue;
        }
        if (!body.empty()) {
            body += '\n';
        }
        body += line;
    }
    return body;
}

std::int64_t cueMilliseconds(double seconds) {
    if (!(std::isfinite(seconds) && seconds > 0)) {
        return 0;
    }
    return static_cast<std::int64_t>(std::min(seconds, latestTime) * 1000);
}

} // namespace

bool TranscriptArtifacts::entryExists(const fs::path& path, EntryType type) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
        if (errno == ENOENT) {
            return false;
        }
        throw PosixError(errno, path.string(), "Check the transcript artifact");
    }
    const bool expected = type == EntryType::directory ? S_ISDIR(status.st_mode) : S_ISREG(status.st_mode);
    if (!expected) {
        throw CatalogError::invalid(unexpectedEntry);
    }
    return true;
}

void TranscriptArtifacts::save(const TranscriptDocument& document, const fs::path& meetingFolder) {
    document.validate();
    std::error_code error;
    fs::create_directories(meetingFolder, error);
    if (error) {
        throw PosixError(error.value(), meetingFolder.string(), "Create the transcripts folder");
    }
    // Below the meeting folder nothing is followed: a linked `transcripts`
    // would publish the revision outside the library.
    const fs::path folder = transcriptsFolder(meetingFolder);
    const FileDescriptor meeting(::open(meetingFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!meeting) {
        throw PosixError(errno, meetingFolder.string(), "Create the transcripts folder");
    }
    if (::mkdirat(meeting.get(), "transcripts", 0755) != 0 && errno != EEXIST) {
        throw PosixError(errno, folder.string(), "Create the transcripts folder");
    }
    const std::optional<FileDescriptor> transcripts =
        openFolderAt(meeting.get(), "transcripts", folder, "Create the transcripts folder");
    if (!transcripts) {
        throw PosixError(ENOENT, folder.string(), "Create the transcripts folder");
    }
    const RevisionFolderPublisher publisher(transcripts->get(), folder,
                                            {"Transcript revision already exists", "Check the transcript revision",
                                             "Create the transcript staging folder",
                                             "Publish the transcript revision"});
    publisher.publish(document.id, [&](const fs::path& staging) {
        Archive::encode(document, staging / documentName);
        RevisionFolderPublisher::writeNewFile(staging / webVTTName, vtt(document), "Write the subtitles");
    });
}

namespace {

// The entries of a meeting's `transcripts` folder that hold revisions: every
// name that does not begin with "." (work folders) and is not a symbolic
// link. No meeting folder or no `transcripts` folder gives none.
struct RevisionListing {
    std::optional<FileDescriptor> transcripts;
    std::vector<std::string> names;
};

RevisionListing listRevisions(const fs::path& meetingFolder) {
    const fs::path folder = transcriptsFolder(meetingFolder);
    RevisionListing listing;
    const FileDescriptor meeting(::open(meetingFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!meeting) {
        if (errno == ENOENT) {
            return listing;
        }
        throw PosixError(errno, folder.string(), "List the transcript revisions");
    }
    // Below the meeting folder nothing is followed: neither a linked
    // `transcripts` folder nor a linked document is read.
    listing.transcripts = openFolderAt(meeting.get(), "transcripts", folder, "List the transcript revisions");
    if (!listing.transcripts) {
        return listing;
    }
    for (std::string& name :
         folderEntryNames(listing.transcripts->get(), folder.string(), "List the transcript revisions")) {
        if (name.starts_with('.')) {
            continue;
        }
        // An entry whose kind cannot be read is kept; reading its document
        // then reports the problem.
        struct stat status {};
        if (::fstatat(listing.transcripts->get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISLNK(status.st_mode)) {
            continue;
        }
        listing.names.push_back(std::move(name));
    }
    return listing;
}

} // namespace

std::vector<std::string> TranscriptArtifacts::revisionIDs(const fs::path& meetingFolder) {
    return listRevisions(meetingFolder).names;
}

std::vector<TranscriptDocument> TranscriptArtifacts::loadAll(const fs::path& meetingFolder) {
    const fs::path folder = transcriptsFolder(meetingFolder);
    RevisionListing listing = listRevisions(meetingFolder);
    if (!listing.transcripts) {
        return {};
    }
    const std::optional<FileDescriptor>& transcripts = listing.transcripts;
    const std::vector<std::string>& names = listing.names;

    std::vector<TranscriptDocument> documents;
    for (const auto& name : names) {
        const fs::path entry = folder / name;
        const fs::path documentPath = entry / documentName;
        // An entry whose kind cannot be read is taken as a folder; reading
        // its document then reports the problem.
        struct stat status {};
        if (::fstatat(transcripts->get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
            if (S_ISLNK(status.st_mode)) {
                continue; // became a link since the listing
            }
            if (!S_ISDIR(status.st_mode)) {
                // A stray file: its "document" cannot be read.
                throw PosixError(ENOTDIR, documentPath.string(), "Read the transcript");
            }
        }
        const std::optional<FileDescriptor> revision =
            openFolderAt(transcripts->get(), name, entry, "Read the transcript");
        if (!revision) {
            throw PosixError(ENOENT, documentPath.string(), "Read the transcript");
        }
        auto document = readDocumentAt(revision->get(), std::string(documentName), documentPath);
        if (document.id != name) {
            throw CatalogError::invalid("Transcript directory does not match revision ID");
        }
        documents.push_back(std::move(document));
    }
    std::vector<TranscriptDocument> sorted;
    sorted.reserve(documents.size());
    for (std::size_t index : creationOrder(documents)) {
        sorted.push_back(std::move(documents[index]));
    }
    return LineageOrder(std::move(sorted)).run();
}

std::vector<std::size_t> TranscriptArtifacts::creationOrder(const std::vector<TranscriptDocument>& revisions) {
    // The latest creation time of the revisions of another origin than a
    // user's correction, by parent.
    std::map<std::string, double> latestMachineChild;
    for (const TranscriptDocument& revision : revisions) {
        if (revision.parentVersionID && !isUserCorrection(revision)) {
            auto [entry, inserted] =
                latestMachineChild.try_emplace(*revision.parentVersionID, revision.createdAt.secondsSince1970);
            if (!inserted) {
                entry->second = std::max(entry->second, revision.createdAt.secondsSince1970);
            }
        }
    }
    std::vector<ListingKey> keys;
    keys.reserve(revisions.size());
    for (const TranscriptDocument& revision : revisions) {
        ListingKey key{revision.createdAt.secondsSince1970, false, revision.createdAt.secondsSince1970, &revision.id};
        if (revision.parentVersionID && isUserCorrection(revision)) {
            if (const auto sibling = latestMachineChild.find(*revision.parentVersionID);
                sibling != latestMachineChild.end()) {
                key.time = std::max(key.time, sibling->second);
                key.userAfterSiblings = true;
            }
        }
        keys.push_back(key);
    }
    std::vector<std::size_t> order(revisions.size());
    for (std::size_t index = 0; index < order.size(); ++index) {
        order[index] = index;
    }
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    return order;
}

namespace {

// Where `loadRevision` reads a revision's document; none when the revision
// is not there.
std::optional<fs::path> revisionDocument(std::string_view id, const fs::path& meetingFolder) {
    if (!isRevisionID(id) || meetingFolder.empty()) {
        throw CatalogError::invalid("Invalid transcript revision location");
    }
    const fs::path folder = transcriptsFolder(meetingFolder);
    if (!TranscriptArtifacts::entryExists(folder, TranscriptArtifacts::EntryType::directory)) {
        return std::nullopt;
    }
    const fs::path revision = folder / std::string(id);
    if (!TranscriptArtifacts::entryExists(revision, TranscriptArtifacts::EntryType::directory)) {
        return std::nullopt;
    }
    fs::path documentPath = revision / documentName;
    if (!TranscriptArtifacts::entryExists(documentPath, TranscriptArtifacts::EntryType::regularFile)) {
        throw CatalogError::invalid("Published transcript revision is missing its document");
    }
    return documentPath;
}

} // namespace

std::optional<TranscriptDocument> TranscriptArtifacts::loadRevision(std::string_view id,
                                                                    const fs::path& meetingFolder) {
    const std::optional<fs::path> documentPath = revisionDocument(id, meetingFolder);
    if (!documentPath) {
        return std::nullopt;
    }
    auto document = readDocumentAt(AT_FDCWD, *documentPath, *documentPath);
    if (document.id != id) {
        throw CatalogError::invalid("Transcript directory does not match revision ID");
    }
    return document;
}

std::optional<std::string> TranscriptArtifacts::loadRevisionText(std::string_view id, const fs::path& meetingFolder) {
    const std::optional<fs::path> documentPath = revisionDocument(id, meetingFolder);
    if (!documentPath) {
        return std::nullopt;
    }
    return readFileAt(AT_FDCWD, *documentPath, *documentPath);
}

bool TranscriptArtifacts::setAside(std::string_view id, const fs::path& meetingFolder) {
    if (!isRevisionID(id) || meetingFolder.empty()) {
        throw CatalogError::invalid("Invalid transcript revision location");
    }
    const fs::path folder = transcriptsFolder(meetingFolder);
    if (!entryExists(folder, EntryType::directory)) {
        return false;
    }
    const fs::path revision = folder / std::string(id);
    if (!entryExists(revision, EntryType::directory)) {
        return false;
    }
    const fs::path aside = folder / (".set-aside-" + std::string(id) + "-" + Uuid::random().text());
    if (::rename(revision.c_str(), aside.c_str()) != 0) {
        throw PosixError(errno, revision.string(), "Set the transcript revision aside");
    }
    return true;
}

TranscriptArtifacts::WriteLock::WriteLock(const fs::path& meetingFolder) {
    const fs::path folder = transcriptsFolder(meetingFolder);
    const FileDescriptor meeting(::open(meetingFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!meeting) {
        throw PosixError(errno, meetingFolder.string(), "Lock the transcript revisions");
    }
    if (::mkdirat(meeting.get(), "transcripts", 0755) != 0 && errno != EEXIST) {
        throw PosixError(errno, folder.string(), "Lock the transcript revisions");
    }
    std::optional<FileDescriptor> transcripts =
        openFolderAt(meeting.get(), "transcripts", folder, "Lock the transcript revisions");
    if (!transcripts) {
        throw PosixError(ENOENT, folder.string(), "Lock the transcript revisions");
    }
    if (::flock(transcripts->get(), LOCK_EX | LOCK_NB) == 0) {
        transcripts_ = std::move(*transcripts);
        return;
    }
    if (errno != EWOULDBLOCK && errno != EINTR) {
        throw PosixError(errno, folder.string(), "Lock the transcript revisions");
    }
    transcripts_ = lockWithin(*transcripts, folder);
}

FileDescriptor TranscriptArtifacts::WriteLock::lockWithin(const FileDescriptor& transcripts, const fs::path& folder) {
    // A description of the folder of its own, so that the waiting thread's
    // lock is the one kept, and one given up on goes with its descriptor.
    FileDescriptor waiting(::openat(transcripts.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!waiting) {
        throw PosixError(errno, folder.string(), "Lock the transcript revisions");
    }
    struct Request {
        std::mutex lock;
        std::condition_variable answered;
        bool done = false;
        bool givenUp = false;
        int error = 0;
        FileDescriptor folder;
    };
    const auto request = std::make_shared<Request>();
    request->folder = std::move(waiting);
    // The thread blocks in flock as any waiter does, so the kernel grants
    // the lock in its turn and others see the request. A request given up
    // on stays with the thread, which closes it, and so lets the lock go,
    // the moment it is granted: a holder that never lets go keeps only
    // that thread.
    std::thread([request] {
        int result = 0;
        while ((result = ::flock(request->folder.get(), LOCK_EX)) != 0 && errno == EINTR) {
        }
        const int error = result == 0 ? 0 : errno;
        const std::lock_guard guard(request->lock);
        if (request->givenUp) {
            request->folder.reset();
            return;
        }
        request->done = true;
        request->error = error;
        request->answered.notify_one();
    }).detach();
    std::unique_lock guard(request->lock);
    if (!request->answered.wait_for(guard, longestWait, [&] { return request->done; })) {
        request->givenUp = true;
        throw Error(std::string(busyMessage));
    }
    if (request->error != 0) {
        throw PosixError(request->error, folder.string(), "Lock the transcript revisions");
    }
    return std::move(request->folder);
}

std::vector<std::string> TranscriptArtifacts::withdraw(const std::vector<std::string>& ids,
                                                       const fs::path& meetingFolder) {
    for (const std::string& id : ids) {
        if (!isRevisionID(id)) {
            throw CatalogError::invalid("Invalid transcript revision location");
        }
    }
    std::vector<std::string> withdrawn;
    std::error_code error;
    if (!fs::is_directory(meetingFolder, error) ||
        !entryExists(transcriptsFolder(meetingFolder), EntryType::directory)) {
        return withdrawn;
    }
    const WriteLock lock(meetingFolder);
    const std::vector<std::string> names = revisionIDs(meetingFolder);
    const std::set<std::string> listed(names.begin(), names.end());
    std::vector<std::string> roots;
    for (const std::string& id : ids) {
        if (listed.contains(id)) {
            roots.push_back(id);
        }
    }
    if (roots.empty()) {
        return withdrawn;
    }
    std::map<std::string, std::vector<std::string>> children; // by parent
    std::map<std::string, std::string> parents;               // by child
    std::set<std::string> corrections;                        // written by the user
    for (const std::string& name : names) {
        std::optional<TranscriptDocument> document;
        try {
            document = loadRevision(name, meetingFolder);
        } catch (const std::exception&) {
            continue; // a listing fails on it whether or not it stays
        }
        if (!document) {
            continue;
        }
        if (document->parentVersionID) {
            children[*document->parentVersionID].push_back(name);
            parents.emplace(name, *document->parentVersionID);
        }
        if (document->revisionOrigin == TranscriptDocument::RevisionOrigin::userCorrection) {
            corrections.insert(name);
        }
    }
    // Parents first, each once; set aside in the reverse order.
    std::vector<std::string> order;
    std::set<std::string> seen;
    std::vector<std::string> pending(roots.rbegin(), roots.rend());
    while (!pending.empty()) {
        std::string id = std::move(pending.back());
        pending.pop_back();
        if (!seen.insert(id).second) {
            continue;
        }
        if (const auto found = children.find(id); found != children.end()) {
            for (auto child = found->second.rbegin(); child != found->second.rend(); ++child) {
                pending.push_back(*child);
            }
        }
        order.push_back(std::move(id));
    }
    // A user's correction stays, with the revisions it was made from and
    // whatever was built on it since: of the withdrawn lineage, only what
    // the machine alone made goes.
    std::set<std::string> kept;
    for (const std::string& id : order) {
        std::vector<std::string> line; // `id` and its parents among those withdrawn
        for (std::string current = id; seen.contains(current);) {
            if (std::find(line.begin(), line.end(), current) != line.end()) {
                break; // a cycle, which no listing accepts
            }
            line.push_back(current);
            const auto parent = parents.find(current);
            if (parent == parents.end()) {
                break;
            }
            current = parent->second;
        }
        if (corrections.contains(id)) {
            kept.insert(line.begin(), line.end());
        } else if (std::any_of(line.begin(), line.end(),
                               [&](const std::string& above) { return corrections.contains(above); })) {
            kept.insert(id);
        }
    }
    for (auto id = order.rbegin(); id != order.rend(); ++id) {
        if (!kept.contains(*id) && setAside(*id, meetingFolder)) {
            withdrawn.push_back(*id);
        }
    }
    return withdrawn;
}

namespace {

constexpr std::string_view setAsidePrefix = ".set-aside-";

// The revision id in a name `setAside` gives, ".set-aside-<id>-<UUID>";
// none for any other name.
std::optional<std::string> setAsideRevisionID(std::string_view name) {
    constexpr std::size_t uuidLength = 36;
    if (!name.starts_with(setAsidePrefix) || name.size() < setAsidePrefix.size() + 2 + uuidLength ||
        name[name.size() - uuidLength - 1] != '-') {
        return std::nullopt;
    }
    const std::string_view uuid = name.substr(name.size() - uuidLength);
    const std::optional<Uuid> parsed = Uuid::parse(uuid);
    if (!parsed || parsed->text() != uuid) {
        return std::nullopt;
    }
    std::string id(name.substr(setAsidePrefix.size(), name.size() - setAsidePrefix.size() - uuidLength - 1));
    if (!isRevisionID(id)) {
        return std::nullopt;
    }
    return id;
}

// The set-aside folders' names in an open `transcripts` folder, sorted, so
// that every run picks the same folder of an id set aside twice.
std::vector<std::string> setAsideNames(int transcripts, const fs::path& folder) {
    std::vector<std::string> names;
    for (std::string& name : folderEntryNames(transcripts, folder.string(), "List the transcript revisions")) {
        if (setAsideRevisionID(name)) {
            names.push_back(std::move(name));
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

std::vector<std::string> TranscriptArtifacts::restoreSetAsideCorrections(const fs::path& meetingFolder) {
    std::vector<std::string> restored;
    const fs::path folder = transcriptsFolder(meetingFolder);
    {
        // Nearly every meeting has nothing set aside: a look without the
        // lock settles it.
        const FileDescriptor meeting(::open(meetingFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!meeting) {
            if (errno == ENOENT) {
                return restored;
            }
            throw PosixError(errno, folder.string(), "List the transcript revisions");
        }
        const std::optional<FileDescriptor> transcripts =
            openFolderAt(meeting.get(), "transcripts", folder, "List the transcript revisions");
        if (!transcripts || setAsideNames(transcripts->get(), folder).empty()) {
            return restored;
        }
    }
    const WriteLock lock(meetingFolder);
    const RevisionListing listing = listRevisions(meetingFolder);
    if (!listing.transcripts) {
        return restored;
    }
    const int transcripts = listing.transcripts->get();
    const std::set<std::string> listed(listing.names.begin(), listing.names.end());

    struct SetAside {
        std::string folderName;
        TranscriptDocument document;
    };
    std::map<std::string, SetAside> setAside; // by revision id; none of them listed
    for (const std::string& name : setAsideNames(transcripts, folder)) {
        const std::string id = *setAsideRevisionID(name);
        if (listed.contains(id) || setAside.contains(id)) {
            continue;
        }
        try {
            const std::optional<FileDescriptor> revision =
                openFolderAt(transcripts, name, folder / name, "Read the transcript");
            if (!revision) {
                continue;
            }
            TranscriptDocument document =
                readDocumentAt(revision->get(), std::string(documentName), folder / name / documentName);
            if (document.id == id) {
                setAside.emplace(id, SetAside{name, std::move(document)});
            }
        } catch (const std::exception&) {
            continue; // a listing would fail on it
        }
    }

    // Each set-aside revision's line: itself and its set-aside parents, up
    // to a root or a listed parent of the same track; none when the line
    // breaks off.
    std::map<std::string, std::optional<TranscriptDocument>> listedParents;
    auto sameTrack = [](const TranscriptDocument& child, const TranscriptDocument& parent) {
        return child.meetingID == parent.meetingID && child.sourceID == parent.sourceID;
    };
    auto lineOf = [&](const std::string& id) -> std::optional<std::vector<std::string>> {
        std::vector<std::string> line;
        for (const TranscriptDocument* current = &setAside.at(id).document;;) {
            if (std::find(line.begin(), line.end(), current->id) != line.end()) {
                return std::nullopt; // a cycle, which no listing accepts
            }
            line.push_back(current->id);
            if (!current->parentVersionID) {
                return line;
            }
            const std::string& parent = *current->parentVersionID;
            if (const auto found = setAside.find(parent); found != setAside.end()) {
                if (!sameTrack(*current, found->second.document)) {
                    return std::nullopt;
                }
                current = &found->second.document;
                continue;
            }
            if (!listed.contains(parent)) {
                return std::nullopt;
            }
            auto known = listedParents.find(parent);
            if (known == listedParents.end()) {
                std::optional<TranscriptDocument> document;
                try {
                    document = loadRevision(parent, meetingFolder);
                } catch (const std::exception&) {
                }
                known = listedParents.emplace(parent, std::move(document)).first;
            }
            if (!known->second || !sameTrack(*current, *known->second)) {
                return std::nullopt;
            }
            return line;
        }
    };
    // As `withdraw` keeps them: a correction with what it was made from,
    // and whatever was built on a correction.
    std::map<std::string, std::size_t> depth; // of each revision to restore, by id
    for (const auto& [id, folderAndDocument] : setAside) {
        const std::optional<std::vector<std::string>> line = lineOf(id);
        if (!line) {
            continue;
        }
        const auto correction = std::find_if(line->begin(), line->end(), [&](const std::string& above) {
            return isUserCorrection(setAside.at(above).document);
        });
        if (correction == line->end()) {
            continue;
        }
        for (auto above = line->begin(); above != line->end(); ++above) {
            if (above == line->begin() || correction == line->begin()) {
                depth[*above] = static_cast<std::size_t>(line->end() - above);
            }
        }
    }
    std::vector<std::string> order;
    for (const auto& [id, ignored] : depth) {
        order.push_back(id);
    }
    std::stable_sort(order.begin(), order.end(),
                     [&](const std::string& a, const std::string& b) { return depth.at(a) < depth.at(b); });
    for (const std::string& id : order) {
        const std::string& name = setAside.at(id).folderName;
        if (::renameat2(transcripts, name.c_str(), transcripts, id.c_str(), RENAME_NOREPLACE) != 0) {
            // Where the file system cannot rename exclusively, the lock
            // keeps other writers of the meeting away while the place is
            // checked.
            int code = errno;
            if (code == EINVAL || code == ENOSYS) {
                struct stat status {};
                if (::fstatat(transcripts, id.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
                    code = EEXIST;
                } else if (errno != ENOENT) {
                    code = errno;
                } else {
                    code = ::renameat(transcripts, name.c_str(), transcripts, id.c_str()) == 0 ? 0 : errno;
                }
            }
            if (code != 0) {
                throw PosixError(code, (folder / name).string(), "Restore the set-aside transcript revision");
            }
        }
        restored.push_back(id);
    }
    if (!restored.empty() && ::fsync(transcripts) != 0) {
        throw PosixError(errno, folder.string(), "Synchronize the folder");
    }
    return restored;
}

std::string TranscriptArtifacts::vtt(const TranscriptDocument& document) {
    return vtt(document, [] {});
}

std::string TranscriptArtifacts::vtt(const TranscriptDocument& document,
                                     const std::function<void()>& checkCancellation) {
    std::string result = "WEBVTT\n\n";
    for (std::size_t index = 0; index < document.utterances.size(); ++index) {
        checkCancellation();
        if (index > 0) {
            result += '\n';
        }
        result += webVTTCue(index, document.utterances[index]);
    }
    return result;
}

std::string TranscriptArtifacts::webVTTCue(std::size_t index, const TranscriptUtterance& utterance) {
    const std::int64_t start = cueMilliseconds(utterance.start);
    const std::int64_t end = std::max(cueMilliseconds(utterance.end), start + 1);
    std::string body = cueBody(utterance.text);
    if (utterance.speaker) {
        if (auto label = webVTTSpeakerLabel(*utterance.speaker); !label.empty()) {
            // A label ending in "--" would make "-->" with the tag's end, which
            // a reader takes for a timing line, dropping the cue. A space
            // before the ">" keeps them apart; readers trim it off the name.
            const char* const end = label.ends_with('-') ? " >" : ">";
            body = "<v " + label + end + body + "</v>";
        }
    }
    return fmt::format("{}\n{} --> {}\n{}\n", index + 1, webVTTTimestamp(start), webVTTTimestamp(end), body);
}

std::string TranscriptArtifacts::webVTTSpeakerLabel(std::string_view speaker) {
    std::string cleaned;
    cleaned.reserve(speaker.size());
    forEachScalar(speaker, [&](char32_t scalar, std::string_view bytes) {
        if (text::isLineBreak(scalar)) {
            cleaned += ' ';
        } else if (!text::isControl(scalar)) {
            cleaned += bytes;
        }
    });
    return escaped(text::trimmed(cleaned));
}

std::string TranscriptArtifacts::webVTTTimestamp(std::int64_t milliseconds) {
    return fmt::format("{:02}:{:02}:{:02}.{:03}", milliseconds / 3'600'000, milliseconds / 60'000 % 60,
                       milliseconds / 1000 % 60, milliseconds % 1000);
}

} // namespace mirvak
