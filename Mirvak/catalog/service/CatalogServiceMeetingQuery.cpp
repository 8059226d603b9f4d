// The meeting look-up and query behind the automation actions, and the two
// callbacks a clip export hands to the protected file replacement. One
// damaged meeting folder must not hide the rest of the library: the walk
// reports unreadable manifests instead of failing on the first.

#include "Mirvak/catalog/service/CatalogService.h"

#include "Mirvak/catalog/ArtifactItems.h"
#include "MirvakCore/artifacts/ClipPlanner.h"
#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/platform/FileDescriptor.h"
#include "MirvakCore/platform/Text.h"
#include "MirvakCore/platform/ZonedCalendar.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <exception>
#include <set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mirvak {

namespace fs = std::filesystem;

namespace {

bool isFinished(SessionState state) {
    return state == SessionState::finalized || state == SessionState::incomplete;
}

// A revision test that cannot decide counts as no revision: the meeting is
// still listed, only without the flag.
bool hasSavedRevisionOrFalse(const fs::path& kindFolder, std::string_view fileName) {
    try {
        return CatalogService::hasSavedRevision(kindFolder, fileName);
    } catch (const Error&) {
        return false;
    }
}

// Copies `source` into the already open `target` from its start.
void copyInto(const fs::path& source, int target, const fs::path& shownTarget) {
    const int input = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (input < 0) {
        throw PosixError(errno, source.string(), "Open the rendered clip");
    }
    const FileDescriptor reader(input);
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = ::read(reader.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            throw PosixError(errno, source.string(), "Read the rendered clip");
        }
        if (got == 0) {
            return;
        }
        for (ssize_t written = 0; written < got;) {
            const ssize_t put = ::write(target, buffer + written, static_cast<std::size_t>(got - written));
            if (put < 0 && errno == EINTR) {
                continue;
            }
            if (put <= 0) {
                throw PosixError(put < 0 ? errno : EIO, shownTarget.string(), "Write the clip");
            }
            written += put;
        }
    }
}

} // namespace

bool CatalogService::hasSavedRevision(const fs::path& kindFolder, std::string_view fileName) {
    std::error_code error;
    if (!fs::exists(kindFolder, error)) {
        return false;
    }
    const std::vector<fs::path> children = artifactRevisionFolders(kindFolder);
    if (children.empty()) {
        return false;
    }
    // Only the first revision by name is examined: a good one answers yes
    // whatever follows, a damaged one throws.
    requireArtifactItem(children.front(), ArtifactItemKind::folder, false);
    requireArtifactItem(children.front() / fileName, ArtifactItemKind::regularFile, false);
    return true;
}

std::future<ArchiveEntry> CatalogService::liveArchiveEntry(std::string meetingID, std::stop_token stop) {
    return perform(std::move(stop), [this, meetingID = std::move(meetingID)](const Cancellation& cancellation) {
        cancellation.check();
        return liveArchiveEntryNow(meetingID);
    });
}

ArchiveEntry CatalogService::liveArchiveEntryNow(const std::string& meetingID) const {
    std::exception_ptr firstProblem;
    const std::vector<Archive::Session> sessions = archive_.sessions([&](const fs::path&, const Error&) {
        // Called while the walk handles the error, so the original (with
        // its own type) is the current exception.
        if (!firstProblem) {
            firstProblem = std::current_exception();
        }
    });
    const auto found = std::find_if(sessions.begin(), sessions.end(),
                                    [&](const Archive::Session& session) { return session.second.id() == meetingID; });
    if (found == sessions.end()) {
        // The meeting may be the one whose manifest could not be read.
        if (firstProblem) {
            std::rethrow_exception(firstProblem);
        }
        throw CatalogError::invalid("This meeting is no longer in the live archive.");
    }
    exportableMeetingNow(found->first, meetingID);
    return ArchiveEntry(found->first, found->second);
}

std::future<std::vector<MeetingEntity>> CatalogService::meetings(std::string query, std::optional<Date> from,
                                                                 std::optional<Date> through, std::stop_token stop) {
    return perform(std::move(stop), [this, query = std::move(query), from, through](const Cancellation& cancellation) {
        return meetingsNow(query, from, through, cancellation);
    });
}

