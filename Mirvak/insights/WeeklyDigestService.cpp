/*
 * Runs the digest's file work as tasks on one serial executor and hands each result back as a
 * future. A digest task turns the library entries into sessions, passes them to the loader and
 * gives the records to a builder; a write task sends the Markdown through the export writer with a
 * destination check. Both join the caller's stop token with the executor's into one, and what a
 * task throws reaches the caller through its future.
 */
#include "Mirvak/insights/WeeklyDigestService.h"

#include "Mirvak/catalog/ExportFileReplacement.h"
#include "MirvakCore/analytics/MeetingDigestBuilder.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/artifacts/MeetingNotesExport.h"
#include "MirvakCore/platform/Error.h"

#include <string_view>
#include <utility>

namespace mirvak {

namespace fs = std::filesystem;

namespace {

void throwIfStopped(const std::stop_token& stop) {
    if (stop.stop_requested()) {
        throw CancellationError();
    }
}

} // namespace

WeeklyDigestService::WeeklyDigestService(fs::path archiveRoot, Loader loader, Written written)
    : archiveRoot_(std::move(archiveRoot)), loader_(std::move(loader)), written_(std::move(written)) {
    // An empty loader is replaced here, so the digest task can call loader_ without a test.
    if (!loader_) {
        loader_ = [](const std::vector<MeetingDigestLoader::Session>& sessions, const MeetingDigestPeriod& period,
                     const ZonedCalendar& calendar, std::stop_token stop) {
            return MeetingDigestLoader::records(sessions, period, calendar, std::move(stop));
        };
    }
}

// The executor is the last member: it is destroyed (cancelling and joining
// its worker) before the loader its tasks call.
WeeklyDigestService::~WeeklyDigestService() = default;

std::future<MeetingDigest> WeeklyDigestService::digest(std::shared_ptr<const std::vector<ArchiveEntry>> entries,
                                                       MeetingDigestPeriod period, ZonedCalendar calendar,
                                                       std::stop_token stop) {
    return executor_.submit([this, entries = std::move(entries), period, calendar = std::move(calendar),
                             stop](std::stop_token executorStop) {
        // Either the caller's stop or the executor's (the service going).
        std::stop_source both;
        // A stop_callback runs at once if its token is already stopped, so a request made while
        // the task was still queued reaches `both` here and the next check throws before any work.
        std::stop_callback fromCaller(stop, [&both] { both.request_stop(); });
        std::stop_callback fromExecutor(executorStop, [&both] { both.request_stop(); });
        throwIfStopped(both.get_token());
        std::vector<MeetingDigestLoader::Session> sessions;
        // A null listing counts as an empty one: the loader still runs, with no sessions.
        if (entries) {
            sessions.reserve(entries->size());
            for (const ArchiveEntry& entry : *entries) {
                sessions.push_back({entry.directory, entry.meeting});
            }
        }
        const std::vector<MeetingDigestRecord> records = loader_(sessions, period, calendar, both.get_token());
        // A stop may arrive while the loader is returning; its records are then dropped instead of
        // being built into a digest.
        throwIfStopped(both.get_token());
        const MeetingDigestBuilder builder(calendar, highlightLimit, backToBackThreshold, excerptLength);
        return builder.build(period, records);
    });
}

std::future<void> WeeklyDigestService::write(std::string markdown, fs::path destination, std::stop_token stop) {
    return executor_.submit([this, markdown = std::move(markdown), destination = std::move(destination),
                             stop](std::stop_token executorStop) {
        std::stop_source both;
        std::stop_callback fromCaller(stop, [&both] { both.request_stop(); });
        std::stop_callback fromExecutor(executorStop, [&both] { both.request_stop(); });
        // The writer checks before it writes and again once the content is
        // written; the second time is when a test may step in.
        int checks = 0;
        // The references stay valid because the writer runs to its end inside this task. On the
        // first call `checks` becomes 1 and only the destination is tested; on the second it
        // becomes 2, so written_ runs first and the test sees whatever it changed.
        const ExportValidation validate = [this, &destination, &checks] {
            if (++checks == 2 && written_) {
                written_(destination);
            }
            validateDestinationNow(destination);
        };
        // The string_view points into the text owned by the task, which lives until this call
        // returns.
        replaceExportFile(destination, validate, std::string_view(markdown), both.get_token());
    });
}

std::future<void> WeeklyDigestService::validateDestination(fs::path destination) {
    return executor_.submit([this, destination = std::move(destination)] { validateDestinationNow(destination); });
}

void WeeklyDigestService::validateDestinationNow(const fs::path& destination) const {
    const std::string catalog = (Archive::supportRoot(archiveRoot_) / "catalog.sqlite").string();
    // SQLite keeps its write-ahead log and shared memory in files named after the database plus a
    // suffix, so overwriting either could damage the catalog as much as overwriting the database
    // itself.
    MeetingNotesExport::validateDestination(destination, archiveRoot_,
                                            {fs::path(catalog), fs::path(catalog + "-wal"), fs::path(catalog + "-shm")});
}

} // namespace mirvak
