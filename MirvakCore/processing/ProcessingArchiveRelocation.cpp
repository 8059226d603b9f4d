#include "MirvakCore/processing/ProcessingArchiveRelocation.h"

#include "MirvakCore/archive/catalog/ProcessingRequest.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/archive/library/manifest/Meeting.h"
#include "MirvakCore/platform/DescriptorIO.h"
#include "MirvakCore/platform/DocumentLimits.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/FileDescriptor.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/PathComponents.h"
#include "MirvakCore/processing/ProcessingPlanner.h"

#include <cerrno>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>

namespace mirvak {

namespace fs = std::filesystem;

namespace {

constexpr auto separateLocations = "Processing relocation needs separate archive locations";
constexpr auto unreadableCopy = "The copied recording archive could not be read";
constexpr auto linkInCopy = "The copied archive contains a symbolic link";
constexpr auto foreignRequest = "A processing request belongs to a different recording location";
constexpr auto invalidMarker = "Invalid processing relocation metadata";
constexpr auto foreignMarker = "Processing relocation metadata belongs to another recording";
constexpr auto ownFolder = "A meeting must have its own archive folder";
constexpr auto invalidRestorePath = "A trashed recording has an invalid restoration path";
constexpr auto invalidTrashPlace = "A trashed meeting has an invalid archive location";

bool isAbsoluteWithoutNul(const std::string& path) {
    return path.starts_with('/') && path.find('\0') == std::string::npos;
}

std::vector<std::string> components(const fs::path& path) {
    std::vector<std::string> result;
    for (const fs::path& part : path) {
        if (part != "/") {
            result.push_back(part.string());
        }
    }
    return result;
}

// Whether a restore marker's text names a place inside the library outside
// its Trash: relative, no empty, "." or ".." piece, no backslash or NUL.
bool isValidRestorePath(std::string_view text) {
    std::size_t start = 0;
    bool first = true;
    while (true) {
        const std::size_t slash = text.find('/', start);
        const std::string_view piece = text.substr(start, slash == std::string_view::npos ? slash : slash - start);
        if (piece.empty() || piece == "." || piece == ".." || (first && piece == ".trash") ||
            piece.find('\\') != std::string_view::npos || piece.find('\0') != std::string_view::npos) {
            return false;
        }
        first = false;
        if (slash == std::string_view::npos) {
            return true;
        }
        start = slash + 1;
    }
}

PosixError posixError(const fs::filesystem_error& error, std::string_view operation) {
    return PosixError(error.code().value(), error.path1().string(), std::string(operation));
}

} // namespace

ProcessingArchiveRelocation::Provenance ProcessingArchiveRelocation::Provenance::fromJSON(const nlohmann::json& json) {
    json::expectObject(json);
    Provenance provenance;
    provenance.version = json::required<std::int64_t>(json, "version");
    provenance.meetingID = json::required<std::string>(json, "meetingID");
    provenance.directory = json::required<std::string>(json, "directory");
    provenance.identityDirectory = json::required<std::string>(json, "identityDirectory");
    return provenance;
}

void to_json(nlohmann::json& json, const ProcessingArchiveRelocation::Provenance& provenance) {
    json = nlohmann::json::object();
    json["version"] = provenance.version;
    json["meetingID"] = provenance.meetingID;
    json["directory"] = provenance.directory;
    json["identityDirectory"] = provenance.identityDirectory;
}

std::optional<ProcessingArchiveRelocation::Provenance>
ProcessingArchiveRelocation::provenance(const fs::path& folder, const fs::path& location, std::string_view meetingID) {
    const fs::path marker = folder / markerName;
    struct stat status {};
    if (::lstat(marker.c_str(), &status) != 0) {
        if (errno == ENOENT) {
            return std::nullopt;
        }
        throw PosixError(errno, marker.string(), "Check the processing location marker");
    }
    if (!S_ISREG(status.st_mode) || static_cast<std::uintmax_t>(status.st_size) > maximumMarkerBytes) {
        throw CatalogError::invalid(invalidMarker);
    }
    // Opened without following a link, and read no further than the limit
    // allows, in case the file was replaced after the check.
    std::optional<FileDescriptor> file =
        openRegularFile(AT_FDCWD, marker, O_RDONLY | O_CLOEXEC, marker.string(), "Read the processing location marker");
    if (!file) {
        throw CatalogError::invalid(invalidMarker);
    }
    const std::string bytes = readDocumentFromDescriptor(file->get(), documentLimits::document, marker.string(),
                                                           "Read the processing location marker");
    if (bytes.size() > maximumMarkerBytes) {
        throw CatalogError::invalid(invalidMarker);
    }
    Provenance provenance = json::decode<Provenance>(json::parse(bytes));
    if (provenance.version != markerVersion || provenance.meetingID != meetingID ||
        !isAbsoluteWithoutNul(provenance.directory) || !isAbsoluteWithoutNul(provenance.identityDirectory) ||
        standardizedPath(provenance.directory) != standardizedPath(location)) {
        throw CatalogError::invalid(foreignMarker);
    }
    return provenance;
}

std::string ProcessingArchiveRelocation::identityDirectory(const fs::path& folder, const fs::path& root,
                                                           const Meeting& meeting) {
    const std::vector<std::string> all = components(standardizedPath(folder));
    const std::size_t rootCount = components(standardizedPath(root)).size();
    if (all.size() <= rootCount) {
        throw CatalogError::invalid(ownFolder);
    }
    const std::vector<std::string> relative(all.begin() + static_cast<std::ptrdiff_t>(rootCount), all.end());
    if (relative.front() != ".trash") {
        std::string joined;
        for (const std::string& part : relative) {
            joined += (joined.empty() ? "" : "/") + part;
        }
        return joined;
    }
    if (relative.size() != 2) {
        throw CatalogError::invalid(invalidTrashPlace);
    }
    const fs::path restore = standardizedPath(folder) / restoreMarkerName;
    struct stat status {};
    if (::lstat(restore.c_str(), &status) != 0) {
        if (errno == ENOENT) {
            return Archive::relativeMeetingFolder(meeting).string();
        }
        throw PosixError(errno, restore.string(), "Check the restore marker");
    }
    const std::string path = json::decode<std::string>(Archive::decodeJson(restore));
    if (!isValidRestorePath(path)) {
        throw CatalogError::invalid(invalidRestorePath);
    }
    return path;
}

void ProcessingArchiveRelocation::prepare(const fs::path& stagingRoot, const fs::path& legacyRoot,
                                          const fs::path& destinationRoot) {
    const fs::path staging = standardizedPath(stagingRoot);
    const fs::path legacy = standardizedPath(legacyRoot);
    const fs::path destination = standardizedPath(destinationRoot);
    if (!staging.is_absolute() || !legacy.is_absolute() || !destination.is_absolute() || staging == legacy ||
        staging == destination || legacy == destination) {
        throw CatalogError::invalid(separateLocations);
    }

    std::vector<fs::path> manifests;
    {
        std::error_code error;
        fs::recursive_directory_iterator walk(staging, fs::directory_options::none, error);
        if (error) {
            throw CatalogError::invalid(unreadableCopy);
        }
        try {
            for (const fs::directory_entry& entry : walk) {
                if (entry.is_symlink()) {
                    throw CatalogError::invalid(linkInCopy);
                }
                if (entry.path().filename() == "manifest.json") {
                    manifests.push_back(entry.path());
                }
            }
        } catch (const fs::filesystem_error& failure) {
            throw posixError(failure, "Read the copied archive");
        }
    }

    for (const fs::path& manifest : manifests) {
        const fs::path folder = manifest.parent_path();
        const Meeting meeting = Archive::read(folder);
        const std::string identity = identityDirectory(folder, staging, meeting);
        const fs::path legacyFolder = standardizedPath(legacy / identity);
        const fs::path destinationFolder = standardizedPath(destination / identity);
        const std::optional<Provenance> marker = provenance(folder, legacyFolder, meeting.id());
        const std::string kept = marker ? marker->identityDirectory : legacyFolder.string();

        const fs::path requests = ProcessingPlanner::requestsDirectory(folder);
        std::error_code missing;
        if (fs::exists(fs::symlink_status(requests, missing))) {
            try {
                for (const fs::directory_entry& entry : fs::directory_iterator(requests)) {
                    if (entry.path().extension() != ".json") {
                        continue;
                    }
                    ProcessingRequest request = Archive::decode<ProcessingRequest>(entry.path());
                    const bool sameIdentity = marker ? request.identityDirectory == marker->identityDirectory
                                                     : !request.identityDirectory.has_value();
                    if (request.meetingID != meeting.id() || request.directory != legacyFolder.string() ||
                        !sameIdentity) {
                        throw CatalogError::invalid(foreignRequest);
                    }
                    request.directory = destinationFolder.string();
                    request.identityDirectory = kept;
                    Archive::encodeJson(request.toJSON(), entry.path());
                }
            } catch (const fs::filesystem_error& failure) {
                throw posixError(failure, "List the processing requests");
            }
        }

        Provenance written;
        written.meetingID = meeting.id();
        written.directory = destinationFolder.string();
        written.identityDirectory = kept;
        Archive::encode(written, folder / markerName);
    }
}

} // namespace mirvak
