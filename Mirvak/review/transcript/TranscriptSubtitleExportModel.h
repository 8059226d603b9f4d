#pragma once

// Qt's headers first: moc reads the standard headers that the project's
// pull in only once Qt's have set up the library's configuration.
#include <QObject>

#include "Mirvak/catalog/ArchiveEntry.h"
#include "MirvakCore/archive/transcripts/TranscriptDocument.h"
#include "MirvakCore/platform/Uuid.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

namespace mirvak {

// One WebVTT export of a transcript revision at a time, from the click in
// the transcript pane to the saved file: it checks that the revision is of
// the meeting on screen, proposes a file name, asks its caller's chooser
// for a destination, has its caller's writer write the file and keeps the
// outcome as one notice or one problem. A stopped export (chooser
// dismissed, `cancel()`, or the run's task stopped) is a notice, never a
// problem.
//
// States: idle (no request, no run); pending (a request, no run);
// choosing and writing (a request and a run of it); withdrawn (`cancel()`
// took the request while its run goes on). The model is busy in all but
// idle, so a new export waits until a withdrawn run has ended. A run
// compares its request id with the current request after each wait, so a
// withdrawn request never turns into a problem; a write that completes
// after `cancel()` is still reported as saved, since the file exists.
//
// Each run owns a `std::stop_source`: `stopRun()` is the cancellation of
// the task that runs the export (the screen's keyed task moving on, the
// screen leaving); its token goes to the chooser, which then closes its
// dialog, and to the writer.
//
// Threading: GUI thread only; the chooser answers on the GUI thread and
// the writer's future is waited for off it (`continueOnGuiThread`).
class TranscriptSubtitleExportModel : public QObject {
    Q_OBJECT

public:
    static constexpr const char* otherMeetingProblem =
        "Choose a transcript revision from this meeting to export subtitles.";
    static constexpr const char* cancelledNotice = "Subtitle export cancelled.";
    static constexpr const char* cancellingNotice = "Cancelling subtitle export…";
    static constexpr const char* savedPrefix = "Saved ";
    static constexpr const char* failurePrefix = "Subtitles could not be exported: ";

    struct Request {
        Uuid id;
        TranscriptDocument document;
        ArchiveEntry entry;
        std::string filename;
    };

    // Gets the chosen destination, none when the user dismissed the choice.
    using Answer = std::function<void(std::optional<std::filesystem::path>)>;
    // Asks for a destination for the proposed file name; answers once, on
    // the GUI thread, and answers none soon after `stop` is requested.
    using ChooseDestination = std::function<void(const std::string& filename, std::stop_token stop, Answer answer)>;
    // Writes the revision of the meeting at the destination; fails with the
    // writer's error, `CancellationError` once `stop` is requested.
    using Write = std::function<std::future<void>(const TranscriptDocument&, const ArchiveEntry&,
                                                  const std::filesystem::path&, std::stop_token stop)>;

    // One part of the proposed file name: the grapheme clusters of `text`
    // whose code points are all letters, marks, numbers, U+0020, "_" or
    // "-", every other cluster as one "-", up to `limit` UTF-8 bytes
    // without splitting a cluster; then white space and "-" trimmed from
    // both ends; `fallback` when nothing is left.
    static std::string filenameComponent(std::string_view text, std::size_t limit, const std::string& fallback);
    // "<meeting title> - <source name> - <revision id>.vtt", each part made
    // safe above; the source id stands in for a source the meeting lacks.
    static std::string proposedFilename(const TranscriptDocument& document, const ArchiveEntry& entry);

    explicit TranscriptSubtitleExportModel(QObject* parent = nullptr);
    ~TranscriptSubtitleExportModel() override;

    const std::optional<Request>& request() const { return request_; }
    const std::optional<Uuid>& activeRequestID() const { return activeRequestID_; }
    const std::optional<std::string>& notice() const { return notice_; }
    const std::optional<std::string>& problem() const { return problem_; }
    const std::optional<std::filesystem::path>& savedURL() const { return savedURL_; }
    bool isBusy() const { return request_.has_value() || activeRequestID_.has_value(); }

    // Asks for an export of `document` of the meeting in `entry`; nothing
    // while busy. The outcome is the new `request` or a `problem`.
    void prepare(const TranscriptDocument& document, const ArchiveEntry& entry);
    // Exports the pending request whose id is `requestID`; nothing when it
    // is not the pending one or a run is active. Returns at the first wait;
    // the outcome arrives in the properties.
    void run(const Uuid& requestID, ChooseDestination chooseDestination, Write write);
    // Withdraws the request; the running export, if any, ends on its own
    // with its notice. Nothing while idle.
    void cancel();
    // The task running the export was cancelled: the chooser and the
    // writer are told through the run's token. Nothing without a run.
    void stopRun();

signals:
    void changed();

private:
    void chosen(const Uuid& runID, std::optional<std::filesystem::path> location);
    void written(const Uuid& runID, const std::filesystem::path& location, std::future<void>& result);
    void fail(const Uuid& runID, const std::exception_ptr& error);
    void finish(const Uuid& runID);
    bool runStopped() const;

    template <class T>
    bool store(std::optional<T>& field, std::optional<T> value) {
        if (field == value) {
            return false;
        }
        field = std::move(value);
        return true;
    }

    std::optional<Request> request_;
    std::optional<Uuid> activeRequestID_;
    std::optional<std::string> notice_;
    std::optional<std::string> problem_;
    std::optional<std::filesystem::path> savedURL_;

    std::optional<std::stop_source> runStop_;
    Write write_;
};

} // namespace mirvak
