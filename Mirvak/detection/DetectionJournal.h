#pragma once

#include "MirvakCore/detection/DetectionEvent.h"
#include "MirvakCore/platform/Date.h"

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace mirvak {

class SerialExecutor;

// The append-only journal of detection: one JSON line per event (compact,
// keys sorted) in a file per local calendar day, "<yyyy-MM-dd>.jsonl" in
// `root`, and the same line in "detection-events.jsonl" of the meeting the
// event belongs to. It also reads its newest daily files back into the
// redacted diagnostics report.
//
// Threads. `append` takes a slot, opens the meeting's folder (the folder
// alone, no file in it) and queues the write; every other file operation
// runs on the journal's own serial executor, one at a time and in order, so
// an export sees every event appended before it was asked for.
// At most 256 writes wait or run at once; beyond that an event is dropped
// and `failure` is told at once, on the caller's thread. Write errors reach
// `failure` on the executor's thread, as the error's description alone.
// Nothing is ever thrown to the caller of `append`, and nothing is retried.
//
// Files. The folder is created with mode 0700 (missing parents too), a new
// journal file with 0600; existing ones keep their modes. Each append opens
// the file with O_APPEND, writes the whole line, fsyncs and closes, so a
// line is on disk before its slot is given back. A file whose last byte is
// not a line feed (a line torn by a crash) first gets one, so the fragment
// does not swallow the new line. A meeting folder is never created: a
// missing one is reported after the daily line was written. The meeting's
// line goes into the folder that was at the given path when the event was
// appended: a folder moved meanwhile (to the Trash, back again, renamed)
// still gets it where it now is, and nothing is made at the old path; a
// folder deleted meanwhile is reported missing.
//
// Destruction waits for the writes already queued, as `waitForWrites` does.
class DetectionJournal {
public:
    static constexpr std::size_t slotLimit = 256;
    static constexpr std::string_view fullQueueMessage = "Detection journal queue is full; capture remains independent";
    static constexpr std::string_view meetingFileName = "detection-events.jsonl";
    // The export reads the newest daily files, each from its last MiB and
    // its last lines only.
    static constexpr std::size_t exportedFiles = 3;
    static constexpr std::size_t exportedBytesPerFile = 1'048'576;
    static constexpr std::size_t exportedLinesPerFile = 500;

    explicit DetectionJournal(std::filesystem::path root);
    // Writes run on `queue` (tests share it to hold writes back).
    DetectionJournal(std::filesystem::path root, std::shared_ptr<SerialExecutor> queue);
    virtual ~DetectionJournal();
    DetectionJournal(const DetectionJournal&) = delete;
    DetectionJournal& operator=(const DetectionJournal&) = delete;

    const std::filesystem::path& root() const { return root_; }

    // Where problems go; set once, right after construction. It may be
    // called on any thread.
    std::function<void(const std::string& message)> failure;

    // Queues the event for the daily file and, given a folder, the
    // meeting's file. Never blocks; on the disk it only opens the meeting
    // folder (a path lookup), so that the line follows the folder if it
    // moves before the write.
    void append(const DetectionEvent& event, const std::optional<std::filesystem::path>& meetingFolder);

    // Returns once every write appended before the call has run: its lines
    // are on disk, or its failure was reported. Whoever moves, removes or
    // reads a folder the journal writes waits here first. Never call it
    // from `failure` (the journal's own thread).
    void waitForWrites();

    // Writes the redacted diagnostics report of the newest three daily
    // files to `destination` (atomically, mode 0600), after every write
    // already queued. The future carries the first error met: a missing
    // journal folder, an unreadable file, the encoding or the write. Lines
    // that are not events are skipped.
    std::future<void> exportDiagnostics(std::filesystem::path destination);

    // The daily file's name of an event made at `utc`, by the local date in
    // the time zone the process has now.
    static std::string dailyFileName(Date utc);

private:
    struct MeetingFolder;
    void write(const DetectionEvent& event, const MeetingFolder* meetingFolder);
    void exportNow(const std::filesystem::path& destination) const;
    void report(const std::string& message) const;

    std::filesystem::path root_;
    std::atomic<std::size_t> queued_{0};
    std::shared_ptr<SerialExecutor> queue_;
};

} // namespace mirvak