std::vector<MeetingEntity> CatalogService::meetingsNow(const std::string& text, const std::optional<Date>& from,
                                                       const std::optional<Date>& through,
                                                       const Cancellation& cancellation) {
    if (from && through && from->secondsSince1970 > through->secondsSince1970) {
        throw CatalogError::invalid("The start date must be before the end date.");
    }
    const std::string query = text::trimmed(text);
    std::set<std::string> searchIDs;
    if (!query.empty()) {
        // The refresh reads every manifest and fails on the first that
        // cannot be read; one damaged folder must not stop the search, so
        // the index is then searched as it was last brought up to date.
        try {
            refreshNow();
        } catch (const Error&) {
        }
        const ZonedCalendar calendar = ZonedCalendar::current();
        for (const TranscriptSearchHit& hit :
             searchNow(query, ArchiveFilter::make(std::nullopt, std::nullopt, std::nullopt, calendar.calendar()))) {
            searchIDs.insert(hit.meetingID);
        }
    }

    // Unreadable meetings are left out rather than failing the query.
    std::vector<Archive::Session> sessions = archive_.sessions([](const fs::path&, const Error&) {});
    const std::string locale = text::searchLocale();
    std::erase_if(sessions, [&](const Archive::Session& session) {
        const Meeting& meeting = session.second;
        if (!isFinished(meeting.state)) {
            return true;
        }
        if (from && meeting.startedAt.secondsSince1970 < from->secondsSince1970) {
            return true;
        }
        if (through && meeting.startedAt.secondsSince1970 > through->secondsSince1970) {
            return true;
        }
        return !query.empty() && !text::containsInsensitive(meeting.title(), query, locale) &&
               !searchIDs.contains(meeting.id());
    });
    std::stable_sort(sessions.begin(), sessions.end(), [](const Archive::Session& a, const Archive::Session& b) {
        if (a.second.startedAt.secondsSince1970 != b.second.startedAt.secondsSince1970) {
            return a.second.startedAt.secondsSince1970 > b.second.startedAt.secondsSince1970;
        }
        return a.second.id() < b.second.id();
    });

    std::vector<MeetingEntity> entities;
    entities.reserve(sessions.size());
    for (const auto& [folder, meeting] : sessions) {
        cancellation.check();
        entities.emplace_back(meeting, hasSavedRevisionOrFalse(folder / "transcripts", "transcript.json"),
                              hasSavedRevisionOrFalse(folder / "summaries", "summary.json"));
    }
    return entities;
}

std::future<void> CatalogService::validateClipExport(ArchiveEntry entry, fs::path destination, std::stop_token stop) {
    return perform(std::move(stop), [this, entry = std::move(entry),
                                     destination = std::move(destination)](const Cancellation& cancellation) {
        cancellation.check();
        validateClipExportNow(entry, destination);
    });
}

std::future<ClipPlan> CatalogService::planClipExport(ArchiveEntry entry, fs::path destination, ClipTimeRange range,
                                                     ClipFormat format, std::optional<std::string> microphoneID,
                                                     std::stop_token stop) {
    return perform(std::move(stop), [this, entry = std::move(entry), destination = std::move(destination), range,
                                     format, microphoneID = std::move(microphoneID)](const Cancellation& cancellation) {
        cancellation.check();
        validateExportDestinationNow(destination);
        cancellation.check();
        const Meeting meeting = exportableMeetingNow(entry.directory, entry.meeting.id());
        return ClipPlanner::plan(meeting, entry.directory, range, format, microphoneID);
    });
}

std::future<void> CatalogService::saveRenderedClip(ArchiveEntry entry, fs::path rendered, fs::path destination,
                                                   std::optional<ExportFileIdentity> identityWhenChosen,
                                                   std::stop_token stop) {
    return perform(std::move(stop), [this, entry = std::move(entry), rendered = std::move(rendered),
                                     destination = std::move(destination),
                                     identityWhenChosen](const Cancellation& cancellation) {
        cancellation.check();
        validateExportDestinationNow(destination);
        const auto validate = [&] {
            validateClipExportNow(entry, destination);
            // A file that appeared at a free name, or changed since the
            // user confirmed replacing it, is left alone.
            if (exportFileIdentity(destination) != identityWhenChosen) {
                throw CatalogError::invalid(exportDestinationChangedMessage);
            }
        };
        replaceExportFile(
            destination, validate, [&](const fs::path& temporary) { moveRenderedClip(rendered, temporary); },
            cancellation.token());
    });
}

void CatalogService::validateClipExportNow(const ArchiveEntry& entry, const fs::path& destination) const {
    exportableMeetingNow(entry.directory, entry.meeting.id());
    validateExportDestinationNow(destination);
}

void CatalogService::moveRenderedClip(const fs::path& rendered, const fs::path& temporary) {
    if (std::rename(rendered.c_str(), temporary.c_str()) == 0) {
        return;
    }
    const int code = errno;
    if (code != EXDEV) {
        throw PosixError(code, rendered.string(), "Move the rendered clip");
    }
    // Across file systems the clip is copied into the temporary file the
    // export created exclusively. Opening it without following a link and
    // never removing it keeps a link planted at its name from redirecting
    // the copy.
    const int target = ::open(temporary.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (target < 0) {
        throw PosixError(errno, temporary.string(), "Open the clip's temporary file");
    }
    FileDescriptor writer(target);
    struct stat status {};
    if (::fstat(writer.get(), &status) != 0) {
        throw PosixError(errno, temporary.string(), "Read the clip's temporary file");
    }
    if (!S_ISREG(status.st_mode)) {
        throw PosixError(EINVAL, temporary.string(), "The clip's temporary file is not a regular file");
    }
    copyInto(rendered, writer.get(), temporary);
    writer.close(temporary.string(), "Write the clip");
}

} // namespace mirvak
