// Renaming a meeting and the folder check it shares with other operations
// that change one meeting's documents (members of Archive).

#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/archive/library/manifest/MeetingManifestFile.h"
#include "MirvakCore/archive/library/manifest/MeetingTitle.h"
#include "MirvakCore/platform/AtomicFile.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/Json.h"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace mirvak {

namespace fs = std::filesystem;

namespace {

constexpr auto outsideArchive = "Choose a meeting inside the archive and outside Trash before renaming.";
constexpr auto linkedFolder = "The meeting folder and its archive parents cannot be symbolic links.";

// Looks at the path as the caller gave it. After standardized() the dots would be folded away and
// there would be nothing left to find.
bool hasDotComponent(const fs::path& path) {
    return std::any_of(path.begin(), path.end(), [](const fs::path& part) { return part == "." || part == ".."; });
}

// Texts that differ only in how accents are composed are the same title.
bool canonicallyEqual(std::string_view a, std::string_view b) {
    // Identical bytes are settled without ICU. Past this point a normaliser failure counts as
    // "different", so an identity or title check refuses rather than accepts.
    if (a == b) {
        return true;
    }
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) {
        return false;
    }
    const auto left = nfc->normalize(icu::UnicodeString::fromUTF8(a), status);
    const auto right = nfc->normalize(icu::UnicodeString::fromUTF8(b), status);
    return U_SUCCESS(status) && left == right;
}

} // namespace

// Gives paths one spelling by text alone, without resolving links, so that they can be compared
// component by component. A relative path is taken from the current directory.
fs::path Archive::standardized(const fs::path& path) {
    if (path.empty()) {
        return {};
    }
    fs::path result = fs::absolute(path).lexically_normal();
    // "/lib/" normalises with an empty last component, which would never match the "2024" in
    // "/lib/2024/m". Dropping it gives "/lib"; the bare root "/" has no relative part and stays as
    // it is.
    if (!result.has_filename() && result.has_relative_path()) {
        result = result.parent_path();
    }
    return result;
}

// Works in two stages: first the text of the path must lie below the root, then each folder on the
// way is checked on disk.
void Archive::validateMeetingFolder(const fs::path& folder) const {
    const fs::path meeting = standardized(folder);
    const fs::path base = standardized(root_);
    if (meeting.empty() || base.empty()) {
        throw CatalogError::invalid(outsideArchive);
    }
    // Components are compared, not characters: with base "/lib", "/lib/2024/m" stops at "2024" and
    // passes, while "/library/m" differs before the base is used up. The root itself leaves no
    // meeting part and is refused as well.
    auto [rootPart, meetingPart] = std::mismatch(base.begin(), base.end(), meeting.begin(), meeting.end());
    if (rootPart != base.end() || meetingPart == meeting.end() || *meetingPart == ".trash") {
        throw CatalogError::invalid(outsideArchive);
    }
    // The root and every folder from it down to the meeting must be real
    // folders: a link anywhere could put the meeting outside the library.
    auto check = [](const fs::path& path) {
        struct stat status {};
        // lstat describes a link itself, so a link to a folder fails the S_ISDIR test below.
        if (::lstat(path.c_str(), &status) != 0) {
            throw PosixError(errno, path.string(), "Check the meeting folder");
        }
        if (!S_ISDIR(status.st_mode)) {
            throw CatalogError::invalid(linkedFolder);
        }
    };
    fs::path current = base;
    check(current);
    // Continues from the first component below the root, where the mismatch left off.
    for (; meetingPart != meeting.end(); ++meetingPart) {
        current /= *meetingPart;
        check(current);
    }
}

// Checks the request against the manifest on disk, edits the JSON, and writes only if the file
// still has the text those checks were made on. The expected title guards against renaming on the
// strength of an outdated view.
Meeting Archive::renameMeeting(const fs::path& folder, std::string_view meetingID, std::string_view expectedTitle,
                               std::string_view title, const std::function<void()>& checkCancellation,
                               const RenameObserver& renamed) const {
    const std::string newTitle = MeetingTitle::validated(title);
    // Removing ".." by text can name another folder than the kernel would reach when the component
    // before it is a link, so such paths are refused before standardising.
    if (hasDotComponent(folder)) {
        throw CatalogError::invalid("Choose the meeting's archive folder directly before renaming.");
    }
    const fs::path meetingFolder = standardized(folder);
    validateMeetingFolder(meetingFolder);

    const fs::path manifest = meetingFolder / "manifest.json";
    MeetingManifestFile::requireOwn(manifest);
    // This exact text is decoded, edited and later compared, so all three steps speak of the same
    // state of the file.
    const std::string original = MeetingManifestFile::read(manifest);
    const Meeting meeting = Meeting::fromJSON(json::parse(original));

    if (meetingID.empty() || !canonicallyEqual(meetingID, meeting.id())) {
        throw CatalogError::invalid("The meeting at this location has changed. Reload it before renaming.");
    }
    if (!isStopped(meeting.state)) {
        throw CatalogError::invalid("Finish recording before renaming this meeting.");
    }
    if (!canonicallyEqual(meeting.title(), expectedTitle)) {
        throw CatalogError::invalid("The meeting title has changed. Reload it before renaming.");
    }
    // Nothing is written here, so the stored spelling and the titleEditedByUser flag stay as they
    // were, but the observer is still told.
    if (canonicallyEqual(meeting.title(), newTitle)) {
        if (renamed) {
            renamed(meeting, meetingFolder);
        }
        return meeting;
    }

    // The stored object is edited rather than the decoded meeting written
    // back, so keys this version does not know survive the rename.
    nlohmann::json object = json::parse(original);
    if (!object.is_object()) {
        throw CatalogError::invalid("The meeting manifest is invalid.");
    }
    object["title"] = newTitle;
    object["titleEditedByUser"] = true;
    const std::string updated = json::pretty(object);

    // The last point at which the caller can stop the rename: an exception thrown here leaves the
    // manifest untouched.
    if (checkCancellation) {
        checkCancellation();
    }
    // Comparing the whole text catches a change to any field, not just to the title.
    if (MeetingManifestFile::read(manifest) != original) {
        throw CatalogError::invalid("The meeting changed while its title was being saved. Reload it and try again.");
    }
    writeFileAtomically(manifest, updated);

    Meeting result = meeting.withTitle(newTitle);
    result.titleEditedByUser = true;
    // Runs after the write, so an exception from the observer does not undo the rename.
    if (renamed) {
        renamed(result, meetingFolder);
    }
    return result;
}

} // namespace mirvak
