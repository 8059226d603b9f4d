#pragma once

#include "Mirvak/catalog/ArchiveEntry.h"
#include "MirvakCore/analytics/MeetingDigest.h"
#include "MirvakCore/analytics/MeetingDigestLoader.h"
#include "MirvakCore/analytics/MeetingDigestPeriod.h"
#include "MirvakCore/platform/SerialExecutor.h"
#include "MirvakCore/platform/ZonedCalendar.h"

#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

namespace mirvak {

// The weekly digest's work on files, one operation at a time on its own
// executor, never on the GUI thread: reading a period's records from the
// library's meeting folders and building the digest, and writing an
// exported Markdown file. It keeps nothing but the library root it serves;
// only values cross to it (entries, period, calendar, text, destination).
//
// Threading: the calls may come from any thread (the GUI thread in
// practice); each returns a future that the caller waits on off the GUI
// thread (continueOnGuiThread). Destroying the service cancels what is
// queued, requests stop on what runs and waits for it to end.
class WeeklyDigestService {
public:
    // Reads the records of a period; by default the core's loader. Tests
    // wrap it to see which thread calls it.
    using Loader = std::function<std::vector<MeetingDigestRecord>(
        const std::vector<MeetingDigestLoader::Session>& sessions, const MeetingDigestPeriod& period,
        const ZonedCalendar& calendar, std::stop_token stop)>;

    // The digest's constants: at most 12 highlights, meetings less than
    // 600 s apart are back-to-back, excerpts of up to 180 characters.
    static constexpr std::int64_t highlightLimit = 12;
    static constexpr double backToBackThreshold = 600;
    static constexpr std::int64_t excerptLength = 180;

    // Told, on the executor, that an export's content stands in its
    // temporary file, before the destination is checked again (tests
    // change the destination there).
    using Written = std::function<void(const std::filesystem::path& destination)>;

    explicit WeeklyDigestService(std::filesystem::path archiveRoot, Loader loader = {}, Written written = {});
    ~WeeklyDigestService();
    WeeklyDigestService(const WeeklyDigestService&) = delete;
    WeeklyDigestService& operator=(const WeeklyDigestService&) = delete;

    const std::filesystem::path& archiveRoot() const { return archiveRoot_; }

    // The digest of `period` over `entries` (folder and manifest of each,
    // in their order). Stop is tested before the records are read, before
    // each meeting inside the loader and before the digest is built; a stop
    // ends the future with CancellationError. A loader failure is the
    // future's error; a meeting that cannot be read is a problem inside
    // the digest instead.
    std::future<MeetingDigest> digest(std::shared_ptr<const std::vector<ArchiveEntry>> entries,
                                      MeetingDigestPeriod period, ZonedCalendar calendar, std::stop_token stop = {});
    // Writes `markdown` (UTF-8, no byte-order mark) to `destination`
    // through the export writer: the destination check runs before the
    // temporary file is written and again before it replaces the
    // destination, and a destination changed meanwhile is refused. The
    // check's and the writer's refusals are the future's error.
    std::future<void> write(std::string markdown, std::filesystem::path destination, std::stop_token stop = {});
    // Refuses a destination that is not a local file, lies inside the
    // library, or is the catalog (`catalog.sqlite` of the library's support
    // folder, or its "-wal" or "-shm" file), with the export check's message.
    std::future<void> validateDestination(std::filesystem::path destination);

    // The same check, run at once on the calling thread.
    void validateDestinationNow(const std::filesystem::path& destination) const;
    // Whether the calling thread is the service's executor.
    bool isCurrent() const { return executor_.isCurrent(); }

private:
    std::filesystem::path archiveRoot_;
    Loader loader_;
    Written written_;
    SerialExecutor executor_;
};

} // namespace mirvak
